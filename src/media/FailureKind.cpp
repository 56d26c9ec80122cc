/*
 * Maps each failure kind to the fixed text that scripts compare against, so changing a text here
 * breaks those scripts even though the program still builds.
 */
#include "media/FailureKind.h"

namespace FailureKinds {

QString name(FailureKind kind)
{
    // There is no default case, so a compiler that checks switches over enums can point out a kind
    // added without a name.
    switch (kind) {
    case FailureKind::sourceUnreadable:
        return QStringLiteral("source-unreadable");
    case FailureKind::notAVideo:
        return QStringLiteral("not-a-video");
    case FailureKind::sourceIncomplete:
        return QStringLiteral("source-incomplete");
    case FailureKind::sourceGone:
        return QStringLiteral("source-gone");
    case FailureKind::notARegularFile:
        return QStringLiteral("not-a-regular-file");
    case FailureKind::sourceChanged:
        return QStringLiteral("source-changed");
    case FailureKind::diskFull:
        return QStringLiteral("disk-full");
    case FailureKind::cannotWrite:
        return QStringLiteral("cannot-write");
    case FailureKind::toolMissing:
        return QStringLiteral("tool-missing");
    case FailureKind::toolFailed:
        return QStringLiteral("tool-failed");
    case FailureKind::toolStuck:
        return QStringLiteral("tool-stuck");
    case FailureKind::storageFailed:
        return QStringLiteral("storage-failed");
    case FailureKind::proxyIncomplete:
        return QStringLiteral("proxy-incomplete");
    case FailureKind::failedElsewhere:
        return QStringLiteral("failed-elsewhere");
    }
    // Reached only by a value that is none of the enumerators; it then reads the same as
    // toolFailed.
    return QStringLiteral("tool-failed");
}

} // namespace FailureKinds
