#include "common/drivepanel.h"

#include "common/accessible.h"
#include "platform/fileservices.h"

#include <QCheckBox>
#include <algorithm>

namespace zv
{

namespace
{

// Where the boxes stand within the panel: five columns of five, numbered down each column.
constexpr int columnX[] = {8, 46, 84, 122, 160};
constexpr int rowY[] = {6, 30, 54, 78, 102};
constexpr int boxWidth = 37;
constexpr int boxHeight = 22;

QString boxName(int number)
{
    return QStringLiteral("driveBox%1").arg(number);
}

} // namespace

DriveSource::DriveSource(const FileServices &files, QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("driveSource"));
    std::vector<Drive> drives = files.drives();
    std::stable_sort(drives.begin(), drives.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    for (const Drive &d : drives) {
        addItem(QStringLiteral("%1:").arg(QLatin1Char(d.letter)), d.root);
        if (d.letter == files.currentDrive())
            setCurrentIndex(count() - 1);
    }
    hide();
}

QString DriveSource::hostRoot(int index) const
{
    return displayName(itemData(index).toByteArray());
}

DrivePanel::DrivePanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("drivePanel"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Focus given to the panel (by a label's mnemonic) goes on to its first box; Tab
    // passes over the panel itself, to the boxes.
    setFocusPolicy(Qt::TabFocus);
    for (int number = 1; number <= boxCount; ++number) {
        auto *b = new QCheckBox(QStringLiteral("%1:").arg(QLatin1Char('A' + number - 1)), this);
        b->setObjectName(boxName(number));
        b->setGeometry(columnX[(number - 1) / 5], rowY[(number - 1) % 5], boxWidth, boxHeight);
    }
    setFixedSize(columnX[4] + boxWidth + 4, rowY[4] + boxHeight + 4);
    // The boxes of drives that are not there stay hidden, and out of a screen reader's way.
    listShownChildrenOnly(this);
}

QCheckBox *DrivePanel::box(int number) const
{
    if (number < 1 || number > boxCount)
        return nullptr;
    return findChild<QCheckBox *>(boxName(number), Qt::FindDirectChildrenOnly);
}

std::vector<QCheckBox *> DrivePanel::boxes() const
{
    std::vector<QCheckBox *> result;
    for (int number = 1; number <= boxCount; ++number)
        result.push_back(box(number));
    return result;
}

bool DrivePanel::anyTicked() const
{
    for (QCheckBox *b : boxes()) {
        if (b && b->isChecked())
            return true;
    }
    return false;
}

void fillDrivePanel(QWidget *window, DriveSource *source)
{
    std::vector<QCheckBox *> boxes;
    for (int number = 1; number <= DrivePanel::boxCount; ++number)
        boxes.push_back(window->findChild<QCheckBox *>(boxName(number)));
    for (QCheckBox *b : boxes) {
        if (b)
            b->hide();
    }
    const int shown = std::min(source->count(), DrivePanel::boxCount);
    for (int i = 0; i < shown; ++i) {
        QCheckBox *b = boxes[i];
        if (!b)
            continue;
        b->setText(source->itemText(i).left(2));
        // Tells the user which host directory stands for the letter.
        b->setToolTip(source->hostRoot(i));
        b->show();
        // A box already ticked stays as it is; an unticked one changes state, which runs
        // the window's handler as a click would.
        if (i == source->currentIndex())
            b->setChecked(true);
    }
    if (shown > 0 && boxes[0]) {
        if (auto *panel = qobject_cast<DrivePanel *>(boxes[0]->parentWidget()))
            panel->setFocusProxy(boxes[0]);
    }
}

std::int64_t diskSizeBytes(std::uint8_t driveNumber, FileServices &files)
{
    const std::optional<DiskSpace> space = files.diskFreeSpace(driveNumber);
    if (!space)
        return -1;
    return space->bytesPerCluster * space->totalClusters;
}

bool isDriveReady(QChar letter, FileServices &files)
{
    char16_t c = letter.unicode();
    if (c >= u'a' && c <= u'z')
        c = c - u'a' + u'A';
    if (c < u'A' || c > u'Z')
        throw EConvertError("Not a valid drive ID");
    // The file services never prompt, so no error mode needs to be switched around the call.
    return diskSizeBytes(static_cast<std::uint8_t>(c - u'A' + 1), files) != -1;
}

} // namespace zv
