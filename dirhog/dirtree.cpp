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

std::uint32_t DirTree::addName(QByteArrayView name)
{
    const auto start = std::uint32_t(m_names.size());
    m_names.append(name);
    return start;
}

void DirTree::scan()
{
    struct State {
        std::int32_t node = -1;
        std::int32_t lastChild = -1;
    };
    struct Visitor : TreeVisitor<State> {
        DirTree &tree;

        // A new directory under `parent`, named by the parent's current entry.
        std::int32_t add(Level *parent)
        {
            const auto index = std::int32_t(tree.m_dirs.size());
            DirTreeDir &dir = tree.m_dirs.emplace_back();
            if (!parent)
                return index;
            dir.parent = parent->state.node;
            dir.nameStart = tree.addName(parent->entry.name());
            dir.nameLength = std::uint32_t(parent->entry.name().size());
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
            tree.show(level.place);
            return true;
        }
        void back(Level &parent, Level *child)
        {
            // A sub-directory that could not be entered stays in the tree, empty; after
            // an abort the ones not reached are left out.
            if (child || tree.m_abort)
                return;
            const std::int32_t index = add(&parent);
            DirTreeDir &dir = tree.m_dirs[std::size_t(index)];
            dir.unreadable = true;
            dir.mtimeNs = dir.ownNewestNs = dir.newestNs = parent.entry.identity().mtimeNs;
            tree.leaveDir(index);
        }
        void files(Level &level, Level *)
        {
            tree.show(level.place);
            tree.countFiles(level.state.node);
        }
        void leave(Level &level, Level *) { tree.leaveDir(level.state.node); }
        bool isAborted() { return tree.m_abort; }
        void aborted() { tree.show(DirPlace()); }
    } visitor {{}, *this};

    m_names.clear();
    m_dirs.clear();
    m_files.clear();
    m_linked.clear();
    m_truncated = false;
    m_rootHost = m_fs.currentHostDir();
    walkTree(m_fs, {.listingMask = scanListingMask(m_includeHidden), .yieldWhileListing = false}, visitor);
    m_aborted = m_abort;
    if (!m_dirs.empty() && m_dirs[0].mtimeNs == 0) {
        // The root's listing has no dot entry to tell its own time.
        if (const auto id = m_fs.identityOfHost(m_rootHost)) {
            DirTreeDir &root = m_dirs[0];
            root.mtimeNs = id->mtimeNs;
            root.ownNewestNs = std::max(root.ownNewestNs, id->mtimeNs);
            root.newestNs = std::max(root.newestNs, id->mtimeNs);
        }
    }
}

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
        const std::int64_t size = scanSize(entry, m_diskUsage);
        const bool counted = m_linked.take(entry);
        const std::int64_t mtime = entry.identity().mtimeNs;
        if (counted)
            dir.ownSize += size;
        ++dir.ownFiles;
        dir.ownNewestNs = std::max(dir.ownNewestNs, mtime);
        if (!m_keepFiles)
            return;
        if (m_files.size() >= m_fileLimit) {
            m_truncated = true;
            return;
        }
        const QByteArray &name = entry.name();
        m_files.push_back({.parent = index,
            .nameStart = addName(name),
            .nameLength = std::uint32_t(name.size()),
            .size = size,
            .mtimeNs = mtime,
            .counted = counted,
            .removed = false});
        ++dir.fileRows;
    };
    zv::filePass(
        m_fs, allNames, [this] { return m_abort; }, take, [this] { m_pump.pump(); });
    dir.ownNewestNs = std::max(dir.ownNewestNs, dir.mtimeNs);
    dir.size += dir.ownSize;
    dir.files += dir.ownFiles;
    dir.newestNs = std::max(dir.newestNs, dir.ownNewestNs);
}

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
    std::stable_sort(list.begin(), list.end(),
        [this](std::int32_t a, std::int32_t b) { return m_dirs[std::size_t(a)].size > m_dirs[std::size_t(b)].size; });
    return list;
}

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
    // The subtree's directories and file rows, by an explicit stack: chains can be deep.
    std::vector<std::int32_t> pending {index};
    while (!pending.empty()) {
        DirTreeDir &dir = m_dirs[std::size_t(pending.back())];
        pending.pop_back();
        dir.removed = true;
        for (std::uint32_t f = dir.firstFile; f < dir.firstFile + dir.fileRows; ++f)
            m_files[f].removed = true;
        for (std::int32_t child = dir.firstChild; child >= 0; child = m_dirs[std::size_t(child)].nextSibling) {
            if (!m_dirs[std::size_t(child)].removed)
                pending.push_back(child);
        }
    }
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
    const std::int64_t size = row.counted ? row.size : 0;
    // Its own newest time is known again only when every file of it has a row.
    const bool allRows = std::int64_t(dir.fileRows) == dir.ownFiles;
    dir.ownSize -= size;
    --dir.ownFiles;
    for (std::int32_t at = row.parent; at >= 0; at = m_dirs[std::size_t(at)].parent) {
        m_dirs[std::size_t(at)].size -= size;
        --m_dirs[std::size_t(at)].files;
    }
    if (allRows) {
        std::int64_t newest = dir.mtimeNs;
        for (std::uint32_t f = dir.firstFile; f < dir.firstFile + dir.fileRows; ++f) {
            if (!m_files[f].removed)
                newest = std::max(newest, m_files[f].mtimeNs);
        }
        dir.ownNewestNs = newest;
    }
    refreshNewest(row.parent);
    return true;
}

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
