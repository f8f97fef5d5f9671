// Preloaded last, after failing_allocation and whatever else is preloaded into the game: the
// loader starts preloaded libraries from the last to the first, once the program's own libraries
// have started, so this one starts just before the others do, and says so to failing_allocation,
// which then leaves their allocations uncounted until its own start-up.
extern "C" volatile bool stategameOthersStarting;

namespace {

__attribute__((constructor)) void othersStart() { stategameOthersStarting = true; }

}  // namespace
