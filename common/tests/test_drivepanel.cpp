/*
 * Runs Qt Test cases for the drive check-box panel, the drive readiness and size functions, and
 * the status panel, using real widgets and real directories. A drive test makes a DriveFixture and
 * builds a FileServices from its table; where widgets are needed, a PanelWindow gets that object,
 * fillDrivePanel runs and the boxes are read back. These locals are declared in that order, so the
 * window is destroyed first and the temporary directories last. The status tests show a
 * StatusWindow, wait until it is exposed, set a text and compare the full text with what is shown
 * or read aloud.
 */
#include "common/drivepanel.h"

#include "common/accessible.h"
#include "common/statuspanel.h"
#include "platform/fileservices.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using zv::DrivePanel;
using zv::DriveSource;
using zv::FileServices;

using namespace Qt::StringLiterals;

namespace
{

// A drive table over sub-directories of a temporary directory, one per letter; a
// letter in `missing` gets a directory that does not exist, a drive that is not ready.
struct DriveFixture {
    // Removes the directories when the fixture is destroyed, so the paths in the table are good
    // only during the fixture's lifetime.
    QTemporaryDir dir;
    std::vector<zv::Drive> drives;

    // The order of the letters is the order of the table. A letter in `missing` counts only if it
    // is in `letters` too: ("BC", "B") gives two drives, of which only C has a directory.
    DriveFixture(const QString &letters, const QString &missing = QString())
    {
        for (QChar letter : letters) {
            const QString root = dir.filePath(QStringLiteral("drive-") + letter);
            if (!missing.contains(letter))
                QDir().mkpath(root);
            // The entry is added whether or not the directory was made; that is what sets a drive
            // that is not ready apart from a letter with no drive.
            drives.push_back({char(letter.toLatin1()), QFile::encodeName(root)});
        }
    }
    // Must build the same path as the constructor, since the tooltip test compares against it.
    QString root(char letter) const { return dir.filePath(QStringLiteral("drive-") + QLatin1Char(letter)); }
};

// The part of a tool window that the panel serves: its boxes, its drive source and a
// check-box handler that counts its calls.
class PanelWindow : public QWidget
{
public:
    explicit PanelWindow(const FileServices &files)
    {
        pnlDrives = new DrivePanel(this);
        cbDrive = new DriveSource(files, this);
        // The handler is connected before any fill, so the tick made by the first fill is already
        // counted. It is handed over as a member pointer, which is why this class does without
        // Q_OBJECT.
        pnlDrives->connectBoxes(this, &PanelWindow::cb1Click);
        // The window has two children here, the panel and the drive list, yet oneBoxPerDrive
        // expects a screen reader to find just the panel.
        zv::listShownChildrenOnly(this);
    }
    void cb1Click() { ++clicks; }

    // Returns entries such as "driveBox1=A:", in the order of boxes(), so that one comparison
    // checks which boxes show, their captions and their order.
    QStringList shownCaptions() const
    {
        QStringList captions;
        for (QCheckBox *b : pnlDrives->boxes()) {
            // Most tests never show the window, so isVisible() would be false for every box;
            // isHidden() tells whether the box itself is hidden.
            if (!b->isHidden())
                captions << b->objectName() + QLatin1Char('=') + b->text();
        }
        return captions;
    }

    DrivePanel *pnlDrives;
    DriveSource *cbDrive;
    int clicks = 0;
};

// A shown window of one status panel.
struct StatusWindow {
    // Shows the window at once, but the window system may expose it later, so tests wait for that
    // before they measure or read the panel.
    explicit StatusWindow(int width)
    {
        auto *layout = new QVBoxLayout(&window);
        status = new zv::StatusPanel(&window, QStringLiteral("scanStatus"));
        layout->addWidget(status);
        window.resize(width, 60);
        window.show();
    }
    // Owns the status panel as its parent; `status` is a plain pointer that must not be deleted.
    QWidget window;
    zv::StatusPanel *status;
};

} // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in _data
// is not a test: it fills the rows for the slot of the same name, which then runs once per row.
// Q_OBJECT in a source file is why the .moc file is included at the end.
class TestDrivePanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxPositions_data();
    void boxPositions();
    void panelIsLowered();
    void oneBoxPerDrive_data();
    void oneBoxPerDrive();
    void tooltipNamesTheHostDirectory();
    void currentDriveTickedOnEveryFill();
    void userTickStays();
    void driveReadiness_data();
    void driveReadiness();
    void letterThatIsNoLetter_data();
    void letterThatIsNoLetter();
    void diskSize();
    void labelMnemonicFocusesFirstBox();
    void longStatusTextNeverWidensTheWindow();
    void statusPanelIsReadByItsText();
    void deepStatusTextElidedAsWhole_data();
    void deepStatusTextElidedAsWhole();
};

