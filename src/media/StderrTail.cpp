/*
 * Keeps a bounded list of lines behind one mutex.
 */
#include "media/StderrTail.h"

void StderrTail::append(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::lock_guard lock(m_mutex);
    for (const QString& piece : pieces) {
        m_lines.append(piece);
        if (m_lines.size() > maxLines)
            m_lines.removeFirst();
    }
}

QStringList StderrTail::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

QString StderrTail::text() const
{
    // Locks through lines(); holding m_mutex here as well would deadlock, as std::mutex is not
    // recursive.
    return lines().join(QLatin1Char('\n'));
}
