#pragma once
// The accessible interface of a result list. Qt reads a list view as a table of one
// column and knows nothing of the header the list puts over its rows; here the list is
// a table whose columns are the header's sections. Its children are its rows, each read
// as its line with the column names ("Size: 302 K, Name: report.doc") and spanning every
// column; the cell of a row and a column is the field the column shows, with the
// section's caption as its column header.

#include "common/accessible.h"

#include <QAccessibleWidget>

namespace zv
{

class TabListBox;

class TabListAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TabListAccessible(TabListBox *box);

    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override;
    int childCount() const override { return rowCount(); }
    QAccessibleInterface *child(int index) const override { return row(index); }
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    // The selected rows, each a cell across the columns.
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    // The header's sections; a list without a header has one column.
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // The row `index`, null outside the list.
    QAccessibleInterface *row(int index) const;
    // The header section over `column`, null without a header.
    QAccessibleInterface *columnHeader(int column) const;

private:
    TabListBox *box() const;

    mutable AccessibleParts m_rows;
    mutable AccessibleParts m_headers;
};

} // namespace zv
