#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class StopToken;

// Which source a proxy was made from: every proxy carries its source's file
// name in its comment tag ("Frameloom proxy of A001.MOV"), so that a proxy
// made from another source of the same name never passes for this one's.
namespace ProxyOrigin {

// The ffmpeg arguments that write the tag into an output; with madeWith, the
// settings it is made with go into its description tag
// ("Frameloom settings: standard, burn-in").
QStringList tagArguments(const QString& sourceFileName, const QString& madeWith = QString());

// The source file name a comment tag names; nothing for any other comment.
std::optional<QString> fromComment(const QString& comment);

// What the file at path is: a proxy is an MP4 file ffprobe can read with a
// video stream in it; origin is the source file name its tag names, madeWith
// the settings its description tag names.
struct Facts {
    bool isProxy = false;
    std::optional<QString> origin;
    std::optional<QString> madeWith;
};
Facts inspect(const QString& path, const StopToken* stop);

// The source file name the proxy at path names; nothing when it names none
// (made by hand or by an earlier version) or cannot be read. Runs ffprobe.
std::optional<QString> read(const QString& proxyPath, const StopToken* stop);

} // namespace ProxyOrigin
