#pragma once

#include "media/StopToken.h"

#include <QObject>

#include <initializer_list>

// Catches the given signals and reports each on the main thread. The handler
// only writes the signal's number into a pipe, which is all a handler may
// safely do; the event loop reads it from there. A hang-up the program was
// started with ignored (nohup, "trap '' HUP") stays ignored, as a program
// that means to outlive its terminal was asked.
class SignalWatcher : public QObject {
    Q_OBJECT

public:
    // One watcher per program.
    explicit SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);

    // Stopped, in the handler itself, once any watched signal but SIGWINCH
    // was caught: for the main thread's waits outside the event loop.
    static const StopToken& stopToken();
    // The first such signal caught, or 0.
    static int firstCaught();

signals:
    void caught(int signalNumber);

private:
    void readPipe();
};
