/*
 * Turns the command line into a Parsed value without touching the file system or printing. parse
 * first splits grouped short options, then walks the list, filling Options and returning at the
 * first error, help or version. Options that take a value move the loop's index past it through
 * optionValue. Checks on the whole set of options wait until the walk is over, because options may
 * come in any order: farmChecked does them for a farm command, the end of parse for the rest.
 * chosenPreset settles the preset from the options and the environment's value, which the caller
 * passes in.
 */
#include "cli/CliArguments.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace CliArguments {

namespace {

// Names only, without "=value". An option missing here is rejected before parse compares it with
// anything; one listed here but given no branch in parse would be accepted and do nothing.
const QStringList knownOptions = {u"--"_s,      u"--help"_s,      u"-h"_s,     u"--version"_s, u"--no-burn-in"_s,
                                  u"--json"_s,  u"--preset"_s,    u"--jobs"_s, u"--output"_s,  u"-o"_s,
                                  u"--recursive"_s, u"-r"_s, u"--no-wait"_s, u"--list"_s, u"--null"_s, u"-0"_s,
                                  u"--plan"_s, u"--run-step"_s, u"--join"_s, u"--abandon"_s};
// Also keeps the count within int, which parse narrows it to.
constexpr qlonglong maxJobs = 1024;

// Decides three things: whether "=value" is allowed, whether the rest of a short group is a value,
// and so which options need a branch in parse that calls optionValue.
const QStringList optionsWithValue = {u"--preset"_s, u"--jobs"_s, u"--output"_s, u"-o"_s};

// Read in both directions: parse finds the mode by name, farmOptionName the name by mode. Each
// name must be in knownOptions too.
const std::pair<QString, FarmMode> farmOptions[] = {{u"--plan"_s, FarmMode::plan},
                                                    {u"--run-step"_s, FarmMode::runStep},
                                                    {u"--join"_s, FarmMode::join},
                                                    {u"--abandon"_s, FarmMode::abandon}};

// Empty for FarmMode::none, which has no entry; callers ask only once a farm option has been seen.
QString farmOptionName(FarmMode mode)
{
    for (const auto& [name, farmMode] : farmOptions) {
        if (farmMode == mode)
            return name;
    }
    return QString();
}

// Starts from a fresh Parsed, so the options gathered before the error are dropped and the caller
// sees defaults beside the error text.
Parsed usageError(const QString& error)
{
    Parsed parsed;
    parsed.action = Action::usageError;
    parsed.error = error;
    return parsed;
}

// The value of an option given as "--name=value" or as "--name value";
// index moves past what was taken. Nothing when no value follows.
std::optional<QString> optionValue(const QStringList& arguments, qsizetype& index, const QString& name)
{
    // The caller has cut name from this same argument, so a longer argument means "=" follows the
    // name: "--jobs=4" is longer than the 6 characters of "--jobs", and the value starts at 7.
    // "--jobs=" gives an empty value, not nothing; the callers reject what they cannot use.
    const QString& argument = arguments[index];
    if (argument.size() > name.size())
        return argument.mid(name.size() + 1);
    if (index + 1 >= arguments.size())
        return std::nullopt;
    // The next argument is taken whatever it looks like, so a value may start with a dash.
    return arguments[++index];
}

// The option's name without an "=value" part.
QString optionName(const QString& argument)
{
    // Cut at the first "=", so a value may hold more of them: "--output=a=b" names "--output" and
    // leaves "a=b".
    const qsizetype equals = argument.indexOf(u'=');
    return equals < 0 ? argument : argument.left(equals);
}

// Short options run together as getopt reads them: "-ro DIR" is "-r -o DIR",
// and "-oDIR" gives -o its value. "-o=DIR" keeps its own meaning.
QStringList withShortOptionsApart(const QStringList& arguments)
{
    QStringList apart;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // From here on everything is a path, so the rest is copied untouched; otherwise a file
        // named "-rx" would be split into two options.
        if (argument == u"--"_s) {
            apart.append(arguments.mid(i));
            break;
        }
        // A lone "-" and plain short options such as "-r" are too short to be a group, and a
        // second dash marks a long option. The size test comes first, so argument[2] exists when
        // it is read.
        const bool grouped = argument.size() > 2 && argument.startsWith(u'-') && argument[1] != u'-'
            && argument[2] != u'=';
        if (!grouped) {
            apart.append(argument);
            continue;
        }
        for (qsizetype letter = 1; letter < argument.size(); ++letter) {
            const QString option = u"-"_s + argument[letter];
            apart.append(option);
            // Whatever follows a letter that takes a value is that value, not more letters:
            // "-roDIR" becomes "-r", "-o", "DIR". When the letter is the last one, nothing is
            // added and parse finds the value in the next argument.
            if (optionsWithValue.contains(option)) {
                if (letter + 1 < argument.size())
                    apart.append(argument.mid(letter + 1));
                break;
            }
        }
    }
    return apart;
}

