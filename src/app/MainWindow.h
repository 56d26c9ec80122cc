#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <functional>

class BurnInEngine;
class ContentView;
class HelpState;
class RunController;
class QSessionManager;

// The one main window: the queue view, the menu bar, and the Help, About and
// diagnostics windows shown over it while their HelpState flags are true.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The engine, its runner and helpState outlive the window.
    MainWindow(BurnInEngine* engine, RunController* runner, HelpState* helpState, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_contentView; }
    // Shows the window in front of the others, for a later launch.
    void bringToFront();
    // Quits as "Stop Encodes and Quit" does, without asking: for a signal to
    // quit, which cannot wait for an answer.
    void quitWithoutAsking();

    // The auxiliary window shown for each flag, or null.
    QDialog* helpDialog() const { return m_help.dialog; }
    QDialog* aboutDialog() const { return m_about.dialog; }
    QDialog* diagnosticsDialog() const { return m_diagnostics.dialog; }
    // The question asked when quitting during a run, while it is shown.
    QMessageBox* quitQuestion() const { return m_quitQuestion; }

protected:
    // Quitting (the menu, Ctrl+Q, the close button) during a run, or with
    // files still waiting, asks first.
    void closeEvent(QCloseEvent* event) override;

private:
    // One flag of HelpState bound to the window it shows.
    struct Sheet {
        void (HelpState::*setFlag)(bool);
        std::function<QDialog*()> create;
        QPointer<QDialog> dialog;
    };

    // The settings key of the window's size, place and maximised state.
    static inline const QString geometryKey = QStringLiteral("windowGeometry");

    bool restoreRememberedGeometry();
    void rememberGeometry();
    void buildMenus();
    void bindSheets();
    QDialog* createDiagnosticsDialog();
    // Shows the sheet's window, made anew, or closes it.
    void present(Sheet& sheet, bool shown);
    // "Stop the encodes and quit, or keep going?", over this window.
    QMessageBox* makeQuitQuestion();
    // "Quit with files still waiting?", over this window.
    QMessageBox* makeWaitingQuestion(int waiting);
    // Shows the question unless one is shown already; its destructive
    // button quits.
    void askBeforeQuitting(QMessageBox* question);
    // The jobs waiting for a run.
    int waitingCount() const;
    // The session is ending (logout): during a run, asks while it may.
    void commitData(QSessionManager& manager);

    BurnInEngine* m_engine;
    RunController* m_runner;
    HelpState* m_helpState;
    ContentView* m_contentView;
    Sheet m_help;
    Sheet m_about;
    Sheet m_diagnostics;
    QPointer<QMessageBox> m_quitQuestion;
    bool m_quitConfirmed = false;
};
