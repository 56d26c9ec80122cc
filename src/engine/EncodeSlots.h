#pragma once

// How many encodes a run keeps busy at once on this machine.
namespace EncodeSlots {

// One ffmpeg of the burn-in graph keeps about two cores busy and holds about
// 450 MB: half the cores this process may run on, but two on two or three
// cores, within half the memory, at least 1.
int forThisMachine();

// The rule itself, for a machine of the given size. Pure.
int forMachine(int cores, long long memoryBytes);

} // namespace EncodeSlots
