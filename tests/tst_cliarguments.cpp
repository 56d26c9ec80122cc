/*
 * Checks how command-line arguments become options, how the quality preset is chosen, and how
 * progress and summary text is worded. Most checks come in pairs: a slot ending in _data fills a
 * table of named rows, and its partner runs once per row, fetches the columns by name and compares
 * them with what the code returns. Expected error texts are compared in full, so rewording a
 * message means changing its row as well. The main function isolates the settings before any check
 * runs, because one of the checks saves a preset.
 */
#include "TestEnvironment.h"

#include "cli/CliArguments.h"
#include "cli/JobEvent.h"
#include "cli/ReportText.h"
#include "engine/QualityPreset.h"

#include <QCoreApplication>
#include <QTest>

using namespace CliArguments;

// QTest keeps table cells as QVariant values, so Action must be known to Qt's type system before
// addColumn and QFETCH can use it. The macro specialises a template and has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(CliArguments::Action)

class CliArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the table by name: the slot called like the test plus "_data" runs first, then
    // the test runs once per row. Rename both together, or QFETCH finds no columns.
    void parsing_data();
    void parsing();
    void farmCommands_data();
    void farmCommands();
    void outputAndRecursion_data();
    void outputAndRecursion();
    void presetNeverComesFromTheWindow_data();
    void presetNeverComesFromTheWindow();
    void liveLineFitsTheTerminal_data();
    void liveLineFitsTheTerminal();
    void summaryCountsStoppedJobs();
    void linesWrapWhenTheTerminalNarrows();
    void displayName_data();
    void displayName();
};

