#pragma once

#include "engine/QualityPreset.h"

#include <QString>
#include <QStringList>

#include <optional>

// What frameloom-cli was asked to do, read from its arguments. Pure: whether
// the paths exist is looked at by the caller.
namespace CliArguments {

enum class FarmMode { none, plan, runStep, join, abandon };

struct Options {
    // Nothing: FRAMELOOM_PRESET, else standard (chosenPreset).
    std::optional<QualityPreset> preset;
    // Nothing: burnin_proxies beside each source.
    std::optional<QString> outputFolder;
    bool recursive = false;
    bool burnIn = true;
    // Nothing: the runner's own rule.
    std::optional<int> maxEncodes;
    bool json = false;
    // A source another process holds is left to it, not waited for.
    bool noWait = false;
    // Only the sources a run would take are listed, each ended by a NUL with nullSeparated.
    bool list = false;
    bool nullSeparated = false;
    // One long source across a farm's machines: the PATHs are the source
    // (plan), the plan and a step's number (runStep), or the plan.
    FarmMode farm = FarmMode::none;
    QStringList paths;
};

enum class Action { run, help, version, usageError };

struct Parsed {
    Action action = Action::run;
    Options options;
    // For a usage error: one line that names what is wrong.
    QString error;
};

// arguments without the program's name.
Parsed parse(const QStringList& arguments);

// The preset of a run: --preset, else the value of FRAMELOOM_PRESET when it
// is set and not empty, else standard; never what the window remembered, so
// that every machine of a farm makes the same proxies. An error text for an
// unknown value in the environment.
struct PresetChoice {
    QualityPreset preset = QualityPreset::standard;
    QString error;
};
PresetChoice chosenPreset(const Options& options, const QString& environmentValue);

// The synopsis, for usage errors.
QString usageText();
// The synopsis with every option explained, for --help.
QString helpText();

} // namespace CliArguments
