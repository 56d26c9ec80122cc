#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class BurnInEngine;

// A job of the queue as it is kept across launches: its source and the two
// choices its row offers.
struct KeptJob {
    QString sourcePath;
    bool isSelected = true;
    bool burnInEnabled = true;

    bool operator==(const KeptJob&) const = default;
};

// Keeps the jobs that have no proxy yet (waiting, or being read or encoded)
// in a file of the user's own, so that neither quitting nor a crash loses the
// queue. The file is written whole, under a temporary name moved into place,
// once per turn of the event loop in which the kept jobs changed.
class QueueKeeper : public QObject {
    Q_OBJECT

public:
    // The engine outlives the keeper.
    QueueKeeper(BurnInEngine* engine, const QString& file, QObject* parent = nullptr);
    // Writes a change still pending.
    ~QueueKeeper() override;

    // queue.json in the user's data folder for Frameloom.
    static QString defaultFile();

    // The jobs the file holds, in queue order; none when it is absent, too
    // large or not the file this class writes.
    QList<KeptJob> kept() const;
    // The jobs of the engine that would be kept now.
    static QList<KeptJob> keepable(const BurnInEngine& engine);
    // Gives the waiting jobs of the engine whose sources are among kept the
    // choices kept for them.
    static void applyChoices(BurnInEngine& engine, const QList<KeptJob>& kept);

private:
    void scheduleWrite();
    void write();

    BurnInEngine* m_engine;
    QString m_file;
    bool m_writePending = false;
    // What the file holds as far as this keeper knows.
    QByteArray m_written;
};
