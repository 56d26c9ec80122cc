/*
 * Puts a folder with a shell script named xdg-open first on PATH and restores PATH at the end.
 * Object and script talk through two files in that folder: the script appends its argument to
 * opened and reads its status from exit, so setExitCode also affects later calls of a script
 * already written.
 */
#include "FakeOpener.h"

#include "FakeTool.h"

#include <QFile>

FakeOpener::FakeOpener()
    : m_savedPath(qgetenv("PATH"))
{
    setExitCode(0);
    // The exit file has no final newline, so read itself reports failure, but it still fills code,
    // which the next line uses.
    writeFakeTool(m_dir.path(), QStringLiteral("xdg-open"),
                  QStringLiteral("printf '%s\\n' \"$1\" >> '%1'\nread code < '%2'\nexit \"$code\"")
                      .arg(m_dir.filePath(QStringLiteral("opened")), m_dir.filePath(QStringLiteral("exit"))));
    qputenv("PATH", m_dir.path().toLocal8Bit() + ':' + m_savedPath);
}

FakeOpener::~FakeOpener()
{
    qputenv("PATH", m_savedPath);
}

void FakeOpener::setExitCode(int code)
{
    QFile file(m_dir.filePath(QStringLiteral("exit")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(code));
}

// PATH keeps only the fake's folder, so other tools are not found by name either until the
// destructor runs.
void FakeOpener::remove()
{
    QFile::remove(m_dir.filePath(QStringLiteral("xdg-open")));
    // Nor any other on the way.
    qputenv("PATH", m_dir.path().toLocal8Bit());
}

QStringList FakeOpener::openedPaths() const
{
    QFile file(m_dir.filePath(QStringLiteral("opened")));
    // The script creates this file on its first call; until then nothing was opened.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    paths.removeAll(QString());
    return paths;
}