void CliArgumentsTest::parsing_data()
{
    // Values streamed into a row fill the columns in the order they are added here, and each must
    // have its column's type. A new column therefore needs a value in every row, including those
    // made by the error lambda below.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    // -1: none given.
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("burnIn");
    // -1 stands for no --jobs given, as it does for the preset; parsing() maps the empty optional
    // to it.
    QTest::addColumn<int>("maxEncodes");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("error");

    const int tiny = static_cast<int>(QualityPreset::tiny);
    const int smaller = static_cast<int>(QualityPreset::smaller);
    QTest::newRow("paths only") << QStringList{"A001.MOV", "Card"} << Action::run << -1 << true << -1 << false
                                << QStringList{"A001.MOV", "Card"} << QString();
    QTest::newRow("every option, values apart")
        << QStringList{"--preset", "tiny", "--no-burn-in", "--jobs", "3", "--json", "Card"} << Action::run << tiny
        << false << 3 << true << QStringList{"Card"} << QString();
    QTest::newRow("values after =, options after paths")
        << QStringList{"a.mov", "--preset=smaller", "b.mov", "--jobs=12"} << Action::run << smaller << true << 12
        << false << QStringList{"a.mov", "b.mov"} << QString();
    // For help and version rows only the action and the error are compared, so the remaining cells
    // are fillers. That is why the paths cell can be empty here although "Card" was passed.
    QTest::newRow("-r and -h together") << QStringList{"-rh", "Card"} << Action::help << -1 << true << -1 << false
                                        << QStringList() << QString();
    // Behind "--" even "--json" is a path, so the json cell stays false and both arguments land in
    // paths in their order.
    QTest::newRow("-- ends the options") << QStringList{"--", "--json", "-x.mov"} << Action::run << -1 << true << -1
                                         << false << QStringList{"--json", "-x.mov"} << QString();
    // Help wins over the unknown option that follows it: the error stays empty instead of naming
    // '--bogus'.
    QTest::newRow("help, whatever else") << QStringList{"a.mov", "--help", "--bogus"} << Action::help << -1 << true
                                         << -1 << false << QStringList{"a.mov"} << QString();
    QTest::newRow("-h") << QStringList{"-h"} << Action::help << -1 << true << -1 << false << QStringList() << QString();
    QTest::newRow("version without paths") << QStringList{"--version"} << Action::version << -1 << true << -1 << false
                                           << QStringList() << QString();

    // Adds a row that must end in a usage error. The cells between the action and the message only
    // fill the columns, as parsing() returns before it compares any options.
    const auto error = [](const char* name, const QStringList& arguments, const char* message) {
        QTest::newRow(name) << arguments << Action::usageError << -1 << true << -1 << false << QStringList()
                            << QString(message);
    };
    error("nothing given", {}, "no file or folder given");
    error("only options", {"--json", "--no-burn-in"}, "no file or folder given");
    error("unknown option", {"--bogus", "a.mov"}, "unknown option '--bogus'");
    // The message names the option without its value: "--bogus=1" is reported as '--bogus'.
    error("unknown option with a value", {"--bogus=1", "a.mov"}, "unknown option '--bogus'");
    error("single dash option", {"-j", "2", "a.mov"}, "unknown option '-j'");
    // In a group of short options only the offending letter is named: 'r' is known, so "-rx" is
    // reported as '-x'.
    error("an unknown letter among short options", {"-rx", "a.mov"}, "unknown option '-x'");
    error("-o last of a group without its folder", {"a.mov", "-ro"}, "option '-o' needs a folder");
    // '0' is a known letter, unlike 'x' above, but it is refused unless '--list' is given too.
    error("NUL ends without a list", {"-r0", "a.mov"}, "option '-0' goes with '--list'");
    // Preset names are matched with their case, so "Standard" is not "standard".
    error("preset by another name", {"--preset", "Standard", "a.mov"}, "unknown preset 'Standard' (standard, smaller or tiny)");
    error("preset without value", {"a.mov", "--preset"}, "option '--preset' needs a value: standard, smaller or tiny");
    error("no encodes at all", {"--jobs", "0", "a.mov"}, "'--jobs' needs a whole number of 1 or more, not '0'");
    error("encodes not a number", {"--jobs=two", "a.mov"}, "'--jobs' needs a whole number of 1 or more, not 'two'");
    error("jobs without value", {"a.mov", "--jobs"}, "option '--jobs' needs a number");
    // 99999999999 is beyond a 32-bit int (at most 2147483647), yet it must be reported as over the
    // limit of 1024, not as something other than a number. The next row, 5000, fits an int and
    // meets the same limit.
    error("more encodes than a whole number holds", {"--jobs", "99999999999", "a.mov"},
          "'--jobs' is at most 1024, not '99999999999'");
    error("more encodes than any machine runs", {"--jobs=5000", "a.mov"}, "'--jobs' is at most 1024, not '5000'");
    error("flag with a value", {"--json=yes", "a.mov"}, "option '--json' takes no value");
}

void CliArgumentsTest::parsing()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(int, preset);
    QFETCH(bool, burnIn);
    QFETCH(int, maxEncodes);
    QFETCH(bool, json);
    QFETCH(QStringList, paths);
    QFETCH(QString, error);

    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.error, error);
    // Options mean something only for a run; for help, version and usage errors the action and the
    // error are the whole result.
    if (action != Action::run)
        return;
    // Presence is compared first because QCOMPARE leaves the function when it fails. The
    // dereference below is thus reached only when the optional holds a value.
    QCOMPARE(parsed.options.preset.has_value(), preset >= 0);
    if (preset >= 0)
        QCOMPARE(static_cast<int>(*parsed.options.preset), preset);
    QCOMPARE(parsed.options.burnIn, burnIn);
    QCOMPARE(parsed.options.maxEncodes.value_or(-1), maxEncodes);
    QCOMPARE(parsed.options.json, json);
    QCOMPARE(parsed.options.paths, paths);
}

