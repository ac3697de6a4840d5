/*
 * Keeps one process-wide backend pointer, swapped and read atomically and never deleted here.
 */
#include "runtime/Backend.h"

#include <atomic>

namespace rt {
namespace {
std::atomic<Backend*> current{nullptr};
}

void setBackend(Backend* backend) {
    current.store(backend);
}
Backend* backend() {
    return current.load();
}

}  // namespace rt
