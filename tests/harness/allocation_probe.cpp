// A program whose last allocations are known, for failing_allocation_test: malloc, calloc,
// realloc, operator new and operator new[], one call each, in that order. It writes "+" for each
// that gave memory and "-" for each that failed, with no allocation of its own in between.
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace {

// Called through volatile pointers, so that the compiler cannot take the calls away or assume
// that they succeed.
void* (*volatile allocate)(std::size_t) = std::malloc;
void* (*volatile allocateZeroed)(std::size_t, std::size_t) = std::calloc;
void* (*volatile reallocate)(void*, std::size_t) = std::realloc;
void* (*volatile allocateObject)(std::size_t) = ::operator new;
void* (*volatile allocateArray)(std::size_t) = ::operator new[];

char shown(void* memory) { return memory != nullptr ? '+' : '-'; }

char shownOrFailed(void* (*allocation)(std::size_t)) {
  try {
    return shown(allocation(16));
  } catch (const std::bad_alloc&) {
    return '-';
  }
}

}  // namespace

int main() {
  const char seen[] = {shown(allocate(16)), shown(allocateZeroed(1, 16)),
                       shown(reallocate(nullptr, 16)), shownOrFailed(allocateObject),
                       shownOrFailed(allocateArray)};
  return write(STDOUT_FILENO, seen, sizeof seen) == sizeof seen ? 0 : 1;
}
