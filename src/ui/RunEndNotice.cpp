#include "ui/RunEndNotice.h"

#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/JobRunner.h"
#include "platform/DesktopNotifier.h"
#include "platform/FolderRevealer.h"

RunEndNotice::RunEndNotice(BurnInEngine* engine, JobRunner* runner, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(runner, &JobRunner::runFinished, this, &RunEndNotice::notify);
}

void RunEndNotice::notify()
{
    const QList<ProxyJob>& jobs = m_engine->jobs();
    std::function<void()> showFolder;
    if (!jobs.isEmpty())
        showFolder = [folder = m_engine->outputFolderFor(jobs.first().sourceURL)] { FolderRevealer::reveal(folder); };
    DesktopNotifier::notify(QStringLiteral("Frameloom"), CompletionNotice::bodyText(CompletionNotice::countJobs(jobs)),
                            showFolder, QStringLiteral("Show in Folder"));
}
