#include "common/abortline.h"
#include "common/settings.h"
#include "common/tablistbox.h"
#include "common/tests/toolwindowtest.h"

#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace Qt::StringLiterals;
using zv::FieldKind;
using zv::FileIdentity;
using zv::LineList;
using zv::TabListBox;
using zv::test::clickHeader;

namespace
{

// Dialog units in pixels of the list's font.
int px(const TabListBox &box, int units)
{
    // Four units make one average character width. Multiplying first keeps the fraction until the
    // end: with a width of 7, 30 units are 210 / 4 = 52 pixels, where dividing first would give
    // 30.
    return units * QFontMetrics(box.font()).averageCharWidth() / 4;
}

// Reads the model and not the line store, so lines that are added but not yet announced are
// missing from the result.
QStringList shownRows(const TabListBox &box)
{
    QStringList rows;
    const QAbstractItemModel *model = box.model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

// Item views take mouse input on their viewport, and visualRect is in its coordinates. The row
// must be announced and within the visible part, or the click misses it.
void click(TabListBox &box, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect rect = box.visualRect(box.model()->index(row, 0));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, modifiers, rect.center());
}

// The header's sort indicator: its column and order, or -1 when none shows.
std::pair<int, Qt::SortOrder> indicator(const TabListBox &box)
{
    const QHeaderView *header = box.header();
    if (!header->isSortIndicatorShown())
        return {-1, Qt::AscendingOrder};
    return {header->sortIndicatorSection(), header->sortIndicatorOrder()};
}

// Adds a file hog's line for a file of `bytes` bytes modified in `year`, in /d.
void addHog(LineList &lines, const QString &name, qint64 bytes, int year)
{
    const std::uint32_t dir = lines.addDirectory("/d/Dir", "c:\\dir\\");
    const QByteArray head
        = QByteArray::number(bytes / 1024).rightJustified(5) + " K\t" + QByteArray::number(year) + '\t';
    const FileIdentity identity {
        1, std::uint64_t(lines.count() + 1), bytes, (year - 1970) * 31'556'952LL * 1'000'000'000LL, 0};
    QVERIFY(lines.addInDirectory(head, name.toLower().toUtf8(), dir, name.toUtf8(), identity));
}

// The names of the rows shown, the last field's end.
QStringList shownNames(const TabListBox &box)
{
    QStringList names;
    for (const QString &row : shownRows(box))
        names << row.section(u'\\', -1);
    return names;
}

} // namespace

class TestTabListBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortedListShowsSortedRows();
    void appendedLinesKeepSelection();
    void extendedSelection();
    void singleSelection();
    void typingNeverMovesTheSelection_data();
    void typingNeverMovesTheSelection();
    void removeManyLines();
    void columnsPlaceEachField();
    void wideFieldIsCutShortInItsColumn();
    void cutFieldKeepsItsBeginning_data();
    void cutFieldKeepsItsBeginning();
    void draggedColumnMovesTheNextField();
    void lastFieldTakesTheRestOfTheRow();
    void screenReaderHearsColumnNames();
    void accessibleTableHasTheHeaderColumns_data();
    void accessibleTableHasTheHeaderColumns();
    void accessibleRowsFollowTheSelection();
    void groupColumnStandsFirstAndHoldsNoField_data();
    void groupColumnStandsFirstAndHoldsNoField();
    void listWithoutHeaderIsOneColumn();
    void textReadsOnADarkTheme();
    void sizeFieldsAreRightAligned();
    void headerClicksSortReverseAndGoBack_data();
    void headerClicksSortReverseAndGoBack();
    void sortKeepsSelectionAndDeletionsOnTheirLines();
    void clearedListIsInItsOwnOrder();
    void displaySettingsShowInTheRows();
    void longListSortsOffTheGuiThread();
};

