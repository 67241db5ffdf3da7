// The windows fit their font: at the default font each keeps the geometry it was drawn
// with; at other sizes, resolutions, palettes and locales no two visible siblings run
// into each other, no text lacks room, and every window fits on a laptop's screen.

#include "shell/application.h"

#include "common/tablistbox.h"
#include "common/tests/windowfit.h"
#include "dirhog/dirhogwindow.h"
#include "finder/finderwindow.h"
#include "modfiles/datepicker.h"
#include "modfiles/modifiedfileswindow.h"
#include "shell/contactdialog.h"
#include "shell/launcherwindow.h"
#include "shell/settingsdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zv;

namespace
{

// The smallest screen the windows are made to fit without scrolling at 16 pt.
constexpr QSize laptopScreen(1366, 768);

// A window in one of the states the tests look at.
struct WindowState {
    const char *name; // "window/state"
    // The key by which Desk::open() chooses the window. Two states can share it, as
    // "dirHogs/shown" and "dirHogs/listed" do; they differ in `listed`.
    const char *window;
    bool listed; // after a scan that listed lines: the list commands are shown
};

// The test rows carry an index into this table, and defaultPlaces refers to it by name. A new
// state therefore needs a branch in Desk::open() for its window and its own lines in
// defaultPlaces, or defaultGeometry() reports each widget it shows as unexpected.
const WindowState windowStates[] = {
    {"launcher", "launcher", false},
    {"duplicates/shown", "duplicates", false},
    {"duplicates/listed", "duplicates", true},
    {"fileHogs/shown", "fileHogs", false},
    {"fileHogs/listed", "fileHogs", true},
    {"modifiedFiles/shown", "modifiedFiles", false},
    {"modifiedFiles/listed", "modifiedFiles", true},
    {"datePicker", "datePicker", false},
    {"dirHogs/shown", "dirHogs", false},
    {"dirHogs/listed", "dirHogs", true},
    {"settings", "settings", false},
    {"contact", "contact", false},
};

// Gives the position of a state in windowStates, so that a test can name the state it wants
// instead of relying on the order of the table: "fileHogs/shown" gives 3 and "dirHogs/shown" gives
// 8. A name that is not there ends the program, since a wrong index would quietly test another
// window.
int stateIndex(const char *name)
{
    for (int i = 0; i < int(std::size(windowStates)); ++i) {
        if (qstrcmp(windowStates[i].name, name) == 0)
            return i;
    }
    qFatal("no window state %s", name);
}

// Where every visible widget of each window state stands at the default font, DejaVu Sans
// 9 pt at 96 dpi, on the laptop's screen with drives C: and D:: as the windows were drawn,
// but for the few widths that their texts need there (the drive boxes' 39 pixels, the
// contact buttons, "Confirm deletions?" of the modified files, which stands 8 pixels
// further left to have them between Clipboard and the drives).
struct Place {
    // Equal to the name of a WindowState; defaultGeometry() picks a state's lines by comparing the
    // two as text.
    const char *state;
    // The key that test::placesInWindow() gives the widget; "window" stands for the window itself.
    const char *name;
    // Widgets are measured from the window's top left corner, not from their parent's: driveBox1
    // of the finder stands at (428, 14) inside a drivePanel at (420, 8). The "window" line is
    // measured on the screen: the finder, 625 by 406, stands at (370, 181), the middle of 1366 by
    // 768, as (1366 - 625) / 2 is 370 and (768 - 406) / 2 is 181.
    QRect rect;
};

// clang-format off
const Place defaultPlaces[] = {
    {"launcher", "closeButton", QRect(176, 238, 133, 33)},
    {"launcher", "contactButton", QRect(336, 238, 138, 33)},
    {"launcher", "dirHogsButton", QRect(19, 181, 185, 35)},
    {"launcher", "dirHogsPanel", QRect(11, 173, 463, 51)},
    {"launcher", "dirHogsText", QRect(216, 175, 250, 47)},
    {"launcher", "duplicatesButton", QRect(19, 16, 185, 35)},
    {"launcher", "duplicatesPanel", QRect(11, 8, 463, 51)},
    {"launcher", "duplicatesText", QRect(216, 10, 250, 47)},
    {"launcher", "fileHogsButton", QRect(19, 71, 185, 35)},
    {"launcher", "fileHogsPanel", QRect(11, 63, 463, 51)},
    {"launcher", "fileHogsText", QRect(216, 65, 250, 47)},
    {"launcher", "modifiedFilesButton", QRect(19, 126, 185, 35)},
    {"launcher", "modifiedFilesPanel", QRect(11, 118, 463, 51)},
    {"launcher", "modifiedFilesText", QRect(216, 120, 250, 47)},
    {"launcher", "settingsButton", QRect(11, 238, 133, 33)},
    {"launcher", "window", QRect(440, 241, 485, 285)},
    {"duplicates/shown", "allFilesLabel", QRect(114, 80, 120, 18)},
    {"duplicates/shown", "closeButton", QRect(258, 146, 82, 25)},
    {"duplicates/shown", "contentsButton", QRect(173, 146, 82, 25)},
    {"duplicates/shown", "driveBox1", QRect(428, 14, 39, 22)},
    {"duplicates/shown", "driveBox2", QRect(428, 38, 39, 22)},
    {"duplicates/shown", "drivePanel", QRect(420, 8, 201, 128)},
    {"duplicates/shown", "drivesLabel", QRect(364, 8, 52, 18)},
    {"duplicates/shown", "exactButton", QRect(88, 146, 82, 25)},
    {"duplicates/shown", "optionsPanel", QRect(0, 0, 625, 176)},
    {"duplicates/shown", "patternBox", QRect(8, 78, 100, 22)},
    {"duplicates/shown", "patternLabel", QRect(8, 58, 200, 18)},
    {"duplicates/shown", "resultList", QRect(0, 176, 625, 208)},
    {"duplicates/shown", "resultListHeader", QRect(1, 177, 623, 18)},
    {"duplicates/shown", "scanButton", QRect(3, 146, 82, 25)},
    {"duplicates/shown", "scanStatus", QRect(314, 386, 309, 18)},
    {"duplicates/shown", "selectionStatus", QRect(2, 386, 310, 18)},
    {"duplicates/shown", "statusBar", QRect(0, 384, 625, 22)},
    {"duplicates/shown", "thresholdBox", QRect(8, 28, 80, 22)},
    {"duplicates/shown", "thresholdLabel", QRect(8, 8, 240, 18)},
    {"duplicates/shown", "thresholdUnitLabel", QRect(94, 30, 160, 18)},
    {"duplicates/shown", "window", QRect(370, 181, 625, 406)},
    {"duplicates/listed", "allFilesLabel", QRect(114, 80, 120, 18)},
    {"duplicates/listed", "clipboardButton", QRect(513, 146, 91, 25)},
    {"duplicates/listed", "closeButton", QRect(258, 146, 82, 25)},
    {"duplicates/listed", "confirmDeletionsBox", QRect(200, 110, 170, 22)},
    {"duplicates/listed", "contentsButton", QRect(173, 146, 82, 25)},
    {"duplicates/listed", "deleteButton", QRect(343, 146, 82, 25)},
    {"duplicates/listed", "driveBox1", QRect(428, 14, 39, 22)},
    {"duplicates/listed", "driveBox2", QRect(428, 38, 39, 22)},
    {"duplicates/listed", "drivePanel", QRect(420, 8, 201, 128)},
    {"duplicates/listed", "drivesLabel", QRect(364, 8, 52, 18)},
    {"duplicates/listed", "exactButton", QRect(88, 146, 82, 25)},
    {"duplicates/listed", "optionsPanel", QRect(0, 0, 625, 176)},
    {"duplicates/listed", "patternBox", QRect(8, 78, 100, 22)},
    {"duplicates/listed", "patternLabel", QRect(8, 58, 200, 18)},
    {"duplicates/listed", "printButton", QRect(428, 146, 82, 25)},
    {"duplicates/listed", "resultList", QRect(0, 176, 625, 208)},
    {"duplicates/listed", "resultListHeader", QRect(1, 177, 623, 18)},
    {"duplicates/listed", "scanButton", QRect(3, 146, 82, 25)},
    {"duplicates/listed", "scanStatus", QRect(314, 386, 309, 18)},
    {"duplicates/listed", "selectButton", QRect(88, 109, 82, 25)},
    {"duplicates/listed", "selectionStatus", QRect(2, 386, 310, 18)},
    {"duplicates/listed", "statusBar", QRect(0, 384, 625, 22)},
    {"duplicates/listed", "thresholdBox", QRect(8, 28, 80, 22)},
    {"duplicates/listed", "thresholdLabel", QRect(8, 8, 240, 18)},
    {"duplicates/listed", "thresholdUnitLabel", QRect(94, 30, 160, 18)},
    {"duplicates/listed", "window", QRect(370, 181, 625, 406)},
    {"fileHogs/shown", "allFilesLabel", QRect(114, 80, 120, 18)},
    {"fileHogs/shown", "closeButton", QRect(88, 146, 82, 25)},
    {"fileHogs/shown", "driveBox1", QRect(428, 14, 39, 22)},
    {"fileHogs/shown", "driveBox2", QRect(428, 38, 39, 22)},
    {"fileHogs/shown", "drivePanel", QRect(420, 8, 201, 128)},
    {"fileHogs/shown", "drivesLabel", QRect(364, 8, 52, 18)},
    {"fileHogs/shown", "optionsPanel", QRect(0, 0, 625, 176)},
    {"fileHogs/shown", "patternBox", QRect(8, 78, 100, 22)},
    {"fileHogs/shown", "patternLabel", QRect(8, 58, 200, 18)},
    {"fileHogs/shown", "resultList", QRect(0, 176, 625, 208)},
    {"fileHogs/shown", "resultListHeader", QRect(1, 177, 623, 18)},
    {"fileHogs/shown", "scanButton", QRect(3, 146, 82, 25)},
    {"fileHogs/shown", "scanStatus", QRect(314, 386, 309, 18)},
    {"fileHogs/shown", "selectionStatus", QRect(2, 386, 310, 18)},
    {"fileHogs/shown", "sortByAgeBox", QRect(8, 110, 160, 22)},
    {"fileHogs/shown", "statusBar", QRect(0, 384, 625, 22)},
    {"fileHogs/shown", "thresholdBox", QRect(8, 28, 80, 22)},
    {"fileHogs/shown", "thresholdLabel", QRect(8, 8, 240, 18)},
    {"fileHogs/shown", "thresholdUnitLabel", QRect(94, 30, 160, 18)},
    {"fileHogs/shown", "window", QRect(370, 181, 625, 406)},
    {"fileHogs/listed", "allFilesLabel", QRect(114, 80, 120, 18)},
    {"fileHogs/listed", "clipboardButton", QRect(343, 146, 91, 25)},
    {"fileHogs/listed", "closeButton", QRect(88, 146, 82, 25)},
    {"fileHogs/listed", "confirmDeletionsBox", QRect(200, 110, 170, 22)},
    {"fileHogs/listed", "deleteButton", QRect(173, 146, 82, 25)},
    {"fileHogs/listed", "driveBox1", QRect(428, 14, 39, 22)},
    {"fileHogs/listed", "driveBox2", QRect(428, 38, 39, 22)},
    {"fileHogs/listed", "drivePanel", QRect(420, 8, 201, 128)},
    {"fileHogs/listed", "drivesLabel", QRect(364, 8, 52, 18)},
    {"fileHogs/listed", "optionsPanel", QRect(0, 0, 625, 176)},
    {"fileHogs/listed", "patternBox", QRect(8, 78, 100, 22)},
    {"fileHogs/listed", "patternLabel", QRect(8, 58, 200, 18)},
    {"fileHogs/listed", "printButton", QRect(258, 146, 82, 25)},
    {"fileHogs/listed", "resultList", QRect(0, 176, 625, 208)},
    {"fileHogs/listed", "resultListHeader", QRect(1, 177, 623, 18)},
    {"fileHogs/listed", "scanButton", QRect(3, 146, 82, 25)},
    {"fileHogs/listed", "scanStatus", QRect(314, 386, 309, 18)},
    {"fileHogs/listed", "selectionStatus", QRect(2, 386, 310, 18)},
    {"fileHogs/listed", "sortByAgeBox", QRect(8, 110, 160, 22)},
    {"fileHogs/listed", "statusBar", QRect(0, 384, 625, 22)},
    {"fileHogs/listed", "thresholdBox", QRect(8, 28, 80, 22)},
    {"fileHogs/listed", "thresholdLabel", QRect(8, 8, 240, 18)},
    {"fileHogs/listed", "thresholdUnitLabel", QRect(94, 30, 160, 18)},
    {"fileHogs/listed", "window", QRect(370, 181, 625, 406)},
    {"modifiedFiles/shown", "closeButton", QRect(96, 96, 82, 25)},
    {"modifiedFiles/shown", "controlsPanel", QRect(0, 0, 613, 178)},
    {"modifiedFiles/shown", "driveBox1", QRect(416, 32, 39, 22)},
    {"modifiedFiles/shown", "driveBox2", QRect(416, 56, 39, 22)},
    {"modifiedFiles/shown", "drivePanel", QRect(408, 26, 201, 128)},
    {"modifiedFiles/shown", "drivesLabel", QRect(408, 6, 52, 14)},
    {"modifiedFiles/shown", "endCalendarButton", QRect(210, 58, 24, 22)},
    {"modifiedFiles/shown", "endDateEdit", QRect(110, 58, 96, 22)},
    {"modifiedFiles/shown", "endDateLabel", QRect(8, 62, 88, 14)},
    {"modifiedFiles/shown", "promptLabel", QRect(8, 6, 327, 14)},
    {"modifiedFiles/shown", "resultList", QRect(0, 178, 613, 204)},
    {"modifiedFiles/shown", "resultListHeader", QRect(1, 179, 611, 20)},
    {"modifiedFiles/shown", "scanStatus", QRect(0, 385, 458, 18)},
    {"modifiedFiles/shown", "selectionStatus", QRect(460, 385, 153, 18)},
    {"modifiedFiles/shown", "startButton", QRect(8, 96, 82, 25)},
    {"modifiedFiles/shown", "startCalendarButton", QRect(210, 30, 24, 22)},
    {"modifiedFiles/shown", "startDateEdit", QRect(110, 30, 96, 22)},
    {"modifiedFiles/shown", "startDateLabel", QRect(8, 34, 94, 14)},
    {"modifiedFiles/shown", "statusBar", QRect(0, 382, 613, 24)},
    {"modifiedFiles/shown", "window", QRect(372, 179, 613, 406)},
    {"modifiedFiles/listed", "clipboardButton", QRect(184, 128, 82, 25)},
    {"modifiedFiles/listed", "closeButton", QRect(96, 96, 82, 25)},
    {"modifiedFiles/listed", "confirmDeletionsBox", QRect(268, 130, 138, 22)},
    {"modifiedFiles/listed", "controlsPanel", QRect(0, 0, 613, 178)},
    {"modifiedFiles/listed", "deleteButton", QRect(8, 128, 82, 25)},
    {"modifiedFiles/listed", "driveBox1", QRect(416, 32, 39, 22)},
    {"modifiedFiles/listed", "driveBox2", QRect(416, 56, 39, 22)},
    {"modifiedFiles/listed", "drivePanel", QRect(408, 26, 201, 128)},
    {"modifiedFiles/listed", "drivesLabel", QRect(408, 6, 52, 14)},
    {"modifiedFiles/listed", "endCalendarButton", QRect(210, 58, 24, 22)},
    {"modifiedFiles/listed", "endDateEdit", QRect(110, 58, 96, 22)},
    {"modifiedFiles/listed", "endDateLabel", QRect(8, 62, 88, 14)},
    {"modifiedFiles/listed", "printButton", QRect(96, 128, 82, 25)},
    {"modifiedFiles/listed", "promptLabel", QRect(8, 6, 327, 14)},
    {"modifiedFiles/listed", "resultList", QRect(0, 178, 613, 204)},
    {"modifiedFiles/listed", "resultListHeader", QRect(1, 179, 611, 20)},
    {"modifiedFiles/listed", "scanStatus", QRect(0, 385, 458, 18)},
    {"modifiedFiles/listed", "selectionStatus", QRect(460, 385, 153, 18)},
    {"modifiedFiles/listed", "startButton", QRect(8, 96, 82, 25)},
    {"modifiedFiles/listed", "startCalendarButton", QRect(210, 30, 24, 22)},
    {"modifiedFiles/listed", "startDateEdit", QRect(110, 30, 96, 22)},
    {"modifiedFiles/listed", "startDateLabel", QRect(8, 34, 94, 14)},
    {"modifiedFiles/listed", "statusBar", QRect(0, 382, 613, 24)},
    {"modifiedFiles/listed", "window", QRect(372, 179, 613, 406)},
    {"datePicker", "calendar", QRect(16, 40, 330, 128)},
    {"datePicker", "calendarFrame", QRect(8, 8, 346, 166)},
    {"datePicker", "cancelButton", QRect(184, 182, 82, 25)},
    {"datePicker", "nextMonthButton", QRect(322, 14, 24, 22)},
    {"datePicker", "okButton", QRect(96, 182, 82, 25)},
    {"datePicker", "previousMonthButton", QRect(16, 14, 24, 22)},
    {"datePicker", "titleLabel", QRect(44, 14, 274, 22)},
    {"datePicker", "window", QRect(497, 275, 362, 215)},
    {"dirHogs/shown", "allDirsButton", QRect(146, 84, 130, 25)},
    {"dirHogs/shown", "treeButton", QRect(284, 84, 110, 25)},
    {"dirHogs/shown", "showFilesBox", QRect(284, 114, 110, 20)},
    {"dirHogs/shown", "allModeLabel", QRect(8, 42, 44, 16)},
    {"dirHogs/shown", "allModeText", QRect(54, 42, 340, 32)},
    {"dirHogs/shown", "closeButton", QRect(8, 140, 82, 25)},
    {"dirHogs/shown", "controlPanel", QRect(0, 0, 609, 176)},
    {"dirHogs/shown", "driveBox1", QRect(412, 28, 39, 22)},
    {"dirHogs/shown", "driveBox2", QRect(412, 52, 39, 22)},
    {"dirHogs/shown", "drivePanel", QRect(404, 22, 201, 128)},
    {"dirHogs/shown", "drivesLabel", QRect(404, 4, 80, 16)},
    {"dirHogs/shown", "mainDirsButton", QRect(8, 84, 130, 25)},
    {"dirHogs/shown", "mainModeLabel", QRect(8, 6, 44, 16)},
    {"dirHogs/shown", "mainModeText", QRect(54, 6, 340, 32)},
    {"dirHogs/shown", "resultList", QRect(0, 176, 609, 208)},
    {"dirHogs/shown", "resultListHeader", QRect(1, 177, 607, 20)},
    {"dirHogs/shown", "scanStatus", QRect(0, 384, 609, 20)},
    {"dirHogs/shown", "statusBar", QRect(0, 384, 609, 20)},
    {"dirHogs/shown", "window", QRect(370, 180, 609, 404)},
    {"dirHogs/listed", "allDirsButton", QRect(146, 84, 130, 25)},
    {"dirHogs/listed", "treeButton", QRect(284, 84, 110, 25)},
    {"dirHogs/listed", "showFilesBox", QRect(284, 114, 110, 20)},
    {"dirHogs/listed", "allModeLabel", QRect(8, 42, 44, 16)},
    {"dirHogs/listed", "allModeText", QRect(54, 42, 340, 32)},
    {"dirHogs/listed", "clipboardButton", QRect(278, 140, 82, 25)},
    {"dirHogs/listed", "closeButton", QRect(8, 140, 82, 25)},
    {"dirHogs/listed", "controlPanel", QRect(0, 0, 609, 176)},
    {"dirHogs/listed", "deleteButton", QRect(98, 140, 82, 25)},
    {"dirHogs/listed", "driveBox1", QRect(412, 28, 39, 22)},
    {"dirHogs/listed", "driveBox2", QRect(412, 52, 39, 22)},
    {"dirHogs/listed", "drivePanel", QRect(404, 22, 201, 128)},
    {"dirHogs/listed", "drivesLabel", QRect(404, 4, 80, 16)},
    {"dirHogs/listed", "mainDirsButton", QRect(8, 84, 130, 25)},
    {"dirHogs/listed", "mainModeLabel", QRect(8, 6, 44, 16)},
    {"dirHogs/listed", "mainModeText", QRect(54, 6, 340, 32)},
    {"dirHogs/listed", "printButton", QRect(188, 140, 82, 25)},
    {"dirHogs/listed", "resultList", QRect(0, 176, 609, 208)},
    {"dirHogs/listed", "resultListHeader", QRect(1, 177, 607, 20)},
    {"dirHogs/listed", "scanStatus", QRect(0, 384, 609, 20)},
    {"dirHogs/listed", "statusBar", QRect(0, 384, 609, 20)},
    {"dirHogs/listed", "window", QRect(370, 180, 609, 404)},
    {"settings", "buttons", QRect(11, 173, 261, 22)},
    {"settings", "cancelButton", QRect(192, 173, 80, 22)},
    {"settings", "confirmByContentBox", QRect(11, 89, 261, 20)},
    {"settings", "diskUsageBox", QRect(11, 37, 261, 20)},
    {"settings", "hostPathsBox", QRect(11, 115, 261, 20)},
    {"settings", "includeHiddenBox", QRect(11, 11, 261, 20)},
    {"settings", "moveToTrashBox", QRect(11, 63, 261, 20)},
    {"settings", "okButton", QRect(106, 173, 80, 22)},
    {"settings", "sizeUnitsBox", QRect(11, 141, 261, 20)},
    {"settings", "window", QRect(541, 280, 283, 206)},
    {"contact", "contactFrame", QRect(8, 8, 286, 177)},
    {"contact", "contactLine1", QRect(65, 57, 220, 18)},
    {"contact", "contactLine2", QRect(65, 77, 220, 18)},
    {"contact", "contactLine3", QRect(65, 97, 220, 18)},
    {"contact", "contactLine4", QRect(65, 117, 220, 18)},
    {"contact", "contactLine5", QRect(65, 137, 220, 18)},
    {"contact", "contactLine6", QRect(65, 157, 220, 18)},
    {"contact", "contactPanel", QRect(9, 9, 284, 175)},
    {"contact", "iconLabel", QRect(17, 17, 32, 32)},
    {"contact", "makerLabel", QRect(65, 37, 220, 18)},
    {"contact", "okButton", QRect(113, 197, 80, 27)},
    {"contact", "productLabel", QRect(65, 17, 220, 18)},
    {"contact", "window", QRect(531, 265, 302, 237)},
};
// clang-format on

// The program's windows over a drive C: with two files of one name and an empty D:, and
// the dialogs they open; made after the test has set the font, palette and locale.
class Desk
{
public:
    // The settings are kept in `store`, or in a file of the desk's own.
    explicit Desk(const QString &store = QString())
    {
        // The order of the steps matters: the folders and files come first, then the file services
        // that map drives onto them, then the windows, which are handed references to those
        // services.
        QDir root(m_dir.path());
        for (const char *path : {"c/one", "c/two", "d"})
            require(root.mkpath(QString::fromLatin1(path)), path);
        // Both files get the same name and the same bytes, so a search for duplicates has a pair
        // to list. Each QFile is closed at the end of its round, which puts the bytes on disk
        // before a scan reads them.
        for (const char *path : {"c/one/report.doc", "c/two/report.doc"}) {
            QFile file(root.filePath(QString::fromLatin1(path)));
            require(file.open(QIODevice::WriteOnly), path);
            file.write("the same name in two places\n");
        }
        // The drives C: and D: are folders of the temporary tree, given as encoded path bytes.
        // Drive boxes in the windows therefore do not depend on the machine's own disks, and a
        // scan stays inside the tree.
        m_files = std::make_unique<FileServices>(
            std::vector<Drive> {{'C', QFile::encodeName(root.filePath(QStringLiteral("c")))},
                {'D', QFile::encodeName(root.filePath(QStringLiteral("d")))}});
        require(m_files->changeDir(QStringLiteral("C:\\")), "C:");
        // Without a store the file lies in the desk's own temporary folder and vanishes with it. A
        // test that wants a second desk to find the settings of the first must pass a path that
        // outlives both.
        m_store = store.isEmpty() ? root.filePath(QStringLiteral("zorvane.conf")) : store;
        // The printer and the settings are passed as functions that make a new object when called.
        // The settings function holds its own copy of the path, so it does not depend on m_store
        // later, and it opens the file as INI, the same format in which placeOffScreenComesBack()
        // writes to it.
        m_windows = std::make_unique<ZorvaneWindows>(
            *m_files, m_messages, m_clipboard, [] { return std::make_unique<RecordingPrinterChannel>(); }, m_pump,
            [store = m_store] { return std::make_unique<QSettings>(store, QSettings::IniFormat); });
        m_windows->launcher().show();
    }

