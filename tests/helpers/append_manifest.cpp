// Appends lines to the manifest of the folder given, as a run would, for the
// tests of several programs writing one log at once and of a log that cannot
// be written. Arguments: the folder, a name for this writer, and how many
// lines it appends.
#include "engine/ManifestLog.h"

#include <QDateTime>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString writer = QString::fromLocal8Bit(argv[2]);
    const int lines = QString::fromLocal8Bit(argv[3]).toInt();
    for (int i = 0; i < lines; ++i) {
        const QString source = QStringLiteral("%1-%2.mov").arg(writer).arg(i);
        const QString line = ManifestLog::dataLine(source, source + QStringLiteral("_proxy.mp4"), ProbedMetadata{},
                                                   ManifestLog::Outcome::done, QDateTime::currentDateTimeUtc());
        QString problem;
        if (!ManifestLog::append(folder, line.toUtf8(), nullptr, &problem)) {
            std::fprintf(stderr, "%s: line %d was not appended: %s\n", argv[2], i, problem.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
