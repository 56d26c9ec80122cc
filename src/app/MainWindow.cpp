#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/DiagnosticsDialog.h"
#include "app/HelpDialog.h"
#include "engine/BurnInEngine.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"

#include <QMenuBar>

MainWindow::MainWindow(BurnInEngine* engine, JobRunner* runner, HelpState* helpState, QWidget* parent)
    : QMainWindow(parent)
    , m_engine(engine)
    , m_runner(runner)
    , m_helpState(helpState)
    , m_contentView(new ContentView(engine, runner, helpState, this))
{
    // The window's name for the window manager (WM_NAME) and for assistive technology.
    setWindowTitle(QStringLiteral("Frameloom"));
    setCentralWidget(m_contentView);
    buildMenus();
    bindSheets();
    resize(sizeHint());
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::buildMenus()
{
    // The commands only set their flag; the window follows the flags.
    // Alt with the underlined letter opens a menu or picks an item.
    QMenu* appMenu = menuBar()->addMenu(QStringLiteral("&Frameloom"));
    appMenu->addAction(QStringLiteral("&About Frameloom"), this, [this] { m_helpState->setShowAbout(true); });
    appMenu->addSeparator();
    // Quitting closes the window, as its close button does.
    QAction* quit = appMenu->addAction(QStringLiteral("&Quit Frameloom"), this, &QWidget::close);
    // Spelled out: some platform themes give the standard Quit key no binding.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->addAction(QStringLiteral("Frameloom &Help"), this, [this] { m_helpState->setShowHelp(true); });
    helpMenu->addAction(QStringLiteral("&Report a Problem\u2026"), this,
                        [this] { m_helpState->setShowDiagnostics(true); });
}

void MainWindow::bindSheets()
{
    m_help = {&HelpState::setShowHelp, [this] { return new HelpDialog(this); }, nullptr};
    m_about = {&HelpState::setShowAbout, [this] { return new AboutDialog(this); }, nullptr};
    m_diagnostics = {&HelpState::setShowDiagnostics, [this] { return createDiagnosticsDialog(); }, nullptr};
    connect(m_helpState, &HelpState::showHelpChanged, this, [this](bool shown) { present(m_help, shown); });
    connect(m_helpState, &HelpState::showAboutChanged, this, [this](bool shown) { present(m_about, shown); });
    connect(m_helpState, &HelpState::showDiagnosticsChanged, this,
            [this](bool shown) { present(m_diagnostics, shown); });
}

QDialog* MainWindow::createDiagnosticsDialog()
{
    auto* dialog = new DiagnosticsDialog(m_engine->jobs(), this);
    connect(m_engine, &BurnInEngine::jobsChanged, dialog, [this, dialog] { dialog->setJobs(m_engine->jobs()); });
    return dialog;
}

void MainWindow::present(Sheet& sheet, bool shown)
{
    if (!shown) {
        if (sheet.dialog)
            sheet.dialog->reject();
        return;
    }
    if (sheet.dialog)
        return;
    QDialog* dialog = sheet.create();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // However it closes (Close, Escape, the window's close button), the flag
    // goes back to false so the same command can show it again.
    connect(dialog, &QDialog::finished, this, [this, &sheet] {
        sheet.dialog = nullptr;
        (m_helpState->*sheet.setFlag)(false);
    });
    sheet.dialog = dialog;
    dialog->open();
}