namespace
{

// A shown list of 600 pixels with three columns starting at 0, 40 and 80 dialog units:
// a size, a date and a path.
struct ColumnList {
    TabListBox box;
    ColumnList(const QString &widest = QString())
    {
        box.resize(600, 200);
        box.setColumns({{"Size", "Size in Kbytes", 0, FieldKind::Bytes}, {"Date", QString(), 40, FieldKind::Date},
                           {"Name", "File name", 80, FieldKind::Path}},
            widest);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
    std::vector<int> lefts(int row) const
    {
        std::vector<int> out;
        for (const TabListBox::FieldPlace &place : box.fieldPlaces(row))
            out.push_back(place.rect.left());
        return out;
    }
    std::vector<bool> elided(int row) const
    {
        std::vector<bool> out;
        for (const TabListBox::FieldPlace &place : box.fieldPlaces(row))
            out.push_back(place.elided);
        return out;
    }
    // The tooltip the row shows when the pointer rests on it; empty for none.
    QString tooltip(int row)
    {
        QToolTip::hideText();
        const QPoint at = box.visualRect(box.model()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, box.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(box.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

} // namespace

void TestTabListBox::columnsPlaceEachField()
{
    ColumnList list;
    list.box.addText("  302 K\t12-28-96\treport.doc");
    list.box.lineModel()->flush();
    const QHeaderView *header = list.box.header();
    QVERIFY(header && header->isVisible());
    QCOMPARE(header->count(), 3);
    QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Size"));
    QCOMPARE(header->model()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("File name"));
    QCOMPARE(header->sectionSize(0), px(list.box, 40));
    QCOMPARE(header->sectionSize(1), px(list.box, 40));
    // A field starts 2 pixels inside its column, which keeps its text off the column's edge.
    QCOMPARE(list.lefts(0), (std::vector<int> {2, header->sectionPosition(1) + 2, header->sectionPosition(2) + 2}));
    QCOMPARE(list.elided(0), (std::vector<bool> {false, false, false}));
    QCOMPARE(list.tooltip(0), QString()); // nothing cut short, nothing to show
    // The line behind the row is the line as it was added.
    QCOMPARE(shownRows(list.box), QStringList {"  302 K\t12-28-96\treport.doc"});
}

void TestTabListBox::wideFieldIsCutShortInItsColumn()
{
    // A field wider than its column no longer pushes the fields after it along.
    ColumnList list;
    // A column of 40 units holds ten average characters, so forty digits cannot fit.
    const QString wide(40, QLatin1Char('9'));
    list.box.addText(wide + "\t12-28-96\treport.doc");
    list.box.lineModel()->flush();
    const QHeaderView *header = list.box.header();
    QCOMPARE(list.lefts(0)[1], header->sectionPosition(1) + 2);
    QCOMPARE(list.elided(0), (std::vector<bool> {true, false, false}));
    // The tip gives the whole line with three blanks in place of each tab, so the part that was
    // cut short can be read.
    QCOMPARE(list.tooltip(0), wide + "   12-28-96   report.doc");

    // A column is at least as wide as its field of the widest line, blanks left out.
    ColumnList sized("3657728 K      \t12-28-1996 22:42\tx");
    const QFontMetrics metrics(sized.box.font());
    // The first field is padded with six blanks that do not count towards the width. The column
    // must be strictly wider than the bare text, since the field's inset takes room too.
    QVERIFY(sized.box.header()->sectionSize(0) > metrics.horizontalAdvance("3657728 K"));
    QVERIFY(sized.box.header()->sectionSize(1) > metrics.horizontalAdvance("12-28-1996 22:42"));
}

void TestTabListBox::cutFieldKeepsItsBeginning_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cut"); // the field too wide for its column
    const QString digits = QString("1234567890").repeated(4);
    QTest::newRow("first column") << digits + "\t12-28-96\treport.doc" << 0;
    QTest::newRow("middle column") << "  302 K\t" + digits + "\treport.doc" << 1;
    QTest::newRow("last column, the rest of the row")
        << "  302 K\t12-28-96\tc:\\" + QString("directory\\").repeated(40) + "report.doc" << 2;
}

void TestTabListBox::cutFieldKeepsItsBeginning()
{
    // A field too wide for its column is drawn from its start, the ellipsis at its right
    // end; the fields that fit are drawn whole.
    QFETCH(QString, line);
    QFETCH(int, cut);
    ColumnList list;
    list.box.addText(line);
    list.box.lineModel()->flush();
    const QStringList fields = line.split(u'\t');
    const std::vector<TabListBox::FieldPlace> places = list.box.fieldPlaces(0);
    QCOMPARE(places.size(), std::size_t(fields.size()));
    const QFontMetrics metrics(list.box.font());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QString &field = fields[qsizetype(i)];
        const QString &shown = places[i].shown;
        QVERIFY(metrics.horizontalAdvance(shown) <= places[i].rect.width());
        if (int(i) != cut) {
            QCOMPARE(shown, field.trimmed()); // a size without the blanks before it
            continue;
        }
        QVERIFY(places[i].elided);
        const QString ellipsis = shown.endsWith(QChar(0x2026)) ? QString(QChar(0x2026)) : QStringLiteral("...");
        QVERIFY2(shown.endsWith(ellipsis), qPrintable(shown));
        const QString kept = shown.chopped(ellipsis.size());
        QVERIFY2(kept.size() >= 3 && field.startsWith(kept), qPrintable(shown));
    }
}

void TestTabListBox::draggedColumnMovesTheNextField()
{
    ColumnList list;
    const QString wide(40, QLatin1Char('9'));
    list.box.addText(wide + "\tdate\tname");
    list.box.lineModel()->flush();
    QHeaderView *header = list.box.header();
    // The 10 extra pixels leave room for the inset, so the field fits exactly when the column
    // follows the drag. The other columns keep their widths and only move right.
    header->resizeSection(0, QFontMetrics(list.box.font()).horizontalAdvance(wide) + 10);
    QCOMPARE(list.elided(0), (std::vector<bool> {false, false, false}));
    QCOMPARE(list.lefts(0)[1], header->sectionPosition(1) + 2);
    QVERIFY(list.lefts(0)[1] > px(list.box, 40));
}

void TestTabListBox::lastFieldTakesTheRestOfTheRow()
{
    // A line of one field (the abort line) runs across every column; a line with more
    // fields than columns keeps the rest in the last one.
    ColumnList list;
    list.box.addText(" LIST INCOMPLETE ... ABORTED BY USER");
    list.box.addText("1\t2\t3\t4");
    list.box.lineModel()->flush();
    const std::vector<TabListBox::FieldPlace> one = list.box.fieldPlaces(0);
    QCOMPARE(one.size(), std::size_t(1));
    QVERIFY(!one[0].elided);
    // The width may fall short of all columns together by 4 pixels, which leaves room for insets
    // such as the 2 pixels on the left.
    QVERIFY(one[0].rect.width() >= list.box.header()->length() - 4);
    // Four fields meet three columns, so the third place holds both 3 and 4.
    QCOMPARE(list.box.fieldPlaces(1).size(), std::size_t(3));
}

void TestTabListBox::screenReaderHearsColumnNames()
{
    ColumnList list;
    list.box.addText("  302 K\t12-28-96\treport.doc    ");
    list.box.addText("no columns here");
    list.box.lineModel()->flush();
    const QAbstractItemModel *model = list.box.model();
    // Blanks around a field are dropped and its caption put in front. A line of one field, as in
    // the next row, is read out without a caption because it belongs to no single column.
    QCOMPARE(model->index(0, 0).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Size: 302 K, Date: 12-28-96, Name: report.doc"));
    QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("no columns here"));
}

void TestTabListBox::groupColumnStandsFirstAndHoldsNoField_data()
{
    QTest::addColumn<QString>("line"); // the third line, after two of one group
    QTest::addColumn<QStringList>("cells"); // what a screen reader reads in each field's column
    QTest::newRow("a field a column") << "  302 K\t12-28-96\tb.doc" << QStringList {"302 K", "12-28-96", "b.doc"};
    QTest::newRow("more fields than columns: the rest in the last") << "1\t2\t3\t4" << QStringList {"1", "2", "3 4"};
    QTest::newRow("a line of the group above")
        << "  302 K\t12-28-96\ta.doc" << QStringList {"302 K", "12-28-96", "a.doc"};
}

void TestTabListBox::groupColumnStandsFirstAndHoldsNoField()
{
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    TabListBox box;
    box.resize(600, 200);
    // Lines of one name (the last field) form a group.
    box.setGrouping([](const LineList &lines, std::size_t before, std::size_t row) {
        return lines.text(before).section(u'\t', -1) == lines.text(row).section(u'\t', -1);
    });
    box.setGroupColumn(zv::ListColumn {"Group", QString(), 0, FieldKind::Number});
    box.setColumns({{"Size", QString(), 0, FieldKind::Bytes}, {"Date", QString(), 40, FieldKind::Date},
        {"Name", QString(), 80, FieldKind::Path}});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.addText("    1 K\t12-28-96\ta.doc");
    box.addText("    2 K\t12-28-96\ta.doc");
    box.addText(line);
    box.lineModel()->flush();
    const QHeaderView *header = box.header();
    const int group = box.groupSection();
    QCOMPARE(group, 3);
    QCOMPARE(header->logicalIndex(0), group);
    // Each field is drawn right of the group column.
    const int fieldsLeft = header->sectionPosition(group) + header->sectionSize(group);
    for (const TabListBox::FieldPlace &place : box.fieldPlaces(2))
        QVERIFY(place.rect.left() >= fieldsLeft);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(face && face->tableInterface());
    QAccessibleTableInterface *table = face->tableInterface();
    QCOMPARE(table->columnCount(), 4);
    for (int column = 0; column < 3; ++column)
        QCOMPARE(table->cellAt(2, column)->text(QAccessible::Name), cells[column]);
    const bool joins = line.endsWith("a.doc");
    QCOMPARE(table->cellAt(0, group)->text(QAccessible::Name), joins ? u"#1 ×3"_s : u"#1 ×2"_s);
    QCOMPARE(table->cellAt(1, group)->text(QAccessible::Name), QString());
    QCOMPARE(table->cellAt(2, group)->text(QAccessible::Name), QString());
    // The lines as shown, copied and printed are the lines themselves.
    QCOMPARE(box.model()->index(2, 0).data().toString(), line);
}

void TestTabListBox::accessibleTableHasTheHeaderColumns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells"); // what a screen reader reads in each column

    QTest::newRow("a field a column") << "  302 K\t12-28-96\treport.doc    "
                                      << QStringList {"302 K", "12-28-96", "report.doc"};
    QTest::newRow("one field across the columns (the abort line)")
        << " LIST INCOMPLETE ... ABORTED BY USER" << QStringList {"LIST INCOMPLETE ... ABORTED BY USER", "", ""};
    QTest::newRow("more fields than columns: the rest in the last") << "1\t2\t3\t4" << QStringList {"1", "2", "3 4"};
    QTest::newRow("empty fields") << "\t\tname" << QStringList {"", "", "name"};
}

void TestTabListBox::accessibleTableHasTheHeaderColumns()
{
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    ColumnList list;
    list.box.addText("first\tline\there");
    list.box.addText(line);
    list.box.lineModel()->flush();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&list.box);
    QVERIFY(face && face->tableInterface());
    QAccessibleTableInterface *table = face->tableInterface();
    QCOMPARE(face->role(), QAccessible::List);
    QCOMPARE(face->childCount(), 2);
    QCOMPARE(table->rowCount(), 2);

