/*
 * Checks three TimecodeMath functions by table: one turns a rate text into whole frames per
 * second, one moves a timecode by an offset in seconds, and one tells whether a timecode lies
 * within a single day at a given rate. Qt Test calls each _data slot before the slot of the same
 * name and then runs that slot once per row, so a new case is just a new row. Unusable input has a
 * definite answer in each table: a rate of 24, the timecode text unchanged, or false.
 */
#include "TestEnvironment.h"

#include "media/TimecodeMath.h"

#include <QTest>

#include <limits>

class TimecodeMathTest : public QObject {
    Q_OBJECT

private slots:
    void nominalFPS_data();
    void nominalFPS();
    void add_data();
    void add();
    void isInRange_data();
    void isInRange();
};

void TimecodeMathTest::nominalFPS_data()
{
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<qint64>("fps");

    // The values are wrapped in qint64() because QFETCH needs the type stored in the row to match
    // the column's; a bare 30 would be stored as an int.
    QTest::newRow("NTSC 30") << "30000/1001" << qint64(30);
    QTest::newRow("NTSC 24") << "24000/1001" << qint64(24);
    QTest::newRow("NTSC 60") << "60000/1001" << qint64(60);
    QTest::newRow("PAL") << "25/1" << qint64(25);
    QTest::newRow("plain decimal") << "29.97" << qint64(30);
    QTest::newRow("half rounds away from zero") << "23.5" << qint64(24);
    QTest::newRow("negative half rounds away from zero") << "-23.5" << qint64(-24);
    // Pieces between slashes that are not numbers are dropped before any division, so "/25" is the
    // single number 25.
    QTest::newRow("empty numerator piece dropped") << "/25" << qint64(25);
    QTest::newRow("three numbers: the first") << "30/1/2" << qint64(30);
    QTest::newRow("empty text") << "" << qint64(24);
    QTest::newRow("no number") << "N/A" << qint64(24);
    QTest::newRow("zero over zero: the numerator") << "0/0" << qint64(0);
    QTest::newRow("zero denominator: the numerator") << "25/0" << qint64(25);
    QTest::newRow("unparsable piece dropped") << "abc/30" << qint64(30);
    QTest::newRow("leading sign") << "+50/2" << qint64(25);
    QTest::newRow("exponent") << "2.5e1" << qint64(25);
    QTest::newRow("leading space does not parse") << " 25" << qint64(24);
    // Only the piece with the space is lost: "25 " is dropped and 1 is left as the sole number,
    // whereas " 25" above leaves none and falls back to 24.
    QTest::newRow("trailing space does not parse") << "25 /1" << qint64(1);
    QTest::newRow("hexadecimal is not decimal") << "0x19" << qint64(24);
    QTest::newRow("decimal comma is not decimal") << "29,97" << qint64(24);
    QTest::newRow("infinity") << "inf" << qint64(24);
    QTest::newRow("not a number") << "nan" << qint64(24);
    // Both pieces parse, but their quotient overflows to infinity, so the fallback has to cover
    // the result as well as the parts.
    QTest::newRow("infinite quotient") << "1e300/1e-300" << qint64(24);
    QTest::newRow("too large for a double") << "1e400" << qint64(24);
    // This is 2^63, one more than a qint64 holds. The qint64 maximum converted to double rounds up
    // to this same value, so a limit check done in doubles must exclude equality.
    QTest::newRow("too large for 64 bits") << "9223372036854775808" << qint64(24);
    // 2^63 - 1024, the nearest double below 2^63.
    QTest::newRow("largest that fits") << "9223372036854774784" << qint64(9223372036854774784);
}

void TimecodeMathTest::nominalFPS()
{
    QFETCH(QString, rateText);
    QFETCH(qint64, fps);
    QCOMPARE(TimecodeMath::nominalFPS(rateText), fps);
}