// A farm's command takes its own PATHs, and none of the options of a run of many sources.
Parsed farmChecked(const Parsed& parsed)
{
    // Expects options.farm to be set. --json is not tested here, as it goes with every farm
    // command.
    const Options& options = parsed.options;
    const QString option = farmOptionName(options.farm);
    if (options.list || options.recursive || options.noWait || options.nullSeparated)
        return usageError(u"'%1' goes with none of '--list', '-r', '--no-wait' and '-0'"_s.arg(option));
    // True when any option that shapes the proxy differs from its default. Only --plan may choose
    // these; the later steps work from what the plan holds.
    const bool choosesSettings = options.preset || options.outputFolder || !options.burnIn || options.maxEncodes;
    if (options.farm != FarmMode::plan && choosesSettings)
        return usageError(u"'%1' takes its settings from the plan"_s.arg(option));
    switch (options.farm) {
    case FarmMode::plan:
        if (options.paths.size() != 1)
            return usageError(u"'--plan' needs one source file"_s);
        break;
    case FarmMode::runStep: {
        bool isNumber = false;
        // The size is tested before paths[1] is read. Text that is no number leaves isNumber
        // false, and 0 or a negative number fails the lower bound. How many steps the plan has is
        // not known here, so no upper bound is tested.
        const qlonglong number = options.paths.size() == 2 ? options.paths[1].toLongLong(&isNumber) : 0;
        if (options.paths.size() != 2 || !isNumber || number < 1)
            return usageError(u"'--run-step' needs a plan and the number of a step (1 or more)"_s);
        break;
    }
    case FarmMode::join:
    case FarmMode::abandon:
        if (options.paths.size() != 1)
            return usageError(u"'%1' needs one plan"_s.arg(option));
        break;
    case FarmMode::none:
        break;
    }
    return parsed;
}

} // namespace

