#pragma once
// The drive panel of the tool windows: 25 check boxes cb1 to cb25 in five columns of
// five, one per drive of the drive table, the current drive ticked on every show.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <cstdint>
#include <vector>

namespace zv
{

class FileServices;

// The drive source: a hidden list of every drive ("C:" entries, letter order) with the
// drive that was current when it was made selected.
class DriveSource : public QComboBox
{
    Q_OBJECT
public:
    DriveSource(const FileServices &files, QWidget *parent);
    QString hostRoot(int index) const; // the host directory of entry `index`
};

// pnlDrives: the panel with cb1 to cb25; each box's tooltip names its host directory.
// A label whose buddy is the panel focuses its first box shown, and ticks nothing: a
// label's mnemonic clicks a buddy that is a button, which would toggle the drive.
class DrivePanel : public QFrame
{
    Q_OBJECT
public:
    explicit DrivePanel(QWidget *parent);
    QCheckBox *box(int number) const; // 1 to 25
    std::vector<QCheckBox *> boxes() const;
    // Whether any box is ticked, hidden boxes included: what enables a window's scan buttons.
    bool anyTicked() const;

    // Runs the window's check-box handler (its cb1Click) whenever a box changes state,
    // by the user's click or by fillDrivePanel's tick.
    template <typename Window>
    void connectBoxes(Window *window, void (Window::*handler)())
    {
        for (QCheckBox *b : boxes())
            connect(b, &QCheckBox::toggled, window, handler);
    }

    // Places the boxes for the panel's font, and sizes the panel to hold them. With
    // `toTheirCaptions`, each column of shown boxes is as wide as its widest caption needs.
    void placeBoxes(bool toTheirCaptions);

    static constexpr int boxCount = 25;
    // The panel's size at the reference font, with every box shown.
    static constexpr QSize referenceSize {201, 128};
};

// Hides every box, then captions and shows one box per entry of the source (at most
// 25) and ticks the source's selected drive; the panel's focus goes to its first box. Ticking runs the box's handler
// when the box was not ticked yet; no box is unticked. The panel then places its boxes to
// their captions.
void fillDrivePanel(QWidget *window, DriveSource *source);

// True when the drive exists and can be read now. Throws EConvertError("Not a valid
// drive ID") for a character that is not a letter.
bool isDriveReady(QChar letter, FileServices &files);
// Capacity in bytes, -1 when the drive is invalid or cannot be read. 1 is A.
std::int64_t diskSizeBytes(std::uint8_t driveNumber, FileServices &files);

} // namespace zv
