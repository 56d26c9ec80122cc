// A core part of platform/ including a desktop part beside it.
#include "SleepInhibitor.h"
