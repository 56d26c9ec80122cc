/*
 * Reserves a proxy's work by the age of a plan file instead of a lock. A plan renewed recently
 * enough is reported by living as a sighting; otherwise the plan and its parts are cleared away.
 * Both living and end delete files, so the caller has to hold the proxy's claim.
 */
#include "engine/FarmLease.h"

#include "platform/NoFollow.h"
#include "platform/WorkFolder.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

namespace FarmLease {

namespace {

constexpr qint64 defaultLifetimeSeconds = 86400;

void removeParts(const OutputLocations& out)
{
    // Anything but a folder at this path is left alone.
    if (NoFollow::kindOf(out.outDir, partsPath(out)) == NoFollow::Kind::folder)
        NoFollow::removeTree(out.outDir, partsPath(out));
}

// Whether the lease was renewed within its lifetime, by this machine's clock.
bool isRenewed(const struct stat& plan)
{
    const qint64 renewed = qint64(plan.st_mtim.tv_sec);
    // With the default lifetime, a plan touched 86400 s ago still counts and one touched 86401 s
    // ago does not. A time ahead of this clock gives a negative age and counts as renewed.
    return QDateTime::currentSecsSinceEpoch() - renewed <= lifetime().count();
}

} // namespace

QString planPath(const OutputLocations& out)
{
    return out.workArea + QLatin1Char('/') + out.workPrefix + QStringLiteral("plan");
}

QString partsPath(const OutputLocations& out)
{
    return out.workArea + QLatin1Char('/') + out.workPrefix + QStringLiteral("parts");
}

std::chrono::seconds lifetime()
{
    bool isNumber = false;
    const qint64 seconds = qEnvironmentVariableIntValue("FRAMELOOM_LEASE_SECONDS", &isNumber);
    // A value that is unset, not a number or negative gives the default. Zero is accepted.
    return std::chrono::seconds(isNumber && seconds >= 0 ? seconds : defaultLifetimeSeconds);
}

std::optional<ClaimSighting> living(const OutputLocations& out)
{
    const QString plan = planPath(out);
    struct stat info {};
    // Looked at, not opened: another user's plan may be closed to this one, and still hold the work.
    const bool isPlan = NoFollow::kindOf(out.outDir, plan) == NoFollow::Kind::file
        && ::lstat(QFile::encodeName(plan).constData(), &info) == 0;
    if (isPlan && isRenewed(info)) {
        ClaimSighting sighting;
        sighting.file = plan;
        // Filled in the same way as ClaimSighting::of does it, so that isUnchangedFrom notices a
        // renewal between two sightings.
        sighting.device = info.st_dev;
        sighting.inode = info.st_ino;
        sighting.touched = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        sighting.holder = QStringLiteral("a farm plan, until it is joined or abandoned");
        return sighting;
    }
    if (isPlan)
        NoFollow::removeFile(out.outDir, plan);
    removeParts(out);
    return std::nullopt;
}

void end(const OutputLocations& out)
{
    NoFollow::removeFile(out.outDir, planPath(out));
    removeParts(out);
    WorkFolder::removeEarlier(out.outDir, out.workArea, out.workPrefix);
}

} // namespace FarmLease
