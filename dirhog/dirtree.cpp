/*
 * Builds an in-memory tree of the directories and files under the current directory, and keeps its
 * sizes, counts and newest times up to date as entries are removed or directories walked again.
 * scan() empties the store and starts walk(), whose visitor adds directories, has countFiles()
 * read their files and folds finished directories into their parents. Directories, file rows and
 * hard-linked names refer to each other by index into flat vectors, so removal only marks an entry
 * and indices hold until the next scan(). A file with several hard links adds its size under one
 * name, and recount() moves it when that name goes.
 */
#include "dirhog/dirtree.h"

#include "common/treewalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"

#include <algorithm>

namespace zv
{

namespace
{

const QByteArray allNames = QByteArrayLiteral("*.*");

// A row per file of a drive: kept compact.
static_assert(sizeof(DirTreeFile) <= 48);

} // namespace

DirTree::DirTree(FileServices &files, EventPump &pump, bool &abortScan)
    : m_fs(files)
    , m_pump(pump)
    , m_abort(abortScan)
{
}

void DirTree::show(const DirPlace &place)
{
    if (m_showScan)
        m_showScan(place);
}

// Names lie end to end in one byte array without terminators, so a name is found by its start and
// length together. Bytes of removed entries stay there until the next scan().
std::uint32_t DirTree::addName(QByteArrayView name)
{
    const auto start = std::uint32_t(m_names.size());
    m_names.append(name);
    return start;
}

// Copies no modification time: that comes from the directory's own dot entry, or from
// refreshDirStamp() where the listing has none.
void DirTree::setIdentity(DirTreeDir &dir, const FileIdentity &id)
{
    dir.device = id.device;
    dir.inode = id.inode;
    dir.btimeNs = id.btimeNs;
}

void DirTree::scan()
{
    m_names.clear();
    m_dirs.clear();
    m_files.clear();
    m_fileBytes.clear();
    m_linked.clear();
    m_linkedNames.clear();
    m_linkedFiles.clear();
    m_walkOrderValid = false;
    m_truncated = false;
    // The settings are frozen for the life of this tree, so a later rescanSubtree() measures sizes
    // the same way as the scan did even if the setters were called in between.
    m_tree = m_settings;
    m_rootHost = m_fs.currentHostDir();
    m_abortable = true;
    walk(-1);
    // The abort flag is shared with the owner, who may change it later, so the outcome of this
    // scan is kept apart.
    m_aborted = m_abort;
    // The root's listing has no dot entry to tell its own time.
    if (!m_dirs.empty() && m_dirs[0].mtimeNs == 0)
        refreshDirStamp(0);
}

// With -1 the walk makes a new root record at index 0. With an existing index it fills that record
// again, so the directory keeps its index and its place among its siblings, while sub-directories
// met on the way are appended as new records.
void DirTree::walk(std::int32_t into)
{
    // lastChild is the tail of the child chain during the walk, so that a new child is linked
    // without following the chain from its start.
    struct State {
        std::int32_t node = -1;
        std::int32_t lastChild = -1;
    };
    struct Visitor : TreeVisitor<State> {
        DirTree &tree;
        std::int32_t into;

        // A new directory under `parent`, named by the parent's current entry; the walk's
        // own directory without one.
        std::int32_t add(Level *parent)
        {
            if (!parent && into >= 0)
                return into;
            const auto index = std::int32_t(tree.m_dirs.size());
            DirTreeDir &dir = tree.m_dirs.emplace_back();
            if (!parent)
                return index;
            dir.parent = parent->state.node;
            dir.nameStart = tree.addName(parent->entry.name());
            dir.nameLength = std::uint16_t(parent->entry.name().size());
            if (parent->state.lastChild < 0)
                tree.m_dirs[std::size_t(dir.parent)].firstChild = index;
            else
                tree.m_dirs[std::size_t(parent->state.lastChild)].nextSibling = index;
            parent->state.lastChild = index;
            return index;
        }
        bool enter(Level &level, Level *parent)
        {
            level.state.node = add(parent);
            // Fetched after add(), which may have grown m_dirs and moved its records.
            DirTreeDir &dir = tree.m_dirs[std::size_t(level.state.node)];
            if (parent)
                tree.setIdentity(dir, parent->entry.identity());
            else if (const auto id = tree.m_fs.currentDirIdentity())
                tree.setIdentity(dir, *id);
            tree.show(level.place);
            return true;
        }
        void back(Level &parent, Level *child)
        {
            // A sub-directory that could not be entered stays in the tree, empty; after
            // an abort the ones not reached are left out.
            if (child || isAborted())
                return;
            const std::int32_t index = add(&parent);
            DirTreeDir &dir = tree.m_dirs[std::size_t(index)];
            const FileIdentity id = parent.entry.identity();
            tree.setIdentity(dir, id);
            dir.unreadable = true;
            dir.mtimeNs = dir.ownNewestNs = dir.newestNs = id.mtimeNs;
            tree.leaveDir(index);
        }
        void files(Level &level, Level *)
        {
            tree.show(level.place);
            tree.countFiles(level.state.node);
        }
        // The walk's own directory adds into its parent, if any, after the walk.
        void leave(Level &level, Level *parent)
        {
            // For the walk's own directory nothing is added upwards here. In a rescan it does have
            // a parent in the tree, and rescanSubtree() adds the new totals to the ancestors
            // itself.
            if (parent)
                tree.leaveDir(level.state.node);
        }
        bool isAborted() { return tree.m_abortable && tree.m_abort; }
        void aborted() { tree.show(DirPlace()); }
    } visitor {{}, *this, into};

    walkTree(m_fs, {.listingMask = scanListingMask(m_tree.includeHidden), .yieldWhileListing = false}, visitor);
}

// Reads the files of the current directory into the record at index. The rows of one directory are
// contiguous, from firstFile for fileRows entries, which the loops in ownNewest() and
// markRemoved() rely on.
void DirTree::countFiles(std::int32_t index)
{
    DirTreeDir &dir = m_dirs[std::size_t(index)];
    dir.firstFile = std::uint32_t(m_files.size());
    const auto take = [&](const DirEntry &entry) {
        if (entry.isDirectory()) {
            // Sub-directories tell their own times in their own passes.
            if (entry.name() == ".")
                dir.mtimeNs = entry.identity().mtimeNs;
            return;
        }
        // In disk usage mode this size is what the totals add up, while the identity's own size is
        // kept separately in m_fileBytes for fileIdentity().
        const std::int64_t size = scanSize(entry, m_tree.diskUsage);
        const FileIdentity id = entry.identity();
        bool counted = true;
        std::uint32_t linked = noLinkedName;
        // A file with one link skips the linked-name records altogether. For the others the name
        // is registered before ownFiles is raised, because addLinkedName() takes that count as the
        // name's position in the directory: the first file gets place 0, the second 1.
        if (entry.links() >= 2) {
            linked = addLinkedName(index, id, size);
            counted = m_linkedNames[linked].counted;
        }
        if (counted)
            dir.ownSize += size;
        // A further hard link still counts as a file; only its size is left out of the totals.
        ++dir.ownFiles;
        dir.ownNewestNs = std::max(dir.ownNewestNs, id.mtimeNs);
        // A file without a row still goes into the totals, and its time is kept in rowlessNewestNs
        // because ownNewest() could not find it again from the rows. The tree is marked truncated
        // only when rows were wanted and the limit stopped them. Removed rows stay in m_files and
        // so count towards the limit.
        if (!m_tree.keepFiles || m_files.size() >= m_tree.fileLimit) {
            m_truncated = m_truncated || m_tree.keepFiles;
            dir.rowlessNewestNs = std::max(dir.rowlessNewestNs, id.mtimeNs);
            return;
        }
        const QByteArray &name = entry.name();
        // Set just before the push, when the size of m_files is the index the new row will get.
        if (linked != noLinkedName)
            m_linkedNames[linked].row = std::uint32_t(m_files.size());
        m_files.push_back({.parent = index,
            .nameStart = addName(name),
            .nameLength = std::uint16_t(name.size()),
            .counted = counted,
            .removed = false,
            .linkedName = linked,
            .size = size,
            .mtimeNs = id.mtimeNs,
            .btimeNs = id.btimeNs,
            .inode = id.inode});
        // Runs parallel to m_files, one entry per row. This works because diskUsage cannot change
        // between scans.
        if (m_tree.diskUsage)
            m_fileBytes.push_back(id.size);
        ++dir.fileRows;
    };
    zv::filePass(
        m_fs, allNames, [this] { return m_abortable && m_abort; }, take, [this] { m_pump.pump(); });
    dir.ownNewestNs = std::max(dir.ownNewestNs, dir.mtimeNs);
    // Added rather than assigned, since sub-directories walked earlier have already put their
    // totals into this record through leaveDir().
    dir.size += dir.ownSize;
    dir.files += dir.ownFiles;
    dir.newestNs = std::max(dir.newestNs, dir.ownNewestNs);
}

// A scan counts a file at the first name it meets; a rescan counts none of the names it
// meets, and leaves the count to recount() against the names outside.
std::uint32_t DirTree::addLinkedName(std::int32_t index, const FileIdentity &id, std::int64_t size)
{
    DirTreeDir &dir = m_dirs[std::size_t(index)];
    const auto [file, first] = m_linked.meet(id);
    if (file >= m_linkedFiles.size())
        m_linkedFiles.resize(file + 1);
    const auto name = std::uint32_t(m_linkedNames.size());
    const bool counted = first && !m_rescanning;
    m_linkedNames.push_back({.dir = index,
        .row = noLinkedName,
        .place = std::uint32_t(dir.ownFiles),
        .file = file,
        .nextOfFile = noLinkedName,
        .nextInDir = dir.firstLinkedName,
        .size = size,
        .counted = counted,
        .removed = false});
    dir.firstLinkedName = name;
    LinkedFile &linked = m_linkedFiles[file];
    if (linked.lastName == noLinkedName)
        linked.firstName = name;
    else
        m_linkedNames[linked.lastName].nextOfFile = name;
    linked.lastName = name;
    if (counted)
        linked.counted = name;
    return name;
}

// Adds a finished directory's totals to its parent, with one more for the directory itself: a
// directory holding 3 sub-directories in its subtree raises the parent's dirs by 4. It must run
// once per directory and after its own files are counted, or the parent would miss them.
void DirTree::leaveDir(std::int32_t index)
{
    const DirTreeDir &dir = m_dirs[std::size_t(index)];
    if (dir.parent < 0)
        return;
    DirTreeDir &parent = m_dirs[std::size_t(dir.parent)];
    parent.size += dir.size;
    parent.files += dir.files;
    parent.dirs += dir.dirs + 1;
    parent.newestNs = std::max(parent.newestNs, dir.newestNs);
}

// Removed directories remain linked in the chain, so they are skipped here. The order is the one
// in which the walk met them.
std::vector<std::int32_t> DirTree::children(std::int32_t index) const
{
    std::vector<std::int32_t> list;
    for (std::int32_t child = m_dirs[std::size_t(index)].firstChild; child >= 0;
         child = m_dirs[std::size_t(child)].nextSibling) {
        if (!m_dirs[std::size_t(child)].removed)
            list.push_back(child);
    }
    return list;
}

std::vector<std::int32_t> DirTree::childrenBySize(std::int32_t index) const
{
    std::vector<std::int32_t> list = children(index);
    // The sort is stable, so that directories of equal size keep the walk's order.
    std::stable_sort(list.begin(), list.end(),
        [this](std::int32_t a, std::int32_t b) { return m_dirs[std::size_t(a)].size > m_dirs[std::size_t(b)].size; });
    return list;
}

// Climbs from the directory up to the root, whose index is 0 and whose path is m_rootHost, then
// joins the names downwards. The slash test keeps a root of "/" from giving a double slash: "/"
// and "a" make "/a", while "/mnt" and "a" make "/mnt/a".
QByteArray DirTree::hostPath(std::int32_t index) const
{
    std::vector<std::int32_t> chain;
    for (std::int32_t at = index; at > 0; at = m_dirs[std::size_t(at)].parent)
        chain.push_back(at);
    QByteArray path = m_rootHost;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.endsWith('/'))
            path += '/';
        path += name(m_dirs[std::size_t(*it)]);
    }
    return path;
}

