// The directory-hog part of zv_depthbench (see depthbench.cpp).

#include "common/linelist.h"
#include "dirhog/dirhogwalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

// Runs one directory-hog walk from the root of C: into a sorted list, then copies that in reverse
// into a second list and returns its line count. Each progress call raises the shared counter
// told; a root that cannot be entered gives 0.
extern long long told;

std::size_t runDirHog(zv::FileServices &fs, zv::EventPump &pump, bool mainDirs)
{
    zv::ScriptedMessageService messages;
    zv::LineList lb2(zv::LineList::Order::Sorted);
    zv::LineList lb(zv::LineList::Order::Insertion, lb2);
    bool abortScan = false;
    zv::DirHogWalk walk(fs, messages, pump, lb2, abortScan);
    walk.setProgress([](const zv::DirPlace &) { ++told; });
    if (!fs.changeDir(QStringLiteral("C:\\")))
        return 0;
    const std::optional<zv::DiskSpace> space = fs.diskFreeSpace(0);
    // 4096 bytes per cluster times 1000 clusters gives 4096000; -1 stands for unknown space.
    walk.setDiskCapacity(space ? space->bytesPerCluster * space->totalClusters : -1);
    if (mainDirs)
        walk.top_dir();
    else
        walk.scan_dir();
    zv::copyReversed(lb2, lb);
    return lb.count();
}
