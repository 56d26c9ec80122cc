#pragma once

#include <QString>
#include <QStringList>

// The storage of every path the command line names, asked before anything
// else of the program looks at them, where a storage that stops answering (a
// hung network share or FUSE volume) cannot hold the program (StorageQuery):
// a hung share there would otherwise keep it from ending, SIGINT and SIGTERM
// too. Meanwhile those signals, and SIGHUP, end the wait.
namespace StartupStorage {

struct Outcome {
    // The signal that ended the wait, or 0.
    int signalNumber = 0;
    // Why a storage cannot be used, in plain words; empty when every one answered.
    QString problem;
};

Outcome check(const QStringList& paths);

} // namespace StartupStorage