void CliArgumentsTest::farmCommands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("farm");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("error");

    // Filler for the rows that expect an error: farmCommands() returns before it looks at the mode
    // or the paths.
    const int none = static_cast<int>(FarmMode::none);
    QTest::newRow("a plan with its settings") << QStringList{"--plan", "--jobs", "4", "-o", "out", "A001.MOV"}
                                              << static_cast<int>(FarmMode::plan) << QStringList{"A001.MOV"}
                                              << QString();
    // The step number is not an option value: it stays in paths as text, behind the plan.
    QTest::newRow("a step") << QStringList{"--run-step", "a.plan", "3"} << static_cast<int>(FarmMode::runStep)
                            << QStringList{"a.plan", "3"} << QString();
    QTest::newRow("a join, in JSON") << QStringList{"--json", "--join", "a.plan"} << static_cast<int>(FarmMode::join)
                                     << QStringList{"a.plan"} << QString();
    QTest::newRow("an abandon of a plan named like an option")
        << QStringList{"--abandon", "--", "-a.plan"} << static_cast<int>(FarmMode::abandon) << QStringList{"-a.plan"}
        << QString();
    QTest::newRow("two sources") << QStringList{"--plan", "a.mov", "b.mov"} << none << QStringList()
                                 << "'--plan' needs one source file";
    QTest::newRow("a step without its number") << QStringList{"--run-step", "a.plan"} << none << QStringList()
                                               << "'--run-step' needs a plan and the number of a step (1 or more)";
    // Steps count from 1, so 0 gets the same message as a missing number.
    QTest::newRow("step 0") << QStringList{"--run-step", "a.plan", "0"} << none << QStringList()
                            << "'--run-step' needs a plan and the number of a step (1 or more)";
    QTest::newRow("a join with a preset") << QStringList{"--join", "--preset", "tiny", "a.plan"} << none
                                          << QStringList() << "'--join' takes its settings from the plan";
    QTest::newRow("a plan and a join") << QStringList{"--plan", "--join", "a.plan"} << none << QStringList()
                                       << "'--plan' and '--join' cannot go together";
    QTest::newRow("a plan of a whole tree") << QStringList{"--plan", "-r", "Card"} << none << QStringList()
                                            << "'--plan' goes with none of '--list', '-r', '--no-wait' and '-0'";
}

void CliArgumentsTest::farmCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, farm);
    QFETCH(QStringList, paths);
    QFETCH(QString, error);

    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.error, error);
    // The table has no action column: an empty error means a run is expected, any other text a
    // usage error.
    QCOMPARE(parsed.action, error.isEmpty() ? Action::run : Action::usageError);
    if (!error.isEmpty())
        return;
    QCOMPARE(static_cast<int>(parsed.options.farm), farm);
    QCOMPARE(parsed.options.paths, paths);
}

void CliArgumentsTest::outputAndRecursion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QString>("error");
    QTest::newRow("neither") << QStringList{"Card"} << QString() << false << QString();
    QTest::newRow("short forms") << QStringList{"-r", "-o", "/scratch/proxies", "Card"} << "/scratch/proxies" << true
                                 << QString();
    QTest::newRow("long forms, value after =") << QStringList{"Card", "--output=out", "--recursive"} << "out" << true
                                               << QString();
    // Short options run together as getopt reads them.
    QTest::newRow("-r and -o together") << QStringList{"-ro", "out", "Card"} << "out" << true << QString();
    // 'r' takes no value, so reading goes on to 'o', which takes the rest of the argument:
    // "-roout" is -r and -o with the folder "out".
    QTest::newRow("-o with its folder joined") << QStringList{"Card", "-roout"} << "out" << true << QString();
    // By the joined form above the folder would be "=out"; the equals sign right after -o is
    // dropped instead.
    QTest::newRow("-o= keeps its meaning") << QStringList{"-o=out", "Card"} << "out" << false << QString();
    QTest::newRow("output without a folder") << QStringList{"Card", "-o"} << QString() << false
                                             << "option '-o' needs a folder";
    // An empty value after the equals sign counts as no folder and gives the same kind of message
    // as a missing one.
    QTest::newRow("output with an empty folder") << QStringList{"--output=", "Card"} << QString() << false
                                                 << "option '--output' needs a folder";
    QTest::newRow("recursion takes no value") << QStringList{"--recursive=yes", "Card"} << QString() << false
                                              << "option '--recursive' takes no value";
}

