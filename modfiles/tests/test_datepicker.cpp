/*
 * Drives the date picker dialog with key and mouse events and compares the picked date, title,
 * calendar page, dialog result, painted colours and accessible names with expected values. Tests
 * that send input or look at painted cells build a Shown, which presets a date, shows the dialog
 * and waits for its window to become active; the others work on a dialog that is never shown.
 * Buttons, title and calendar are looked up by name, so those names must stay the same in the
 * dialog and here. The clock handed to each dialog returns a fixed day, so no result depends on
 * the day of the run.
 */
#include "modfiles/datepicker.h"

#include "common/tests/mnemonics.h"
#include "common/tests/toolwindowtest.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using zv::test::child;

namespace
{

// The dialog's current date. No data row presets it, so it turns up as the picked day only when
// the dialog has fallen back on its clock.
const QDate today(2001, 9, 9);

QCalendarWidget *calendar(const zv::DatePicker &dialog)
{
    return child<QCalendarWidget>(dialog, "calendar");
}

QLabel *titleLabel(const zv::DatePicker &dialog)
{
    return child<QLabel>(dialog, "titleLabel");
}

// Returns the common base of QPushButton and QToolButton, so the same helper serves the month
// buttons as well as OK and Cancel.
QAbstractButton *button(const zv::DatePicker &dialog, const char *name)
{
    return child<QAbstractButton>(dialog, name);
}

// Found by its type, since QCalendarWidget has no accessor for its inner table. Row 0 of the
// table's model holds the day names and the weeks follow from row 1.
QTableView *grid(zv::DatePicker &dialog)
{
    return calendar(dialog)->findChild<QTableView *>();
}

// The cell of a day of the shown month that no neighbouring month shows too.
QModelIndex cellOfDay(QTableView *view, int day)
{
    const QAbstractItemModel *model = view->model();
    // Starts below the row of day names. The first match in reading order wins, which is why the
    // day must not occur twice: March 1996 opens with the week of 25 February, so asking for 28
    // would give 28 February.
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index).toInt() == day)
                return index;
        }
    }
    // An invalid index when no cell shows the day; the caller has to test it before using its
    // rectangle.
    return {};
}

// A shown dialog with the focus where it opens: on the grid.
struct Shown {
    // The result of the wait is kept in a member because a QVERIFY in here would leave the
    // constructor only and let the test run on. Each test therefore checks `ok` first.
    explicit Shown(QDate preset)
    {
        dialog.presetDate(preset);
        dialog.show();
        dialog.activateWindow();
        // Keys are sent to QApplication::focusWidget(), which is null as long as no window of the
        // program is active.
        ok = QTest::qWaitForWindowActive(&dialog);
    }
    zv::DatePicker dialog {nullptr, [] { return today; }};
    bool ok = false;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestDatePicker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void monthSteps_data();
    void monthSteps();
    void modifiersChangeNothing_data();
    void modifiersChangeNothing();
    void zeroPresetIsToday();
    void titleIsMonthAndYear_data();
    void titleIsMonthAndYear();
    void weekStartsOnSunday();
    void closing_data();
    void closing();
    void doubleClickPicksTheDay();
    void readsOnADarkTheme_data();
    void readsOnADarkTheme();
    void daysAreReadWithMonthAndYear_data();
    void daysAreReadWithMonthAndYear();
    void mnemonicsAreOneEach();
};

void TestDatePicker::monthSteps_data()
{
    QTest::addColumn<QDate>("preset");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<QDate>("expected");

    // The keys also describe the button row, where monthSteps() turns each one into a click.
    const QList<int> back {Qt::Key_PageUp}, forward {Qt::Key_PageDown},
        backAndForward {Qt::Key_PageUp, Qt::Key_PageDown};
    // The day is cut to the length of the month reached: February 1996 has 29 days, so the 31st
    // becomes the 29th.
    QTest::newRow("31 March 1996 back to 29 February") << QDate(1996, 3, 31) << back << false << QDate(1996, 2, 29);
    // The second step starts from the cut day. The 31st is not remembered, so 29 February leads to
    // 29 March.
    QTest::newRow("and forward to 29 March, not 31")
        << QDate(1996, 3, 31) << backAndForward << false << QDate(1996, 3, 29);
    QTest::newRow("31 January 1995 forward") << QDate(1995, 1, 31) << forward << false << QDate(1995, 2, 28);
    QTest::newRow("15 December 1995 forward into 1996")
        << QDate(1995, 12, 15) << forward << false << QDate(1996, 1, 15);
    QTest::newRow("the month buttons step alike") << QDate(1996, 3, 31) << backAndForward << true << QDate(1996, 3, 29);
}

