#pragma once

#include "engine/QualityPreset.h"

#include <QString>
#include <QStringList>

#include <optional>

// What frameloom-cli was asked to do, read from its arguments. Pure: whether
// the paths exist is looked at by the caller.
namespace CliArguments {

struct Options {
    // Nothing: the choice remembered by the desktop program.
    std::optional<QualityPreset> preset;
    bool burnIn = true;
    // Nothing: the runner's own rule.
    std::optional<int> maxEncodes;
    bool json = false;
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

// The synopsis, for usage errors.
QString usageText();
// The synopsis with every option explained, for --help.
QString helpText();

} // namespace CliArguments
