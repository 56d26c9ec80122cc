// Built as a part of the ui library would be: it must not see the app layer.
#include "app/MainWindow.h"
