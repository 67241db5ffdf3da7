/*
 * Presents the scanned directory trees of several drives to a Qt item view, one root row per
 * drive, with an extra first row when the scan was aborted. An index carries a packed id of drive,
 * kind and tree index instead of a row pointer, so a node is still found after rows move. A
 * directory's children are listed, filtered and sorted when first asked for and then kept in
 * m_children, while m_dirRow and m_fileRow note at which row a listed node stands. setTrees() and
 * setShowFiles() drop these caches in a model reset. After a tree was changed in place,
 * treeChanged() must be called so that cached lists and view follow it.
 */
#include "dirhog/dirtreemodel.h"

#include "common/abortline.h"
#include "common/entrytexts.h"
#include "common/linedisplay.h"
#include "common/linelist.h"
#include "platform/regionalsettings.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <algorithm>

namespace zv
{

namespace
{

// Cannot collide with a node's id: idOf() stores the drive number plus one, so even the root of
// drive 0 gets a non-zero id.
constexpr quintptr abortRowId = 0;

// "45.2": the share one decimal, cut rather than rounded so that no part reads 100.0
// while others are not empty; blank for a whole of nothing.
QString shareText(std::int64_t part, std::int64_t whole)
{
    // A negative part is blank as well, and the test on whole also keeps the division below from
    // dividing by zero.
    if (whole <= 0 || part < 0)
        return {};
    // The product is taken in 128 bits because a 64-bit one would overflow from about 9.2e15 bytes
    // on. With part 1999 and whole 2000 the result is 999 tenths, shown as 99.9.
    const auto tenths = std::int64_t(static_cast<__int128>(part) * 1000 / whole);
    const QChar separator = RegionalSettings::active().decimalSeparator;
    // Regional settings without a decimal separator fall back to a point.
    return QString::number(tenths / 10) + (separator.isNull() ? QLatin1Char('.') : separator)
        + QChar(u'0' + char16_t(tenths % 10));
}

// Gives date and time in local time, cutting the nanoseconds to whole milliseconds. Zero and
// negative stamps give an empty text, so times before 1970 are not shown.
QString stampText(std::int64_t ns)
{
    if (ns <= 0)
        return {};
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(ns / 1'000'000);
    return shortDateText(when.date()) + QLatin1Char(' ') + longTimeText(when.time());
}

// Groups the digits as the application's default locale does, unlike the other figures here, which
// take their separator from RegionalSettings.
QString exactBytes(std::int64_t bytes)
{
    return QLocale().toString(qlonglong(bytes)) + QStringLiteral(" bytes");
}

} // namespace

DirTreeModel::DirTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

DirTreeModel::~DirTreeModel() = default;

// Replaces all trees at once. The reset invalidates every index handed out before, which is needed
// because the same ids would now name nodes of other trees.
void DirTreeModel::setTrees(std::vector<DriveTree> trees, bool aborted)
{
    beginResetModel();
    m_trees = std::move(trees);
    m_aborted = aborted;
    m_children.clear();
    m_dirRow.assign(m_trees.size(), {});
    m_fileRow.assign(m_trees.size(), {});
    for (std::size_t d = 0; d < m_trees.size(); ++d) {
        const DirTree &tree = *m_trees[d].tree;
        // -1 stands for a node whose parent has not been listed yet, so its row is unknown.
        m_dirRow[d].assign(tree.dirCount(), -1);
        m_fileRow[d].assign(tree.files().size(), -1);
    }
    endResetModel();
}

void DirTreeModel::clear()
{
    setTrees({}, false);
}

DirTree *DirTreeModel::tree(int drive) const
{
    return drive >= 0 && std::size_t(drive) < m_trees.size() ? m_trees[std::size_t(drive)].tree.get() : nullptr;
}

// Compares by address, so it finds the drive only for a tree this model holds; otherwise the
// answer is -1.
int DirTreeModel::driveOf(const DirTree *tree) const
{
    for (std::size_t d = 0; d < m_trees.size(); ++d) {
        if (m_trees[d].tree.get() == tree)
            return int(d);
    }
    return -1;
}

// Showing or hiding files shifts rows in any directory that has them, so the cached lists and
// noted rows are all dropped in a reset. An unchanged setting returns early, because a reset would
// make the view lose its expanded rows and selection for nothing.
void DirTreeModel::setShowFiles(bool show)
{
    if (show == m_showFiles)
        return;
    beginResetModel();
    m_showFiles = show;
    m_children.clear();
    for (auto &rows : m_dirRow)
        std::fill(rows.begin(), rows.end(), -1);
    for (auto &rows : m_fileRow)
        std::fill(rows.begin(), rows.end(), -1);
    endResetModel();
}

// Packs a row into 64 bits: the index in the low 32, the file flag in bit 32, the drive plus one
// above. File row 5 of drive 0 becomes 0x300000005. The flag is needed because directories and
// file rows are numbered separately, both from 0.
quintptr DirTreeModel::idOf(const DirTreeRow &row)
{
    if (row.isAbortRow())
        return abortRowId;
    return quintptr(std::uint64_t(row.drive + 1) << 33 | std::uint64_t(row.node.isFile) << 32 | row.node.index);
}

// Undoes idOf(): 0x300000005 shifted right by 33 is 1, hence drive 0; bit 32 says file; the cast
// to 32 bits leaves index 5.
DirTreeRow DirTreeModel::rowOfId(quintptr id)
{
    if (id == abortRowId)
        return DirTreeRow::abortRow();
    const std::uint64_t v = id;
    return {int(v >> 33) - 1, DirTreeNode {bool(v >> 32 & 1), std::uint32_t(v)}};
}

// Lists a directory on first use and answers from the cache afterwards. The reference points into
// m_children, so it must not be kept across anything that clears or erases that entry.
const std::vector<DirTreeNode> &DirTreeModel::children(int drive, std::uint32_t dir) const
{
    const auto found = m_children.find(keyOf(drive, dir));
    if (found != m_children.end())
        return found->second;
    return store(drive, dir, listChildren(drive, dir));
}

// Caches a list and notes its rows in one step; a list cached without noteRows() would leave
// rowInParent() with stale or missing rows.
const std::vector<DirTreeNode> &DirTreeModel::store(int drive, std::uint32_t dir, std::vector<DirTreeNode> list) const
{
    auto &stored = m_children.insert_or_assign(keyOf(drive, dir), std::move(list)).first->second;
    noteRows(drive, stored);
    return stored;
}

// Builds the sorted list from the tree without caching it, so that treeChanged() can learn the new
// row count before the list goes into the cache.
std::vector<DirTreeNode> DirTreeModel::listChildren(int drive, std::uint32_t dir) const
{
    const DirTree &tree = *m_trees[std::size_t(drive)].tree;
    std::vector<DirTreeNode> list;
    for (const std::int32_t child : tree.children(std::int32_t(dir)))
        list.push_back({false, std::uint32_t(child)});
    // A directory's file rows lie in one contiguous range that still contains the removed ones, so
    // those are skipped one by one.
    if (m_showFiles) {
        const DirTreeDir &d = tree.dir(std::int32_t(dir));
        for (std::uint32_t f = d.firstFile; f < d.firstFile + d.fileRows; ++f) {
            if (!tree.files()[f].removed)
                list.push_back({true, f});
        }
    }
    sortList(drive, list);
    return list;
}

// Records each node's position in its parent's list. It has to run again after every change of a
// list's order or length, since rowInParent() trusts these numbers.
void DirTreeModel::noteRows(int drive, const std::vector<DirTreeNode> &list) const
{
    auto &dirRows = m_dirRow[std::size_t(drive)];
    auto &fileRows = m_fileRow[std::size_t(drive)];
    for (std::size_t r = 0; r < list.size(); ++r) {
        auto &rows = list[r].isFile ? fileRows : dirRows;
        // Walking a subtree anew appends directories and file rows to the tree, so an index can
        // lie beyond the size set in setTrees().
        if (list[r].index >= rows.size())
            rows.resize(list[r].index + 1, -1);
        rows[list[r].index] = int(r);
    }
}

// The size as the totals see it. A further name of a file counted elsewhere gives 0, so the
// children of a directory do not add up to more than the directory. The abort row has no tree and
// must not be passed.
std::int64_t DirTreeModel::sizeOf(const DirTreeRow &row) const
{
    const DirTree &tree = *m_trees[std::size_t(row.drive)].tree;
    if (row.node.isFile) {
        const DirTreeFile &file = tree.files()[row.node.index];
        return file.counted ? file.size : 0;
    }
    return tree.dir(std::int32_t(row.node.index)).size;
}

// Orders one directory's children by the current column. The comparisons end in the tree index, so
// two different nodes never tie and the order is the same on every run.
void DirTreeModel::sortList(int drive, std::vector<DirTreeNode> &list) const
{
    const DirTree &tree = *m_trees[std::size_t(drive)].tree;
    const auto size = [&](const DirTreeNode &n) { return sizeOf({drive, n}); };
    const auto key = [&](const DirTreeNode &n) -> std::int64_t {
        if (n.isFile) {
            const DirTreeFile &f = tree.files()[n.index];
            switch (m_sortColumn) {
            case NewestColumn:
                return f.mtimeNs;
            // Files have no counts of their own and sort as 0, level with directories that have
            // nothing of the kind below them; size then decides between them.
            case FilesColumn:
            case DirsColumn:
                return 0;
            // The share columns sort by size too: within one list the parent and the drive are the
            // same, so the shares rise and fall with the sizes.
            default:
                return size(n);
            }
        }
        const DirTreeDir &d = tree.dir(std::int32_t(n.index));
        switch (m_sortColumn) {
        case NewestColumn:
            return d.newestNs;
        case FilesColumn:
            return d.files;
        case DirsColumn:
            return d.dirs;
        default:
            return d.size;
        }
    };
    const auto name = [&](const DirTreeNode &n) {
        return n.isFile ? tree.name(tree.files()[n.index]) : tree.name(tree.dir(std::int32_t(n.index)));
    };
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Walk order breaks the last ties: directories before files, each by index.
    const auto walkOrder = [](const DirTreeNode &a, const DirTreeNode &b) {
        return a.isFile != b.isFile ? !a.isFile : a.index < b.index;
    };
    if (m_sortColumn == NameColumn) {
        std::sort(list.begin(), list.end(), [&](const DirTreeNode &a, const DirTreeNode &b) {
            // The sort direction turns only the name comparison round; names that compare equal
            // stay in walk order either way.
            const int c = LineList::compare(name(a), name(b));
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return walkOrder(a, b);
        });
        return;
    }
    std::sort(list.begin(), list.end(), [&](const DirTreeNode &a, const DirTreeNode &b) {
        const std::int64_t ka = key(a);
        const std::int64_t kb = key(b);
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        const std::int64_t sa = size(a);
        const std::int64_t sb = size(b);
        // Equal keys put the bigger size first whichever way the column is sorted: with equal
        // stamps, 20 bytes come before 10 in ascending order too.
        if (sa != sb)
            return sa > sb;
        return walkOrder(a, b);
    });
}

// Returns -1 for a root, so callers have to deal with roots before using the result as an index.
std::int32_t DirTreeModel::parentDir(const DirTreeRow &row) const
{
    const DirTree &tree = *m_trees[std::size_t(row.drive)].tree;
    if (row.node.isFile)
        return tree.files()[row.node.index].parent;
    return tree.dir(std::int32_t(row.node.index)).parent;
}

// Tells whether a row exists in the model as it is now. Ids may outlive their node, so data(),
// lineText() and indexOf() ask here before they read the tree; the range checks come before the
// removed flag is read.
bool DirTreeModel::isShown(const DirTreeRow &row) const
{
    if (row.isAbortRow())
        return m_aborted;
    const DirTree *tree = this->tree(row.drive);
    if (!tree)
        return false;
    if (row.node.isFile) {
        return m_showFiles && row.node.index < tree->files().size() && !tree->files()[row.node.index].removed;
    }
    return row.node.index < tree->dirCount() && !tree->dir(std::int32_t(row.node.index)).removed;
}

// Finds the row without searching the list. Top-level rows follow from the drive number: with an
// abort row in front, the root of drive 1 is at row 2. A node without a noted row gives -1.
int DirTreeModel::rowInParent(const DirTreeRow &row) const
{
    const int offset = m_aborted ? 1 : 0;
    if (row.isAbortRow())
        return 0;
    // Must be settled before parentDir() is used below, as a root's parent of -1 is no directory
    // that could be listed.
    if (!row.node.isFile && row.node.index == 0)
        return row.drive + offset;
    // The parent's list is built first, which notes the rows of its children.
    children(row.drive, std::uint32_t(parentDir(row)));
    const auto &rows = row.node.isFile ? m_fileRow[std::size_t(row.drive)] : m_dirRow[std::size_t(row.drive)];
    return row.node.index < rows.size() ? rows[row.node.index] : -1;
}

QModelIndex DirTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid()) {
        const int offset = m_aborted ? 1 : 0;
        if (m_aborted && row == 0)
            return createIndex(row, column, abortRowId);
        // With an abort row, row 0 has been answered above, so the difference cannot be negative
        // before the cast.
        if (std::size_t(row - offset) >= m_trees.size())
            return {};
        return createIndex(row, column, idOf({row - offset, DirTreeNode {false, 0}}));
    }
    // Only directories have rows below them; the parent's id tells which list the row number
    // refers to.
    const DirTreeRow up = rowOf(parent);
    if (up.isAbortRow() || up.node.isFile)
        return {};
    const auto &list = children(up.drive, up.node.index);
    if (std::size_t(row) >= list.size())
        return {};
    return createIndex(row, column, idOf({up.drive, list[std::size_t(row)]}));
}

