/*
 * Describes the command line to Qt's parser, spots requests for help or version text, and turns
 * positional arguments into URLs. asksForTextOnly reads the raw arguments without the parser, so
 * its list must be kept in step with the options configure adds.
 */
#include "app/CommandLine.h"

#include "platform/AbsolutePath.h"

#include <QCommandLineParser>
#include <QDir>

namespace CommandLine {

void configure(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Makes small H.264 proxies of camera footage, with the file name and timecode burned "
                       "into the picture."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Video files (MOV, MXF, MP4) or folders of them to add to the queue. When Frameloom is "
                       "already open, they are added to its window."),
        QStringLiteral("[FILE...]"));
}

bool asksForTextOnly(const QStringList& arguments)
{
    static const QStringList textOptions{QStringLiteral("-h"), QStringLiteral("--help"),
                                         QStringLiteral("--help-all"), QStringLiteral("-?"),
                                         QStringLiteral("-v"), QStringLiteral("--version")};
    // Skips the program name. "frameloom -- -h" gives false, because -h is a file name there.
    for (const QString& argument : arguments.mid(1)) {
        // Everything after "--" is a file name.
        if (argument == QLatin1String("--"))
            return false;
        if (textOptions.contains(argument))
            return true;
    }
    return false;
}

QList<QUrl> fileUrls(const QStringList& positional, const QString& workingDir)
{
    QList<QUrl> urls;
    for (const QString& argument : positional) {
        // Anything that is no local file is passed on too: the queue reports it as not found.
        const QUrl url = QUrl::fromUserInput(argument, workingDir, QUrl::AssumeLocalFile);
        // AssumeLocalFile keeps a bare name such as clip.mov from being taken for a web address,
        // even if no such file exists. With /media/card as workingDir it becomes
        // /media/card/clip.mov.
        urls.append(url.isLocalFile() ? QUrl::fromLocalFile(AbsolutePath::of(url.toLocalFile(), workingDir)) : url);
    }
    return urls;
}

} // namespace CommandLine