    // Shows the window of `state` and returns it, once it is on the screen.
    QWidget *open(const WindowState &state)
    {
        // The wrapper makes == compare the characters; between two plain char pointers it would
        // compare addresses.
        const QByteArray which(state.window);
        QWidget *window = nullptr;
        if (which == "launcher") {
            window = &m_windows->launcher();
        } else if (which == "duplicates" || which == "fileHogs") {
            // The finder serves both the duplicates and the file hogs, so the mode is set before
            // the window is shown. placesAreKept() uses this to go from one to the other on the
            // same desk.
            m_windows->finder().setDupMode(which == "duplicates");
            window = &m_windows->finder();
        } else if (which == "modifiedFiles" || which == "datePicker") {
            // The date picker is opened over the modified-files window, so that window is shown
            // first for both states and the picker is made further down.
            window = &m_windows->modifiedFiles();
        } else if (which == "dirHogs") {
            window = &m_windows->dirHog();
        } else if (which == "settings") {
            // Assigning to m_dialog destroys the dialog of an earlier call, so a pointer that
            // open() returned for a dialog is good only until the next dialog is opened.
            m_dialog = std::make_unique<SettingsDialog>(m_windows->launcher().settings(), &m_windows->launcher());
            window = m_dialog.get();
        } else if (which == "contact") {
            m_dialog = std::make_unique<ContactDialog>(&m_windows->launcher());
            window = m_dialog.get();
        }
        window->show();
        // Geometry is final only once the window system has shown the window. If that does not
        // happen in time the caller gets null, which the tests check with QVERIFY before they
        // measure.
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        // Scanning comes after the window is exposed, so that the list commands appear in a window
        // that is already laid out, as they do for a user.
        if (state.listed)
            scan(*window);
        // The layouts that the scan's end asked for are done.
        settle();
        if (which == "datePicker") {
            // The picker is kept under its own type until the date is set, because m_dialog is a
            // plain QDialog pointer without presetDate(). The fixed date keeps the title and the
            // calendar page the same on whatever day the tests run.
            auto picker = std::make_unique<DatePicker>(window);
            picker->presetDate(QDate(1996, 12, 28));
            m_dialog = std::move(picker);
            window = m_dialog.get();
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                return nullptr;
            settle();
        }
        return window;
    }