// The parent is always given in column 0, the only column that has children here. Its own row
// comes from rowInParent(), which may list the grandparent if that has not been done.
QModelIndex DirTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const DirTreeRow row = rowOf(child);
    if (row.isAbortRow() || (!row.node.isFile && row.node.index == 0))
        return {};
    const DirTreeRow up {row.drive, DirTreeNode {false, std::uint32_t(parentDir(row))}};
    return createIndex(rowInParent(up), 0, idOf(up));
}

// Asking for the count lists and sorts the directory, which is why hasChildren() avoids this
// function for rows below the top level.
int DirTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_trees.size()) + (m_aborted ? 1 : 0);
    if (parent.column() > 0)
        return 0;
    const DirTreeRow row = rowOf(parent);
    if (row.isAbortRow() || row.node.isFile)
        return 0;
    return int(children(row.drive, row.node.index).size());
}

int DirTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool DirTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount() > 0;
    if (parent.column() > 0)
        return false;
    const DirTreeRow row = rowOf(parent);
    if (row.isAbortRow() || row.node.isFile)
        return false;
    // Answered from the totals, without listing the children.
    const DirTree &tree = *m_trees[std::size_t(row.drive)].tree;
    const DirTreeDir &dir = tree.dir(std::int32_t(row.node.index));
    const auto found = m_children.find(keyOf(row.drive, row.node.index));
    if (found != m_children.end())
        return !found->second.empty();
    // dirs counts the whole subtree, yet it can be above 0 only if the directory has a
    // sub-directory of its own, so it answers the question without a list.
    return dir.dirs > 0 || (m_showFiles && dir.fileRows > 0);
}

