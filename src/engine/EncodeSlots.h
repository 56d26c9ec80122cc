#pragma once

// How many encodes a run keeps busy at once on this machine.
namespace EncodeSlots {

// One ffmpeg of the burn-in graph keeps about two cores busy and holds about
// 450 MB: half the cores this process may run on, but two on two or three
// cores, within half the memory, at least 1.
int forThisMachine();

// The rule itself, for a machine of the given size. Pure.
int forMachine(int cores, long long memoryBytes);

// The threads each of encodes encodes at once decodes and encodes its
// picture with: its share of the cores this process may run on, at least two.
int threadsPerEncode(int encodes);

// The rule itself. Pure.
int threadsPerEncode(int cores, int encodes);

} // namespace EncodeSlots
