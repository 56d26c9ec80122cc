#include "app/AppIcon.h"
#include "app/HelpState.h"
#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Before the engine reads the remembered preset.
    QApplication::setApplicationName(QStringLiteral("Frameloom"));
    QApplication::setOrganizationName(QStringLiteral("Frameloom"));
    QApplication::setDesktopFileName(QStringLiteral("frameloom"));
    QApplication::setWindowIcon(AppIcon::icon());

    HelpState helpState;
    // Destroyed before helpState; its engine stops and joins a run in progress.
    MainWindow window(&helpState);
    window.show();
    return app.exec();
}
