/*
 * Hosts the queue view and menus, shows three auxiliary windows on demand, and decides when
 * closing needs a question. Menu commands set a HelpState flag, its change signal reaches
 * present(), and a window that closes resets its flag. Every quit goes through closeEvent, which
 * either saves the geometry and accepts, or refuses and opens a question whose destructive button
 * sets m_quitConfirmed and closes again. A signal to quit and a session logout set the same flag,
 * so the close that follows is not questioned.
 */
#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/DiagnosticsDialog.h"
#include "app/HelpDialog.h"
#include "engine/BurnInEngine.h"
#include "engine/RunController.h"
#include "platform/Settings.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"
#include "ui/QueueActions.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QSessionManager>

#include <algorithm>
#include <functional>

MainWindow::MainWindow(BurnInEngine* engine, RunController* runner, HelpState* helpState, QWidget* parent)
    : QMainWindow(parent)
    , m_engine(engine)
    , m_runner(runner)
    , m_helpState(helpState)
    , m_contentView(new ContentView(engine, runner, helpState, this))
{
    // The window's name for the window manager (WM_NAME) and for assistive technology.
    setWindowTitle(QStringLiteral("Frameloom"));
    setCentralWidget(m_contentView);
    // Needs m_contentView, which owns the file and queue actions the menus show.
    buildMenus();
    bindSheets();
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::commitData);
    if (!restoreRememberedGeometry())
        resize(sizeHint());
}

bool MainWindow::restoreRememberedGeometry()
{
    const std::optional<QString> stored = Settings::value(geometryKey);
    // False when nothing is stored or Qt rejects the stored bytes; the constructor then falls back
    // to the size hint. The bytes are kept as Base64 because the settings value is a string.
    return stored && restoreGeometry(QByteArray::fromBase64(stored->toLatin1()));
}