    // The columns are the header's sections, named by their captions.
    QCOMPARE(table->columnCount(), 3);
    const QStringList captions {"Size", "Date", "Name"};
    const QHeaderView *header = list.box.header();
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(table->columnDescription(column), captions[column]);
        QAccessibleInterface *cell = table->cellAt(1, column);
        QVERIFY(cell && cell->tableCellInterface());
        QCOMPARE(cell->text(QAccessible::Name), cells[column]);
        QCOMPARE(cell->tableCellInterface()->rowIndex(), 1);
        QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
        const QList<QAccessibleInterface *> headers = cell->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers[0]->role(), QAccessible::ColumnHeader);
        QCOMPARE(headers[0]->text(QAccessible::Name), captions[column]);
        QCOMPARE(headers[0]->rect(),
            QRect(header->mapToGlobal(QPoint(header->sectionViewportPosition(column), 0)),
                QSize(header->sectionSize(column), header->height())));
        // The cell stands where its field is drawn.
        const QRect drawn = list.box.fieldPlaces(1).size() > std::size_t(column)
            ? list.box.fieldPlaces(1)[std::size_t(column)].rect
            : QRect();
        if (drawn.isValid())
            QVERIFY(cell->rect().contains(list.box.viewport()->mapToGlobal(drawn.center())));
    }
    QCOMPARE(table->cellAt(1, 2)->tableCellInterface()->columnHeaderCells()[0]->text(QAccessible::Description),
        QStringLiteral("File name"));

    // The row is the list's child, read with the column names, and holds its fields.
    QAccessibleInterface *row = face->child(1);
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Name), list.box.model()->index(1, 0).data(Qt::AccessibleTextRole).toString());
    QCOMPARE(row->parent(), face);
    QCOMPARE(face->indexOfChild(row), 1);
    QCOMPARE(row->childCount(), 3);
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(row->child(column), table->cellAt(1, column));
        QCOMPARE(row->child(column)->parent(), row);
        QCOMPARE(row->indexOfChild(row->child(column)), column);
    }
    QCOMPARE(row->tableCellInterface()->columnExtent(), 3);
    QCOMPARE(row->rect(),
        QRect(list.box.viewport()->mapToGlobal(list.box.visualRect(list.box.model()->index(1, 0)).topLeft()),
            list.box.visualRect(list.box.model()->index(1, 0)).size()));
}

