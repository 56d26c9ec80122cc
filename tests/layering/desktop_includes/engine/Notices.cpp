// The engine reaching the desktop library.
#include "platform/DesktopNotifier.h"