void TestDrivePanel::boxPositions_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QPoint>("position");
    // Boxes run down columns of five, 38 pixels apart across and 24 down, from (8, 6). For box 13,
    // (13 - 1) / 5 = 2 gives x = 8 + 2 * 38 = 84, and the remainder 2 gives y = 6 + 2 * 24 = 54.
    QTest::newRow("box 1 top of the first column") << 1 << QPoint(8, 6);
    QTest::newRow("box 5 bottom of the first column") << 5 << QPoint(8, 102);
    QTest::newRow("box 6 top of the second column") << 6 << QPoint(46, 6);
    QTest::newRow("box 13 middle") << 13 << QPoint(84, 54);
    QTest::newRow("box 25 bottom of the last column") << 25 << QPoint(160, 102);
}

void TestDrivePanel::boxPositions()
{
    QFETCH(int, number);
    QFETCH(QPoint, position);
    DrivePanel panel(nullptr);
    QCheckBox *b = panel.findChild<QCheckBox *>(QStringLiteral("driveBox%1").arg(number));
    QVERIFY(b);
    // Numbers start at 1, and the object name and box() must lead to the same widget.
    QCOMPARE(b, panel.box(number));
    QCOMPARE(b->pos(), position);
    QVERIFY(panel.rect().contains(b->geometry()));
}

void TestDrivePanel::panelIsLowered()
{
    DrivePanel panel(nullptr);
    QCOMPARE(panel.objectName(), QStringLiteral("drivePanel"));
    QCOMPARE(panel.frameShadow(), QFrame::Sunken);
    // One box fewer than there are letters, so a full drive table leaves its last drive without a
    // box.
    QCOMPARE(panel.boxes().size(), std::size_t(25));
}

void TestDrivePanel::oneBoxPerDrive_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("four drives take the first four boxes")
        << QStringLiteral("ABCD") << QStringList {"driveBox1=A:", "driveBox2=B:", "driveBox3=C:", "driveBox4=D:"};
    QTest::newRow("boxes follow letter order, not letter positions")
        << QStringLiteral("CFH") << QStringList {"driveBox1=C:", "driveBox2=F:", "driveBox3=H:"};
    QStringList twentyFive;
    // Box n carries the letter n - 1 places after A: n = 25 gives 'A' + 24, which is Y.
    for (int n = 1; n <= 25; ++n)
        twentyFive << QStringLiteral("driveBox%1=%2:").arg(n).arg(QLatin1Char('A' + n - 1));
    QTest::newRow("all 26 letters show A to Y, Z gets no box")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << twentyFive;
}

void TestDrivePanel::oneBoxPerDrive()
{
    QFETCH(QString, letters);
    QFETCH(QStringList, shown);
    DriveFixture fixture(letters);
    FileServices files(fixture.drives);
    PanelWindow window(files);
    zv::fillDrivePanel(&window, window.cbDrive);
    QCOMPARE(window.shownCaptions(), shown);

    // A screen reader finds the shown boxes in the panel and no others, nor the hidden
    // drive list in the window.
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(window.pnlDrives);
    QStringList heard;
    for (int i = 0; i < panel->childCount(); ++i) {
        QAccessibleInterface *box = panel->child(i);
        heard << box->object()->objectName() + QLatin1Char('=') + box->text(QAccessible::Name);
        // child() and indexOfChild() must agree, so that a reader moving from a box to its
        // neighbour lands on the right one.
        QCOMPARE(panel->indexOfChild(box), i);
    }
    QCOMPARE(heard, shown);
    for (QCheckBox *b : window.pnlDrives->boxes()) {
        if (b->isHidden())
            QCOMPARE(panel->indexOfChild(QAccessible::queryAccessibleInterface(b)), -1);
    }
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&window);
    // The drive list is a child widget of the window as well, so a count of 1 shows that it is
    // left out.
    QCOMPARE(face->childCount(), 1);
    QCOMPARE(face->child(0), panel);
    QCOMPARE(face->indexOfChild(QAccessible::queryAccessibleInterface(window.cbDrive)), -1);
}

void TestDrivePanel::tooltipNamesTheHostDirectory()
{
    DriveFixture fixture(QStringLiteral("CD"));
    FileServices files(fixture.drives);
    PanelWindow window(files);
    zv::fillDrivePanel(&window, window.cbDrive);
    QCOMPARE(window.pnlDrives->box(1)->toolTip(), fixture.root('C'));
    QCOMPARE(window.pnlDrives->box(2)->toolTip(), fixture.root('D'));
}

