#include "shell/contactdialog.h"

#include "common/fontfit.h"
#include "common/windowplace.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace zv
{

namespace
{

// Two postal lines, three telephone lines and an e-mail address.
const char *const contactTexts[] = {
    "PO Box 555",
    "Anytown, ST 00000",
    "(555) 555-0142 voice",
    "(555) 555-0143 fax",
    "(555) 555-0144 BBS",
    "support@example.org",
};

// The places at the reference font: the panel of lines in its frame, OK under it.
constexpr int clientWidth = 302;
constexpr int clientHeight = 237;
constexpr QSize panelSize(clientWidth - 16 - 2, 175);

} // namespace

QPixmap ContactDialog::programPixmap(int size)
{
    // A hard disk seen from the front, with a bar that fills it: the picture of the
    // installed icon, shell/data/org.example.zorvane.svg, drawn on the same 32-unit grid.
    QPixmap pixmap(size, size);
    // A new pixmap holds undefined pixels; without this fill the area outside the drawing would
    // show them.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the shapes below keep their 32-unit coordinates at any size: 64 gives a factor of 2, so
    // the 27-unit body becomes 54 pixels wide.
    const qreal s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(192, 192, 192));
    p.drawRoundedRect(QRectF(2.5, 8.5, 27, 16), 2, 2);
    p.setBrush(QColor(0, 128, 128));
    p.drawRect(QRectF(5.5, 12.5, 14, 4));
    // Painted over the 14-unit bar from the same left edge, so the last 4 units keep the first
    // colour.
    p.setBrush(QColor(255, 0, 0));
    p.drawRect(QRectF(5.5, 12.5, 10, 4));
    p.setBrush(QColor(0, 255, 0));
    p.drawEllipse(QPointF(25, 20), 1.5, 1.5);
    return pixmap;
}

ContactDialog::ContactDialog(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("contactDialog"));
    setWindowTitle(tr("How to contact us"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The lines are set a point smaller than the desktop's font (8 pt beside 9 pt), in bold.
    QFont bold = font();
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * 8 / 9);
    else
        bold.setPixelSize(std::max(1, bold.pixelSize() * 8 / 9));
    bold.setBold(true);
    QWidget *page = makeScrollingPage(this, false);

    // The panel: a raised inner bevel inside a lowered outer one.
    auto *outer = new QFrame(page);
    outer->setObjectName(QStringLiteral("contactFrame"));
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *panel = new QFrame(outer);
    panel->setObjectName(QStringLiteral("contactPanel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    m_iconLabel = new QLabel(panel);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setPixmap(programPixmap(32));
    m_iconLabel->setGeometry(8, 8, 32, 32);

    FitPlacer inPanel;
    inPanel.add(m_iconLabel, m_iconLabel->geometry());
    const int textLeft = 56;
    int y = 8;
    auto addLabel = [&](const QString &text, const QString &name) {
        auto *label = new QLabel(text, panel);
        label->setObjectName(name);
        label->setFont(bold);
        inPanel.add(label, QRect(textLeft, y, panelSize.width() - textLeft - 8, 18));
        y += 20;
        return label;
    };
    m_productLabel = addLabel(QStringLiteral("ZORVANE"), QStringLiteral("productLabel"));
    m_makerLabel = addLabel(QStringLiteral("Brisbel"), QStringLiteral("makerLabel"));
    int n = 1;
    for (const char *text : contactTexts)
        m_contactLabels.append(addLabel(QString::fromLatin1(text), QStringLiteral("contactLine%1").arg(n++)));

    m_okButton = new QPushButton(tr("OK"), page);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFont(bold);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    m_okButton->setFocus();

    // The panel for the font, its frame around it, and the dialog around both.
    const FontScale scale = FontScale::of(font());
    const QSize inner = inPanel.place(scale, panelSize);
    panel->setGeometry(QRect(QPoint(1, 1), inner));
    outer->setFixedSize(inner + QSize(2, 2));
    FitPlacer inDialog;
    inDialog.add(outer, QRect(QPoint(8, 8), panelSize + QSize(2, 2)));
    inDialog.add(m_okButton, QRect((clientWidth - 75) / 2, 197, 75, 27));
    const QSize size = inDialog.place(scale, QSize(clientWidth, clientHeight));
    page->setFixedSize(size);
    resizeOnScreen(*this, size, true);

    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    keepOnScreen(*this);
}

QStringList ContactDialog::contactLines() const
{
    QStringList lines;
    for (const QLabel *label : m_contactLabels)
        lines.append(label->text());
    return lines;
}

} // namespace zv
