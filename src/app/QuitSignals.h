#pragma once

#include <QObject>

// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C in the terminal that
// started the window, the terminal closing) as a request to quit, reported on
// the main thread. The handler only writes into a pipe, which is all a
// handler may safely do; the event loop reads it from there.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    // One per program.
    explicit QuitSignals(QObject* parent = nullptr);
    // The signals take their default action again.
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    void readPipe();
};
