// Placing widgets from their places at the reference font.

#include "common/fontfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using zv::FitPlacer;
using zv::FontScale;

// Each placement test takes the same path: child widgets of a container that is never shown, their
// drawn rectangles handed to a FitPlacer, one call of place() with a scale and the drawn size,
// then a look at the geometry it set. Where a caption outgrows its place, the numbers expected
// come from the widget's own size hint and the drawn gaps, not from fixed text widths.
class TestFontFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scaleOfFonts_data();
    void scaleOfFonts();
    void referenceFontKeepsThePlaces();
    void widerTextPushesItsNeighbour();
    void wrappedTextPushesWhatIsBelow();
    void sharedPlaceFitsEach();
    void columnStaysLinedUp();
    void rowStaysLinedUp();
    void biggerFontScalesEveryPlace();
};

// At 96 dots to the inch, 9 pt is 9 * 96 / 72 = 12 pixels, so a font set in pixels can stand for
// the same size. 8 pt is smaller, yet factors of 1.0 are expected: places are not shrunk.
void TestFontFit::scaleOfFonts_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("reference");
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(12);
    QFont bold(QStringLiteral("DejaVu Sans"), 9);
    bold.setBold(true);
    QTest::newRow("9 pt") << QFont(QStringLiteral("DejaVu Sans"), 9) << true;
    QTest::newRow("12 pixels") << pixels << true;
    QTest::newRow("9 pt bold is weighed as 9 pt") << bold << true;
    QTest::newRow("8 pt keeps the places") << QFont(QStringLiteral("DejaVu Sans"), 8) << true;
    QTest::newRow("14 pt") << QFont(QStringLiteral("DejaVu Sans"), 14) << false;
}

void TestFontFit::scaleOfFonts()
{
    QFETCH(QFont, font);
    QFETCH(bool, reference);
    const FontScale scale = FontScale::of(font);
    if (reference) {
        QCOMPARE(scale.across, 1.0);
        QCOMPARE(scale.down, 1.0);
    } else {
        // 19 pixels against 12, give or take what the glyphs' shapes make of it.
        QVERIFY2(scale.across > 1.4 && scale.across < 1.8, qPrintable(QString::number(scale.across)));
        QVERIFY2(scale.down > 1.4 && scale.down < 1.8, qPrintable(QString::number(scale.down)));
    }
}

void TestFontFit::referenceFontKeepsThePlaces()
{
    QWidget container;
    auto *label = new QLabel(QStringLiteral("Short"), &container);
    auto *button = new QPushButton(QStringLiteral("&Go"), &container);
    FitPlacer fit;
    fit.add(label, QRect(8, 8, 120, 18));
    fit.add(button, QRect(140, 4, 82, 25));
    // This holds only while both size hints stay within 120 by 18 and 82 by 25; a wider hint would
    // push its neighbour and enlarge the returned size.
    QCOMPARE(fit.place(FontScale(), QSize(230, 40)), QSize(230, 40));
    QCOMPARE(label->geometry(), QRect(8, 8, 120, 18));
    QCOMPARE(button->geometry(), QRect(140, 4, 82, 25));
}

void TestFontFit::widerTextPushesItsNeighbour()
{
    QWidget container;
    auto *label = new QLabel(QStringLiteral("A caption much wider than its place"), &container);
    auto *button = new QPushButton(QStringLiteral("&Go"), &container);
    auto *below = new QPushButton(QStringLiteral("&Stay"), &container);
    FitPlacer fit;
    // The label covers y 8 to 25 and the button beside it 4 to 28, so growth to the right reaches
    // that button. The lower one starts at y 40, shares no rows with the label and must not move.
    fit.add(label, QRect(8, 8, 40, 18));
    fit.add(button, QRect(60, 4, 82, 25));
    fit.add(below, QRect(8, 40, 82, 25));
    const QSize size = fit.place(FontScale(), QSize(150, 70));
    // As drawn, the gap is 60 - (8 + 40) = 12 and the right margin 150 - (60 + 82) = 8.
    // QRect::right() is the last column inside the rectangle, hence the + 1 below.
    QCOMPARE(label->width(), label->sizeHint().width());
    // The drawn gap of 12 pixels stays, and so does the smallest margin, 8 pixels.
    QCOMPARE(button->x(), label->geometry().right() + 1 + 12);
    QCOMPARE(size.width(), button->geometry().right() + 1 + 8);
    QCOMPARE(below->geometry(), QRect(8, 40, 82, 25));
}