// A repeated option with a value replaces the earlier one, so of "--jobs 2 --jobs 4" the 4 counts.
Parsed parse(const QStringList& givenArguments)
{
    const QStringList arguments = withShortOptionsApart(givenArguments);
    Parsed parsed;
    Options& options = parsed.options;
    bool optionsEnded = false;
    // optionValue may advance i as well: for "--jobs 4 a.mov" it moves from 0 to 1, and the loop
    // goes on at 2 with the path.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as a path, and after "--" so does everything else. Paths and options
        // may be mixed.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-"_s) {
            options.paths.append(argument);
            continue;
        }
        const QString name = optionName(argument);
        if (!knownOptions.contains(name))
            return usageError(u"unknown option '%1'"_s.arg(name));
        const bool takesValue = optionsWithValue.contains(name);
        // The name differs from the argument only when an "=" was cut off, so "--json=1" ends
        // here. The branches below can therefore compare the whole argument for options without a
        // value.
        if (!takesValue && name != argument)
            return usageError(u"option '%1' takes no value"_s.arg(name));
        if (argument == u"--"_s) {
            optionsEnded = true;
        } else if (argument == u"--help"_s || argument == u"-h"_s) {
            // Returns at once, so later arguments are not checked: "--help --bogus" shows the
            // help, while "--bogus --help" is a usage error.
            parsed.action = Action::help;
            return parsed;
        } else if (argument == u"--version"_s) {
            parsed.action = Action::version;
            return parsed;
        } else if (argument == u"--no-burn-in"_s) {
            options.burnIn = false;
        } else if (argument == u"--json"_s) {
            options.json = true;
        } else if (argument == u"--recursive"_s || argument == u"-r"_s) {
            options.recursive = true;
        } else if (argument == u"--no-wait"_s) {
            options.noWait = true;
        } else if (argument == u"--list"_s) {
            options.list = true;
        } else if (argument == u"--null"_s || argument == u"-0"_s) {
            options.nullSeparated = true;
        } else if (const auto farm = std::find_if(std::begin(farmOptions), std::end(farmOptions),
                                                  [&](const auto& option) { return option.first == argument; });
                   farm != std::end(farmOptions)) {
            // Naming the same command twice is harmless; two different ones are refused, since
            // Options holds a single mode.
            if (options.farm != FarmMode::none && options.farm != farm->second)
                return usageError(u"'%1' and '%2' cannot go together"_s.arg(farmOptionName(options.farm), argument));
            options.farm = farm->second;
        } else if (name == u"--output"_s || name == u"-o"_s) {
            const std::optional<QString> value = optionValue(arguments, i, name);
            // An empty folder, as from "--output=", is refused like a missing one.
            if (!value || value->isEmpty())
                return usageError(u"option '%1' needs a folder"_s.arg(name));
            options.outputFolder = *value;
        } else if (name == u"--preset"_s) {
            const std::optional<QString> value = optionValue(arguments, i, name);
            if (!value)
                return usageError(u"option '--preset' needs a value: standard, smaller or tiny"_s);
            // An unknown name leaves the preset empty, which must not pass for an option that was
            // not given.
            options.preset = QualityPresets::fromRawValue(*value);
            if (!options.preset)
                return usageError(u"unknown preset '%1' (standard, smaller or tiny)"_s.arg(*value));
        } else if (name == u"--jobs"_s) {
            const std::optional<QString> value = optionValue(arguments, i, name);
            if (!value)
                return usageError(u"option '--jobs' needs a number"_s);
            bool isNumber = false;
            // A number too large for qlonglong also leaves isNumber false, so it gets the first
            // message; 5000 is read properly and gets the second.
            const qlonglong count = value->toLongLong(&isNumber);
            if (!isNumber || count < 1)
                return usageError(u"'--jobs' needs a whole number of 1 or more, not '%1'"_s.arg(*value));
            // More than any machine runs at once is said to be so, not taken for no number.
            if (count > maxJobs)
                return usageError(u"'--jobs' is at most %1, not '%2'"_s.arg(maxJobs).arg(*value));
            options.maxEncodes = static_cast<int>(count);
        }
    }
    // Must come before the checks below, because farmChecked counts the paths itself and refuses
    // -0 with its own message.
    if (options.farm != FarmMode::none)
        return farmChecked(parsed);
    if (options.paths.isEmpty())
        return usageError(u"no file or folder given"_s);
    // Tested only now, since -0 may stand before --list.
    if (options.nullSeparated && !options.list)
        return usageError(u"option '-0' goes with '--list'"_s);
    return parsed;
}