// An index of another model, such as a proxy's, holds an internal id with another meaning and must
// not be decoded.
DirTreeRow DirTreeModel::rowOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    return rowOfId(index.internalId());
}

// Gives an invalid index for a row that is removed, hidden or without a place in its parent's
// list. May list the parent to find the row.
QModelIndex DirTreeModel::indexOf(const DirTreeRow &row, int column) const
{
    if (!isShown(row))
        return {};
    const int r = rowInParent(row);
    if (r < 0)
        return {};
    return createIndex(r, column, idOf(row));
}

QByteArray DirTreeModel::hostPath(const DirTreeRow &row) const
{
    const DirTree *tree = this->tree(row.drive);
    if (!tree)
        return {};
    return row.node.isFile ? tree->fileHostPath(row.node.index) : tree->hostPath(std::int32_t(row.node.index));
}

// Counts the steps up to the root, whose index 0 ends the loop. A root has depth 0, a file
// directly in it 1, and a file in one of its sub-directories 2.
int DirTreeModel::depth(const DirTreeRow &row) const
{
    const DirTree *tree = this->tree(row.drive);
    if (!tree)
        return 0;
    int depth = row.node.isFile ? 1 : 0;
    for (std::int32_t at = row.node.isFile ? tree->files()[row.node.index].parent : std::int32_t(row.node.index);
         at > 0; at = tree->dir(at).parent)
        ++depth;
    return depth;
}

