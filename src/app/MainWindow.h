#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class BurnInEngine;
class ContentView;
class HelpState;
class JobRunner;

// The one main window: the queue view, the menu bar, and the Help, About and
// diagnostics windows shown over it while their HelpState flags are true.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The engine, its runner and helpState outlive the window.
    MainWindow(BurnInEngine* engine, JobRunner* runner, HelpState* helpState, QWidget* parent = nullptr);

    ContentView* contentView() const { return m_contentView; }
    // Shows the window in front of the others, for a later launch.
    void bringToFront();

    // The auxiliary window shown for each flag, or null.
    QDialog* helpDialog() const { return m_help.dialog; }
    QDialog* aboutDialog() const { return m_about.dialog; }
    QDialog* diagnosticsDialog() const { return m_diagnostics.dialog; }

private:
    // One flag of HelpState bound to the window it shows.
    struct Sheet {
        void (HelpState::*setFlag)(bool);
        std::function<QDialog*()> create;
        QPointer<QDialog> dialog;
    };

    void buildMenus();
    void bindSheets();
    QDialog* createDiagnosticsDialog();
    // Shows the sheet's window, made anew, or closes it.
    void present(Sheet& sheet, bool shown);

    BurnInEngine* m_engine;
    JobRunner* m_runner;
    HelpState* m_helpState;
    ContentView* m_contentView;
    Sheet m_help;
    Sheet m_about;
    Sheet m_diagnostics;
};