void TestDrivePanel::currentDriveTickedOnEveryFill()
{
    DriveFixture fixture(QStringLiteral("ABCD"));
    FileServices files(fixture.drives);
    // C is made the current drive before the first fill, as this is the drive that a fill ticks.
    // With drives A to D it stands in box 3.
    QVERIFY(files.changeDir(QStringLiteral("C:\\")));
    PanelWindow window(files);
    QCheckBox *c = window.pnlDrives->box(3);

    zv::fillDrivePanel(&window, window.cbDrive);
    QVERIFY(c->isChecked());
    QCOMPARE(window.clicks, 1); // ticking ran the handler, as a click does

    zv::fillDrivePanel(&window, window.cbDrive);
    QCOMPARE(window.clicks, 1); // an already ticked box does not change

    c->click(); // the user unticks it
    QVERIFY(!c->isChecked());
    QCOMPARE(window.clicks, 2);
    zv::fillDrivePanel(&window, window.cbDrive);
    QVERIFY(c->isChecked());
    QCOMPARE(window.clicks, 3);
}

void TestDrivePanel::userTickStays()
{
    DriveFixture fixture(QStringLiteral("ABCD"));
    FileServices files(fixture.drives);
    QVERIFY(files.changeDir(QStringLiteral("C:\\")));
    PanelWindow window(files);
    zv::fillDrivePanel(&window, window.cbDrive);
    // Box 4 is D, which is not the current drive. The second fill must tick C without clearing D.
    window.pnlDrives->box(4)->click();
    zv::fillDrivePanel(&window, window.cbDrive);
    QStringList ticked;
    for (QCheckBox *b : window.pnlDrives->boxes()) {
        if (b->isChecked())
            ticked << b->text();
    }
    QCOMPARE(ticked, (QStringList {"C:", "D:"}));
}

void TestDrivePanel::driveReadiness_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<bool>("ready");
    QTest::newRow("upper-case letter of a drive") << QChar(u'C') << true;
    QTest::newRow("lower-case letter of the same drive") << QChar(u'c') << true;
    QTest::newRow("drive whose directory is missing") << QChar(u'B') << false;
    QTest::newRow("same, lower case") << QChar(u'b') << false;
    QTest::newRow("letter with no drive") << QChar(u'Z') << false;
}

void TestDrivePanel::driveReadiness()
{
    QFETCH(QChar, letter);
    QFETCH(bool, ready);
    // B is in the table without a directory and Z is not in it at all; both give false rather than
    // an error.
    DriveFixture fixture(QStringLiteral("BC"), QStringLiteral("B"));
    FileServices files(fixture.drives);
    QCOMPARE(zv::isDriveReady(letter, files), ready);
}

void TestDrivePanel::letterThatIsNoLetter_data()
{
    QTest::addColumn<QChar>("character");
    QTest::newRow("a digit") << QChar(u'1');
    // '@' and '[' are the direct neighbours of A and Z in ASCII, so they catch a range check that
    // is off by one. Unicode counts é as a letter, so a general letter test would let it through.
    QTest::newRow("just before A") << QChar(u'@');
    QTest::newRow("just after Z") << QChar(u'[');
    QTest::newRow("a letter beyond ASCII") << QChar(u'é');
}

void TestDrivePanel::letterThatIsNoLetter()
{
    QFETCH(QChar, character);
    DriveFixture fixture(QStringLiteral("C"));
    FileServices files(fixture.drives);
    try {
        zv::isDriveReady(character, files);
        // Returns from the test when no exception came. An exception of another type is not caught
        // below and fails the test as well.
        QFAIL("no error raised");
    } catch (const zv::EConvertError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Not a valid drive ID"));
    }
}

void TestDrivePanel::diskSize()
{
    DriveFixture fixture(QStringLiteral("BC"), QStringLiteral("B"));
    FileServices files(fixture.drives);
    // Drives are numbered from A = 1: 3 is C, which has a directory, 2 is B, whose directory is
    // missing, and 26 is Z, which has no drive. Both failures give -1, so a caller must check for
    // it before using the size as a number.
    QVERIFY(zv::diskSizeBytes(3, files) > 0);
    QCOMPARE(zv::diskSizeBytes(2, files), std::int64_t(-1));
    QCOMPARE(zv::diskSizeBytes(26, files), std::int64_t(-1));
}

// The drives label's mnemonic used to toggle the first drive (a label clicks a buddy
// that is a button) or to do nothing (a panel takes no focus).
void TestDrivePanel::labelMnemonicFocusesFirstBox()
{
    DriveFixture drives(QStringLiteral("CD"));
    FileServices files(drives.drives);
    PanelWindow window(files);
    auto *label = new QLabel(QStringLiteral("D&rives:"), &window);
    label->setBuddy(window.pnlDrives);
    auto *other = new QPushButton(QStringLiteral("&Other"), &window);
    other->move(0, 200);
    window.show();
    // Shortcuts and QApplication::focusWidget() depend on the window being active, not merely
    // shown.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Filling can tick a box and run the handler, so it comes before the tick state and the click
    // count are noted.
    fillDrivePanel(&window, window.cbDrive);
    // Focus starts elsewhere, so finding it on box 1 afterwards proves that the key moved it.
    other->setFocus();
    const bool ticked = window.pnlDrives->box(1)->isChecked();
    const int clicks = window.clicks;

    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), window.pnlDrives->box(1));
    QCOMPARE(window.pnlDrives->box(1)->isChecked(), ticked);
    QCOMPARE(window.clicks, clicks);
}

