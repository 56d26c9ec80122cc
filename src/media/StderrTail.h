#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// The most recent lines of an encoder's error output, for a failed job's
// error detail. Filled on the thread that runs the tool and read by the run,
// so every access is serialised.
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