QByteArray DirTree::fileHostPath(std::uint32_t file) const
{
    QByteArray path = hostPath(m_files[file].parent);
    if (!path.endsWith('/'))
        path += '/';
    path += name(m_files[file]);
    return path;
}

// A maximum cannot be reduced by subtraction as the sizes are, so each level up to the root is
// worked out again from its own newest time and its remaining children. The ownNewestNs of the
// starting directory must be right already. A start of -1 does nothing.
void DirTree::refreshNewest(std::int32_t from)
{
    for (std::int32_t at = from; at >= 0; at = m_dirs[std::size_t(at)].parent) {
        std::int64_t newest = m_dirs[std::size_t(at)].ownNewestNs;
        for (std::int32_t child = m_dirs[std::size_t(at)].firstChild; child >= 0;
             child = m_dirs[std::size_t(child)].nextSibling) {
            if (!m_dirs[std::size_t(child)].removed)
                newest = std::max(newest, m_dirs[std::size_t(child)].newestNs);
        }
        m_dirs[std::size_t(at)].newestNs = newest;
    }
}

FileIdentity DirTree::identity(std::int32_t index) const
{
    const DirTreeDir &dir = m_dirs[std::size_t(index)];
    return {.device = dir.device, .inode = dir.inode, .size = 0, .mtimeNs = dir.mtimeNs, .btimeNs = dir.btimeNs};
}

