// Built as a part of the core library would be: it must not see the ui layer.
#include "ui/ContentView.h"
