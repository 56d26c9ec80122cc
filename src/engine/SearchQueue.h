#pragma once

#include "engine/EnqueueOutcome.h"
#include "engine/SourceSearch.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class BurnInEngine;
class StopToken;

// Drops searched away from the main thread, so that a large folder tree or a
// share that stopped answering never holds it: each drop is searched on a
// thread of its own, one drop after another in the order they came. What a
// search found is added on the main thread, item by item, as an enqueue of
// each item would add it then. A search that is cancelled, or still going
// when the queue goes, adds nothing; its thread is left to end by itself and
// touches only what it owns.
class SearchQueue : public QObject {
    Q_OBJECT

public:
    // Told what adding one drop's items did.
    using Added = std::function<void(const EnqueueOutcome& outcome)>;

    // The engine outlives the queue.
    explicit SearchQueue(BurnInEngine* engine, QObject* parent = nullptr);
    ~SearchQueue() override;

    // Searches the items of one drop (folders as deep as depth says) once the
    // drops handed in before are done, adds what they hold, then calls added.
    void search(const QList<QUrl>& items, SourceSearch::Depth depth, const Added& added);
    // Drops the search under way without adding anything of it or calling
    // its added; the next drop's search begins.
    void cancel();
    bool isSearching() const { return m_current.has_value(); }
    // The items being searched; empty when no search is under way.
    QList<QUrl> currentItems() const;

signals:
    // A search began, ended or was cancelled.
    void currentChanged();

private:
    struct Drop {
        QList<QUrl> items;
        SourceSearch::Depth depth;
        Added added;
    };
    using Finds = QList<SourceSearch::Found>;

    void startNext();
    void add(const Finds& finds);
    // Lets go of the search under way, whose thread may still be going.
    void release();

    BurnInEngine* m_engine;
    QList<Drop> m_waiting;
    std::optional<Drop> m_current;
    std::shared_ptr<StopToken> m_stop;
    QFutureWatcher<Finds>* m_watcher = nullptr;
};
