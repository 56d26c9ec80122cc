#include "TextReading.h"

#include "MediaFixtures.h"

#include <QTemporaryDir>

namespace TextReading {

QString readLine(const QString& videoPath, int frameNumber, const QRect& box, const QString& allowed)
{
    // The encoder blurs the box's edge into the picture around it: leave it out.
    const QRect region = box.adjusted(1, 1, -1, -1);
    QTemporaryDir dir;
    const QString image = dir.filePath("line.png");
    // Black letters on white, enlarged to the same height whatever their size
    // (tesseract reads best at one), with a white margin.
    const QString filter = QString("select=eq(n\\,%1),crop=%2:%3:%4:%5,format=gray,scale=-2:60:flags=lanczos,"
                                   "lut=y='if(gt(val,170),0,255)',pad=iw+40:ih+40:20:20:white")
                               .arg(frameNumber)
                               .arg(region.width())
                               .arg(region.height())
                               .arg(region.x())
                               .arg(region.y());
    if (!MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", videoPath, "-vf", filter, "-frames:v", "1", image}))
        return QString();
    QByteArray text;
    if (!MediaFixtures::runTool("tesseract",
                                {image, "stdout", "--psm", "7", "-c", "tessedit_char_whitelist=" + allowed}, &text))
        return QString();
    return QString::fromUtf8(text).trimmed();
}

} // namespace TextReading
