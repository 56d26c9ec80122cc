#include "media/FFmpegLocator.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace {

// <folder of the executable>/../<libexec folder>/frameloom, as the build and
// the installed tree lay it out; worked out once. Needs the application
// object, which exists before anything runs a tool.
const QString& resourceFolder()
{
    static const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" FRAMELOOM_RESOURCE_FROM_BINDIR));
    return folder;
}

QString resourcePath(const QString& name)
{
    return resourceFolder() + u'/' + name;
}

struct ToolOverrides {
    std::mutex mutex;
    QString ffmpeg;
    QString ffprobe;
};

ToolOverrides& toolOverrides()
{
    static ToolOverrides overrides;
    return overrides;
}

QString toolPath(QString ToolOverrides::*override, const QString& name)
{
    ToolOverrides& overrides = toolOverrides();
    {
        std::lock_guard lock(overrides.mutex);
        if (!(overrides.*override).isEmpty())
            return overrides.*override;
    }
    return resourcePath(name);
}

} // namespace

namespace FFmpegLocator {

// A tool missing from the folder still has its path: starting it fails with
// an error that names the path, and the job that needed it fails with it.
QString ffmpegPath()
{
    return toolPath(&ToolOverrides::ffmpeg, QStringLiteral("ffmpeg"));
}

QString ffprobePath()
{
    return toolPath(&ToolOverrides::ffprobe, QStringLiteral("ffprobe"));
}

QString overlayFontPath()
{
    return resourcePath(QStringLiteral("DejaVuSansMono.ttf"));
}

void overrideToolPathsForTesting(const QString& ffmpeg, const QString& ffprobe)
{
    ToolOverrides& overrides = toolOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.ffmpeg = ffmpeg;
    overrides.ffprobe = ffprobe;
}

} // namespace FFmpegLocator
