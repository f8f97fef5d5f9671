// Preloaded into allocation_probe with failing_allocation, as libfaketime may be: it allocates as
// it starts, which failing_allocation must leave uncounted.
#include <cstdlib>

namespace {

void* (*volatile allocate)(std::size_t) = std::malloc;

__attribute__((constructor)) void start() { std::free(allocate(16)); }

}  // namespace
