#include "engine/EncodeSlots.h"

#include <algorithm>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace EncodeSlots {

namespace {

constexpr long long bytesPerEncode = 450LL * 1024 * 1024;

// The cores of this process's affinity mask (taskset narrows it), else all.
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return CPU_COUNT(&set);
    // May be 0 when the count is unknown; forMachine still yields 1.
    return static_cast<int>(std::thread::hardware_concurrency());
}

long long physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : 0;
}

} // namespace

int forMachine(int cores, long long memoryBytes)
{
    const long long byMemory = memoryBytes / 2 / bytesPerEncode;
    // One ffmpeg leaves part of two cores idle while it reads, filters and
    // starts up, so two cores still take two encodes.
    const int byCores = std::max(std::min(cores, 2), cores / 2);
    return static_cast<int>(std::max(1LL, std::min<long long>(byCores, byMemory)));
}

int forThisMachine()
{
    return forMachine(usableCores(), physicalMemory());
}

int threadsPerEncode(int cores, int encodes)
{
    return std::max(2, cores / std::max(1, encodes));
}

int threadsPerEncode(int encodes)
{
    return threadsPerEncode(usableCores(), encodes);
}

} // namespace EncodeSlots
