/*
 * Checks with tables of rows how timecode text turns into frame counts, how many frames a day
 * holds, which rate a recording's timecode counts at, and which timecodes pass as in range. Qt
 * Test calls each _data slot first to fill the rows, then the slot of the same name once per row,
 * which fetches the columns by name and compares the result with the expected one. Rows for
 * variable rates get their frame times from a generator that is deterministic, so a failing row
 * fails again with the same numbers. The tests share no state, and main sets up isolated settings
 * before it runs them.
 */
#include "TestEnvironment.h"

#include "media/FrameTimecode.h"
#include "media/TimecodeMath.h"
#include "media/TimecodeRate.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(FrameRate)

char* toString(const FrameRate& rate)
{
    // QCOMPARE finds this overload by the argument's type and prints a failing rate as, say,
    // 30000/1001. QTest::toString allocates the text and QCOMPARE frees it, so a pointer to a
    // local buffer must not be returned here.
    return QTest::toString(QString("%1/%2").arg(rate.numerator).arg(rate.denominator));
}

namespace {

// The frame times of a recording at perSecond that leaves out every
// dropEvery-th frame (none for 0), each off its place by up to jitter
// seconds, as a container with this timescale stores them.
QList<double> recorded(int frames, double perSecond, int dropEvery, double jitter, int timescale)
{
    QList<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        // With dropEvery 53, frame 51 stays at slot 51 but frame 52 gets 52 + 52 / 52 = 53, so
        // slot 52 is left out and one interval is twice as long. A dropEvery of 1 would divide by
        // zero.
        const int slot = dropEvery > 0 ? frame + frame / (dropEvery - 1) : frame;
        // The sine spreads the offsets between -jitter and +jitter without a random source, so
        // each run tests the same times.
        const double time = slot / perSecond + jitter * std::sin(frame * 1.7);
        // Rounds to whole ticks: at 29.97 on a timescale of 600, frame 1 falls on tick 20.02 and
        // is stored as 20 / 600 s.
        times.append(std::round(time * timescale) / timescale);
    }
    return times;
}

} // namespace

// Timecode as frame counts, the rate it counts at, and the timecodes a clock can show.
class TimecodeMathTest : public QObject {
    Q_OBJECT

private slots:
    void frameCount_data();
    void frameCount();
    void framesPerDay_data();
    void framesPerDay();
    void timecodeRate_data();
    void timecodeRate();
    void nearestStandardRate_data();
    void nearestStandardRate();
    void isInRange_data();
    void isInRange();
};

void TimecodeMathTest::frameCount_data()
{
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<qint64>("fps");
    // -1: no count.
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<bool>("isDropFrame");

    QTest::newRow("an hour at 25") << "01:00:00:00" << qint64(25) << qint64(90000) << false;
    // A frame field above the rate is still counted here, while isInRange refuses such a timecode.
    QTest::newRow("frame field carried over") << "00:00:00:45" << qint64(25) << qint64(45) << false;
    QTest::newRow("an hour at 240") << "01:00:00:239" << qint64(240) << qint64(864239) << false;
    QTest::newRow("29.97 non-drop hour") << "01:00:00:00" << qint64(30) << qint64(108000) << false;
    QTest::newRow("drop-frame: last frame of a minute") << "00:00:59;29" << qint64(30) << qint64(1799) << true;
    // 60 * 30 + 2 is 1802, less the two skipped numbers is 1800: the frame right after
    // 00:00:59;29, which is 1799.
    QTest::newRow("drop-frame: minute skips ;00 and ;01") << "00:01:00;02" << qint64(30) << qint64(1800) << true;
    // Nine of the ten minutes begun skip two numbers each: 18000 - 18 = 17982.
    QTest::newRow("drop-frame: tenth minute keeps them") << "00:10:00;00" << qint64(30) << qint64(17982) << true;
    QTest::newRow("drop-frame hour") << "01:00:00;00" << qint64(30) << qint64(107892) << true;
    QTest::newRow("59.94 drop-frame skips four") << "00:01:00;04" << qint64(60) << qint64(3600) << true;
    QTest::newRow("point separator") << "00:01:00.02" << qint64(30) << qint64(1800) << true;
    QTest::newRow("comma separator") << "00:01:00,02" << qint64(30) << qint64(1800) << true;
    QTest::newRow("drop-frame separator at 25 counts non-drop")
        << "00:01:00;02" << qint64(25) << qint64(1502) << false;
    QTest::newRow("not a timecode") << "N/A" << qint64(25) << qint64(-1) << false;
    QTest::newRow("three fields") << "01:00:00" << qint64(25) << qint64(-1) << false;
    QTest::newRow("rate 0") << "01:00:00:00" << qint64(0) << qint64(-1) << false;
    // The product would still fit a qint64, so the refusal expected here is not a matter of the
    // result overflowing.
    QTest::newRow("hours beyond any clock") << "99999999999:00:00:00" << qint64(25) << qint64(-1) << false;
}

