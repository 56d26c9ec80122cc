// Built as a part of the command-line library would be: it must not see the window's layers.
#include "ui/ContentView.h"
