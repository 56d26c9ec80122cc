/*
 * Puts the ending of a tool run into words, going by the ending alone.
 */
#include "media/ToolRun.h"

QString ToolRun::problem() const
{
    switch (ending) {
    case Ending::couldNotStart:
        return startFailure;
    // A non-zero exit code gives no sentence either; succeeded() tells that case apart.
    case Ending::exited:
        return QString();
    case Ending::crashed:
        return QStringLiteral("The tool crashed.");
    case Ending::stopped:
        return QStringLiteral("Stopped.");
    case Ending::madeNoProgress:
        return QStringLiteral("The tool made no progress for a minute and was ended.");
    case Ending::didNotEnd:
        return QStringLiteral("the tool did not end: storage not responding");
    case Ending::storageNotAnswering:
        return QStringLiteral("storage not responding: the tool's output could not be looked at");
    }
    // Reached only by a value that is none of the listed endings.
    return QString();
}
