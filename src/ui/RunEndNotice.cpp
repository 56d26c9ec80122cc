/*
 * Listens for the end of a run, counts the engine's jobs at that moment and sends the result as a
 * desktop notification.
 */
#include "ui/RunEndNotice.h"

#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/JobRunner.h"
#include "platform/DesktopNotifier.h"

// The engine is kept as a plain pointer and must still exist when a run ends.
RunEndNotice::RunEndNotice(BurnInEngine* engine, JobRunner* runner, std::function<void()> showFolder,
                           QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_showFolder(std::move(showFolder))
{
    connect(runner, &JobRunner::runFinished, this, &RunEndNotice::notify);
}

void RunEndNotice::notify(bool stopped)
{
    const CompletionNotice::Counts counts = CompletionNotice::countJobs(m_engine->jobs());
    DesktopNotifier::notify(QStringLiteral("Frameloom"), CompletionNotice::runEndText(counts, stopped), m_showFolder,
                            QStringLiteral("Show in Folder"));
}
