#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class BurnInEngine;

// The proxy (its path) that was finished last (done, or found already
// done), whichever job of the queue it was: with several encodes at once,
// queue order is not the order jobs finish in.
class LastProxy : public QObject {
    Q_OBJECT

public:
    explicit LastProxy(BurnInEngine* engine, QObject* parent = nullptr);

    // None until a proxy is finished, and again once the queue is empty.
    std::optional<QString> path() const { return m_path; }

private:
    void jobChanged(int index);
    void jobsRemoved();

    BurnInEngine* m_engine;
    QSet<QUuid> m_finished;
    std::optional<QString> m_path;
};