FileIdentity DirTree::fileIdentity(std::uint32_t file) const
{
    const DirTreeFile &row = m_files[file];
    // Rows store no device number, to stay compact; the directory's is used instead.
    return {.device = m_dirs[std::size_t(row.parent)].device,
        .inode = row.inode,
        .size = fileBytes(file),
        .mtimeNs = row.mtimeNs,
        .btimeNs = row.btimeNs};
}

std::int64_t DirTree::ownNewest(std::int32_t index) const
{
    const DirTreeDir &dir = m_dirs[std::size_t(index)];
    std::int64_t newest = std::max(dir.mtimeNs, dir.rowlessNewestNs);
    for (std::uint32_t f = dir.firstFile; f < dir.firstFile + dir.fileRows; ++f) {
        if (!m_files[f].removed)
            newest = std::max(newest, m_files[f].mtimeNs);
    }
    return newest;
}

// Changes the directory's own size and the subtree size of it and each ancestor. A negative size
// takes away. File counts are left alone, since moving a hard link's size does not change how many
// names there are.
void DirTree::addToTotals(std::int32_t index, std::int64_t size)
{
    m_dirs[std::size_t(index)].ownSize += size;
    for (std::int32_t at = index; at >= 0; at = m_dirs[std::size_t(at)].parent)
        m_dirs[std::size_t(at)].size += size;
}

