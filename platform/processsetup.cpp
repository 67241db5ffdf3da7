/*
 * Raises process limits and counts usable processors through Linux calls; a failing call is
 * tolerated, not reported.
 */
#include "platform/processsetup.h"

#include <algorithm>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

namespace zv
{

void prepareProcess()
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &rl);
    }
    ::mallopt(M_ARENA_MAX, 4);
}

unsigned usableProcessors()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Also fails where the kernel's CPU mask is larger than cpu_set_t; the count is then 1.
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return unsigned(std::max(CPU_COUNT(&cpus), 1));
}

} // namespace zv
