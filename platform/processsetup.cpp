#include "platform/processsetup.h"

#include <malloc.h>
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

} // namespace zv
