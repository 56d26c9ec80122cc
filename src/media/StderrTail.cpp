/*
 * Keeps a bounded list of recent lines, oldest first.
 */
#include "media/StderrTail.h"

void StderrTail::append(const QString& text)
{
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        m_lines.append(piece);
        // Checked after each single append, so removing one line suffices.
        if (m_lines.size() > maxLines)
            m_lines.removeFirst();
    }
}

QStringList StderrTail::lines() const
{
    return m_lines;
}

QString StderrTail::text() const
{
    return lines().join(QLatin1Char('\n'));
}
