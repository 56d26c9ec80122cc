#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class QCommandLineParser;

// frameloom [options] [FILE...]: the files and folders to queue, --help and
// --version.
namespace CommandLine {

// Gives parser the program's description, options and arguments.
void configure(QCommandLineParser& parser);

// Whether the arguments ask only for the help or version text: those are
// printed without a window, so without needing a display.
bool asksForTextOnly(const QStringList& arguments);

// The files and folders named on the command line, as local file URLs;
// relative paths are taken from workingDir, file: URLs as they are.
QList<QUrl> fileUrls(const QStringList& positional, const QString& workingDir);

} // namespace CommandLine
