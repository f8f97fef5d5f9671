// Ends whatever a test started: its children, and, as their subreaper, every process that they
// started in turn, whatever process group or session it moved to and whatever signals it ignores.
#ifndef STATEGAME_TESTS_HARNESS_CHILDREN_H_
#define STATEGAME_TESTS_HARNESS_CHILDREN_H_

#include <sys/types.h>

// Makes this process the subreaper of its descendants: one whose parent ends comes to it, rather
// than to init. False when the system refuses.
bool becomeSubreaper();

// For a child, right after fork: it is killed when `parent`, this process's parent, ends. False
// when that cannot be set up, or the parent has ended already.
bool dieWithParent(pid_t parent);

// Kills and waits for every child of this process, and for each that comes to it as their
// subreaper meanwhile; false when they kept starting others, round after round.
bool endEveryChild();

#endif  // STATEGAME_TESTS_HARNESS_CHILDREN_H_