// The text of one cell. Apart from the abort row, the row is used without a check, so callers make
// sure with isShown() that it exists.
QString DirTreeModel::text(const DirTreeRow &row, int column) const
{
    if (row.isAbortRow())
        return column == NameColumn ? QString::fromLatin1(abortLineText).trimmed() : QString();
    const DriveTree &drive = m_trees[std::size_t(row.drive)];
    const DirTree &tree = *drive.tree;
    const QChar separator = RegionalSettings::active().decimalSeparator;
    const bool isRoot = !row.node.isFile && row.node.index == 0;
    const std::int64_t size = sizeOf(row);
    switch (column) {
    case NameColumn:
        // The root's name in the tree is empty, so the drive letter stands in for it.
        if (isRoot)
            return QString(drive.drive) + QStringLiteral(":\\");
        return QFile::decodeName(row.node.isFile ? tree.name(tree.files()[row.node.index]).toByteArray()
                                                 : tree.name(tree.dir(std::int32_t(row.node.index))).toByteArray());
    case SizeColumn:
        return unitSizeText(size, separator);
    case ParentShareColumn:
        // A root has no parent to be measured against; this test also keeps parentDir()'s -1 from
        // being used as an index.
        return isRoot ? QString() : shareText(size, tree.dir(parentDir(row)).size);
    case DriveShareColumn:
        // Measured against the drive's capacity, not against what the scan found, so the root's
        // own share is normally below 100.
        return shareText(size, drive.capacity);
    case FilesColumn:
        return row.node.isFile ? QString() : QString::number(tree.dir(std::int32_t(row.node.index)).files);
    case DirsColumn:
        return row.node.isFile ? QString() : QString::number(tree.dir(std::int32_t(row.node.index)).dirs);
    case NewestColumn:
        return stampText(
            row.node.isFile ? tree.files()[row.node.index].mtimeNs : tree.dir(std::int32_t(row.node.index)).newestNs);
    default:
        return {};
    }
}

