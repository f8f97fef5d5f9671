// A library to preload into the game so that one chosen allocation fails, as when memory runs out
// just there: with STATEGAME_FAIL_ALLOCATION=N, the Nth call of malloc, calloc, realloc, operator
// new or operator new[] from the start of main on fails (counting from 1; 0 fails none): malloc
// and the others return NULL with errno set to ENOMEM, and operator new throws std::bad_alloc.
// With STATEGAME_ALLOCATION_COUNT=PATH it writes to PATH how many calls it counted, the failed one
// included (when that one fails, or else at exit), so that a test can tell how many there are to
// fail and that the chosen one came. Allocations before main (the libraries' own start-up) are
// neither counted nor failed: the game cannot answer for those. The memory itself comes from
// whichever allocator is next in line.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

bool counting = false;
unsigned long calls = 0;
unsigned long failing = 0;
Main gameMain = nullptr;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Writes the count where STATEGAME_ALLOCATION_COUNT says; it allocates nothing.
void writeCount() {
  const char* path = std::getenv("STATEGAME_ALLOCATION_COUNT");
  if (path == nullptr) return;
  char text[32];
  const int size = std::snprintf(text, sizeof text, "%lu\n", calls);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, text, static_cast<size_t>(size)) != size) unlink(path);
  close(fd);
}

// Counts one call and says whether it is the one to fail. Nothing is counted after that: the game
// is then on its way out, and the count, written at once in case the game does not exit normally,
// says that the chosen call came.
bool failsNow() {
  if (!counting) return false;
  ++calls;
  if (calls != failing) return false;
  counting = false;
  writeCount();
  errno = ENOMEM;
  return true;
}

// The allocators' own operator new: one call is counted once, not again for the malloc it makes.
// To fail, it is asked for more than there can ever be, so that the program's own standard library
// throws its own std::bad_alloc.
void* forwardNew(void* (*nextNew)(size_t), size_t size) {
  if (failsNow()) return nextNew(SIZE_MAX);
  const bool was = counting;
  counting = false;
  void* memory = nextNew(size);
  counting = was;
  return memory;
}

int countedMain(int argc, char** argv, char** envp) {
  if (const char* n = std::getenv("STATEGAME_FAIL_ALLOCATION"))
    failing = std::strtoul(n, nullptr, 10);
  counting = true;
  return gameMain(argc, argv, envp);
}

// At exit, after the game's own clean-up, for a game in which no call failed.
__attribute__((destructor)) void writeCountAtExit() {
  if (!counting) return;
  counting = false;
  writeCount();
}

}  // namespace

void* operator new(size_t size) {
  static void* (*nextNew)(size_t) = nullptr;
  if (nextNew == nullptr) nextNew = next<void* (*)(size_t)>("_Znwm");
  return forwardNew(nextNew, size);
}

void* operator new[](size_t size) {
  static void* (*nextNew)(size_t) = nullptr;
  if (nextNew == nullptr) nextNew = next<void* (*)(size_t)>("_Znam");
  return forwardNew(nextNew, size);
}

extern "C" {

// The C start-up calls this with the program's main; main is wrapped so that counting starts there.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  gameMain = main;
  return next<StartMain>("__libc_start_main")(countedMain, argc, argv, init, fini, rtldFini,
                                              stackEnd);
}

void* malloc(size_t size) {
  static void* (*nextMalloc)(size_t) = nullptr;
  if (nextMalloc == nullptr) nextMalloc = next<void* (*)(size_t)>("malloc");
  return failsNow() ? nullptr : nextMalloc(size);
}

void* calloc(size_t n, size_t size) {
  static void* (*nextCalloc)(size_t, size_t) = nullptr;
  if (nextCalloc == nullptr) nextCalloc = next<void* (*)(size_t, size_t)>("calloc");
  return failsNow() ? nullptr : nextCalloc(n, size);
}

void* realloc(void* old, size_t size) {
  static void* (*nextRealloc)(void*, size_t) = nullptr;
  if (nextRealloc == nullptr) nextRealloc = next<void* (*)(void*, size_t)>("realloc");
  return failsNow() ? nullptr : nextRealloc(old, size);
}

}  // extern "C"
