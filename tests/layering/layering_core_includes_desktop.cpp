// Built as a part of the core library would be: the session-bus parts are the desktop library's.
#include "platform/DesktopNotifier.h"
