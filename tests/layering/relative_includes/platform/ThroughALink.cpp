// Through the link of an include root, back into the source tree.
#include "media/../ui/ContentView.h"
