// A desktop part may include another one, and the session bus.
#include "platform/DesktopNotifier.h"
#include <QtDBus/QDBusMessage>
