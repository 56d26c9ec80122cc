#include "engine/BurnInEngine.h"

// The queue runner comes next; until then a run does nothing.
void BurnInEngine::start()
{
}