QString DirTreeModel::toolTip(const DirTreeRow &row, int column) const
{
    if (row.isAbortRow())
        return {};
    const DirTree &tree = *m_trees[std::size_t(row.drive)].tree;
    switch (column) {
    case SizeColumn: {
        QString tip = exactBytes(sizeOf(row));
        // Such a row shows 0 bytes, because sizeOf() leaves out what is counted at another name;
        // the extra line explains the zero.
        if (row.node.isFile && !tree.files()[row.node.index].counted)
            tip += tr("\nAnother name of this file is counted");
        return tip;
    }
    case ParentShareColumn:
        return tr("Percent of the parent directory's space");
    case DriveShareColumn:
        return tr("Percent of hard disk space");
    case NameColumn: {
        QString tip = QFile::decodeName(hostPath(row));
        if (!row.node.isFile && tree.dir(std::int32_t(row.node.index)).unreadable)
            tip += tr("\nCould not be read");
        return tip;
    }
    default:
        return {};
    }
}

QVariant DirTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // A view may still hold an index whose node has been removed meanwhile; it gets empty data
    // instead of the old entry's figures.
    const DirTreeRow row = rowOf(index);
    if (!isShown(row))
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::ToolTipRole:
        return toolTip(row, column);
    case Qt::TextAlignmentRole:
        if (column == NameColumn || column == NewestColumn)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (column != NameColumn || row.isAbortRow())
            return {};
        return icon(row.node.isFile);
    case Qt::ForegroundRole:
        // The abort row is excluded first, as it has no tree to look into. For other rows
        // isShown() has already established that the tree exists.
        if (!row.isAbortRow() && !row.node.isFile && tree(row.drive)->dir(std::int32_t(row.node.index)).unreadable)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

