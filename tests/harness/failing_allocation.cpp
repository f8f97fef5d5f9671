// A library to preload into the game so that memory runs out at an allocation of the test's
// choosing: with STATEGAME_FAIL_ALLOCATION=N, the Nth call of malloc, calloc, realloc, operator
// new or operator new[] from the start of the process fails (counting from 1; 0 fails none), and
// with STATEGAME_FAIL_FOR_GOOD=1 so does every call after it, as when memory stays out. malloc and
// the others return NULL with errno set to ENOMEM, and operator new fails as the game's own
// standard library makes it fail. With STATEGAME_ALLOCATION_COUNT=PATH it writes to PATH how many
// calls it counted, the failed one included (when that one fails, or else at exit), so that a test
// can tell how many there are to fail and that the chosen one came. Counting starts with the first
// call made once the process has its environment, the libraries' own start-up included, and
// leaves out the calls of other preloaded libraries' start-up (libfaketime's, say), which are not
// the game's: others_starting.cpp, preloaded last, marks where that begins. The memory itself
// comes from whichever allocator is next in line.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

enum class Phase { waiting, counting, failing, done };

// Every variable is constant-initialised, so it is ready for the first call, which may come before
// any constructor has run.
Phase phase = Phase::waiting;
bool inside = false;  // within one counted call, which must not count the calls it makes itself
unsigned long calls = 0;
unsigned long failing = 0;
bool forGood = false;
const char* countPath = nullptr;

}  // namespace

// Set when the start-up of the other preloaded libraries begins, and cleared when this library's
// own begins, which comes after theirs, as it is preloaded ahead of them. Volatile, so that the
// compiler does not fold the constructor that clears it into its initial value: another library
// writes it in between.
extern "C" {
volatile bool stategameOthersStarting = false;
}

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The next definition of the function at `ours`, found by the name that the compiler gave ours, so
// that operator new is found by its mangled name on any architecture (its size_t differs).
template <typename Function>
Function nextOf(Function ours) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(ours), &info) == 0 || info.dli_sname == nullptr) std::abort();
  return next<Function>(info.dli_sname);
}

// Writes the count where STATEGAME_ALLOCATION_COUNT says; it allocates nothing.
void writeCount() {
  if (countPath == nullptr) return;
  char text[32];
  const int size = std::snprintf(text, sizeof text, "%lu\n", calls);
  const int fd = open(countPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, text, static_cast<size_t>(size)) != size) unlink(countPath);
  close(fd);
}

// Counts one call and says whether it is to fail. Until the environment is there, nothing is
// counted: the loader alone is running then. Once the chosen call has come, the count is written
// at once, in case the game does not exit normally.
bool failsNow() {
  if (phase == Phase::waiting) {
    if (environ == nullptr) return false;
    if (const char* n = std::getenv("STATEGAME_FAIL_ALLOCATION"))
      failing = std::strtoul(n, nullptr, 10);
    if (const char* f = std::getenv("STATEGAME_FAIL_FOR_GOOD")) forGood = f[0] == '1';
    countPath = std::getenv("STATEGAME_ALLOCATION_COUNT");
    phase = Phase::counting;
  }
  if (inside || stategameOthersStarting || phase == Phase::done) return false;
  if (phase == Phase::failing) {
    errno = ENOMEM;
    return true;
  }
  ++calls;
  if (calls != failing) return false;
  phase = forGood ? Phase::failing : Phase::done;
  writeCount();
  errno = ENOMEM;
  return true;
}

// Runs one allocation by the next allocator, with the calls that it makes uncounted.
template <typename Allocate>
void* uncounted(Allocate allocate) {
  const bool was = inside;
  inside = true;
  void* memory = allocate();
  inside = was;
  return memory;
}

// The allocators' own operator new: one call is counted once, not again for the malloc it makes.
// To fail, it is asked for more than there can ever be, so that the program's own standard library
// calls the new handler and throws its own std::bad_alloc, as it would for a real failure; the
// exception that it then allocates is an allocation of its own, which fails too when memory stays
// out.
void* forwardNew(void* (*nextNew)(size_t), size_t size) {
  if (failsNow()) return nextNew(SIZE_MAX);
  return uncounted([&] { return nextNew(size); });
}

__attribute__((constructor)) void othersHaveStarted() { stategameOthersStarting = false; }

// At exit, after the game's own clean-up, for a game in which no call failed.
__attribute__((destructor)) void writeCountAtExit() {
  if (phase != Phase::counting) return;
  phase = Phase::done;
  writeCount();
}

}  // namespace

void* operator new(size_t size) {
  static void* (*nextNew)(size_t) = nullptr;
  if (nextNew == nullptr) nextNew = nextOf<void* (*)(size_t)>(&::operator new);
  return forwardNew(nextNew, size);
}

void* operator new[](size_t size) {
  static void* (*nextNew)(size_t) = nullptr;
  if (nextNew == nullptr) nextNew = nextOf<void* (*)(size_t)>(&::operator new[]);
  return forwardNew(nextNew, size);
}

extern "C" {

void* malloc(size_t size) {
  static void* (*nextMalloc)(size_t) = nullptr;
  if (nextMalloc == nullptr) nextMalloc = next<void* (*)(size_t)>("malloc");
  if (failsNow()) return nullptr;
  return uncounted([&] { return nextMalloc(size); });
}

void* calloc(size_t n, size_t size) {
  static void* (*nextCalloc)(size_t, size_t) = nullptr;
  if (nextCalloc == nullptr) nextCalloc = next<void* (*)(size_t, size_t)>("calloc");
  if (failsNow()) return nullptr;
  return uncounted([&] { return nextCalloc(n, size); });
}

void* realloc(void* old, size_t size) {
  static void* (*nextRealloc)(void*, size_t) = nullptr;
  if (nextRealloc == nullptr) nextRealloc = next<void* (*)(void*, size_t)>("realloc");
  if (failsNow()) return nullptr;
  return uncounted([&] { return nextRealloc(old, size); });
}

}  // extern "C"