// Marks the subtree's directories, rows and linked names without touching any total; the callers
// correct those. The top itself stays unmarked when withTop is false, for a directory about to be
// walked again. The linked files met are appended to the list for recount(), possibly more than
// once.
void DirTree::markRemoved(std::int32_t top, bool withTop, std::vector<std::uint32_t> &linked)
{
    // By an explicit stack: chains can be deep.
    std::vector<std::int32_t> pending {top};
    while (!pending.empty()) {
        const std::int32_t index = pending.back();
        pending.pop_back();
        DirTreeDir &dir = m_dirs[std::size_t(index)];
        dir.removed = withTop || index != top;
        for (std::uint32_t f = dir.firstFile; f < dir.firstFile + dir.fileRows; ++f)
            m_files[f].removed = true;
        for (std::uint32_t n = dir.firstLinkedName; n != noLinkedName; n = m_linkedNames[n].nextInDir) {
            m_linkedNames[n].removed = true;
            linked.push_back(m_linkedNames[n].file);
        }
        for (std::int32_t child = dir.firstChild; child >= 0; child = m_dirs[std::size_t(child)].nextSibling) {
            if (!m_dirs[std::size_t(child)].removed)
                pending.push_back(child);
        }
    }
}

// Gives each remaining directory its position in the walk, sub-directories before the directory
// holding them. With a root 0 whose children are 1 and 3, and 2 under 1, the order is 2, 1, 3, 0.
// Removed directories keep the 0 they were assigned, which does no harm because their names are
// removed too and are not compared.
void DirTree::renumberWalkOrder()
{
    // Post-order by an explicit stack of each level's next sub-directory to enter.
    m_walkOrder.assign(m_dirs.size(), 0);
    std::uint32_t next = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> levels {{0, m_dirs[0].firstChild}};
    while (!levels.empty()) {
        std::int32_t child = levels.back().second;
        while (child >= 0 && m_dirs[std::size_t(child)].removed)
            child = m_dirs[std::size_t(child)].nextSibling;
        if (child >= 0) {
            // The next sibling is stored before emplace_back(), which may move the level records.
            levels.back().second = m_dirs[std::size_t(child)].nextSibling;
            levels.emplace_back(child, m_dirs[std::size_t(child)].firstChild);
            continue;
        }
        m_walkOrder[std::size_t(levels.back().first)] = next++;
        levels.pop_back();
    }
    m_walkOrderValid = true;
}

