/*
 * Builds a row's display strings from a job's state without changing the job or keeping anything
 * between calls. An empty result or nullopt tells the caller that there is nothing to show.
 */
#include "ui/JobRowText.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace JobRowText {

QString statusLabel(const ProxyJob& job)
{
    if (job.status.state() == JobStatus::State::skipped && job.madeDifferently)
        return *job.madeDifferently;
    return job.status.label();
}

QString formatETA(double seconds)
{
    // Cutting comes before the range check, so -0.5 counts as zero and gives "0s left". The upper
    // bound keeps the cast below within what a 64-bit integer holds.
    const double whole = std::trunc(seconds);
    if (!std::isfinite(whole) || whole < 0.0 || whole >= 9223372036854775808.0)
        return QString();
    const std::int64_t s = static_cast<std::int64_t>(whole);
    if (s <= 59)
        return QStringLiteral("%1s left").arg(s);
    if (s <= 3599)
        return QStringLiteral("%1m left").arg(s / 60);
    // 3725 seconds give 3725 / 3600 = 1 hour and (3725 / 60) % 60 = 62 % 60 = 2 minutes.
    return QStringLiteral("%1h %2m left").arg(s / 3600).arg((s / 60) % 60);
}

std::optional<QString> remainingTimeText(const ProxyJob& job, double encodingSeconds)
{
    // Written as a negated "greater than" so that a NaN estimate is turned away too.
    if (job.status.state() != JobStatus::State::encoding || !job.etaSeconds || !(*job.etaSeconds > 1.0)
        || encodingSeconds < minimumEstimateSeconds)
        return std::nullopt;
    const QString eta = formatETA(*job.etaSeconds);
    if (eta.isEmpty())
        return std::nullopt;
    return QStringLiteral("\u00B7 ") + eta;
}

QString folderText(const ProxyJob& job)
{
    return QFileInfo(job.sourcePath).path();
}

QString toolTip(const ProxyJob& job)
{
    QStringList lines{job.sourcePath};
    if (job.status.isFailed()) {
        lines.append(statusLabel(job));
        // The cause in the tools' words, as far as a tooltip holds it.
        constexpr qsizetype detailLines = 6;
        const QStringList detail = job.errorDetail.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Keeps the end of the output: of 10 lines, mid(4) takes the last 6; of 3, mid(0) takes
        // them all.
        lines.append(detail.mid(std::max<qsizetype>(0, detail.size() - detailLines)));
    }
    for (const QString& note : job.notes)
        lines.append(QStringLiteral("Note: ") + note);
    // Namesakes sent to one folder get proxy names of their own.
    if (job.proxyPath)
        lines.append(QStringLiteral("Proxy: ") + *job.proxyPath);
    return lines.join(QLatin1Char('\n'));
}

} // namespace JobRowText
