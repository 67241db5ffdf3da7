#pragma once
// What the file services keep of each drive of the table: the handles of its current
// directory from the root down, the place they stand for, and the root's identity. Only
// the file services' own rooms include this.

#include "platform/dirhandle.h"
#include "platform/dirplace.h"
#include "platform/fileservices.h"

#include <cstdint>

namespace zv
{

struct FileServices::DriveState {
    Drive drive;
    Levels levels; // handles from the root down; empty until the root is first opened
    DirPlace place; // where the last handle is: one level per handle below the root
    bool rootKnown = false;
    std::uint64_t rootDevice = 0;
    std::uint64_t rootInode = 0;
};

} // namespace zv
