#pragma once
// What the program sets once for its whole process, at start-up, before any thread runs:
// settings that belong to the process, not to one of its parts.

namespace zv
{

// Raises the soft limit of open files to the hard one, so that the file services may keep
// the directories of deep walks open (they size their handle budget from the limit in
// force when they are made); and keeps the C library to a few shared memory arenas. The
// threads that read directories ahead allocate the listings the walk's thread frees: with
// an arena of its own for each thread, every worker would keep the memory its listings
// gave back, some twenty megabytes in all on a big tree, while a few shared arenas keep
// only what is in use, and the workers allocate too seldom to wait for one another.
void prepareProcess();

// The processors the program may run on (its affinity), at least one.
unsigned usableProcessors();

} // namespace zv