    const QString &store() const { return m_store; }

private:
    // The tree the windows walk; the tests cannot go on without it.
    static void require(bool made, const char *what)
    {
        // qFatal() ends the program. A QVERIFY would merely return from this function, and the
        // constructor would go on to build windows over a broken tree.
        if (!made)
            qFatal("could not make %s", what);
    }

    static void settle()
    {
        // One round is not enough for nested layouts: handling a layout request can resize a
        // child, which posts a request of its own. Three rounds let such follow-ups run before
        // anything is measured. It is a fixed number, not a wait for a condition, so deeper
        // nesting could need more.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Starts a scan in whichever tool window it is given, by the controls that window has. The
    // finder has thresholdBox and scanButton, the modified-files window startButton, the directory
    // window mainDirsButton; a name that is not found gives null and is passed over.
    static void scan(QWidget &window)
    {
        // Every file counts, whatever its size.
        if (auto *threshold = window.findChild<QSpinBox *>(QStringLiteral("thresholdBox")))
            threshold->setValue(0);
        for (const char *name : {"scanButton", "startButton", "mainDirsButton"}) {
            if (auto *start = window.findChild<QPushButton *>(QString::fromLatin1(name))) {
                // click() calls the connected slots before it returns, and open() then goes
                // straight on to settle(). The return keeps a second button from being pressed.
                start->click();
                return;
            }
        }
    }

    // Members are destroyed from the last to the first. The folder stands at the top so that it is
    // removed after the windows and services that may still use files in it.
    QTemporaryDir m_dir;
    QString m_store;
    std::unique_ptr<FileServices> m_files;
    ScriptedMessageService m_messages;
    QtClipboardService m_clipboard;
    EventPump m_pump;
    // This follows the services, because it was given references to them and must be gone before
    // they are.
    std::unique_ptr<ZorvaneWindows> m_windows;
    // The dialog has a window of m_windows as its parent, and this pointer owns it as well. Being
    // last it is destroyed first and leaves its parent's list of children; if the parent went
    // first, the dialog would be deleted twice.
    std::unique_ptr<QDialog> m_dialog;
};

// A desktop's look: its general font's size, its palette, its locale.
struct Look {
    // The first half of the row name in fits_data(), so it should be different for each look.
    const char *name;
    // The point size given to DejaVu Sans, the font family that fits() sets for each of the looks.
    int points;
    bool dark;
    const char *locale; // nullptr: the test's own
};

// fits_data() pairs each look with each window state, so one more line here adds twelve rows.
// Large sizes are combined with the dark palette and with other locales because date formats and
// larger text compete for the same room.
const Look looks[] = {
    {"8 pt", 8, false, nullptr},
    {"9 pt", 9, false, nullptr},
    {"11 pt", 11, false, nullptr},
    {"14 pt", 14, false, nullptr},
    {"16 pt", 16, false, nullptr},
    {"11 pt dark", 11, true, nullptr},
    {"16 pt dark de_DE", 16, true, "de_DE"},
    {"14 pt ja_JP", 14, false, "ja_JP"},
    {"16 pt ja_JP", 16, false, "ja_JP"},
};

// A dark Fusion palette: light text on dark grey, as a desktop's dark scheme gives.
QPalette darkPalette()
{
    // setColor() without a colour group sets the active, inactive and disabled colours together,
    // so with this palette disabled text has the same colour as the rest.
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(220, 220, 220);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// Writes a rectangle the way the source does, for example "QRect(8, 8, 82, 25)". A line printed by
// defaultGeometry() can thus go into defaultPlaces unchanged, and failure messages can be searched
// for in the table.
QString placeText(const QRect &r)
{
    return QStringLiteral("QRect(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void defaultGeometry_data();
    void defaultGeometry();
    void fits_data();
    void fits();
    void fitsOtherScreens_data();
    void fitsOtherScreens();
    void placesAreKept_data();
    void placesAreKept();
    void placeOffScreenComesBack_data();
    void placeOffScreenComesBack();

private:
    // The look of the whole application as it was before the first test. Font, palette, locale and
    // regional settings are global, so cleanup() has to put back all four.
    QFont m_font;
    QPalette m_palette;
    QLocale m_locale;
    RegionalSettings m_regional;
};

// QTest calls this once, ahead of the first test, while nothing has changed the look yet.
void TestWindowFit::initTestCase()
{
    m_font = QApplication::font();
    m_palette = QApplication::palette();
    m_locale = QLocale();
    m_regional = RegionalSettings::active();
}

// QTest calls this after each data row, also after one that failed. Without it a row at 16 pt in
// Japanese would leave its look to the next one, and defaultGeometry() relies on the starting
// font. The Desk of the row is a local variable, so its windows are already gone by now.
void TestWindowFit::cleanup()
{
    QApplication::setFont(m_font);
    QApplication::setPalette(m_palette);
    QLocale::setDefault(m_locale);
    RegionalSettings::setActive(m_regional);
}

// The row is named after its state, which allows a single one to be run from the command line, as
// in defaultGeometry:dirHogs/listed.
void TestWindowFit::defaultGeometry_data()
{
    QTest::addColumn<int>("state");
    for (int i = 0; i < int(std::size(windowStates)); ++i)
        QTest::newRow(windowStates[i].name) << i;
}

// Compares what the window shows with the table in both directions and gathers the differences, so
// that one run tells about every widget that moved, is missing or is new, instead of stopping at
// the first.
void TestWindowFit::defaultGeometry()
{
    QFETCH(int, state);
    const WindowState &shown = windowStates[state];
    Desk desk;
    QWidget *window = desk.open(shown);
    QVERIFY(window);
    const QMap<QString, QRect> places = test::placesInWindow(*window);
    // ZV_PRINT_PLACES=1 prints the table's lines of what the windows show now.
    if (qEnvironmentVariableIsSet("ZV_PRINT_PLACES")) {
        // The lines are printed before the comparison, so they come out even when the test fails,
        // which is when they are wanted. noquote() keeps qInfo() from escaping the quotation
        // marks.
        for (auto it = places.begin(); it != places.end(); ++it)
            qInfo().noquote() << QStringLiteral("    {\"%1\", \"%2\", %3},")
                                     .arg(QLatin1String(shown.name), it.key(), placeText(it.value()));
    }
    // Picks the lines of this state out of the whole table. The map holds one rectangle for a
    // name, so if a state listed a name twice the later line would count.
    QMap<QString, QRect> expected;
    for (const Place &p : defaultPlaces) {
        if (QLatin1String(p.state) == QLatin1String(shown.name))
            expected.insert(QString::fromLatin1(p.name), p.rect);
    }
    QStringList differences;
    // The first pass finds widgets that are missing or stand elsewhere. A shift of closeButton
    // reads "closeButton at QRect(88, 146, 82, 25), not QRect(258, 146, 82, 25)".
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!places.contains(it.key()))
            differences << it.key() + QStringLiteral(" is not shown");
        else if (places.value(it.key()) != it.value())
            differences << QStringLiteral("%1 at %2, not %3")
                               .arg(it.key(), placeText(places.value(it.key())), placeText(it.value()));
    }
    // The second pass finds widgets that are shown without a line in the table, for example a list
    // command that appears before a scan.
    for (auto it = places.begin(); it != places.end(); ++it) {
        if (!expected.contains(it.key()))
            differences << QStringLiteral("%1 at %2 is shown too").arg(it.key(), placeText(it.value()));
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral("; "))));
}

