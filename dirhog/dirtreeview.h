#pragma once
// The view of the directory trees: an expandable tree whose rows open with the mouse
// and the usual keys (Right and Left, + and -, * for everything below), the biggest
// child first. A click on a column's header sorts by it (names A-Z; sizes, counts and
// times largest first), a second click turns that round and a third goes back to the
// biggest first.

#include "dirhog/dirtreemodel.h"

#include <QTreeView>

namespace zv
{

class LineList;

class DirTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit DirTreeView(QWidget *parent = nullptr);

    void setTreeModel(DirTreeModel *model);
    DirTreeModel *treeModel() const { return m_model; }

    DirTreeRow currentRow() const;
    // Makes `row` current and selected, opening its ancestors, and scrolls to it.
    void showRow(const DirTreeRow &row);

    // The rows as shown, top to bottom (open ones with their children), each as the
    // line the model gives for copying and printing.
    void addShownLines(LineList &lines) const;

    // Back to the biggest first, as after a scan.
    void resetSort();
    // Each column as wide as what it shows; the names' column at least a third of the
    // view, and wider as deeper rows open, up to half of it.
    void fitColumns();

Q_SIGNALS:
    void currentRowChanged(zv::DirTreeRow row);
    // Enter on a row: the treemap shows it.
    void rowEntered(zv::DirTreeRow row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sortByHeader(int column);

    DirTreeModel *m_model = nullptr;
    int m_clickedColumn = -1; // the column sorted by header clicks, -1 for the own order
    bool m_reversed = false;
};

} // namespace zv
