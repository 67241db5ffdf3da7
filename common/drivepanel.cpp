#include "common/drivepanel.h"

#include "common/accessible.h"
#include "common/fontfit.h"
#include "platform/fileservices.h"

#include <QCheckBox>
#include <algorithm>

namespace zv
{

namespace
{

// Where the boxes stand within the panel at the reference font: five columns of five,
// numbered down each column, each box 37 by 22 pixels, one pixel between columns and two
// between rows, 8 pixels left of the first column and 4 around the rest.
constexpr int columns = 5;
constexpr int rows = 5;
constexpr int firstLeft = 8;
constexpr int firstTop = 6;
constexpr int boxWidth = 37;
constexpr int boxHeight = 22;
constexpr int columnGap = 1;
constexpr int rowGap = 2;
constexpr int margin = 4;
constexpr int referenceWidth = firstLeft + columns * boxWidth + (columns - 1) * columnGap + margin;
constexpr int referenceHeight = firstTop + rows * boxHeight + (rows - 1) * rowGap + margin;
static_assert(DrivePanel::referenceSize == QSize(referenceWidth, referenceHeight));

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
    }
    placeBoxes(false);
    // The boxes of drives that are not there stay hidden, and out of a screen reader's way.
    listShownChildrenOnly(this);
}

void DrivePanel::placeBoxes(bool toTheirCaptions)
{
    // Each column and row scaled to the font, a column as wide as its widest shown
    // caption needs and a row as tall; the panel holds the shown boxes, and is never
    // smaller than its reference size scaled.
    const FontScale scale = FontScale::of(font());
    int widths[columns], heights[rows];
    std::fill(std::begin(widths), std::end(widths), scale.x(boxWidth));
    std::fill(std::begin(heights), std::end(heights), scale.y(boxHeight));
    if (toTheirCaptions) {
        for (int number = 1; number <= boxCount; ++number) {
            const QCheckBox *b = box(number);
            if (b->isHidden())
                continue;
            int &w = widths[(number - 1) / rows], &h = heights[(number - 1) % rows];
            w = std::max(w, b->sizeHint().width());
            h = std::max(h, b->sizeHint().height());
        }
    }
    QSize reach(0, 0);
    int left = scale.x(firstLeft);
    for (int c = 0; c < columns; ++c) {
        int top = scale.y(firstTop);
        for (int r = 0; r < rows; ++r) {
            QCheckBox *b = box(c * rows + r + 1);
            b->setGeometry(left, top, widths[c], heights[r]);
            if (!b->isHidden())
                reach = reach.expandedTo(QSize(left + widths[c], top + heights[r]));
            top += heights[r] + scale.y(rowGap);
        }
        left += widths[c] + scale.x(columnGap);
    }
    setFixedSize(
        scale.size(QSize(referenceWidth, referenceHeight)).expandedTo(reach + QSize(scale.x(margin), scale.y(margin))));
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
    if (boxes[0]) {
        if (auto *panel = qobject_cast<DrivePanel *>(boxes[0]->parentWidget())) {
            if (shown > 0)
                panel->setFocusProxy(boxes[0]);
            panel->placeBoxes(true);
        }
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
