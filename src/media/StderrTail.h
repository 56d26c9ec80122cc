#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// The most recent lines of what one step of a job said went wrong: the
// encoder's error output without its progress lines, the join's, and the
// program's own notes on a failed check or move. They become a failed job's
// error detail. Every access is serialised, so a tail may be read on another
// thread than the one that fills it.
class StderrTail {
public:
    static constexpr qint64 maxLines = 25;

    // Splits text at line feeds, dropping empty pieces, and keeps the newest lines.
    void append(const QString& text);
    QStringList lines() const;
    // The kept lines joined with line feeds.
    QString text() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