void TimecodeMathTest::frameCount()
{
    QFETCH(QString, timecode);
    QFETCH(qint64, fps);
    QFETCH(qint64, frames);
    QFETCH(bool, isDropFrame);
    const std::optional<FrameTimecode::Count> count = FrameTimecode::count(timecode, fps);
    // The -1 of the table stands for an empty optional. In those rows the drop-frame column is not
    // compared.
    QCOMPARE(count.has_value(), frames >= 0);
    if (count) {
        QCOMPARE(count->frames, frames);
        QCOMPARE(count->isDropFrame, isDropFrame);
    }
}

void TimecodeMathTest::framesPerDay_data()
{
    QTest::addColumn<qint64>("fps");
    QTest::addColumn<bool>("isDropFrame");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("25") << qint64(25) << false << qint64(2160000);
    QTest::newRow("29.97 non-drop") << qint64(30) << false << qint64(2592000);
    // Of the day's 1440 minutes, the 144 that are multiples of ten skip nothing, so 1296 * 2 =
    // 2592 numbers go from 2592000. At 60 it is four a minute, 5184 in all.
    QTest::newRow("29.97 drop-frame") << qint64(30) << true << qint64(2589408);
    QTest::newRow("59.94 drop-frame") << qint64(60) << true << qint64(5178816);
    QTest::newRow("240") << qint64(240) << false << qint64(20736000);
}

void TimecodeMathTest::framesPerDay()
{
    QFETCH(qint64, fps);
    QFETCH(bool, isDropFrame);
    QFETCH(qint64, frames);
    QCOMPARE(FrameTimecode::framesPerDay(fps, isDropFrame), frames);
}

void TimecodeMathTest::timecodeRate_data()
{
    QTest::addColumn<QString>("trackRate");
    QTest::addColumn<QString>("averageRate");
    // Empty for a constant rate.
    QTest::addColumn<QList<double>>("frameTimes");
    QTest::addColumn<FrameRate>("expected");

    const QList<double> constant;
    // The two rates differ on purpose: a usable rate of the timecode track wins over the average.
    // The next two rows show it passed over when it is 0/0 or implausibly high.
    QTest::newRow("timecode track's rate") << "30000/1001" << "60000/1001" << constant << FrameRate{30000, 1001};
    QTest::newRow("timecode track of unknown rate") << "0/0" << "25/1" << constant << FrameRate{25, 1};
    QTest::newRow("timecode track beyond any camera") << "100000/1" << "50/1" << constant << FrameRate{50, 1};
    QTest::newRow("constant 29.97") << "" << "30000/1001" << constant << FrameRate{30000, 1001};
    // Every frame counts one on, as it always has, though 10 is no standard rate.
    QTest::newRow("constant 10") << "" << "10/1" << constant << FrameRate{10, 1};
    // Averages of 29.43 and 238: the nearest standard rates would be 29.97 and 239.76.
    QTest::newRow("phone at 30, one frame in 53 dropped")
        << "" << "2649/90" << recorded(600, 30, 53, 0.001, 90000) << FrameRate{30, 1};
    QTest::newRow("slow motion at 240, one frame in 53 dropped")
        << "" << "238/1" << recorded(1200, 240, 53, 0.0001, 90000) << FrameRate{240, 1};
    // 1001/30000 s is no whole number of 1/600 s: the intervals are 20 or 21.
    QTest::newRow("29.97 on a 1/600 timescale")
        << "" << "30000/1001" << recorded(600, 30000.0 / 1001, 0, 0.0, 600) << FrameRate{30000, 1001};
    QTest::newRow("59.94, one frame in 40 dropped")
        << "" << "59/1" << recorded(600, 60000.0 / 1001, 40, 0.0, 90000) << FrameRate{60000, 1001};
    // A single frame time marks the rate as variable but gives no interval to measure, so the
    // average of 29.43 is taken to its nearest standard rate, 29.97.
    QTest::newRow("variable, no frame times") << "" << "2649/90" << QList<double>{0.0} << FrameRate{30000, 1001};
    QTest::newRow("nothing to go by") << "" << "0/0" << QList<double>{0.0} << FrameRate{24, 1};
}