void TimecodeMathTest::add_data()
{
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<double>("offsetSeconds");
    QTest::addColumn<qint64>("fps");
    QTest::addColumn<QString>("result");

    const qint64 maxFrames = std::numeric_limits<qint64>::max();

    QTest::newRow("one chunk at 30") << "01:00:00:00" << 90.0 << qint64(30) << "01:01:30:00";
    QTest::newRow("one chunk at 24") << "00:00:00:00" << 90.0 << qint64(24) << "00:01:30:00";
    QTest::newRow("two chunks") << "12:34:56:12" << 180.0 << qint64(30) << "12:37:56:12";
    QTest::newRow("three chunks") << "01:02:03:04" << 270.0 << qint64(24) << "01:06:33:04";
    // Half a second is 12 frames; 23 + 12 = 35 is one second and frame 11, and the carry runs on
    // through seconds and minutes.
    QTest::newRow("carry into the hour") << "10:59:59:23" << 0.5 << qint64(24) << "11:00:00:11";
    // 37.52 * 25 = 938 frames, which is 37 * 25 + 13.
    QTest::newRow("fractional seconds") << "00:00:00:00" << 37.52 << qint64(25) << "00:00:37:13";
    QTest::newRow("half frame rounds up") << "00:00:00:00" << 0.0625 << qint64(24) << "00:00:00:02";
    // -0.0625 * 24 = -1.5 frames, rounded to -2, so 24 - 2 leaves frame 22. Rounding the half
    // upwards would give frame 23.
    QTest::newRow("negative half frame rounds away from zero")
        << "00:00:01:00" << -0.0625 << qint64(24) << "00:00:00:22";
    QTest::newRow("frame field normalised") << "00:00:00:45" << 0.0 << qint64(25) << "00:00:01:20";
    QTest::newRow("no wrap at midnight") << "23:59:59:29" << 1.0 << qint64(30) << "24:00:00:29";
    QTest::newRow("hundred hours take three digits") << "99:59:59:24" << 1.0 << qint64(25) << "100:00:00:24";
    // Five pieces, one of them empty, leave the four fields a timecode needs; five filled fields,
    // further down, are refused.
    QTest::newRow("empty fields dropped") << "01::00:00:00" << 1.0 << qint64(25) << "01:00:01:00";
    QTest::newRow("leading sign") << "+01:00:00:00" << 0.0 << qint64(25) << "01:00:00:00";

    // Adding refuses the semicolon form, although isInRange accepts it.
    QTest::newRow("drop-frame semicolon unchanged") << "01:00:00;00" << 90.0 << qint64(30) << "01:00:00;00";
    QTest::newRow("zero rate unchanged") << "01:00:00:00" << 180.0 << qint64(0) << "01:00:00:00";
    QTest::newRow("negative rate unchanged") << "01:00:00:00" << 180.0 << qint64(-25) << "01:00:00:00";
    QTest::newRow("not a timecode unchanged") << "N/A" << 90.0 << qint64(30) << "N/A";
    QTest::newRow("five fields unchanged") << "01:00:00:00:00" << 1.0 << qint64(25) << "01:00:00:00:00";
    QTest::newRow("space in a field unchanged") << " 01:00:00:00" << 1.0 << qint64(25) << " 01:00:00:00";
    QTest::newRow("field too large for 64 bits unchanged")
        << "99999999999999999999:00:00:00" << 1.0 << qint64(25) << "99999999999999999999:00:00:00";
    // The hours fit in 64 bits by themselves; turning them into frames (* 3600 * 30) does not.
    QTest::newRow("hours overflow the frame count unchanged")
        << "9223372036854775:00:00:00" << 0.0 << qint64(30) << "9223372036854775:00:00:00";
    // One second is 25 frames, and adding the largest qint64 to that overflows even though the
    // offset is zero.
    QTest::newRow("frame field overflows the count unchanged")
        << QString("00:00:01:%1").arg(maxFrames) << 0.0 << qint64(25) << QString("00:00:01:%1").arg(maxFrames);
    QTest::newRow("huge rate unchanged") << "01:00:00:00" << 0.0 << maxFrames << "01:00:00:00";
    QTest::newRow("huge offset unchanged") << "01:00:00:00" << 1e300 << qint64(25) << "01:00:00:00";
    QTest::newRow("infinite offset unchanged")
        << "01:00:00:00" << std::numeric_limits<double>::infinity() << qint64(25) << "01:00:00:00";
    QTest::newRow("offset not a number unchanged")
        << "01:00:00:00" << std::numeric_limits<double>::quiet_NaN() << qint64(25) << "01:00:00:00";
}

void TimecodeMathTest::add()
{
    QFETCH(QString, timecode);
    QFETCH(double, offsetSeconds);
    QFETCH(qint64, fps);
    QFETCH(QString, result);
    QCOMPARE(TimecodeMath::add(timecode, offsetSeconds, fps), result);
}

void TimecodeMathTest::isInRange_data()
{
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<qint64>("fps");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("midnight") << "00:00:00:00" << qint64(25) << true;
    // Frames count from 0, so the last one at 25 is 24.
    QTest::newRow("last frame of the day") << "23:59:59:24" << qint64(25) << true;
    QTest::newRow("drop-frame separator") << "01:00:00;29" << qint64(30) << true;
    QTest::newRow("every field out of range") << "25:61:99:99" << qint64(25) << false;
    QTest::newRow("as ffmpeg carries it on") << "26:02:42:24" << qint64(25) << false;
    QTest::newRow("24 hours") << "24:00:00:00" << qint64(25) << false;
    QTest::newRow("60 minutes") << "00:60:00:00" << qint64(25) << false;
    QTest::newRow("60 seconds") << "00:00:60:00" << qint64(25) << false;
    QTest::newRow("frame 25 at 25") << "00:00:00:25" << qint64(25) << false;
    QTest::newRow("frame 29 at 30") << "00:00:00:29" << qint64(30) << true;
    QTest::newRow("frame 30 at 30") << "00:00:00:30" << qint64(30) << false;
    QTest::newRow("not a timecode") << "noon" << qint64(25) << false;
    QTest::newRow("empty") << "" << qint64(25) << false;
    // The values 1, 2, 3 and 4 would all be in range at 25; it is the missing second digit that
    // makes this false.
    QTest::newRow("one digit fields") << "1:2:3:4" << qint64(25) << false;
}

void TimecodeMathTest::isInRange()
{
    QFETCH(QString, timecode);
    QFETCH(qint64, fps);
    QFETCH(bool, inRange);
    QCOMPARE(TimecodeMath::isInRange(timecode, fps), inRange);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    TimecodeMathTest test;
    // The result is the number of failed tests, so the exit status is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timecodemath.moc"
