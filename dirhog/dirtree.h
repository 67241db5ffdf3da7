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
//
// After the window deletes what the tree lists, the tree follows without a new scan:
// removals take subtrees and file rows out, a subtree whose deletion stopped part way is
// walked anew in place, and directories read their stamps again, so that every total
// stays what a new scan would show. Each directory and file row keeps the identity a
// deletion checks the entry against. A file of several names keeps all its names in the
// tree, so that another one takes its count over when the counted one goes.
//
// Memory: a file row takes 48 bytes (a million of them, with their names, stay well
// below 90 MB), a directory 128.

#include "dirhog/chunkedrows.h"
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

// The tree's own link for a name or file row that has none: no entry among the names of
// files of several names.
inline constexpr std::uint32_t noLinkedName = ~std::uint32_t(0);

struct DirTreeDir {
    std::int32_t parent = -1; // -1 for the root
    std::int32_t firstChild = -1; // sub-directories in walk order, linked by nextSibling
    std::int32_t nextSibling = -1;
    std::uint32_t nameStart = 0; // the host name bytes in the arena; empty for the root
    std::uint32_t firstFile = 0; // its rows in files(), when kept: [firstFile, firstFile + fileRows)
    std::uint32_t fileRows = 0; // removed ones included
    std::uint32_t firstLinkedName = noLinkedName; // the tree's own: its names of files of several names
    std::uint16_t nameLength = 0; // host names are at most 255 bytes
    bool unreadable = false; // listed, but could not be entered
    bool removed = false;
    std::int64_t size = 0; // bytes (or disk usage) of the whole subtree
    std::int64_t ownSize = 0; // of its own files
    std::int64_t files = 0; // names of files in the subtree, each name counts
    std::int64_t ownFiles = 0;
    std::int64_t dirs = 0; // directories below it, itself not included
    std::int64_t newestNs = 0; // newest modification time in the subtree, itself included
    std::int64_t ownNewestNs = 0; // of itself and its own files
    std::int64_t mtimeNs = 0; // of itself
    std::int64_t rowlessNewestNs = 0; // newest time of its own files that have no row
    // What tells it from a directory made in its place (identity()).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t btimeNs = 0; // 0 where the file system keeps none
};

struct DirTreeFile {
    std::int32_t parent = -1; // its directory, whose device it is on
    std::uint32_t nameStart = 0;
    std::uint16_t nameLength = 0;
    // Whether its size is in the totals: false for a further name of a file whose
    // bytes are counted at another name.
    bool counted = true;
    bool removed = false;
    std::uint32_t linkedName = noLinkedName; // the tree's own: its entry when the file has several names
    std::int64_t size = 0; // bytes or disk usage, as the totals count; fileBytes() has its bytes
    std::int64_t mtimeNs = 0;
    std::int64_t btimeNs = 0; // 0 where the file system keeps none
    std::uint64_t inode = 0;
};

class DirTree
{
public:
    // `abortScan` is the window's abort flag, tested as the walk goes.
    DirTree(FileServices &files, EventPump &pump, bool &abortScan);

