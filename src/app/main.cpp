#include "app/AppIcon.h"
#include "app/MainWindow.h"
#include "engine/BurnInEngine.h"
#include "ui/HelpState.h"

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
    // Destroyed after the window; it stops and joins a run in progress.
    BurnInEngine engine;
    MainWindow window(&engine, &helpState);
    window.show();
    return app.exec();
}
