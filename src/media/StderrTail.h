#pragma once

#include <QString>
#include <QStringList>

// The most recent lines of what one step of a job said went wrong: the
// encoder's error output without its progress lines, the join's, and the
// program's own notes on a failed check. They become the detail of the
// step's failure. Filled and read on the step's own thread.
class StderrTail {
public:
    static constexpr qint64 maxLines = 25;

    // Splits text at line feeds, dropping empty pieces, and keeps the newest lines.
    void append(const QString& text);
    QStringList lines() const;
    // The kept lines joined with line feeds.
    QString text() const;

private:
    QStringList m_lines;
};