void TestDatePicker::monthSteps()
{
    QFETCH(QDate, preset);
    QFETCH(QList<int>, keys);
    QFETCH(bool, buttons);
    QFETCH(QDate, expected);

    Shown s(preset);
    QVERIFY(s.ok);
    for (int key : keys) {
        // In the button row Page Up stands for the previous month's button and Page Down for the
        // next month's, so both ways of stepping share one list of keys and one expected date.
        if (buttons)
            QTest::mouseClick(
                key == Qt::Key_PageUp ? button(s.dialog, "previousMonthButton") : button(s.dialog, "nextMonthButton"),
                Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    }
    QCOMPARE(s.dialog.pickedDate(), expected);
    // The expected title is built for the C locale, so the dialog must be running with English
    // month names here.
    QCOMPARE(titleLabel(s.dialog)->text(), zv::DatePicker::titleText(expected, QLocale::c()));
    QCOMPARE(calendar(s.dialog)->monthShown(), expected.month());
    // Stepping must not close the dialog; a key or click that accepted it could still leave the
    // right date behind.
    QVERIFY(s.dialog.isVisible());
}

void TestDatePicker::modifiersChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("focusOnOk");
    QTest::addColumn<QDate>("expected");

    // The last day of a long month, so a step in either direction would show: back gives 29
    // February, forward 30 April.
    const QDate preset(1996, 3, 31);
    QTest::newRow("Ctrl+Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                  << preset;
    QTest::newRow("Shift+Page Down") << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                     << preset;
    QTest::newRow("Alt+Page Up") << int(Qt::Key_PageUp) << Qt::KeyboardModifiers(Qt::AltModifier) << false << preset;
    // The counterpart of the rows above: the same key without a modifier does step, even from
    // outside the grid.
    QTest::newRow("Page Up with the focus on OK still steps")
        << int(Qt::Key_PageUp) << Qt::KeyboardModifiers() << true << QDate(1996, 2, 29);
}

void TestDatePicker::modifiersChangeNothing()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, focusOnOk);
    QFETCH(QDate, expected);

    Shown s(QDate(1996, 3, 31));
    QVERIFY(s.ok);
    // Takes the focus off the grid, so the step cannot come from the grid's own handling of the
    // key.
    if (focusOnOk)
        button(s.dialog, "okButton")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QCOMPARE(s.dialog.pickedDate(), expected);
    QCOMPARE(calendar(s.dialog)->monthShown(), expected.month());
}

void TestDatePicker::zeroPresetIsToday()
{
    zv::DatePicker dialog(nullptr, [] { return today; });
    // A null date stands for no preset, and the dialog takes the date of its clock instead. The
    // calendar page and the title have to follow it, not just the picked date.
    dialog.presetDate(QDate());
    QCOMPARE(dialog.pickedDate(), today);
    QCOMPARE(calendar(dialog)->monthShown(), 9);
    QCOMPARE(calendar(dialog)->yearShown(), 2001);
    QCOMPARE(titleLabel(dialog)->text(), u"September 2001"_s);
}

void TestDatePicker::titleIsMonthAndYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("title");
    // The first, a middle and the last day of one month give the same title: the day plays no part
    // in it.
    for (int day : {1, 15, 31})
        QTest::addRow("%d March 1996", day) << QDate(1996, 3, day) << u"C"_s << u"March 1996"_s;
    QTest::newRow("a year below 1000 shows four digits") << QDate(999, 12, 1) << u"C"_s << u"December 0999"_s;
    QTest::newRow("the locale's own month name") << QDate(1996, 3, 7) << u"de_DE"_s << u"März 1996"_s;
}