void TimecodeMathTest::timecodeRate()
{
    QFETCH(QString, trackRate);
    QFETCH(QString, averageRate);
    QFETCH(QList<double>, frameTimes);
    QFETCH(FrameRate, expected);
    ProbedMetadata meta;
    meta.timecodeRate = trackRate;
    meta.rate = averageRate;
    meta.frameTimes = frameTimes;
    // Constant rows carry no times, yet the clip must still have frames, so they get a count of
    // 100.
    meta.frameCount = frameTimes.isEmpty() ? 100 : frameTimes.size();
    QCOMPARE(TimecodeRate::of(meta), expected);
}

void TimecodeMathTest::nearestStandardRate_data()
{
    QTest::addColumn<double>("perSecond");
    QTest::addColumn<FrameRate>("expected");
    QTest::newRow("23.9") << 23.9 << FrameRate{24000, 1001};
    QTest::newRow("24.1") << 24.1 << FrameRate{24, 1};
    QTest::newRow("26") << 26.0 << FrameRate{25, 1};
    // 29.98 and 29.99 lie on either side of 29.985, the midpoint between 30000/1001 and 30.
    QTest::newRow("29.98") << 29.98 << FrameRate{30000, 1001};
    QTest::newRow("29.99") << 29.99 << FrameRate{30, 1};
    QTest::newRow("48.5") << 48.5 << FrameRate{48, 1};
    QTest::newRow("59.9") << 59.9 << FrameRate{60000, 1001};
    QTest::newRow("119.9") << 119.9 << FrameRate{120000, 1001};
    QTest::newRow("121") << 121.0 << FrameRate{120, 1};
    QTest::newRow("200") << 200.0 << FrameRate{200, 1};
    QTest::newRow("960") << 960.0 << FrameRate{960, 1};
    // Outside the list of rates the result is its nearest end. The 10 below therefore becomes
    // 23.976, although timecodeRate keeps a constant 10 as it is.
    QTest::newRow("beyond the fastest") << 5000.0 << FrameRate{960, 1};
    QTest::newRow("below the slowest") << 10.0 << FrameRate{24000, 1001};
}

void TimecodeMathTest::nearestStandardRate()
{
    QFETCH(double, perSecond);
    QFETCH(FrameRate, expected);
    QCOMPARE(TimecodeRate::nearestStandard(perSecond), expected);
}

void TimecodeMathTest::isInRange_data()
{
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<qint64>("fps");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("midnight") << "00:00:00:00" << qint64(25) << true;
    QTest::newRow("last frame of the day") << "23:59:59:24" << qint64(25) << true;
    QTest::newRow("drop-frame separator") << "01:00:00;29" << qint64(30) << true;
    QTest::newRow("every field out of range") << "25:61:99:99" << qint64(25) << false;
    // This is 25:61:99:99 at 25 with its fields carried: 99 frames are 3 s and 24 frames, 102 s
    // are 1 min 42 s, 62 min are 1 h 2 min. The hours still pass 23, so it is refused too.
    QTest::newRow("as ffmpeg carries it on") << "26:02:42:24" << qint64(25) << false;
    QTest::newRow("24 hours") << "24:00:00:00" << qint64(25) << false;
    QTest::newRow("60 minutes") << "00:60:00:00" << qint64(25) << false;
    QTest::newRow("60 seconds") << "00:00:60:00" << qint64(25) << false;
    QTest::newRow("frame 25 at 25") << "00:00:00:25" << qint64(25) << false;
    // The frame field must stay below the rate, so the same 29 that fits at 30 would not fit at
    // 25.
    QTest::newRow("frame 29 at 30") << "00:00:00:29" << qint64(30) << true;
    QTest::newRow("frame 30 at 30") << "00:00:00:30" << qint64(30) << false;
    QTest::newRow("not a timecode") << "noon" << qint64(25) << false;
    QTest::newRow("empty") << "" << qint64(25) << false;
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
    // Runs before the application object and the tests exist, so nothing they do can come ahead of
    // the isolation.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    TimecodeMathTest test;
    // qExec returns 0 when all tests pass and another value otherwise, which becomes the exit code
    // a test runner reads.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_timecodemath.moc"