// For each listed file, makes the earliest remaining name in walk order the one that carries its
// size. If names in A and B share a file of 10 bytes counted in A, removing A adds 10 to B and its
// ancestors. The order by walk position rather than by index matters after a rescan, whose new
// directories have high indices wherever they lie in the tree.
void DirTree::recount(std::vector<std::uint32_t> &linked)
{
    if (linked.empty())
        return;
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    if (!m_walkOrderValid)
        renumberWalkOrder();
    // Within one directory the listing position decides.
    const auto before = [this](const LinkedName &a, const LinkedName &b) {
        const std::uint32_t orderA = m_walkOrder[std::size_t(a.dir)], orderB = m_walkOrder[std::size_t(b.dir)];
        return orderA != orderB ? orderA < orderB : a.place < b.place;
    };
    for (const std::uint32_t f : linked) {
        LinkedFile &file = m_linkedFiles[f];
        std::uint32_t first = noLinkedName;
        for (std::uint32_t n = file.firstName; n != noLinkedName; n = m_linkedNames[n].nextOfFile) {
            if (!m_linkedNames[n].removed && (first == noLinkedName || before(m_linkedNames[n], m_linkedNames[first])))
                first = n;
        }
        // The right name carries the size already, or none is left and none is counted.
        if (first == file.counted)
            continue;
        if (file.counted != noLinkedName) {
            // A removed name's size left the totals with it.
            LinkedName &was = m_linkedNames[file.counted];
            was.counted = false;
            // Callers take a removed name's size off with the subtree or the file, so taking it
            // off here as well would subtract it twice.
            if (!was.removed)
                addToTotals(was.dir, -was.size);
            if (was.row != noLinkedName)
                m_files[was.row].counted = false;
        }
        file.counted = first;
        if (first != noLinkedName) {
            LinkedName &now = m_linkedNames[first];
            now.counted = true;
            addToTotals(now.dir, now.size);
            if (now.row != noLinkedName)
                m_files[now.row].counted = true;
        }
    }
}

// Returns false for the root, an index out of range or a directory already removed. The subtree's
// totals come off the ancestors first; recount() then gives the size of a hard-linked file back
// where another name outside the subtree remains.
bool DirTree::removeSubtree(std::int32_t index)
{
    if (index <= 0 || std::size_t(index) >= m_dirs.size() || m_dirs[std::size_t(index)].removed)
        return false;
    const DirTreeDir gone = m_dirs[std::size_t(index)];
    for (std::int32_t at = gone.parent; at >= 0; at = m_dirs[std::size_t(at)].parent) {
        DirTreeDir &up = m_dirs[std::size_t(at)];
        up.size -= gone.size;
        up.files -= gone.files;
        up.dirs -= gone.dirs + 1;
    }
    std::vector<std::uint32_t> linked;
    // What is left keeps its order in the walk.
    markRemoved(index, true, linked);
    recount(linked);
    refreshNewest(gone.parent);
    return true;
}

bool DirTree::removeFile(std::uint32_t file)
{
    if (file >= m_files.size() || m_files[file].removed)
        return false;
    DirTreeFile &row = m_files[file];
    row.removed = true;
    DirTreeDir &dir = m_dirs[std::size_t(row.parent)];
    // The counts fall for any file, but the size comes off below only if this row carried it.
    --dir.ownFiles;
    for (std::int32_t at = row.parent; at >= 0; at = m_dirs[std::size_t(at)].parent)
        --m_dirs[std::size_t(at)].files;
    if (row.counted)
        addToTotals(row.parent, -row.size);
    // Must follow the subtraction above: recount() sees the name as removed and only has to add
    // the size under the next name, if there is one.
    if (row.linkedName != noLinkedName) {
        m_linkedNames[row.linkedName].removed = true;
        std::vector<std::uint32_t> linked {m_linkedNames[row.linkedName].file};
        recount(linked);
    }
    // Worked out after the row is marked, so that the removed file's time no longer takes part.
    dir.ownNewestNs = ownNewest(row.parent);
    refreshNewest(row.parent);
    return true;
}