void TestDatePicker::titleIsMonthAndYear()
{
    QFETCH(QDate, date);
    QFETCH(QString, locale);
    QFETCH(QString, title);
    zv::DatePicker dialog(nullptr, [] { return today; });
    // Set before the preset, so that the title is written with this locale's month names.
    dialog.setLocale(QLocale(locale));
    // Presetting today's date, already the calendar's, rewrites the design text too.
    dialog.presetDate(date);
    QCOMPARE(titleLabel(dialog)->text(), title);
}

void TestDatePicker::weekStartsOnSunday()
{
    zv::DatePicker dialog(nullptr, [] { return today; });
    dialog.presetDate(QDate(1996, 3, 7));
    const QAbstractItemModel *model = grid(dialog)->model();
    QStringList header;
    // Collects row 0 of the model, the day names, from left to right; the comparison below thus
    // checks their order as well as their texts.
    for (int column = 0; column < model->columnCount(); ++column)
        header << model->data(model->index(0, column)).toString();
    QCOMPARE(header, (QStringList {u"Sun"_s, u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s}));
    // 1 March 1996 was a Friday: the sixth column of the first week.
    QCOMPARE(model->data(model->index(1, 5)).toInt(), 1);
}

void TestDatePicker::closing_data()
{
    QTest::addColumn<QString>("how");
    // Whether the dialog is still shown afterwards; each row here closes it.
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter picks the selected day") << u"enter"_s << false << int(QDialog::Accepted);
    QTest::newRow("Enter on the OK button") << u"enter on OK"_s << false << int(QDialog::Accepted);
    QTest::newRow("Escape cancels") << u"escape"_s << false << int(QDialog::Rejected);
    QTest::newRow("the close box cancels") << u"close box"_s << false << int(QDialog::Rejected);
    QTest::newRow("Cancel cancels") << u"cancel"_s << false << int(QDialog::Rejected);
}

void TestDatePicker::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, open);
    QFETCH(int, result);

    Shown s(QDate(1996, 3, 7));
    QVERIFY(s.ok);
    // The arrow keys move the selected day in the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    if (how == u"enter") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else if (how == u"enter on OK") {
        // One Tab from the grid has to reach the OK button, so this row checks the tab order too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(s.dialog, "okButton"));
        QTest::keyClick(button(s.dialog, "okButton"), Qt::Key_Return);
    } else if (how == u"escape") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (how == u"close box") {
        // QWidget::close() returns false when the widget refuses to close. For a QDialog a close
        // that goes through counts as a rejection.
        QVERIFY(s.dialog.close());
    } else {
        QTest::mouseClick(button(s.dialog, "cancelButton"), Qt::LeftButton);
    }
    // Needed beside the result: a QDialog that nobody has closed also reports 0, the value of
    // Rejected, so the result alone could not tell a cancel from a key that did nothing.
    QCOMPARE(s.dialog.isVisible(), open);
    QCOMPARE(s.dialog.result(), result);
    // The Right key moved the selection from 7 to 8 March, and the picked date follows it even in
    // the rows that cancel. Whoever opens the dialog has to look at the result before using the
    // date.
    QCOMPARE(s.dialog.pickedDate(), QDate(1996, 3, 8));
}