void TestTabListBox::accessibleRowsFollowTheSelection()
{
    ColumnList list;
    list.box.setMultiSelect(true);
    for (int i = 0; i < 4; ++i)
        list.box.addText(QStringLiteral("%1 K\t01-0%1-99\tfile%1").arg(i));
    list.box.lineModel()->flush();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&list.box);
    QAccessibleTableInterface *table = face->tableInterface();
    QVERIFY(face->state().multiSelectable && face->state().extSelectable);

    click(list.box, 1);
    click(list.box, 3, Qt::ControlModifier);
    QCOMPARE(table->selectedRows(), (QList<int> {1, 3}));
    QCOMPARE(table->selectedRowCount(), 2);
    QVERIFY(table->isRowSelected(3) && !table->isRowSelected(2));
    QVERIFY(face->child(1)->state().selected && !face->child(2)->state().selected);
    QVERIFY(table->cellAt(3, 2)->tableCellInterface()->isSelected());
    // The current line is the focused one, where a screen reader's focus goes.
    QCOMPARE(face->focusChild(), face->child(3));
    QVERIFY(face->child(3)->state().focused && !face->child(1)->state().focused);
    const QRect second = list.box.visualRect(list.box.model()->index(2, 0));
    const QPoint at = list.box.viewport()->mapToGlobal(second.center());
    QCOMPARE(face->childAt(at.x(), at.y()), face->child(2));

    // A screen reader's selection is the list's.
    QVERIFY(table->selectRow(0));
    QVERIFY(table->unselectRow(3));
    QCOMPARE(list.box.selectedRows(), (std::vector<std::size_t> {0, 1}));
    list.box.setMultiSelect(false);
    QVERIFY(table->selectRow(2));
    QCOMPARE(list.box.selectedRows(), (std::vector<std::size_t> {2}));
}

