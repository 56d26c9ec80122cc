#pragma once

#include <QByteArray>
#include <QString>

// Stand-ins for ffmpeg and ffprobe that print chosen bytes, pause, or exit with
// chosen codes, to force the media code down any path.

// Writes "#!/bin/sh" and body as an executable script named name into folder,
// and returns its path.
QString writeFakeTool(const QString& folder, const QString& name, const QString& body);

// A shell command that prints exactly bytes (every byte escaped, so any byte
// value is allowed); append " >&2" for standard error.
QString shellPrintf(const QByteArray& bytes);
