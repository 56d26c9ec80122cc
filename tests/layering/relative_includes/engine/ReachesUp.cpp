// Reaches the ui layer from the engine's own folder.
#include "../ui/ContentView.h"
