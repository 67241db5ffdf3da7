#pragma once
// The tree of directories under a drive's root, as the directory-hog tool's tree view
// shows it: per directory its name, its parent, the bytes of its own files and of its
// whole subtree, the files and sub-directories below it and the newest modification
// time in its subtree; and, when asked, its files as rows of their own.
//
// The walk is the tree walk of common/treewalk.h with the directory-hog walks' rules:
// system sub-directories are not entered, hidden ones only when asked, events run in
// the file passes, the abort flag ends the walk and leaves a tree whose totals add up
// for what was reached.
//
// Storage is flat: directories in one vector in the order the walk enters them (so a
// parent always comes before its children, and a directory's sub-directories in the
// order of its listing), names in one byte arena, links by index. Totals are added into
// a directory's parent as the walk leaves it: nothing here recurses, whatever the depth.

#include "dirhog/firstnames.h"
#include "dirhog/treemaplayout.h"
#include "platform/dirplace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <vector>

namespace zv
{

class EventPump;
class FileServices;

struct DirTreeDir {
    std::int32_t parent = -1; // -1 for the root
    std::int32_t firstChild = -1; // sub-directories in walk order, linked by nextSibling
    std::int32_t nextSibling = -1;
    std::uint32_t nameStart = 0; // the host name bytes in the arena; empty for the root
    std::uint32_t nameLength = 0;
    std::uint32_t firstFile = 0; // its rows in files(), when kept: [firstFile, firstFile + fileRows)
    std::uint32_t fileRows = 0;
    std::int64_t size = 0; // bytes (or disk usage) of the whole subtree
    std::int64_t ownSize = 0; // of its own files
    std::int64_t files = 0; // names of files in the subtree, each name counts
    std::int64_t ownFiles = 0;
    std::int64_t dirs = 0; // directories below it, itself not included
    std::int64_t newestNs = 0; // newest modification time in the subtree, itself included
    std::int64_t ownNewestNs = 0; // of itself and its own files
    std::int64_t mtimeNs = 0; // of itself
    bool unreadable = false; // listed, but could not be entered
    bool removed = false;
};

struct DirTreeFile {
    std::int32_t parent = -1; // its directory
    std::uint32_t nameStart = 0;
    std::uint32_t nameLength = 0;
    std::int64_t size = 0; // bytes or disk usage, as the totals count
    std::int64_t mtimeNs = 0;
    // Whether its size is in the totals: false for a further name of a file whose
    // bytes were counted at another name.
    bool counted = true;
    bool removed = false;
};

class DirTree
{
public:
    // `abortScan` is the window's abort flag, tested as the walk goes.
    DirTree(FileServices &files, EventPump &pump, bool &abortScan);

    // Whether directories whose names begin with a dot are entered; off unless set.
    void setIncludeHidden(bool include) { m_includeHidden = include; }
    // Whether sizes are the disk space the files' blocks take instead of their bytes;
    // off unless set. Either way a file of several names adds its size once, at the
    // first of its names the walk passes; every name counts as a file.
    void setDiskUsage(bool diskUsage) { m_diskUsage = diskUsage; }
    // Whether files are kept as rows, up to `limit` of them; off unless set. Beyond the
    // limit files are still counted in the totals, but get no row (filesTruncated()).
    void setKeepFiles(bool keep, std::size_t limit = defaultFileLimit)
    {
        m_keepFiles = keep;
        m_fileLimit = limit;
    }
    static constexpr std::size_t defaultFileLimit = 2000000;
    // Told the place of each directory being read, and a null place when the walk finds
    // the abort flag set.
    void setProgress(std::function<void(const DirPlace &)> showScan) { m_showScan = std::move(showScan); }

    // Walks the current directory's subtree (a drive's root) into a new tree and returns
    // with the same current directory.
    void scan();

    bool aborted() const { return m_aborted; } // whether the last scan stopped at an abort
    bool filesTruncated() const { return m_truncated; } // whether files went without a row

    std::size_t dirCount() const { return m_dirs.size(); } // removed ones included
    const DirTreeDir &dir(std::int32_t index) const { return m_dirs[std::size_t(index)]; }
    const std::vector<DirTreeDir> &dirs() const { return m_dirs; }
    const std::vector<DirTreeFile> &files() const { return m_files; }
    QByteArrayView name(const DirTreeDir &dir) const { return {m_names.constData() + dir.nameStart, dir.nameLength}; }
    QByteArrayView name(const DirTreeFile &file) const
    {
        return {m_names.constData() + file.nameStart, file.nameLength};
    }

    // A directory's sub-directories that are not removed: in walk order, or the biggest
    // subtree first (equal ones in walk order).
    std::vector<std::int32_t> children(std::int32_t dir) const;
    std::vector<std::int32_t> childrenBySize(std::int32_t dir) const;

    // The host path of a directory or of a file row: the root's host path, as the scan
    // found it, and the names down to it.
    QByteArray hostPath(std::int32_t dir) const;
    QByteArray fileHostPath(std::uint32_t file) const;

    // Takes a directory and its subtree out of the tree, after it was deleted: every
    // ancestor loses its totals and gets its newest time from what is left. The root
    // cannot be removed. False when there is nothing to remove.
    bool removeSubtree(std::int32_t dir);
    // Takes a file row out, the same way. A file of several names: its size leaves the
    // totals only when this row was the one counted, and no other name of it takes the
    // count over, so the totals stay below a new scan's by that file until the next one.
    bool removeFile(std::uint32_t file);

    // The tree as a treemap's node list: directory i is node i; with `withFiles` each
    // kept file row j follows as node dirCount() + j. Removed ones have size 0, which the
    // layout leaves out.
    std::vector<TreemapNode> treemapNodes(bool withFiles) const;

private:
    std::uint32_t addName(QByteArrayView name);
    void countFiles(std::int32_t dir);
    void leaveDir(std::int32_t dir);
    void refreshNewest(std::int32_t from);
    void show(const DirPlace &place);

    FileServices &m_fs;
    EventPump &m_pump;
    bool &m_abort;
    bool m_includeHidden = false;
    bool m_diskUsage = false;
    bool m_keepFiles = false;
    std::size_t m_fileLimit = defaultFileLimit;
    bool m_aborted = false;
    bool m_truncated = false;
    std::function<void(const DirPlace &)> m_showScan;

    QByteArray m_rootHost;
    QByteArray m_names;
    std::vector<DirTreeDir> m_dirs;
    std::vector<DirTreeFile> m_files;
    FirstNames m_linked;
};

} // namespace zv