void TestTabListBox::listWithoutHeaderIsOneColumn()
{
    TabListBox box;
    box.resize(300, 200);
    box.addText("a\tb");
    box.lineModel()->flush();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&box);
    QAccessibleTableInterface *table = face->tableInterface();
    QCOMPARE(table->columnCount(), 1);
    QCOMPARE(table->columnDescription(0), QString());
    // The row is the line's only cell.
    QCOMPARE(table->cellAt(0, 0), face->child(0));
    QCOMPARE(face->child(0)->childCount(), 0);
    QCOMPARE(face->child(0)->text(QAccessible::Name), QStringLiteral("a\tb"));
    QVERIFY(face->child(0)->tableCellInterface()->columnHeaderCells().isEmpty());
    QCOMPARE(table->cellAt(0, 1), nullptr);
    QCOMPARE(face->child(1), nullptr);
}

void TestTabListBox::sortedListShowsSortedRows()
{
    TabListBox box(nullptr, LineList::Order::Sorted);
    for (const char *text : {"b", "A", "a", " c", "10"})
        box.addText(text);
    QCOMPARE(box.model()->rowCount(), 0); // announced once the event loop runs
    QTRY_COMPARE(box.model()->rowCount(), 5);
    QCOMPARE(shownRows(box), QStringList({" c", "10", "A", "a", "b"}));
    QCOMPARE(box.lines().text(2), QString("A"));

    box.addText("B");
    QTRY_COMPARE(box.model()->rowCount(), 6);
    QCOMPARE(shownRows(box), QStringList({" c", "10", "A", "a", "B", "b"}));

    // A line added behind the model's back: until it is in its place no row shows a
    // line, rather than another line than the one it stood for.
    QVERIFY(box.lines().addText("0"));
    QCOMPARE(shownRows(box), QStringList({"", "", "", "", "", ""}));
    box.lineModel()->flush();
    QCOMPARE(shownRows(box), QStringList({" c", "0", "10", "A", "a", "B", "b"}));

    box.clear();
    QCOMPARE(box.model()->rowCount(), 0);
}

void TestTabListBox::appendedLinesKeepSelection()
{
    TabListBox box;
    box.setMultiSelect(true);
    for (int i = 0; i < 3; ++i)
        box.addText(QString("line %1").arg(i));
    box.lineModel()->flush();
    box.selectionModel()->select(box.model()->index(1, 0), QItemSelectionModel::Select);
    // Watches for a reset because that would drop the view's selection; new lines have to arrive
    // as inserted rows.
    QSignalSpy resets(box.model(), &QAbstractItemModel::modelReset);

    for (int i = 3; i < 1000; ++i)
        box.lines().addText(QString("line %1").arg(i));
    // Lines added through lines() go past the box, so changed() has to be called afterwards for
    // the model to announce them.
    box.changed();
    QTRY_COMPARE(box.model()->rowCount(), 1000);
    QCOMPARE(resets.count(), 0);
    QVERIFY(box.isSelected(1));
    QCOMPARE(box.selCount(), 1);
}

void TestTabListBox::extendedSelection()
{
    ColumnList list;
    TabListBox &box = list.box;
    box.setMultiSelect(true);
    for (int i = 0; i < 8; ++i)
        box.addText(QString("%1\tfile").arg(i));
    QTRY_COMPARE(box.model()->rowCount(), 8);

    click(box, 1);
    click(box, 3, Qt::ShiftModifier);
    click(box, 6, Qt::ControlModifier);
    QCOMPARE(box.selCount(), 4);
    QVERIFY(box.isSelected(2));
    QVERIFY(!box.isSelected(4));
    QCOMPARE(box.itemIndex(), 6);

    box.deleteLine(2); // the selection moves up with the lines below
    QCOMPARE(box.count(), std::size_t(7));
    QCOMPARE(box.selCount(), 3);
    QVERIFY(box.isSelected(1) && box.isSelected(2) && box.isSelected(5));
    QCOMPARE(box.lines().text(2), QString("3\tfile"));
    QVERIFY(!box.isSelected(100));
}

void TestTabListBox::singleSelection()
{
    ColumnList list;
    TabListBox &box = list.box;
    for (int i = 0; i < 5; ++i)
        box.addText(QString::number(i));
    QTRY_COMPARE(box.model()->rowCount(), 5);
    QCOMPARE(box.itemIndex(), -1);

    click(box, 1);
    click(box, 3, Qt::ControlModifier);
    QCOMPARE(box.selCount(), 1);
    QVERIFY(box.isSelected(3));
    QCOMPARE(box.itemIndex(), 3);
}

void TestTabListBox::typingNeverMovesTheSelection_data()
{
    QTest::addColumn<QString>("keys");
    // Space used to jump to the first line beginning with a blank, and a Delete after it
    // deleted that line's file instead of the one selected.
    QTest::newRow("Space") << QStringLiteral(" ");
    // The third row begins with this letter, so the keyboard search usual in item views would jump
    // there.
    QTest::newRow("a letter that begins another line") << QStringLiteral("r");
    QTest::newRow("digits") << QStringLiteral("30");
}

