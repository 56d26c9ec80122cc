#pragma once

#include "cli/JobEvent.h"
#include "cli/RunSummary.h"

#include <QByteArray>
#include <QJsonObject>

// The --json output: one compact JSON object per line, ending in a line feed.
// Pure.
namespace JsonLines {

// {"event":"progress","time":"2026-06-11T14:03:07.250+02:00","source":"/abs/A001.MOV","progress":0.42,"eta_seconds":12.5}
// Every event carries its time (ISO 8601 with the zone's offset) and names
// the source by its absolute path; progress carries the fraction done and the
// seconds left (null when not known), done the proxy's path, skipped and
// failed their reason, failed also the tool's detail.
QByteArray eventLine(const JobEvent& event);

// {"event":"summary","time":"…","done":3,"failed":1,"stopped":0,"text":"3 done, 1 failed.",
//  "exit_status":1,"problems":[]}: the counts, and how the run ends, with
// what could not be read among the paths (which alone gives status 1).
QByteArray summaryLine(const RunSummary& summary, const QDateTime& time = QDateTime::currentDateTime());

// {"event":"error","time":"…","exit_status":2,"text":"…"}: a run that did
// not start, why, and what the program exits with.
QByteArray errorLine(int exitStatus, const QString& text, const QDateTime& time = QDateTime::currentDateTime());

// {"event":"warning","time":"…","text":"…"}: something the run goes on
// with, that whoever started it should know.
QByteArray warningLine(const QString& text, const QDateTime& time = QDateTime::currentDateTime());

// {"event":"source","time":"…","source":"/abs/A001.MOV"}: one source a run would take (--list).
QByteArray sourceLine(const QString& sourcePath, const QDateTime& time = QDateTime::currentDateTime());

// {"event":event,"time":"…", and the fields}: what a farm's command did.
QByteArray farmLine(const QString& event, const QJsonObject& fields,
                    const QDateTime& time = QDateTime::currentDateTime());

} // namespace JsonLines