void MainWindow::rememberGeometry()
{
    // Size, place and whether it is maximised, for the next launch.
    Settings::setValue(geometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void MainWindow::bringToFront()
{
    // Raising only changes the stacking order, so a minimised window has to be restored first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::quitWithoutAsking()
{
    // Set before close(), so closeEvent accepts at once. Rejecting an open question runs its
    // finished handler with no button clicked, which does nothing, so close() is called here.
    m_quitConfirmed = true;
    if (m_quitQuestion)
        m_quitQuestion->reject();
    close();
}

void MainWindow::buildMenus()
{
    // The commands only set their flag; the window follows the flags.
    // Alt with the underlined letter opens a menu or picks an item.
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(m_contentView->addFilesAction());
    fileMenu->addAction(m_contentView->addFolderAction());
    // Where the proxies go: the same choices as the button beside "Exporting to:".
    QMenu* exportMenu = fileMenu->addMenu(QStringLiteral("E&xport To"));
    // Filled each time it is about to open, so the entries reflect the state at that moment.
    connect(exportMenu, &QMenu::aboutToShow, this,
            [this, exportMenu] { m_contentView->fillOutputFolderMenu(exportMenu); });
    fileMenu->addSeparator();
    // Quitting closes the window, as its close button does.
    QAction* quit = fileMenu->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    // Keys spelled out: some platform themes bind no key to the standard ones.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* queueMenu = menuBar()->addMenu(QStringLiteral("&Queue"));
    for (QAction* action : m_contentView->queueActions()->menuActions()) {
        // A null entry in the list stands for a separator.
        if (action)
            queueMenu->addAction(action);
        else
            queueMenu->addSeparator();
    }

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* help = helpMenu->addAction(QStringLiteral("Frameloom &Help"), this,
                                        [this] { m_helpState->setShowHelp(true); });
    help->setShortcut(QKeySequence(Qt::Key_F1));
    helpMenu->addAction(QStringLiteral("&Report a Problem\u2026"), this,
                        [this] { m_helpState->setShowDiagnostics(true); });
    helpMenu->addSeparator();
    helpMenu->addAction(QStringLiteral("&About Frameloom"), this, [this] { m_helpState->setShowAbout(true); });
}

void MainWindow::bindSheets()
{
    // Each sheet holds the setter that clears its flag, the function that makes its window, and no
    // window yet. They are filled before the signals are connected, because present() calls create
    // as soon as a flag turns true.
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
    // The dialog is the connection's context, so updates stop by themselves once it is deleted on
    // closing.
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
    // A window already open is kept; a second one would replace it in the sheet and leave the
    // first untracked.
    if (sheet.dialog)
        return;
    QDialog* dialog = sheet.create();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // However it closes (Close, Escape, the window's close button), the flag
    // goes back to false so the same command can show it again.
    connect(dialog, &QDialog::finished, this, [this, &sheet] {
        // Cleared before the flag, so that if the change signal brings present() back with false,
        // it finds no window and does not reject the closing one again.
        sheet.dialog = nullptr;
        std::invoke(sheet.setFlag, m_helpState, false);
    });
    sheet.dialog = dialog;
    dialog->open();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const int waiting = waitingCount();
    // Idle with nothing waiting closes straight away; idle with 3 files waiting asks the waiting
    // question; a run asks the encoding question, whether or not files wait. The geometry is saved
    // only when the window really closes.
    if (m_quitConfirmed || (!m_runner->isRunning() && waiting == 0)) {
        rememberGeometry();
        QMainWindow::closeEvent(event);
        return;
    }
    // Keeps the window open while the question is shown without blocking; a confirmed answer calls
    // close() and comes back here with m_quitConfirmed set.
    event->ignore();
    askBeforeQuitting(m_runner->isRunning() ? makeQuitQuestion() : makeWaitingQuestion(waiting));
}

int MainWindow::waitingCount() const
{
    const QList<ProxyJob>& jobs = m_engine->jobs();
    return static_cast<int>(
        std::count_if(jobs.cbegin(), jobs.cend(), [](const ProxyJob& job) { return job.status.isWaiting(); }));
}

QMessageBox* MainWindow::makeQuitQuestion()
{
    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quit Frameloom"),
                                     QStringLiteral("Frameloom is still encoding."), QMessageBox::NoButton, this);
    question->setInformativeText(QStringLiteral("Quitting stops every encode now; the files not finished yet get "
                                                "no proxy, and wait in the queue for the next launch."));
    // The callers recognise a decision to quit by this role, not by the text, so the quitting
    // button must keep DestructiveRole.
    question->addButton(QStringLiteral("Stop Encodes and Quit"), QMessageBox::DestructiveRole);
    QPushButton* keepGoing = question->addButton(QStringLiteral("Keep Going"), QMessageBox::RejectRole);
    // Return and Escape both keep the run going: quitting takes a deliberate choice.
    question->setDefaultButton(keepGoing);
    question->setEscapeButton(keepGoing);
    question->setWindowModality(Qt::WindowModal);
    return question;
}

QMessageBox* MainWindow::makeWaitingQuestion(int waiting)
{
    // With 1 the text reads "1 file is still waiting for a proxy.", with 3 "3 files are still
    // waiting for a proxy."
    const QString files = waiting == 1 ? QStringLiteral("1 file is") : QStringLiteral("%1 files are").arg(waiting);
    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Quit Frameloom"),
                                     files + QStringLiteral(" still waiting for a proxy."), QMessageBox::NoButton,
                                     this);
    question->setInformativeText(QStringLiteral("They stay in the queue and are back when Frameloom opens again."));
    question->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    QPushButton* stay = question->addButton(QStringLiteral("Don\u2019t Quit"), QMessageBox::RejectRole);
    // As with a run going: Return and Escape keep the window, so "Go" is one step away.
    question->setDefaultButton(stay);
    question->setEscapeButton(stay);
    question->setWindowModality(Qt::WindowModal);
    return question;
}

void MainWindow::askBeforeQuitting(QMessageBox* question)
{
    // Takes ownership of the question. When one is already open, for instance after a second
    // Ctrl+Q, the new one is deleted unseen.
    if (m_quitQuestion) {
        delete question;
        return;
    }
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        // Closing the question in any other way leaves the window and the run as they are.
        if (question->buttonRole(question->clickedButton()) != QMessageBox::DestructiveRole)
            return;
        // Closing the window quits; the runner, going with it, ends every encode.
        m_quitConfirmed = true;
        close();
    });
    // A QPointer, so it becomes null once the question is deleted on closing, and the next attempt
    // to quit can ask again.
    m_quitQuestion = question;
    question->open();
}

void MainWindow::commitData(QSessionManager& manager)
{
    // Returning without cancelling lets the logout go on. That happens when no run is active, even
    // with files waiting, and when the session manager permits no interaction.
    if (!m_runner->isRunning() || !manager.allowsInteraction())
        return;
    QMessageBox* question = makeQuitQuestion();
    // Blocks, unlike the question in askBeforeQuitting, because the session manager needs the
    // answer before this function returns.
    question->exec();
    // Read before the question is deleted, since the clicked button belongs to it.
    const bool quits = question->buttonRole(question->clickedButton()) == QMessageBox::DestructiveRole;
    delete question;
    if (!quits) {
        // Calls off the logout, so the session and the run both continue.
        manager.cancel();
        return;
    }
    // Ends the interaction so that other programs in the session can ask their own questions.
    manager.release();
    m_quitConfirmed = true;
}