void TestTabListBox::typingNeverMovesTheSelection()
{
    QFETCH(QString, keys);
    ColumnList list;
    TabListBox &box = list.box;
    box.setMultiSelect(true);
    for (const char *line : {"  302 K\tfirst", "  302 K\tsecond", "report.doc\tthird", "  120 K\tfourth"})
        box.addText(QString::fromLatin1(line));
    QTRY_COMPARE(box.model()->rowCount(), 4);
    click(box, 3);
    QTest::keyClicks(&box, keys);
    QCOMPARE(box.itemIndex(), 3);
    QCOMPARE(box.selCount(), 1);
    QVERIFY(box.isSelected(3));

    // The usual keys still move it.
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.itemIndex(), 2);
    QTest::keyClick(&box, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(box.selCount(), 3);
}

void TestTabListBox::removeManyLines()
{
    // Lines of a deleted tree go in one pass; a few go one by one, keeping the view's place.
    for (const std::size_t removed : {std::size_t(3), std::size_t(200)}) {
        TabListBox box;
        for (int i = 0; i < 1000; ++i)
            box.addText(QString::number(i));
        box.lineModel()->flush();
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < removed; ++i)
            rows.push_back(i * 4 + 1);
        box.deleteLines(rows);
        QCOMPARE(box.count(), std::size_t(1000 - removed));
        QCOMPARE(box.model()->rowCount(), int(1000 - removed));
        QCOMPARE(box.lines().text(0), QStringLiteral("0"));
        QCOMPARE(box.lines().text(1), QStringLiteral("2"));
        QCOMPARE(box.lines().text(3), QStringLiteral("4"));
        QCOMPARE(box.lines().text(box.count() - 1), QStringLiteral("999"));
    }
}

void TestTabListBox::textReadsOnADarkTheme()
{
    // Under a dark palette the rows' text takes the palette's light text colour: the ink
    // of a drawn field stands out from the row's background.
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    ColumnList list;
    list.box.setPalette(dark);
    list.box.addText("WWWW\tWWWW\tWWWW");
    list.box.lineModel()->flush();
    QTRY_COMPARE(list.box.model()->rowCount(), 1);
    // Lays the rows out now, so that the grabbed picture and visualRect agree on where they are.
    list.box.doItemsLayout();
    const QImage image = list.box.viewport()->grab().toImage();
    const QRect row = list.box.visualRect(list.box.model()->index(0, 0));
    const int background = qGray(image.pixel(row.right() - 4, row.center().y()));
    int brightest = 0;
    for (const TabListBox::FieldPlace &place : list.box.fieldPlaces(0))
        for (int x = place.rect.left(); x < place.rect.left() + 20 && x < image.width(); ++x)
            for (int y = row.top() + 1; y < row.bottom(); ++y)
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
    // First makes sure that the dark palette reached the rows: its two base colours have grey
    // values of 30 and 40.
    QVERIFY2(background < 80, qPrintable(QString::number(background)));
    // Text at 230 lies about 190 above the background. The limit of 120 allows for smoothed edges
    // that do not reach the full colour, while dark text would stay far below it.
    QVERIFY2(brightest - background > 120, qPrintable(QString::number(brightest)));
}

void TestTabListBox::sizeFieldsAreRightAligned()
{
    // The blanks that pad a size out to its width are narrower than digits in the list's
    // font, so sizes drawn from the column's left edge did not line up. A size stands
    // right-aligned in its column without them, a blank's width before its end where the
    // column has room for it; the other fields start at the left.
    ColumnList list(u"1500000 K\t12-28-1996\tx"_s);
    list.box.addText("  302 K\t12-28-96\treport.doc");
    list.box.addText("150000 K\t12-28-96\tbig.iso");
    list.box.lineModel()->flush();
    list.box.doItemsLayout();
    const QFontMetrics metrics(list.box.font());
    const QImage image = list.box.viewport()->grab().toImage();
    std::vector<int> inkEnds; // the last column of dark pixels of each row's size
    for (int row = 0; row < 2; ++row) {
        const std::vector<TabListBox::FieldPlace> places = list.box.fieldPlaces(row);
        const TabListBox::FieldPlace &size = places[0];
        QCOMPARE(size.shown, row == 0 ? u"302 K"_s : u"150000 K"_s);
        QVERIFY(!size.elided);
        QCOMPARE(size.textLeft + metrics.horizontalAdvance(size.shown) + metrics.horizontalAdvance(u' '),
            size.rect.left() + size.rect.width());
        QCOMPARE(places[1].textLeft, places[1].rect.left());
        QCOMPARE(places[2].textLeft, places[2].rect.left());
        int end = -1;
        for (int x = size.rect.left(); x <= size.rect.right(); ++x)
            for (int y = size.rect.top(); y <= size.rect.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    end = x;
        QVERIFY(end > size.rect.left() + size.rect.width() / 2);
        inkEnds.push_back(end);
    }
    // Both end in " K": their ink ends together, but for the pixel the glyphs' places round to.
    QVERIFY2(std::abs(inkEnds[0] - inkEnds[1]) <= 1, qPrintable(u"%1 %2"_s.arg(inkEnds[0]).arg(inkEnds[1])));
    // The line behind the row keeps its blanks.
    QCOMPARE(list.box.lines().text(0), u"  302 K\t12-28-96\treport.doc"_s);
}

void TestTabListBox::headerClicksSortReverseAndGoBack_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("sorted");
    QTest::addColumn<int>("sortedIndicator");
    QTest::addColumn<QStringList>("reversed");
    const QString abort = QString::fromLatin1(zv::abortLineText);
    // Sizes and dates go largest first, texts from A; equal sizes keep their own order.
    QTest::newRow("size: by the entries' bytes")
        << 0 << QStringList {abort, "c.iso", "a.doc", "b.txt", "d.bin"} << int(Qt::DescendingOrder)
        << QStringList {abort, "b.txt", "d.bin", "a.doc", "c.iso"};
    QTest::newRow("date: newest first") << 1 << QStringList {abort, "c.iso", "d.bin", "b.txt", "a.doc"}
                                        << int(Qt::DescendingOrder)
                                        << QStringList {abort, "a.doc", "b.txt", "d.bin", "c.iso"};
    QTest::newRow("path: A-Z") << 2 << QStringList {abort, "a.doc", "b.txt", "c.iso", "d.bin"}
                               << int(Qt::AscendingOrder) << QStringList {abort, "d.bin", "c.iso", "b.txt", "a.doc"};
}