// The environment is looked at only when --preset was not given, so a bad value there cannot spoil
// a run that names its preset.
PresetChoice chosenPreset(const Options& options, const QString& environmentValue)
{
    if (options.preset)
        return {*options.preset, QString()};
    if (environmentValue.isEmpty())
        return {QualityPreset::standard, QString()};
    if (const std::optional<QualityPreset> preset = QualityPresets::fromRawValue(environmentValue))
        return {*preset, QString()};
    // The preset is filled in even here, so the caller has to look at error to notice the unknown
    // value.
    return {QualityPreset::standard,
            u"unknown preset '%1' in FRAMELOOM_PRESET (standard, smaller or tiny)"_s.arg(environmentValue)};
}

QString usageText()
{
    return u"Usage: frameloom-cli [--preset standard|smaller|tiny] [-o DIR] [-r] [--no-burn-in] [--jobs N] [--json]\n"
           u"                     [--no-wait] [--] PATH...\n"
           u"       frameloom-cli --list [-0] [--json] [-o DIR] [-r] [--] PATH...\n"
           u"       frameloom-cli --plan [--preset ...] [-o DIR] [--no-burn-in] [--jobs N] [--json] SRC\n"
           u"       frameloom-cli --run-step PLAN N | --join PLAN | --abandon PLAN [--json]\n"_s;
}

QString helpText()
{
    // The raw text begins and ends with a line break: the first leaves a blank line after the
    // synopsis, the last ends the output. The option list and defaults repeat what parse and
    // chosenPreset do, and have to change with them.
    return usageText() + uR"(
Makes a small H.264 proxy of every video file (.mov, .mp4, .mxf) among the
PATHs, with the file name, source timecode, elapsed time and file date burned
into the picture. A folder adds the video files directly inside it, in name
order. Proxies and a manifest.csv go to a burnin_proxies folder beside each
source, or into the folder given with --output; a proxy that already exists is
skipped.

Options:
  --preset standard|smaller|tiny
                  the proxies' size and quality (default: the environment
                  variable FRAMELOOM_PRESET, else standard); not remembered
  -o, --output DIR
                  put every proxy and the manifest.csv into DIR (made when
                  missing) instead of burnin_proxies beside each source;
                  sources of the same name from different folders get
                  proxies of their own there
  -r, --recursive also take the video files of sub-folders, not following
                  links to folders and leaving out hidden folders,
                  burnin_proxies folders and the --output folder
  --no-burn-in    reduce the picture only, without the text
  --jobs N        encode at most N things at once (default: chosen from this
                  machine's cores and memory); the sound pass of a long source
                  runs beside its picture as a second ffmpeg and is not
                  counted, so --jobs 1 may run two ffmpeg at once
  --json          one JSON object per line for every job event, for scripts
  --no-wait       leave a source that another process is working on to it
                  (reported as skipped, held by another process) instead of
                  waiting to see it done
  --list          make nothing: list the sources a run would take, one a line
                  (with --json, one JSON object a source)
  -0, --null      with --list, end each source with a NUL byte instead (for
                  xargs -0, and names that hold a line break)
  --plan SRC      one long source across a farm's machines: probe and plan
                  SRC, print the plan's path and its number of steps, and
                  keep SRC to the plan (its lease) until it is joined or
                  abandoned; --jobs N cuts it into a multiple of N chunks
  --run-step PLAN N
                  encode step N of the plan (from 1) into its parts, unless
                  its part is there and whole; steps run in any order, at
                  once, on any machine that sees the output folder
  --join PLAN     join the parts into the proxy, check it, log it and end the
                  lease; fails naming the steps whose parts are missing
  --abandon PLAN  end the lease and remove the plan's parts
  -h, --help      show this text and exit
  --version       show the version and exit
  --              every argument after it is a PATH, also one starting with -

Exit status: 0 when nothing failed, 1 when a job failed or a file or folder
could not be read, 2 for a usage error, 3 when the PATHs hold no video file,
129 when stopped by SIGHUP (a closed terminal), 130 by SIGINT (Ctrl-C),
141 when standard output was closed, 143 by SIGTERM.
)"_s;
}

} // namespace CliArguments
