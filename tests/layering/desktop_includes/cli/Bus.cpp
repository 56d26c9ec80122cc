// The session bus in the command-line program, by its module path.
#include <QtDBus/QDBusConnection>