QIcon DirTreeModel::icon(bool file) const
{
    // The style makes a new icon each time it is asked, which then reads its pictures
    // anew for every row painted; the two are kept while the style stays.
    const QStyle *style = QApplication::style();
    if (style != m_iconStyle) {
        m_iconStyle = style;
        m_dirIcon = style->standardIcon(QStyle::SP_DirIcon);
        m_fileIcon = style->standardIcon(QStyle::SP_FileIcon);
    }
    return file ? m_fileIcon : m_dirIcon;
}

QVariant DirTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("Name");
        case SizeColumn:
            return m_diskUsage ? tr("Disk usage") : tr("Size");
        case ParentShareColumn:
            return tr("% of parent");
        case DriveShareColumn:
            return tr("% of drive");
        case FilesColumn:
            return tr("# Files");
        case DirsColumn:
            return tr("# Sub-dirs");
        case NewestColumn:
            return tr("Newest change");
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case SizeColumn:
            return tr("Space the directory's whole subtree takes");
        case FilesColumn:
            return tr("Number of files below the directory");
        case DirsColumn:
            return tr("Number of sub-directories below the directory");
        case NewestColumn:
            return tr("The newest change of anything below the directory");
        default:
            return {};
        }
    }
    // Headings of number columns are aligned right like their cells in data().
    if (role == Qt::TextAlignmentRole && section != NameColumn && section != NewestColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Makes one text line for the whole row, whichever column the index is in. The figures come first,
// each followed by a tab, and the name last, so its indent does not push the columns out of line.
// A file at depth 2 is indented by four spaces.
QString DirTreeModel::lineText(const QModelIndex &index) const
{
    const DirTreeRow row = rowOf(index);
    if (!isShown(row))
        return {};
    if (row.isAbortRow())
        return QString::fromLatin1(abortLineText);
    QString line;
    for (int column = SizeColumn; column < ColumnCount; ++column)
        line += text(row, column) + QLatin1Char('\t');
    line += QString(2 * depth(row), QLatin1Char(' ')) + text(row, NameColumn);
    return line;
}

// Also sets the order for directories listed later, since listChildren() sorts by the same two
// members. The drives' roots are not sorted and stay in drive order.
void DirTreeModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    resortAll();
}

