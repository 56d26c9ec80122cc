/*
 * Decides, at each sighting of a taken claim, whether a job waits on or fails. The first sighting
 * starts two clocks for the job, a later one restarts the silence clock if the claim file changed,
 * and a clock past its limit ends the wait with a Failure. The map of waits is shared between
 * threads, so it is used only under the mutex.
 */
#include "engine/ClaimWaits.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QString holderText(const ClaimSighting& sighting)
{
    return sighting.holder.isEmpty() ? u"another process"_s : u"another process (%1)"_s.arg(sighting.holder);
}

Failure given(const ClaimSighting& sighting, const QString& reason)
{
    const QString detail = u"%1: %2. Frameloom never takes a claim from its holder, as two jobs would then write "
                           "one proxy. Run this source again once that process has ended; if it is no Frameloom "
                           "run, end it."_s
                               .arg(sighting.file, reason);
    return Failure{FailureKind::cannotWrite, reason, detail};
}

} // namespace

std::optional<Failure> ClaimWaits::check(const QUuid& job, const ClaimSighting& sighting, const LockWaits& limits)
{
    std::lock_guard lock(m_mutex);
    // No limit applies within this program. Dropping the entry gives a later outside holder fresh
    // clocks.
    if (sighting.heldHere) {
        m_waits.remove(job);
        return std::nullopt;
    }
    const auto found = m_waits.find(job);
    if (found == m_waits.end()) {
        Wait& wait = m_waits[job];
        wait.waiting.start();
        wait.sinceTouched.start();
        wait.last = sighting;
        return std::nullopt;
    }
    Wait& wait = *found;
    if (!sighting.isUnchangedFrom(wait.last))
        wait.sinceTouched.start();
    // Replaced at every check, so a sighting is compared with the one just before it, not with the
    // first.
    wait.last = sighting;
    const QString name = QFileInfo(sighting.file).fileName();
    const qint64 silence = limits.claimSilence.count();
    // The limit is in seconds and hasExpired takes milliseconds: 30 becomes 30000.
    if (wait.sinceTouched.hasExpired(silence * 1000)) {
        m_waits.remove(job);
        return given(sighting, u"%1 is held by %2 that has shown no sign of work for %3 s"_s
                                   .arg(name, holderText(sighting))
                                   .arg(silence));
    }
    const qint64 held = limits.claimHeld.count();
    if (wait.waiting.hasExpired(held * 1000)) {
        m_waits.remove(job);
        return given(sighting, u"%1 has been held by %2 for %3 s"_s.arg(name, holderText(sighting)).arg(held));
    }
    return std::nullopt;
}

void ClaimWaits::forget(const QUuid& job)
{
    std::lock_guard lock(m_mutex);
    m_waits.remove(job);
}
