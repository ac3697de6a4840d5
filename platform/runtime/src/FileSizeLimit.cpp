/*
 * Words the process's soft file size limit as a clause to append to a message; empty when
 * unlimited or unreadable.
 */
#include "runtime/FileSizeLimit.h"

#include <sys/resource.h>

namespace rt {

std::string fileSizeLimitNote() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    return "; this process may write no file past " + std::to_string(limit.rlim_cur) +
           " bytes (the file size limit, ulimit -f)";
}

}  // namespace rt