void TestTabListBox::headerClicksSortReverseAndGoBack()
{
    QFETCH(int, column);
    QFETCH(QStringList, sorted);
    QFETCH(int, sortedIndicator);
    QFETCH(QStringList, reversed);
    ColumnList list;
    TabListBox &box = list.box;
    QVERIFY(box.lines().addText(zv::abortLineText));
    addHog(box.lines(), u"b.txt"_s, 5000, 2001);
    addHog(box.lines(), u"A.doc"_s, 309760, 1996);
    addHog(box.lines(), u"c.iso"_s, qint64(150000) * 1024, 2020);
    addHog(box.lines(), u"d.bin"_s, 5000, 2010);
    box.lineModel()->flush();
    const QStringList own = shownNames(box);
    QCOMPARE(indicator(box).first, -1);

    clickHeader(box, column);
    QCOMPARE(shownNames(box), sorted);
    QCOMPARE(indicator(box), std::pair(column, Qt::SortOrder(sortedIndicator)));
    QCOMPARE(box.sortColumn(), column);
    clickHeader(box, column);
    QCOMPARE(shownNames(box), reversed);
    QCOMPARE(indicator(box).second, sortedIndicator == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    QVERIFY(box.sortReversed());
    clickHeader(box, column);
    QCOMPARE(shownNames(box), own);
    QCOMPARE(indicator(box).first, -1);
    QCOMPARE(box.sortColumn(), -1);
    // The lines behind the rows go in the order shown.
    clickHeader(box, column);
    QStringList behind;
    for (std::size_t i = 0; i < box.count(); ++i)
        behind << box.lines().text(i).section(u'\\', -1);
    QCOMPARE(behind, sorted);

    // Another column's header sorts by that one at once; with header sorting off a click
    // changes nothing.
    const int other = (column + 2) % 3;
    clickHeader(box, other);
    QCOMPARE(box.sortColumn(), other);
    QVERIFY(!box.sortReversed());
    box.setHeaderSorting(false);
    clickHeader(box, column);
    QCOMPARE(box.sortColumn(), other);
}

void TestTabListBox::sortKeepsSelectionAndDeletionsOnTheirLines()
{
    ColumnList list;
    TabListBox &box = list.box;
    box.setMultiSelect(true);
    addHog(box.lines(), u"b.txt"_s, 5000, 2001);
    addHog(box.lines(), u"a.doc"_s, 309760, 1996);
    addHog(box.lines(), u"c.iso"_s, qint64(150000) * 1024, 2020);
    addHog(box.lines(), u"d.bin"_s, 4000, 2010);
    box.lineModel()->flush();
    click(box, 0);
    click(box, 2, Qt::ControlModifier);
    clickHeader(box, 0);
    QCOMPARE(shownNames(box), (QStringList {"c.iso", "a.doc", "b.txt", "d.bin"}));
    QCOMPARE(box.selectedRows(), (std::vector<std::size_t> {0, 2}));
    QCOMPARE(box.itemIndex(), 0); // c.iso, clicked last

    // A line deleted in the sorted list is gone from the own order too.
    box.deleteLine(1);
    clickHeader(box, 0);
    QCOMPARE(shownNames(box), (QStringList {"d.bin", "b.txt", "c.iso"}));
    clickHeader(box, 0);
    QCOMPARE(shownNames(box), (QStringList {"b.txt", "c.iso", "d.bin"}));

    // Many lines deleted in one pass keep the others' own order as well.
    TabListBox many;
    many.setColumns({{"Size", QString(), 0, FieldKind::Kilobytes}, {"Name", QString(), 40}});
    for (int i = 0; i < 300; ++i)
        many.addText(QString::number(i % 17).rightJustified(5) + u" K\t"_s + QString::number(i));
    many.lineModel()->flush();
    many.sortByColumn(0);
    std::vector<std::size_t> doomed;
    for (std::size_t row = 0; row < 300; row += 3)
        doomed.push_back(row);
    many.deleteLines(doomed);
    many.sortByColumn(0);
    many.sortByColumn(0);
    QCOMPARE(many.sortColumn(), -1);
    QCOMPARE(many.count(), std::size_t(200));
    for (std::size_t row = 1; row < many.count(); ++row)
        QVERIFY(
            many.lines().text(row - 1).section(u'\t', 1).toInt() < many.lines().text(row).section(u'\t', 1).toInt());
}

void TestTabListBox::clearedListIsInItsOwnOrder()
{
    ColumnList list;
    TabListBox &box = list.box;
    addHog(box.lines(), u"b.txt"_s, 5000, 2001);
    addHog(box.lines(), u"a.doc"_s, 309760, 1996);
    box.lineModel()->flush();
    clickHeader(box, 2);
    QCOMPARE(shownNames(box), (QStringList {"a.doc", "b.txt"}));
    // A line that comes while sorted follows the others in the own order.
    addHog(box.lines(), u"0.txt"_s, 1, 1990);
    box.lineModel()->flush();
    clickHeader(box, 2);
    clickHeader(box, 2);
    QCOMPARE(shownNames(box), (QStringList {"b.txt", "a.doc", "0.txt"}));

    clickHeader(box, 2);
    box.clear();
    QCOMPARE(box.sortColumn(), -1);
    QCOMPARE(indicator(box).first, -1);
    addHog(box.lines(), u"y.txt"_s, 5000, 2001);
    addHog(box.lines(), u"x.txt"_s, 5000, 2001);
    box.lineModel()->flush();
    QCOMPARE(shownNames(box), (QStringList {"y.txt", "x.txt"}));
    clickHeader(box, 2); // the first click of a new list sorts
    QCOMPARE(shownNames(box), (QStringList {"x.txt", "y.txt"}));
}

void TestTabListBox::displaySettingsShowInTheRows()
{
    ColumnList list;
    TabListBox &box = list.box;
    zv::Settings settings;
    box.setDisplaySettings(settings);
    addHog(box.lines(), u"B.txt"_s, 5000, 2001);
    addHog(box.lines(), u"a.DOC"_s, 309760, 1996);
    box.lineModel()->flush();
    QCOMPARE(shownRows(box).first(), u"    4 K\t2001\tc:\\dir\\b.txt"_s);
    settings.showHostPaths = true;
    settings.showSizeUnits = true;
    QCOMPARE(shownRows(box), (QStringList {u"   4.8 KB\t2001\t/d/Dir/B.txt"_s, u" 302.5 KB\t1996\t/d/Dir/a.DOC"_s}));
    QCOMPARE(box.fieldPlaces(1)[0].shown, u"302.5 KB"_s);
    QCOMPARE(box.fieldPlaces(1)[2].shown, u"/d/Dir/a.DOC"_s);
    QCOMPARE(box.model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
        u"Size: 302.5 KB, Date: 1996, Name: /d/Dir/a.DOC"_s);
    QCOMPARE(box.lines().text(1), u"  302 K\t1996\tc:\\dir\\a.doc"_s); // the line itself stays
}

void TestTabListBox::longListSortsOffTheGuiThread()
{
    // A long list sorts on another thread while events run: meanwhile the list takes no
    // input, a click on its header starts no second sort, and the hold is told.
    ColumnList list;
    TabListBox &box = list.box;
    const int count = int(TabListBox::offThreadLines) + 100;
    for (int i = 0; i < count; ++i)
        box.addText(QString::number((i * 7919) % 100000).rightJustified(6) + u" K\t2001\tc:\\f"_s + QString::number(i));
    box.lineModel()->flush();
    std::vector<bool> held;
    box.setSortHold([&held](bool on) { held.push_back(on); });
    bool ran = false, enabledMeanwhile = true;
    QTimer::singleShot(0, &box, [&] {
        ran = true;
        enabledMeanwhile = box.isEnabled();
        box.sortByColumn(2);
    });
    clickHeader(box, 0);
    QVERIFY(ran);
    QVERIFY(!enabledMeanwhile);
    QCOMPARE(held, (std::vector<bool> {true, false}));
    QVERIFY(box.isEnabled());
    QCOMPARE(box.sortColumn(), 0);
    QCOMPARE(box.count(), std::size_t(count));
    for (std::size_t row = 1; row < box.count(); ++row)
        QVERIFY(box.lines().text(row - 1).left(6).toInt() >= box.lines().text(row).left(6).toInt());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestTabListBox)
#include "test_tablistbox.moc"
