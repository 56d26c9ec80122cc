/*
 * Turns a status into its row text; only a failed one adds its own reason.
 */
#include "engine/JobStatus.h"

QString JobStatus::label() const
{
    switch (m_state) {
    case State::queued:
        return QStringLiteral("Queued");
    case State::probing:
        return QStringLiteral("Reading metadata\u2026");
    case State::encoding:
        return QStringLiteral("Encoding\u2026");
    case State::done:
        return QStringLiteral("Done");
    case State::skipped:
        return QStringLiteral("Already done");
    case State::failed:
        return QStringLiteral("Failed: ") + m_reason;
    }
    // Reached only by a value outside the enum; the label is then null.
    return QString();
}
