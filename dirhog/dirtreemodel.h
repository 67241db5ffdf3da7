#pragma once
// The directory trees of the scanned drives as an item model for a tree view: one top
// row per drive, then a row per directory with its subtree's size, its share of its
// parent's and of the drive's space, the files and sub-directories below it and the
// newest change in it; and, when asked, a row per file under its directory.
//
// Rows are built lazily: a directory's children are listed and sorted the first time a
// view asks for them, so a tree of a million entries costs only what is open. Each
// list keeps the order chosen by sort(): by size, largest first, unless another column
// was chosen.

#include "dirhog/dirtree.h"
#include "dirhog/dirtreenode.h"

#include <QAbstractItemModel>
#include <QChar>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QStyle;

namespace zv
{

// One drive's scan.
struct DriveTree {
    QChar drive; // its letter
    std::int64_t capacity = -1; // bytes the drive holds, -1 when it reports none
    std::unique_ptr<DirTree> tree;
};

// A row of the model: a node of one drive's tree, the abort row (drive -1), or none
// (drive -2).
struct DirTreeRow {
    int drive = -2;
    DirTreeNode node;

    static DirTreeRow abortRow() { return {-1, {}}; }
    bool isAbortRow() const { return drive == -1; }
    bool isNode() const { return drive >= 0; }
    bool operator==(const DirTreeRow &) const = default;
};

class DirTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        SizeColumn,
        ParentShareColumn,
        DriveShareColumn,
        FilesColumn,
        DirsColumn,
        NewestColumn,
        ColumnCount
    };

    explicit DirTreeModel(QObject *parent = nullptr);
    ~DirTreeModel() override;

    // Takes the scans, replacing what the model showed. `aborted` puts the abort row on top.
    void setTrees(std::vector<DriveTree> trees, bool aborted);
    void clear();
    const std::vector<DriveTree> &trees() const { return m_trees; }
    DirTree *tree(int drive) const;
    bool isEmpty() const { return m_trees.empty(); }
    // The drive whose scan `tree` is, or -1.
    int driveOf(const DirTree *tree) const;

    // Whether file rows are shown under their directories.
    void setShowFiles(bool show);
    bool showFiles() const { return m_showFiles; }
    // Whether sizes are the disk space the files take (the size column says so).
    void setDiskUsage(bool diskUsage) { m_diskUsage = diskUsage; }

    // The row of an index, and the index of a row (listing its ancestors' children as
    // needed); an invalid index for a row that is not shown (a removed node, or a file
    // row while they are hidden).
    DirTreeRow rowOf(const QModelIndex &index) const;
    QModelIndex indexOf(const DirTreeRow &row, int column = 0) const;

    // The host path of a row's entry; empty for the abort row.
    QByteArray hostPath(const DirTreeRow &row) const;
    // Its depth: 0 for a drive's top row.
    int depth(const DirTreeRow &row) const;
    // The line the row stands for when copied or printed: its fields as shown, split by
    // tabs, then its name indented by two blanks for each level.
    QString lineText(const QModelIndex &index) const;

    // After nodes of a drive's tree were removed or a subtree was read again: rows of
    // removed nodes go, the children of `rewalked` (when given) are listed afresh, and
    // every list is put in order again by the new totals.
    void treeChanged(int drive, const std::vector<DirTreeNode> &removed, std::int32_t rewalked = -1);

    // Directories in all trees, the drives' roots left out, and file names counted.
    std::int64_t directoryCount() const;
    std::int64_t fileCount() const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts every list by `column`: names A-Z, sizes, counts and times largest first;
    // Qt::AscendingOrder turns that round. Ties stay by size, then by walk order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

private:
    using Key = std::uint64_t; // a directory of a drive: drive << 32 | index
    static Key keyOf(int drive, std::uint32_t dir) { return Key(std::uint32_t(drive)) << 32 | dir; }
    static quintptr idOf(const DirTreeRow &row);
    static DirTreeRow rowOfId(quintptr id);

    // The rows under a directory, listed and sorted on first use.
    const std::vector<DirTreeNode> &children(int drive, std::uint32_t dir) const;
    std::vector<DirTreeNode> listChildren(int drive, std::uint32_t dir) const;
    const std::vector<DirTreeNode> &store(int drive, std::uint32_t dir, std::vector<DirTreeNode> list) const;
    void sortList(int drive, std::vector<DirTreeNode> &list) const;
    void noteRows(int drive, const std::vector<DirTreeNode> &list) const;
    int rowInParent(const DirTreeRow &row) const;
    std::int32_t parentDir(const DirTreeRow &row) const;
    bool isShown(const DirTreeRow &row) const;
    std::int64_t sizeOf(const DirTreeRow &row) const;
    QString text(const DirTreeRow &row, int column) const;
    QString toolTip(const DirTreeRow &row, int column) const;
    void resortAll();
    QIcon icon(bool file) const;

    std::vector<DriveTree> m_trees;
    bool m_aborted = false;
    bool m_showFiles = false;
    bool m_diskUsage = false;
    int m_sortColumn = SizeColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    mutable std::unordered_map<Key, std::vector<DirTreeNode>> m_children;
    // The row each listed node has in its parent's list, per drive; -1 until listed.
    mutable std::vector<std::vector<int>> m_dirRow;
    mutable std::vector<std::vector<int>> m_fileRow;
    mutable const QStyle *m_iconStyle = nullptr; // the style the icons came from
    mutable QIcon m_dirIcon;
    mutable QIcon m_fileIcon;
};

} // namespace zv
