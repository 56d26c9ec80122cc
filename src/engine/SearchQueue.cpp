#include "engine/SearchQueue.h"

#include "engine/BurnInEngine.h"
#include "media/StopToken.h"

#include <QPromise>

#include <thread>
#include <utility>

namespace {

// The search's own thread: each item by itself, as its own enqueue would
// search it. It owns everything it reads; the promise carries its finds back.
void searchEach(QPromise<QList<SourceSearch::Found>> promise, const QList<QUrl>& items, SourceSearch::Depth depth,
                const std::optional<QString>& outputFolder, const std::shared_ptr<const StopToken>& stop)
{
    promise.start();
    QList<SourceSearch::Found> finds;
    for (const QUrl& item : items)
        finds.append(SourceSearch::find(QList<QUrl>{item}, depth, outputFolder, stop.get()));
    promise.addResult(finds);
    promise.finish();
}

} // namespace

SearchQueue::SearchQueue(BurnInEngine* engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
}

SearchQueue::~SearchQueue()
{
    // The watcher goes with the queue, so nothing comes back.
    if (m_stop)
        m_stop->requestStop();
}

void SearchQueue::search(const QList<QUrl>& items, SourceSearch::Depth depth, const Added& added)
{
    m_waiting.append({items, depth, added});
    startNext();
}

void SearchQueue::cancel()
{
    if (!m_current)
        return;
    m_stop->requestStop();
    release();
    emit currentChanged();
    startNext();
}

QList<QUrl> SearchQueue::currentItems() const
{
    return m_current ? m_current->items : QList<QUrl>();
}

void SearchQueue::startNext()
{
    if (m_current || m_waiting.isEmpty())
        return;
    m_current = m_waiting.takeFirst();
    m_stop = std::make_shared<StopToken>();
    auto* watcher = new QFutureWatcher<Finds>(this);
    // A search let go may still report before its watcher is gone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher == m_watcher)
            add(watcher->result());
    });
    QPromise<Finds> promise;
    watcher->setFuture(promise.future());
    m_watcher = watcher;
    // Not a pool's thread: the application waits for its pool's threads when
    // it ends, and one stuck on a dead share would hold it there for good.
    std::thread(searchEach, std::move(promise), m_current->items, m_current->depth, m_engine->outputFolder(), m_stop)
        .detach();
    emit currentChanged();
}

void SearchQueue::add(const Finds& finds)
{
    const Added added = m_current->added;
    release();
    // The videos in sub-folders are counted once every item is in: one that
    // another item of the drop added is not still to add.
    EnqueueOutcome outcome;
    QList<SourceSearch::Nested> nested;
    for (SourceSearch::Found found : finds) {
        nested += std::exchange(found.nested, {});
        outcome += m_engine->enqueueFound(found);
    }
    m_engine->countNotQueued(nested, outcome);
    emit currentChanged();
    added(outcome);
    startNext();
}

void SearchQueue::release()
{
    // Later: this may be the watcher's own signal.
    m_watcher->deleteLater();
    m_watcher = nullptr;
    m_stop.reset();
    m_current.reset();
}
