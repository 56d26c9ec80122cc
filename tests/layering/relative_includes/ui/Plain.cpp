// A plain include, which passes.
#include "ui/ContentView.h"
