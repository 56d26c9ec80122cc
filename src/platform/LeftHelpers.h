#pragma once

#include <sys/types.h>

// Helper processes the program no longer waits for (done with, or given up
// on while the storage holds them): each is killed, and reaped once it went,
// so that none stays a zombie of the program.
namespace LeftHelpers {

// Kills helper and leaves it to be reaped later.
void letGo(pid_t helper);

// Reaps every helper let go of that went meanwhile. Never waits.
void reapGone();

// Whether helper went, and was reaped, within milliseconds.
bool reapedWithin(pid_t helper, int milliseconds);

} // namespace LeftHelpers
