#include "common/tablistbox.h"

#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using zv::LineList;
using zv::TabListBox;

namespace
{

// Dialog units in pixels of the list's font.
int px(const TabListBox &box, int units)
{
    return units * QFontMetrics(box.font()).averageCharWidth() / 4;
}

QStringList shownRows(const TabListBox &box)
{
    QStringList rows;
    const QAbstractItemModel *model = box.model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString();
    return rows;
}

void click(TabListBox &box, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect rect = box.visualRect(box.model()->index(row, 0));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, modifiers, rect.center());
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
    void listWithoutHeaderIsOneColumn();
    void textReadsOnADarkTheme();
};

namespace
{

// A shown list of 600 pixels with three columns starting at 0, 40 and 80 dialog units.
struct ColumnList {
    TabListBox box;
    ColumnList(const QString &widest = QString())
    {
        box.resize(600, 200);
        box.setColumns({{"Size", "Size in Kbytes", 0}, {"Date", QString(), 40}, {"Name", "File name", 80}}, widest);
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
    const QString wide(40, QLatin1Char('9'));
    list.box.addText(wide + "\t12-28-96\treport.doc");
    list.box.lineModel()->flush();
    const QHeaderView *header = list.box.header();
    QCOMPARE(list.lefts(0)[1], header->sectionPosition(1) + 2);
    QCOMPARE(list.elided(0), (std::vector<bool> {true, false, false}));
    QCOMPARE(list.tooltip(0), wide + "   12-28-96   report.doc");

    // A column is at least as wide as its field of the widest line, blanks left out.
    ColumnList sized("3657728 K      \t12-28-1996 22:42\tx");
    const QFontMetrics metrics(sized.box.font());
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
            QCOMPARE(shown, field);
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
    QVERIFY(one[0].rect.width() >= list.box.header()->length() - 4);
    QCOMPARE(list.box.fieldPlaces(1).size(), std::size_t(3));
}

void TestTabListBox::screenReaderHearsColumnNames()
{
    ColumnList list;
    list.box.addText("  302 K\t12-28-96\treport.doc    ");
    list.box.addText("no columns here");
    list.box.lineModel()->flush();
    const QAbstractItemModel *model = list.box.model();
    QCOMPARE(model->index(0, 0).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Size: 302 K, Date: 12-28-96, Name: report.doc"));
    QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("no columns here"));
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
    QSignalSpy resets(box.model(), &QAbstractItemModel::modelReset);

    for (int i = 3; i < 1000; ++i)
        box.lines().addText(QString("line %1").arg(i));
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
    list.box.doItemsLayout();
    const QImage image = list.box.viewport()->grab().toImage();
    const QRect row = list.box.visualRect(list.box.model()->index(0, 0));
    const int background = qGray(image.pixel(row.right() - 4, row.center().y()));
    int brightest = 0;
    for (const TabListBox::FieldPlace &place : list.box.fieldPlaces(0))
        for (int x = place.rect.left(); x < place.rect.left() + 20 && x < image.width(); ++x)
            for (int y = row.top() + 1; y < row.bottom(); ++y)
                brightest = std::max(brightest, qGray(image.pixel(x, y)));
    QVERIFY2(background < 80, qPrintable(QString::number(background)));
    QVERIFY2(brightest - background > 120, qPrintable(QString::number(brightest)));
}

QTEST_MAIN(TestTabListBox)
#include "test_tablistbox.moc"