// Walks a directory again in place. It must be the current directory, since the walk reads from
// there, or nothing is changed and false is returned. If the path now holds a different directory,
// the old one is removed from the tree instead.
bool DirTree::rescanSubtree(std::int32_t index)
{
    if (index < 0 || std::size_t(index) >= m_dirs.size() || m_dirs[std::size_t(index)].removed
        || m_fs.currentHostDir() != hostPath(index))
        return false;
    const auto now = m_fs.currentDirIdentity();
    if (!now)
        return false;
    // A drive's root cannot go; a new one there is walked as the old one.
    if (index > 0 && !isSameDirectory(identity(index), *now))
        return removeSubtree(index);

    DirTreeDir &dir = m_dirs[std::size_t(index)];
    // Takes the old contents off the ancestors. Unlike in removeSubtree(), dirs falls without the
    // extra one, because the directory itself stays counted.
    for (std::int32_t at = dir.parent; at >= 0; at = m_dirs[std::size_t(at)].parent) {
        DirTreeDir &up = m_dirs[std::size_t(at)];
        up.size -= dir.size;
        up.files -= dir.files;
        up.dirs -= dir.dirs;
    }
    std::vector<std::uint32_t> linked;
    markRemoved(index, false, linked);
    // Totals, child chain, file rows and linked names start afresh, while the parent, sibling and
    // name links keep the directory in its place. The old children stay in m_dirs, marked removed
    // and no longer reachable.
    DirTreeDir empty;
    empty.parent = dir.parent;
    empty.nextSibling = dir.nextSibling;
    empty.nameStart = dir.nameStart;
    empty.nameLength = dir.nameLength;
    dir = empty;

    const std::size_t namesBefore = m_linkedNames.size();
    // While this is set no linked name is counted as it is met, because a name outside this
    // subtree may come earlier in the walk order.
    m_rescanning = true;
    // A flag still set from an earlier abort would stop this walk at once, so it is ignored then.
    // Only a flag raised during the walk counts as an abort.
    m_abortable = !m_abort;
    walk(index);
    m_rescanning = false;
    m_aborted = m_aborted || (m_abortable && m_abort);
    m_abortable = true;
    // The files of the new names join those of the old ones, so that recount() looks at both.
    for (std::size_t n = namesBefore; n < m_linkedNames.size(); ++n)
        linked.push_back(m_linkedNames[n].file);

    // Fetched anew, because the walk may have grown m_dirs and left the earlier reference
    // dangling.
    const DirTreeDir &walked = m_dirs[std::size_t(index)];
    for (std::int32_t at = walked.parent; at >= 0; at = m_dirs[std::size_t(at)].parent) {
        DirTreeDir &up = m_dirs[std::size_t(at)];
        up.size += walked.size;
        up.files += walked.files;
        up.dirs += walked.dirs;
    }
    // The new directories have no position in the old numbering. recount() comes after the
    // ancestors took the walked totals, since it raises the ancestors itself; in the reverse order
    // sizes of linked files would be added to them twice.
    m_walkOrderValid = false;
    recount(linked);
    if (walked.mtimeNs == 0)
        refreshDirStamp(index); // a drive's root, whose listing has no dot entry
    else
        refreshNewest(walked.parent);
    return true;
}

// Reads the directory's modification time again by its path and carries it up to the root. If the
// identity cannot be read, the old times stay.
void DirTree::refreshDirStamp(std::int32_t index)
{
    if (index < 0 || std::size_t(index) >= m_dirs.size() || m_dirs[std::size_t(index)].removed)
        return;
    const auto id = m_fs.identityOfHost(hostPath(index));
    if (!id)
        return;
    DirTreeDir &dir = m_dirs[std::size_t(index)];
    dir.mtimeNs = id->mtimeNs;
    dir.ownNewestNs = ownNewest(index);
    refreshNewest(index);
}

// Directories come first in index order, then the file rows, so directory d is node d and file f
// is node m_dirs.size() + f. Removed entries, and links whose size is counted elsewhere, are kept
// with size 0, as leaving them out would shift the numbers after them.
std::vector<TreemapNode> DirTree::treemapNodes(bool withFiles) const
{
    std::vector<TreemapNode> nodes;
    nodes.reserve(m_dirs.size() + (withFiles ? m_files.size() : 0));
    for (const DirTreeDir &dir : m_dirs)
        nodes.push_back({.parent = dir.parent, .size = dir.removed ? 0 : dir.size, .isDirectory = true});
    if (withFiles) {
        for (const DirTreeFile &file : m_files) {
            nodes.push_back(
                {.parent = file.parent, .size = file.removed || !file.counted ? 0 : file.size, .isDirectory = false});
        }
    }
    return nodes;
}

} // namespace zv
