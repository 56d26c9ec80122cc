#include "app/HelpState.h"
#include "ui/ContentView.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    HelpState helpState;
    ContentView window(&helpState);
    window.setWindowTitle(QStringLiteral("Frameloom"));
    window.show();
    return app.exec();
}
