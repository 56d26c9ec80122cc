// Built as a part of the command-line library would be: the session bus is
// the desktop's, and the command line links no Qt DBus.
#include "platform/SessionInstance.h"
