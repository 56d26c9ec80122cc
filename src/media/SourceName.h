#pragma once

#include <QString>

namespace SourceName {

// A source's file name without its extension (the part from its last full
// stop on): A001.MOV gives A001. The proxy, its temporary file and the chunk
// folder are all named after it.
QString baseName(const QString& fileName);

} // namespace SourceName