// Makes a row for each pair of look and state: 9 looks times 12 states are 108 rows, with names
// such as "16 pt dark de_DE dirHogs/listed".
void TestWindowFit::fits_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<int>("state");
    for (int l = 0; l < int(std::size(looks)); ++l) {
        for (int i = 0; i < int(std::size(windowStates)); ++i)
            QTest::addRow("%s %s", looks[l].name, windowStates[i].name) << l << i;
    }
}

void TestWindowFit::fits()
{
    QFETCH(int, look);
    QFETCH(int, state);
    const Look &desktop = looks[look];
    // The look is set before the Desk is made, because the windows measure their texts while they
    // are built. cleanup() undoes it afterwards.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), desktop.points));
    if (desktop.dark)
        QApplication::setPalette(darkPalette());
    if (desktop.locale) {
        // Two settings have to agree here: the default QLocale, which Qt uses for a QLocale made
        // without a name, and the program's own RegionalSettings, derived from the same locale.
        const QLocale locale(QString::fromLatin1(desktop.locale));
        QLocale::setDefault(locale);
        RegionalSettings::setActive(RegionalSettings::fromLocale(locale));
    }
    Desk desk;
    QWidget *window = desk.open(windowStates[state]);
    QVERIFY(window);
    // The helpers return descriptions of what is wrong, and an empty list passes. The text of the
    // list becomes the failure message.
    const QStringList overlaps = test::overlappingSiblings(*window);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(QStringLiteral("; "))));
    const QStringList clipped = test::clippedTexts(*window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    const QScreen *screen = window->screen();
    // The available area leaves out what a desktop reserves for panels, so it can be smaller than
    // the screen itself.
    const QRect available = screen->availableGeometry();
    QVERIFY2(test::standsInside(*window, available),
        qPrintable(QStringLiteral("%1 on %2").arg(placeText(window->frameGeometry()), placeText(available))));
    // Up to 16 pt at 96 dpi every window fits on the laptop's screen as it is; on a
    // smaller screen, or with bigger text, a window may scroll what it holds.
    if (available.width() >= laptopScreen.width() && available.height() >= laptopScreen.height()
        && screen->logicalDotsPerInch() <= 96) {
        // These two checks are skipped in most runs that fitsOtherScreens() starts: scaled by 2,
        // the 1366 pixels of the screen count as 683, and at 144 dpi the resolution is above 96.
        // The checks before them still apply there.
        QVERIFY2(!test::scrollsItsPage(*window), "the window scrolls what it holds");
        QVERIFY2(test::fitsWithTitleBar(*window, laptopScreen), qPrintable(placeText(window->frameGeometry())));
    }
}