void TestDrivePanel::longStatusTextNeverWidensTheWindow()
{
    StatusWindow statusWindow(400);
    QWidget &window = statusWindow.window;
    zv::StatusPanel *status = statusWindow.status;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 3 + 300 * 10 + 4 = 3007 characters, far more than 400 pixels can hold.
    const QString deep = QStringLiteral("C:\\") + QStringLiteral("directory\\").repeated(300) + QStringLiteral("last");
    status->setText(deep);
    // Lets a layout request posted by setText() take effect; otherwise the width would be read
    // before the window had a chance to grow.
    QCoreApplication::processEvents();
    QCOMPARE(window.width(), 400);
    // A layout keeps its window at least as wide as its minimum size hint, so the hint must not
    // follow the text either.
    QVERIFY(window.minimumSizeHint().width() < 400);
    QCOMPARE(status->text(), deep);
    QCOMPARE(status->toolTip(), deep);
    // Cut in the middle: the drive and the last directory stay in sight.
    const QString shown = status->shownText();
    QVERIFY2(shown.size() < deep.size() && shown.startsWith(QStringLiteral("C:\\directory"))
            && shown.endsWith(QStringLiteral("\\last")) && shown.contains(QChar(0x2026)),
        qPrintable(shown));
}

void TestDrivePanel::statusPanelIsReadByItsText()
{
    StatusWindow shown(300);
    zv::StatusPanel *status = shown.status;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    // The same interface is used to the end of the test, so the name must follow the panel's
    // current text.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(status);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::StaticText);
    // Empty at first: the object name is never read.
    QCOMPARE(face->text(QAccessible::Name), QString());

    // Each text as it is set, the whole of it where the panel shows it elided, read once:
    // the tooltip, the same text, is no description besides.
    const QString deep = QStringLiteral("C:\\") + QStringLiteral("directory\\").repeated(40) + QStringLiteral("last");
    for (const QString &text : {QStringLiteral("Files : 12"), deep, QStringLiteral("1 file selected")}) {
        status->setText(text);
        QCOMPARE(face->text(QAccessible::Name), text);
        QCOMPARE(face->text(QAccessible::Description), QString());
        // Expects the two short texts to be shown in full and the deep one, of 407 characters, to
        // be cut.
        QCOMPARE(status->shownText() == text, text != deep);
    }
    status->clear();
    QCOMPARE(face->text(QAccessible::Name), QString());
}

void TestDrivePanel::deepStatusTextElidedAsWhole_data()
{
    // Paths thousands of levels deep, of names that lay out in different ways; the panel
    // elides from their ends only what it can tell is the whole text's elision.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    // 201 characters that take the width of about one, so a guess at how much text fits, made from
    // the character count, goes badly wrong here.
    const QString combining = u"e"_s + QString(200, QChar(0x0301)); // marks of no width
    const struct {
        const char *tag;
        QString name;
    } names[] {{"ASCII", u"d"_s}, {"accented", u"\u00e9t\u00e9"_s}, {"wide", u"\u6587\u4ef6"_s},
        {"surrogate pairs", u"\U0001F600x"_s}, {"right to left", u"\u0645\u0644\u0641"_s},
        {"combining marks", combining}};
    for (const auto &n : names) {
        for (const int width : {60, 400}) {
            QTest::addRow("%s, %d pixels", n.tag, width) << n.name << width;
        }
    }
}

void TestDrivePanel::deepStatusTextElidedAsWhole()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    StatusWindow statusWindow(width);
    zv::StatusPanel *status = statusWindow.status;
    QVERIFY(QTest::qWaitForWindowExposed(&statusWindow.window));
    QString deep = u"C:\\"_s;
    for (int level = 0; level < 3000; ++level)
        deep += name + QString::number(level % 10) + u'\\';
    deep += u"last"_s;
    status->setText(deep);
    // Must equal the width that the panel itself elides to; if the panel's margins change, the 6
    // has to change with them.
    const int room = status->contentsRect().width() - 6; // the text's margins
    QCOMPARE(status->shownText(), status->fontMetrics().elidedText(deep, Qt::ElideMiddle, room));
    // Makes sure that something was cut, since the comparison above would also hold if both sides
    // returned the whole text.
    QVERIFY(status->shownText().size() < deep.size());
}

// Supplies main() and the application object, which must exist before any widget is created.
QTEST_MAIN(TestDrivePanel)
#include "test_drivepanel.moc"