// Sorts every cached list again and moves the persistent indexes along, so that selection and
// expanded rows stay with their nodes rather than with their row numbers.
void DirTreeModel::resortAll()
{
    Q_EMIT layoutAboutToBeChanged();
    // Read only after the signal, because views and selection models may create persistent indexes
    // in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<DirTreeRow> rows;
    rows.reserve(std::size_t(before.size()));
    // The indexes are turned into nodes before anything moves: the node remains the same while its
    // row number changes.
    for (const QModelIndex &index : before)
        rows.push_back(rowOf(index));
    for (auto &[key, list] : m_children) {
        // The upper half of a cache key is the drive, which sortList() needs to find the tree.
        const int drive = int(key >> 32);
        sortList(drive, list);
        noteRows(drive, list);
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Runs after the loop over m_children because indexOf() may add a list to it. Both lists must
    // match in length and order, so a node that is no longer shown puts in an invalid index, which
    // drops its persistent index.
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(indexOf(rows[std::size_t(i)], before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

// Brings the model in line after a tree has been changed: `removed` names the nodes taken out,
// `rewalked` a directory that was walked anew, or is negative for none. The removed nodes can
// still be looked up because the tree only marks them and keeps their indexes and parents.
void DirTreeModel::treeChanged(int drive, const std::vector<DirTreeNode> &removed, std::int32_t rewalked)
{
    DirTree *tree = this->tree(drive);
    if (!tree)
        return;
    // Each removed node leaves its parent's list, if that was listed.
    for (const DirTreeNode &node : removed) {
        const DirTreeRow row {drive, node};
        const std::int32_t up = parentDir(row);
        if (up < 0)
            continue;
        const auto found = m_children.find(keyOf(drive, std::uint32_t(up)));
        // A directory that was never listed has no rows in the view, so there is no removal to
        // announce.
        if (found == m_children.end())
            continue;
        auto &list = found->second;
        const auto at = std::find(list.begin(), list.end(), node);
        if (at == list.end())
            continue;
        const int r = int(at - list.begin());
        // The parent's index is made directly, as indexOf() would refuse a parent that is itself
        // marked removed already.
        beginRemoveRows(
            createIndex(rowInParent({drive, {false, std::uint32_t(up)}}), 0, idOf({drive, {false, std::uint32_t(up)}})),
            r, r);
        list.erase(at);
        // The nodes behind the gap move up by one: after row 2 of five goes, the old rows 3 and 4
        // are 2 and 3.
        noteRows(drive, list);
        endRemoveRows();
    }
    // A subtree read again has new children: its old list goes, and the view asks anew.
    if (rewalked >= 0) {
        const auto found = m_children.find(keyOf(drive, std::uint32_t(rewalked)));
        const DirTreeRow row {drive, {false, std::uint32_t(rewalked)}};
        // Invalid when the directory itself is no longer shown; then its old list is dropped
        // without announcing rows.
        const QModelIndex parent = indexOf(row);
        if (found != m_children.end() && !found->second.empty() && parent.isValid()) {
            // The cached list still holds the old children although the tree has marked them
            // removed, so its size is the number of rows the view has to give up.
            beginRemoveRows(parent, 0, int(found->second.size()) - 1);
            m_children.erase(found);
            endRemoveRows();
        } else if (found != m_children.end()) {
            m_children.erase(found);
        }
        // The new walk has appended entries to the tree; they start at -1, while rows already
        // noted keep their values.
        m_dirRow[std::size_t(drive)].resize(tree->dirCount(), -1);
        m_fileRow[std::size_t(drive)].resize(tree->files().size(), -1);
        if (parent.isValid()) {
            // Listed apart from the cache first: beginInsertRows() needs the count, must come
            // before the rows are stored, and cannot announce an empty range.
            std::vector<DirTreeNode> list = listChildren(drive, std::uint32_t(rewalked));
            if (!list.empty()) {
                beginInsertRows(parent, 0, int(list.size()) - 1);
                store(drive, std::uint32_t(rewalked), std::move(list));
                endInsertRows();
            }
        }
    }
    // Totals changed up the chain (and where another name took a file's count over):
    // every list takes its order again, and the view redraws from the new figures.
    resortAll();
}

// Adds up the directories below the roots, the roots themselves not included. A tree that holds no
// directory yet adds 0.
std::int64_t DirTreeModel::directoryCount() const
{
    std::int64_t count = 0;
    for (const DriveTree &drive : m_trees)
        count += drive.tree->dirCount() ? drive.tree->dir(0).dirs : 0;
    return count;
}

// Taken from the roots' totals, so it does not depend on whether files are shown or got rows of
// their own. A file with two names in a tree counts twice.
std::int64_t DirTreeModel::fileCount() const
{
    std::int64_t count = 0;
    for (const DriveTree &drive : m_trees)
        count += drive.tree->dirCount() ? drive.tree->dir(0).files : 0;
    return count;
}

} // namespace zv