// Each row is an environment variable for the new process. QT_FONT_DPI enlarges text alone, while
// QT_SCALE_FACTOR enlarges everything and so leaves the windows fewer logical pixels.
void TestWindowFit::fitsOtherScreens_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::newRow("fonts at 144 dpi") << "QT_FONT_DPI"
                                      << "144";
    QTest::newRow("fonts at 192 dpi") << "QT_FONT_DPI"
                                      << "192";
    QTest::newRow("scaled by 1.5") << "QT_SCALE_FACTOR"
                                   << "1.5";
    QTest::newRow("scaled by 2") << "QT_SCALE_FACTOR"
                                 << "2";
}

void TestWindowFit::fitsOtherScreens()
{
    // The resolution and the scale are read once, when the application starts: the
    // checks of fits() run again in a process of their own.
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QProcess run;
    // The new process gets a copy of this one's environment with the one variable added or
    // replaced. QT_QPA_PLATFORM comes along as main() changed it; it still begins with
    // "offscreen", so the new process writes a screen file of its own and points to that.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    run.setProcessEnvironment(environment);
    // Merging puts error output and normal output into one stream, so the single readAll() below
    // gets both.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Naming "fits" limits the new process to that one test. Without it the process would run this
    // test too and start further processes without end. "-silent" keeps passing rows out of the
    // output.
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-silent"), QStringLiteral("fits")});
    // The limit is 240000 ms, four minutes for the 108 rows. On a timeout QVERIFY returns, and the
    // destructor of `run` kills the process.
    QVERIFY(run.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    // The exit code means something only after a normal exit, so a crash is checked for first. The
    // code is the number of failed tests, 0 when all passed. Only the last 4000 characters are
    // shown, which keeps the message readable.
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output.right(4000)));
}