void CliArgumentsTest::outputAndRecursion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outputFolder);
    QFETCH(bool, recursive);
    QFETCH(QString, error);
    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.error, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(parsed.options.outputFolder.value_or(QString()), outputFolder);
    QCOMPARE(parsed.options.recursive, recursive);
    // Each row without an error must therefore pass "Card" as its one path, wherever it stands
    // among the options.
    QCOMPARE(parsed.options.paths, QStringList{"Card"});
}

void CliArgumentsTest::presetNeverComesFromTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("error");
    const int standard = static_cast<int>(QualityPreset::standard);
    const int smaller = static_cast<int>(QualityPreset::smaller);
    const int tiny = static_cast<int>(QualityPreset::tiny);
    // The order of precedence is the option, then the environment, then standard. The test saves
    // tiny beforehand, so a saved preset leaking into this row would show up as tiny instead of
    // standard.
    QTest::newRow("nothing said") << QStringList{"a.mov"} << QString() << standard << QString();
    QTest::newRow("the environment") << QStringList{"a.mov"} << "smaller" << smaller << QString();
    QTest::newRow("the option over the environment") << QStringList{"--preset", "tiny", "a.mov"} << "smaller" << tiny
                                                     << QString();
    // An unknown value yields both an error and the standard preset, and the test compares the
    // two.
    QTest::newRow("an unknown value in the environment")
        << QStringList{"a.mov"} << "huge" << standard << "unknown preset 'huge' in FRAMELOOM_PRESET (standard, smaller or tiny)";
}

void CliArgumentsTest::presetNeverComesFromTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(int, preset);
    QFETCH(QString, error);
    // What the window remembered plays no part.
    QualityPresets::setSaved(QualityPreset::tiny);
    const PresetChoice choice = chosenPreset(parse(arguments).options, environment);
    QCOMPARE(choice.error, error);
    QCOMPARE(static_cast<int>(choice.preset), preset);
}

void CliArgumentsTest::summaryCountsStoppedJobs()
{
    // With nothing failed or stopped, the line speaks of files done. Otherwise it lists the
    // counts: done is shown even at 0, while failed is left out when it is 0.
    QCOMPARE(ReportText::summaryLine({2, 0}, 0), QString("2 files done."));
    QCOMPARE(ReportText::summaryLine({0, 0}, 3), QString("0 done, 3 stopped."));
    QCOMPARE(ReportText::summaryLine({1, 1}, 2), QString("1 done, 1 failed, 2 stopped."));
    QCOMPARE(ReportText::summaryLine({0, 0, 2, 1}, 2), QString("0 done, 2 stopped (finished parts of 1 kept)."));
    ProxyJob stopped = ProxyJob::create("/work/shoot/a.mov");
    QCOMPARE(ReportText::endLine({JobEvent::Kind::stopped, stopped}, "a.mov"), QString("a.mov: stopped"));
    // Kept parts change the wording: the same job that ended in plain "stopped" above now also
    // tells how many parts the next run can use.
    stopped.keptParts = 2;
    QCOMPARE(ReportText::endLine({JobEvent::Kind::stopped, stopped}, "a.mov"),
             QString("a.mov: stopped, 2 finished parts kept for the next run"));
}

void CliArgumentsTest::linesWrapWhenTheTerminalNarrows()
{
    // Three live lines drawn on a wide terminal, then the terminal narrowed to
    // 40 columns: all five rows they now take are cleared, not three.
    const QList<qsizetype> drawn{79, 79, 20};
    QCOMPARE(ReportText::rowsTaken(drawn, 100), 3);
    // Each line is rounded up to whole rows on its own: 79 characters in 40 columns take 2 rows,
    // twice, and 20 take 1, so 2 + 2 + 1 = 5.
    QCOMPARE(ReportText::rowsTaken(drawn, 40), 5);
    // A line exactly as wide as the terminal takes one row, with no extra row for the full last
    // column.
    QCOMPARE(ReportText::rowsTaken(drawn, 79), 3);
    // An empty line still occupies a row, whereas an empty list, below, takes none.
    QCOMPARE(ReportText::rowsTaken({0}, 40), 1);
    QCOMPARE(ReportText::rowsTaken({}, 40), 0);
}