    // Whether directories whose names begin with a dot are entered; off unless set.
    // The settings below take effect at the next scan(); rescanSubtree() keeps those of
    // the scan that made the tree.
    void setIncludeHidden(bool include) { m_settings.includeHidden = include; }
    // Whether sizes are the disk space the files' blocks take instead of their bytes;
    // off unless set. Either way a file of several names adds its size once, at the
    // first of its names the walk passes; every name counts as a file.
    void setDiskUsage(bool diskUsage) { m_settings.diskUsage = diskUsage; }
    // Whether files are kept as rows, up to `limit` of them; off unless set. Beyond the
    // limit files are still counted in the totals, but get no row (filesTruncated()).
    void setKeepFiles(bool keep, std::size_t limit = defaultFileLimit)
    {
        m_settings.keepFiles = keep;
        m_settings.fileLimit = limit;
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
    const ChunkedRows<DirTreeFile> &files() const { return m_files; }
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

    // What a deletion checks to be sure an entry is still the one listed: a directory's
    // device, inode, birth time and modification time (its size is 0), and a file row's
    // device (its directory's), inode, bytes, modification and birth time.
    FileIdentity identity(std::int32_t dir) const;
    FileIdentity fileIdentity(std::uint32_t file) const;
    // A file row's bytes, also where its size counts disk usage.
    std::int64_t fileBytes(std::uint32_t file) const
    {
        return m_fileBytes.empty() ? m_files[file].size : m_fileBytes[file];
    }

    // Takes a directory and its subtree out of the tree, after it was deleted: every
    // ancestor loses its totals and gets its newest time from what is left. The root
    // cannot be removed. False when there is nothing to remove.
    bool removeSubtree(std::int32_t dir);
    // Takes a file row out, the same way.
    //
    // A file of several names counts at the first of its names that is left in walk
    // order (the directories' file passes in the order of the walk over the sub-directory
    // chains as they are now, each directory's files in listing order). When a removal
    // takes out the name counted, the next one takes the count over: its directory's own
    // size and every ancestor's size grow by it, and its row, if it has one, becomes
    // counted. So the totals stay what a new scan of what is left would show.
    bool removeFile(std::uint32_t file);

    // Walks the current directory, which is directory `dir` of the tree, anew with the
    // settings of the scan that made the tree, after a deletion in it that stopped part
    // way: the directory keeps its index, its name and its place among its siblings; its
    // old sub-directories and file rows are marked removed and the new ones appended; the
    // ancestors' totals and newest times change by the difference; files of several names
    // count again at their first name left. When the current directory is another one
    // than the tree listed there (isSameDirectory), the subtree is removed instead. False,
    // with the tree unchanged, when the current directory is not that directory's place
    // or cannot be read. An abort flag already set when it starts is taken as left over
    // from the deletion; one set while it runs ends it as it ends a scan.
    bool rescanSubtree(std::int32_t dir);

    // Reads a directory's modification time anew, after an entry of it was deleted, and
    // updates its own newest time and the newest times up to the root.
    void refreshDirStamp(std::int32_t dir);

    // The tree as a treemap's node list: directory i is node i; with `withFiles` each
    // kept file row j follows as node dirCount() + j. Removed ones have size 0, which the
    // layout leaves out.
    std::vector<TreemapNode> treemapNodes(bool withFiles) const;

private:
    struct Settings {
        bool includeHidden = false;
        bool diskUsage = false;
        bool keepFiles = false;
        std::size_t fileLimit = defaultFileLimit;
    };
    // One name of a file of several names, in a directory of the tree.
    struct LinkedName {
        std::int32_t dir = -1;
        std::uint32_t row = noLinkedName; // its file row, if any
        std::uint32_t place = 0; // its place in the directory's file pass
        std::uint32_t file = 0; // among m_linkedFiles
        std::uint32_t nextOfFile = noLinkedName; // the file's names, in the order met
        std::uint32_t nextInDir = noLinkedName; // the directory's, from firstLinkedName
        std::int64_t size = 0; // as the totals count it
        bool counted = false;
        bool removed = false;
    };
    struct LinkedFile {
        std::uint32_t firstName = noLinkedName;
        std::uint32_t lastName = noLinkedName;
        std::uint32_t counted = noLinkedName; // the name its size is counted at
    };

    // Walks the current directory into the tree: as a new root, or with `into` in place
    // of directory `into`, reset to empty before.
    void walk(std::int32_t into);
    std::uint32_t addName(QByteArrayView name);
    void setIdentity(DirTreeDir &dir, const FileIdentity &id);
    void countFiles(std::int32_t dir);
    std::uint32_t addLinkedName(std::int32_t dir, const FileIdentity &id, std::int64_t size);
    void leaveDir(std::int32_t dir);
    void refreshNewest(std::int32_t from);
    std::int64_t ownNewest(std::int32_t dir) const;
    void addToTotals(std::int32_t dir, std::int64_t size);
    // Marks directory `top`'s subtree removed (`top` itself too when `withTop`), its file
    // rows and their names of files of several names, whose files go into `linked`.
    void markRemoved(std::int32_t top, bool withTop, std::vector<std::uint32_t> &linked);
    // Moves each file's count to its first name left in walk order.
    void recount(std::vector<std::uint32_t> &linked);
    void renumberWalkOrder();
    void show(const DirPlace &place);

    FileServices &m_fs;
    EventPump &m_pump;
    bool &m_abort;
    Settings m_settings; // for the next scan
    Settings m_tree; // of the scan that made the tree
    bool m_rescanning = false;
    bool m_abortable = true;
    bool m_aborted = false;
    bool m_truncated = false;
    std::function<void(const DirPlace &)> m_showScan;

    QByteArray m_rootHost;
    QByteArray m_names;
    std::vector<DirTreeDir> m_dirs;
    ChunkedRows<DirTreeFile> m_files;
    ChunkedRows<std::int64_t> m_fileBytes; // each row's bytes, kept only where sizes count disk usage
    FirstNames m_linked;
    std::vector<LinkedName> m_linkedNames;
    std::vector<LinkedFile> m_linkedFiles;
    // Each directory's place in a walk over the tree as it is now (post-order), for
    // telling which name of a file the walk meets first; built when first needed.
    std::vector<std::uint32_t> m_walkOrder;
    bool m_walkOrderValid = false;
};

} // namespace zv