// The tool windows, whose places are kept.
void toolWindowRows()
{
    // Selects the states whose name ends in "/shown", one for each tool window: duplicates,
    // fileHogs, modifiedFiles and dirHogs. The row is named by the part before the slash, so
    // "dirHogs/shown" becomes the row "dirHogs" with state 8.
    QTest::addColumn<int>("state");
    for (int i = 0; i < int(std::size(windowStates)); ++i) {
        const QByteArray name(windowStates[i].name);
        if (name.endsWith("/shown"))
            QTest::newRow(name.left(name.indexOf('/')).constData()) << i;
    }
}

// Gives the header of the window's result list, whose section sizes are the column widths, or null
// for a window without such a list.
QHeaderView *listHeader(const QWidget &window)
{
    const auto *list = window.findChild<TabListBox *>(QStringLiteral("resultList"));
    return list ? list->header() : nullptr;
}

void TestWindowFit::placesAreKept_data()
{
    toolWindowRows();
}

void TestWindowFit::placesAreKept()
{
    QFETCH(int, state);
    const WindowState &shown = windowStates[state];
    QTemporaryDir dir;
    // The file lies in a folder of the test, not of a desk, because the first desk and its
    // temporary folder are gone when the second one reads it.
    const QString store = dir.filePath(QStringLiteral("zorvane.conf"));
    // Declared outside the inner block, since the second desk is compared with the same values
    // after the first has been destroyed.
    QPoint position;
    QSize size;
    int firstColumn = 0;
    {
        Desk desk(store);
        QWidget *window = desk.open(shown);
        QVERIFY(window);
        QHeaderView *header = listHeader(*window);
        QVERIFY(header);
        // The changes are small enough to stay on the laptop's screen, where nothing has to
        // correct them. The finder goes from (370, 181) to (310, 226) and from 625 by 406 to 695
        // by 366, so it ends at 1005 across and 592 down.
        position = window->pos() + QPoint(-60, 45);
        size = window->size() + QSize(70, -40);
        // The width is taken from the present one plus 33, so it differs from the default whatever
        // the font makes of that.
        firstColumn = header->sectionSize(0) + 33;
        window->move(position);
        window->resize(size);
        header->resizeSection(0, firstColumn);
        QVERIFY(window->close());
        // Shown again in the same run, the window stands where it was left.
        window = desk.open(shown);
        QCOMPARE(window->pos(), position);
        QCOMPARE(window->size(), size);
        QCOMPARE(listHeader(*window)->sectionSize(0), firstColumn);
        QVERIFY(window->close());
    }
    // And in the next run.
    Desk desk(store);
    // This desk has a new tree, new services and new windows; the settings file is the one thing
    // it shares with the first. What matches below must therefore have been read from that file.
    QWidget *window = desk.open(shown);
    QVERIFY(window);
    QCOMPARE(window->pos(), position);
    QCOMPARE(window->size(), size);
    QCOMPARE(listHeader(*window)->sectionSize(0), firstColumn);
    if (QByteArray(shown.window) == "duplicates") {
        // The file-hog finder's columns are its own.
        QVERIFY(window->close());
        // The finder changes mode on the same desk, whose stored first column for duplicates is 33
        // pixels wider than the default.
        const WindowState &hogs = windowStates[stateIndex("fileHogs/shown")];
        // A desk with an empty store of its own shows the file hogs' default width, so the test
        // needs no fixed number. If the two modes shared their columns, the other desk would show
        // the widened one instead.
        Desk fresh;
        const int hogColumn = listHeader(*fresh.open(hogs))->sectionSize(0);
        QCOMPARE(listHeader(*desk.open(hogs))->sectionSize(0), hogColumn);
    }
}

