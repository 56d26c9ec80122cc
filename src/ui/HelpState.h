#pragma once

#include <QObject>

// The one channel between the menus and the main window: each flag is true
// while its window is shown over the main window.
class HelpState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showHelp READ showHelp WRITE setShowHelp NOTIFY showHelpChanged)
    Q_PROPERTY(bool showAbout READ showAbout WRITE setShowAbout NOTIFY showAboutChanged)
    Q_PROPERTY(bool showDiagnostics READ showDiagnostics WRITE setShowDiagnostics NOTIFY showDiagnosticsChanged)

public:
    using QObject::QObject;

    bool showHelp() const { return m_showHelp; }
    bool showAbout() const { return m_showAbout; }
    bool showDiagnostics() const { return m_showDiagnostics; }

    // Setting a flag to the value it has changes nothing and publishes nothing.
    void setShowHelp(bool value);
    void setShowAbout(bool value);
    void setShowDiagnostics(bool value);

signals:
    void showHelpChanged(bool value);
    void showAboutChanged(bool value);
    void showDiagnosticsChanged(bool value);

private:
    bool m_showHelp = false;
    bool m_showAbout = false;
    bool m_showDiagnostics = false;
};
