#include "ui/RunEndNotice.h"

#include "engine/BurnInEngine.h"
#include "engine/CompletionNotice.h"
#include "engine/RunController.h"
#include "platform/DesktopNotifier.h"

RunEndNotice::RunEndNotice(BurnInEngine* engine, RunController* runner, std::function<void()> showFolder,
                           QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_showFolder(std::move(showFolder))
{
    connect(runner, &RunController::runFinished, this, &RunEndNotice::notify);
}

void RunEndNotice::notify(bool stopped)
{
    const CompletionNotice::Counts counts = CompletionNotice::countJobs(m_engine->jobs());
    DesktopNotifier::notify(QStringLiteral("Frameloom"), CompletionNotice::runEndText(counts, stopped), m_showFolder,
                            QStringLiteral("Show in Folder"));
}