void TestWindowFit::placeOffScreenComesBack_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    const int finder = stateIndex("duplicates/shown"), dirHogs = stateIndex("dirHogs/shown");
    // The left edge is at 1366 + 200 = 1566, past the right edge of the screen, so no part of the
    // window would be visible.
    QTest::newRow("on a screen to the right that went away")
        << finder << QPoint(laptopScreen.width() + 200, 100) << QSize(700, 450);
    // The window would end at -900 + 640 = -260 across and -600 + 400 = -200 down, wholly outside
    // the corner at (0, 0).
    QTest::newRow("above and left of the screen") << dirHogs << QPoint(-900, -600) << QSize(640, 400);
    // The top edge is at 768 - 120 = 648, so 120 of the 450 pixels would show and 330 would hang
    // below the screen.
    QTest::newRow("half off the bottom") << finder << QPoint(300, laptopScreen.height() - 120) << QSize(700, 450);
    // The position is fine here but the size is not: moving the window cannot help, it has to
    // shrink.
    QTest::newRow("bigger than the screen") << dirHogs << QPoint(10, 10) << QSize(3000, 2000);
}

void TestWindowFit::placeOffScreenComesBack()
{
    QFETCH(int, state);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    const WindowState &shown = windowStates[state];
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("zorvane.conf"));
    {
        Desk desk(store);
        QWidget *window = desk.open(shown);
        QVERIFY(window);
        // The window's object name is the group under which its place is stored, so the test takes
        // it from the window rather than repeating it.
        const QString group = window->objectName();
        QVERIFY(window->close());
        // This comes after close(), so that the values written here replace whatever closing
        // stored. `settings` is destroyed before `desk` at the end of the block, and with that the
        // values are written out for the second desk to read.
        QSettings settings(store, QSettings::IniFormat);
        // The keys must be the ones the program reads. With other keys the window would open at
        // its default size, such as 625 by 406 instead of 700 by 450, and the last check would
        // fail.
        settings.setValue(group + QStringLiteral("/position"), position);
        settings.setValue(group + QStringLiteral("/size"), size);
    }
    Desk desk(store);
    QWidget *window = desk.open(shown);
    QVERIFY(window);
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(test::standsInside(*window, available),
        qPrintable(QStringLiteral("%1 on %2").arg(placeText(window->frameGeometry()), placeText(available))));
    // The frame's size less the window's is the room that borders and title bar take; the
    // available size less that is the largest the window may be. boundedTo() takes the smaller
    // width and height: without a frame on 1366 by 768, 700 by 450 stays and 3000 by 2000 becomes
    // 1366 by 768. A window that fits must come back moved but not resized.
    QCOMPARE(window->size(), size.boundedTo(available.size() - window->frameGeometry().size() + window->size()));
}

int main(int argc, char **argv)
{
    // The offscreen platform shows one screen of the laptop's size.
    QTemporaryDir config;
    // The file lies in `config`, which is declared before the application and so outlives it. The
    // inner block closes the file, which writes it out, before the platform plugin reads it.
    const QString screens = config.filePath(QStringLiteral("screens.json"));
    {
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(screens));
        // One screen at the origin, with the size filled in from laptopScreen, so the constant and
        // the screen cannot drift apart. A logical resolution of 96 over a base of 96 means no
        // scaling.
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                  "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}")
                       .arg(laptopScreen.width())
                       .arg(laptopScreen.height())
                       .toUtf8());
    }
    // Under another platform the variable is left alone and the windows open on the real screen;
    // fits() then decides by that screen's size and resolution which checks apply. The variable
    // must be set before the application is made, because that is when the plugin is loaded.
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    // The program's own application class is used instead of a plain QApplication, so the windows
    // are tested with whatever setup it does at start.
    Application app(argc, argv);
    TestWindowFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowfit.moc"