void TestDatePicker::doubleClickPicksTheDay()
{
    Shown s(QDate(1996, 3, 7));
    QVERIFY(s.ok);
    QTableView *view = grid(s.dialog);
    // The grid of March 1996 runs from 25 February to 6 April, so 20 occurs in it once.
    const QModelIndex cell = cellOfDay(view, 20);
    QVERIFY(cell.isValid());
    const QPoint centre = view->visualRect(cell).center();
    // Item views take mouse events on their viewport, and visualRect() is given in the viewport's
    // coordinates, so the point needs no mapping.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    QVERIFY(!s.dialog.isVisible());
    QCOMPARE(s.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(s.dialog.pickedDate(), QDate(1996, 3, 20));
}

void TestDatePicker::readsOnADarkTheme_data()
{
    // A cell of the grid of March 1996: row 0 holds the day names, Sunday first; 1 March
    // was a Friday.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const char *names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int column = 0; column < 7; ++column)
        QTest::addRow("the day name %s", names[column]) << 0 << column;
    // Row 2 is the week of 3 to 9 March, and none of the three days is the selected 7 March.
    // QCalendarWidget paints weekend days red by default: pure red has a grey value of 87, only 34
    // away from a ground of 53, which would fail the contrast check.
    QTest::newRow("a Sunday's day") << 2 << 0;
    QTest::newRow("a Wednesday's day") << 2 << 3;
    QTest::newRow("a Saturday's day") << 2 << 6;
}

void TestDatePicker::readsOnADarkTheme()
{
    QFETCH(int, row);
    QFETCH(int, column);

    // Light text on dark grounds, as a dark desktop theme gives them.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    for (QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        dark.setColor(ground, QColor(53, 53, 53));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(text, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    Shown s(QDate(1996, 3, 7));
    // Put back before the first check, because a failing QVERIFY returns at once and would leave
    // the dark palette to the tests that follow.
    QApplication::setPalette(before);
    QVERIFY(s.ok);

    QTableView *view = grid(s.dialog);
    const QImage image = view->viewport()->grab().toImage();
    // One pixel is taken off on each side, which keeps lines along the cell's edge out of the
    // count.
    const QRect cell = view->visualRect(view->model()->index(row, column)).adjusted(1, 1, -1, -1);
    // The ground is the colour most of the cell has; the text is the pixel that stands
    // out from it most.
    QHash<QRgb, int> counts;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            ++counts[image.pixel(x, y)];
    // Fully transparent black. While no pixel has that value its count is 0, so the first colour
    // visited replaces it.
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = std::max(contrast, std::abs(qGray(it.key()) - qGray(ground)));
    // qGray() of equal components is the component itself: the theme's ground of 53 passes, a
    // white one of 255 fails.
    QVERIFY2(qGray(ground) < 100, qPrintable(QColor(ground).name()));
    // The theme's text of 230 on 53 differs by 177. The strongest pixel decides, since the
    // smoothed edges of letters give many weaker ones.
    QVERIFY2(contrast > 120, qPrintable(QString::number(contrast)));
}

void TestDatePicker::daysAreReadWithMonthAndYear_data()
{
    QTest::addColumn<QDate>("preset");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("presetName"); // what a screen reader says for the picked day
    QTest::addColumn<QString>("weekday"); // the day's column header

    const QLocale english = QLocale::c();
    QTest::newRow("a month that begins on a Friday")
        << QDate(2027, 1, 4) << english << u"Monday, 4 January 2027"_s << u"Monday"_s;
    QTest::newRow("a month that begins on a Sunday: a whole week before it")
        << QDate(2026, 11, 1) << english << u"Sunday, 1 November 2026"_s << u"Sunday"_s;
    QTest::newRow("leap day") << QDate(2028, 2, 29) << english << u"Tuesday, 29 February 2028"_s << u"Tuesday"_s;
    QTest::newRow("the year's last day, January after it")
        << QDate(2026, 12, 31) << english << u"Thursday, 31 December 2026"_s << u"Thursday"_s;
    QTest::newRow("the locale's own format") << QDate(2027, 1, 4) << QLocale(QLocale::German, QLocale::Germany)
                                             << u"Montag, 4. Januar 2027"_s << u"Montag"_s;
}

void TestDatePicker::daysAreReadWithMonthAndYear()
{
    QFETCH(QDate, preset);
    QFETCH(QLocale, locale);
    QFETCH(QString, presetName);
    QFETCH(QString, weekday);

    // The dialog takes the locale it is made in; a later change of locale would turn the
    // calendar to the locale's first day of the week.
    const QLocale before;
    QLocale::setDefault(locale);
    // Restores the default locale on every way out, including the early return of a failed check.
    // Being declared before the dialog, it is destroyed after it, so the dialog lives entirely
    // under the test's locale.
    const struct Restore {
        QLocale locale;
        ~Restore() { QLocale::setDefault(locale); }
    } restore {before};
    Shown s(preset);
    QVERIFY(s.ok);
    QTableView *view = grid(s.dialog);
    QAccessibleInterface *days = QAccessible::queryAccessibleInterface(view);
    QVERIFY(days && days->tableInterface());
    QAccessibleTableInterface *table = days->tableInterface();
    // One row of day names and six weeks.
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->columnCount(), 7);

    // The focused day is the picked one, read with its month and year under its weekday.
    QAccessibleInterface *focused = days->focusChild();
    QVERIFY(focused && focused->tableCellInterface());
    QCOMPARE(focused->text(QAccessible::Name), presetName);
    QVERIFY(focused->state().focused && focused->state().selected);
    const QList<QAccessibleInterface *> headers = focused->tableCellInterface()->columnHeaderCells();
    QCOMPARE(headers.size(), 1);
    QCOMPARE(headers[0]->text(QAccessible::Name), weekday);
    QCOMPARE(headers[0]->role(), QAccessible::ColumnHeader);
    // Accessible rectangles are in screen coordinates, so the cell's corner is mapped from the
    // viewport while its size stays as it is.
    QCOMPARE(focused->rect(),
        QRect(view->viewport()->mapToGlobal(view->visualRect(view->currentIndex()).topLeft()),
            view->visualRect(view->currentIndex()).size()));

    // Every day of the six weeks, the neighbouring months' ones too: the grid begins on
    // the Sunday before the first of the month, a week earlier when the first is a Sunday.
    const QDate first(preset.year(), preset.month(), 1);
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0.
    // January 2027 begins on a Friday, so 5 days back give 27 December; November 2026 begins on a
    // Sunday, so the 0 becomes 7 and the grid starts on 25 October.
    const QDate start = first.addDays(-(first.dayOfWeek() % 7 == 0 ? 7 : first.dayOfWeek() % 7));
    // Mismatches are gathered and checked once after the loops, so a failure names every wrong day
    // instead of the first.
    QStringList wrong;
    for (int week = 0; week < 6; ++week) {
        for (int column = 0; column < 7; ++column) {
            const QDate day = start.addDays(7 * week + column);
            // Row 0 is the header, hence the week plus one.
            QAccessibleInterface *cell = table->cellAt(week + 1, column);
            const QString expected = locale.toString(day, QLocale::LongFormat);
            // The cell must also be known to the grid as its child; indexOfChild() returns -1 for
            // a stranger.
            if (!cell || cell->text(QAccessible::Name) != expected || days->indexOfChild(cell) < 0)
                wrong << expected + u" read as "_s + (cell ? cell->text(QAccessible::Name) : u"nothing"_s);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    // A screen reader is not told the model's bare number, nor the hidden header's.
    QCOMPARE(table->columnDescription(0), locale.dayName(Qt::Sunday, QLocale::LongFormat));

    // The grid's names follow its page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    // The focused cell is fetched anew, not taken from the pointer obtained before the page
    // turned. 31 December 2026 becomes 31 January 2027, so the year in the name has to follow as
    // well.
    QCOMPARE(days->focusChild()->text(QAccessible::Name), locale.toString(preset.addMonths(1), QLocale::LongFormat));
}

void TestDatePicker::mnemonicsAreOneEach()
{
    zv::DatePicker dialog(nullptr, [] { return today; });
    zv::test::Mnemonics keys;
    keys.collect(dialog);
    // The whole list is compared, so a second owner of the key fails as surely as a missing one.
    QCOMPARE(keys.owners(u"Alt+O"_s), QStringList {u"okButton"_s});
    QCOMPARE(keys.owners(u"Alt+C"_s), QStringList {u"cancelButton"_s});
    QVERIFY2(keys.clashes().isEmpty(), qPrintable(keys.clashes().join(u"; "_s)));
}

// Widgets need a QApplication, which this main function creates. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDatePicker)
#include "test_datepicker.moc"
