#pragma once

#include <QString>

namespace SourceName {

// A source's file name without its extension (the part from its last full
// stop on): A001.MOV gives A001. The proxy, its temporary file and the chunk
// folder are all named after it.
QString baseName(const QString& fileName);

// Whether a file is taken as video by its name: the extension mxf, mov or
// mp4, in any case.
bool isVideoFileName(const QString& fileName);

} // namespace SourceName
