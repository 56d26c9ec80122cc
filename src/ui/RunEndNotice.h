#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class BurnInEngine;
class RunController;
class QWidget;

// The desktop notification at the end of every run of the window: the
// runner only reports that a run ended, so that the command-line program,
// which shares the runner, needs no session bus. When the run made a proxy,
// the notice offers "Show in Folder", and a click on it calls showFolder,
// which shows what the window's "Show in Folder" shows. A new run takes the
// last run's notice off the screen. While the window watched has the focus,
// its own summary tells the run's end, and no notice is sent.
class RunEndNotice : public QObject {
    Q_OBJECT

public:
    RunEndNotice(BurnInEngine* engine, RunController* runner, std::function<void()> showFolder,
                 QObject* parent = nullptr);

    // The window whose summary the user sees when it is active.
    void setWindow(const QWidget* window);

private:
    void runStarted();
    void notify(bool stopped);
    // The server's answer to notice number sent: its id.
    void shown(quint64 sent, uint id);
    void withdraw();

    BurnInEngine* m_engine;
    std::function<void()> m_showFolder;
    QPointer<const QWidget> m_window;
    bool m_runMadeProxy = false;
    // The notices sent so far, and the number of the one on the screen
    // (0: none); its id once the server has answered.
    quint64 m_sent = 0;
    quint64 m_standing = 0;
    std::optional<uint> m_standingId;
};
