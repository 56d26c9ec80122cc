#pragma once

#include <QString>

// Every test program calls this before anything reads settings: settings
// (and the kept queue) go to private temporary folders of this process,
// never the user's.
void isolateTestSettings();

// The folder of the project's test sources (for fixture scripts).
QString testSourceDir();