void CliArgumentsTest::liveLineFitsTheTerminal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("eta");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("line");
    // Fractions are cut, not rounded: 0.456 shows as 45%, fills 9 of the bar's 20 cells (9.12) and
    // 83.4 seconds become 1:23. Numbers for the double columns need their decimal point, since an
    // int would not match the column's type.
    QTest::newRow("room enough") << "A001.MOV" << 0.456 << 83.4 << 80
                                 << "A001.MOV  [=========           ]  45%  1:23 left";
    QTest::newRow("over an hour left") << "A001.MOV" << 0.0 << 3723.0 << 80
                                       << "A001.MOV  [                    ]   0%  1:02:03 left";
    QTest::newRow("time not known yet") << "A001.MOV" << 1.0 << -1.0 << 80 << "A001.MOV  [====================] 100%";
    // With the bar this line would need 67 columns; without it 43 are enough, so the name stays
    // whole in 52.
    QTest::newRow("the bar gives way first") << "Card 14/A014C003_230611.MOV" << 0.5 << 5.0 << 52
                                             << "Card 14/A014C003_230611.MOV  50%  0:05 left";
    // The percentage and time take 19 of the 40 columns, leaving 21 for the name: 9 characters
    // from its start, three dots and 9 from its end.
    QTest::newRow("then the name's middle, keeping its start and extension")
        << "Day 2/Card 14/A014C003_230611_R2EC.MOV" << 0.5 << 3723.0 << 40
        << "Day 2/Car..._R2EC.MOV  50%  1:02:03 left";
    // Here 36 columns are left for the name. Without the dots that is 33, an odd number, and the
    // extra character goes to the start: 17 before the dots, 16 after.
    QTest::newRow("52 columns") << "Day 2/Card 14/A014C003_230611_R2EC.MOV" << 0.5 << 5.0 << 52
                                << "Day 2/Card 14/A01..._230611_R2EC.MOV  50%  0:05 left";
    // When even the numbers do not fit, the line is simply cut at the width: 12 characters end
    // before the percent sign.
    QTest::newRow("a terminal narrower than the numbers") << "A001.MOV" << 0.5 << 5.0 << 12 << "A001.MOV  50";
}

void CliArgumentsTest::liveLineFitsTheTerminal()
{
    QFETCH(QString, name);
    QFETCH(double, progress);
    QFETCH(double, eta);
    QFETCH(int, columns);
    QFETCH(QString, line);
    // A table cell of type double cannot be empty, so a negative value stands for a time not yet
    // known.
    const std::optional<double> etaSeconds = eta >= 0.0 ? std::optional<double>(eta) : std::nullopt;
    const QString drawn = ReportText::liveLine(name, progress, etaSeconds, columns);
    QCOMPARE(drawn, line);
    // A line that wraps would move every live line below it.
    QVERIFY(drawn.size() <= columns);
}

void CliArgumentsTest::displayName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::newRow("inside the working folder") << "/work/shoot/Card/A001.MOV" << "Card/A001.MOV";
    QTest::newRow("outside it") << "/media/card/A001.MOV" << "/media/card/A001.MOV";
    // "/work/shooting" begins with the text "/work/shoot" but lies outside it, so a bare prefix
    // comparison would wrongly shorten this path.
    QTest::newRow("a neighbour of the same prefix") << "/work/shooting/A001.MOV" << "/work/shooting/A001.MOV";
    // The line break and the escape character each become '?', so a file name can neither split a
    // line nor send the terminal a command. The "[2J" that follows is ordinary text and stays.
    QTest::newRow("a line break and an escape in the name") << "/work/shoot/a\nb\x1b[2J.mov" << "a?b?[2J.mov";
}

void CliArgumentsTest::displayName()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    // The working folder is passed in, so the result does not depend on where the test is started.
    QCOMPARE(ReportText::displayName(source, "/work/shoot"), name);
}

int main(int argc, char** argv)
{
    // Must come before the checks run, since presetNeverComesFromTheWindow() saves a preset.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    CliArgumentsTest test;
    // qExec returns 0 only when no check failed, which makes its result fit to be the exit status.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cliarguments.moc"
