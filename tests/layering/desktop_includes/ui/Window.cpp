// The window's layers may include the desktop parts and widgets.
#include "platform/SessionInstance.h"
#include <QtWidgets/QWidget>