void TestFontFit::wrappedTextPushesWhatIsBelow()
{
    QWidget container;
    auto *text = new QLabel(QStringLiteral("words ").repeated(30), &container);
    text->setWordWrap(true);
    auto *box = new QCheckBox(QStringLiteral("&Tick"), &container);
    FitPlacer fit;
    fit.add(text, QRect(8, 8, 100, 16));
    fit.add(box, QRect(8, 30, 100, 22));
    fit.place(FontScale(), QSize(116, 60));
    // A wrapped label keeps its width and takes the height its text needs there, so it grows
    // downwards. The drawn gap to the box is 30 - (8 + 16) = 6.
    QCOMPARE(text->width(), 100);
    QCOMPARE(text->height(), text->heightForWidth(100));
    QCOMPARE(box->y(), text->geometry().bottom() + 1 + 6);
}

void TestFontFit::sharedPlaceFitsEach()
{
    QWidget container;
    auto *abort = new QPushButton(QStringLiteral("&Abort"), &container);
    auto *remove = new QPushButton(QStringLiteral("&Delete every selected file"), &container);
    auto *next = new QPushButton(QStringLiteral("&Print"), &container);
    FitPlacer fit;
    // Two widgets with one rectangle count as one place: the wider caption sets the width of both.
    // The gap to the neighbour, 93 - (8 + 82) = 3, is kept from that common edge.
    fit.add(abort, QRect(8, 8, 82, 25));
    fit.add(remove, QRect(8, 8, 82, 25));
    fit.add(next, QRect(93, 8, 82, 25));
    fit.place(FontScale(), QSize(180, 40));
    QCOMPARE(abort->geometry(), remove->geometry());
    QCOMPARE(abort->width(), remove->sizeHint().width());
    QCOMPARE(next->x(), abort->geometry().right() + 1 + 3);
}

void TestFontFit::columnStaysLinedUp()
{
    QWidget container;
    // A wide box beside a panel pushes the panel; the panel's label over it follows.
    auto *box = new QCheckBox(QStringLiteral("A box with a long caption"), &container);
    auto *label = new QLabel(QStringLiteral("Drives:"), &container);
    auto *panel = new QFrame(&container);
    FitPlacer fit;
    // The box covers y 40 to 61 and the panel 30 to 109, so the box pushes the panel and keeps 70
    // - (8 + 50) = 12. The label ends at y 25, above the box; it moves only because its left edge
    // was drawn at the panel's 70.
    fit.add(box, QRect(8, 40, 50, 22));
    fit.add(label, QRect(70, 8, 50, 18));
    fit.add(panel, QRect(70, 30, 100, 80));
    fit.place(FontScale(), QSize(178, 118));
    QCOMPARE(panel->x(), box->geometry().right() + 1 + 12);
    QCOMPARE(label->x(), panel->x());
    QCOMPARE(label->y(), 8);
}

void TestFontFit::rowStaysLinedUp()
{
    // A wrapped text over the first button pushes it down; the button beside it, under
    // nothing, goes along.
    QWidget container;
    auto *text = new QLabel(QStringLiteral("words ").repeated(30), &container);
    text->setWordWrap(true);
    auto *first = new QPushButton(QStringLiteral("&One"), &container);
    auto *second = new QPushButton(QStringLiteral("&Two"), &container);
    FitPlacer fit;
    fit.add(text, QRect(8, 8, 80, 16));
    fit.add(first, QRect(8, 30, 82, 25));
    // The text ends at x 87 and this button starts at 100, so only the top edge it shares with the
    // first button, 30, can carry it down.
    fit.add(second, QRect(100, 30, 82, 25));
    fit.place(FontScale(), QSize(190, 60));
    QCOMPARE(first->y(), text->geometry().bottom() + 1 + 6);
    QCOMPARE(second->y(), first->y());
}

void TestFontFit::biggerFontScalesEveryPlace()
{
    QWidget container;
    // Unequal factors would reveal a mix-up of the axes: the frame's x is 10 * 1.5 = 15 and its y
    // 10 * 2.0 = 20.
    const FontScale scale {1.5, 2.0};
    auto *frame = new QFrame(&container);
    auto *label = new QLabel(QStringLiteral("x"), &container);
    FitPlacer fit;
    fit.add(frame, QRect(10, 10, 50, 20));
    fit.add(label, QRect(70, 10, 40, 18));
    QCOMPARE(fit.place(scale, QSize(120, 40)), QSize(180, 80));
    QCOMPARE(frame->geometry(), QRect(15, 20, 75, 40));
    QCOMPARE(label->geometry(), QRect(105, 20, 60, 36));
}

// Makes the QApplication that has to exist before a widget can be built.
QTEST_MAIN(TestFontFit)
#include "test_fontfit.moc"
