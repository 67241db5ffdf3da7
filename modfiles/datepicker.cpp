#include "modfiles/datepicker.h"

#include "common/fontfit.h"
#include "modfiles/calendaraccessible.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <algorithm>

namespace zv
{

namespace
{

// The places at the reference font: the month in a raised frame, its title row over its
// grid, and OK and Cancel under it, in the middle.
constexpr QSize dialogSize(362, 215);
constexpr QRect framePlace(8, 8, 346, 166);
// Within the frame.
constexpr QRect gridPlace(8, 32, 330, 128);
constexpr QRect titlePlace(36, 6, 274, 22);
constexpr int monthButtonTop = 6;
constexpr QSize monthButtonSize(24, 22);
constexpr QRect okPlace(96, 182, 82, 25);
constexpr QRect cancelPlace(184, 182, 82, 25);

// A month step button of the title row: an arrow picture that takes no focus, so the
// grid keeps it.
QToolButton *makeMonthButton(QWidget *parent, const char *name, Qt::ArrowType arrow, int left)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setGeometry(QRect(QPoint(left, monthButtonTop), monthButtonSize));
    return button;
}

} // namespace

DatePicker::DatePicker(QWidget *owner, std::function<QDate()> today)
    : QDialog(owner)
    , m_today(std::move(today))
{
    // Before the calendar is made: its grid of days gets the interface that reads each
    // day with its month and year.
    installCalendarAccessible();
    setObjectName(QStringLiteral("datePicker"));
    setWindowTitle(tr("Select a Date"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    QWidget *page = makeScrollingPage(this, false);

    auto *frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("calendarFrame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);

    // The grid comes first so that it is first in the tab order and has the focus when
    // the dialog opens.
    m_calendar = new QCalendarWidget(frame);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setNavigationBarVisible(false);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateEditEnabled(false);
    m_calendar->setGridVisible(true);
    m_calendar->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    // The grid stands on the grey of the desktop's buttons, as a silver calendar does,
    // in whatever colours the desktop's theme gives: light on a dark theme.
    QPalette grey = m_calendar->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Button));
    grey.setColor(QPalette::Text, grey.color(QPalette::ButtonText));
    m_calendar->setPalette(grey);
    // The grid's own default paints weekends in a fixed red, which hardly stands out
    // from a dark ground; every day takes the theme's text colour instead.
    for (Qt::DayOfWeek weekend : {Qt::Saturday, Qt::Sunday})
        m_calendar->setWeekdayTextFormat(weekend, QTextCharFormat());

    m_okButton = new QPushButton(tr("&OK"), page);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("&Cancel"), page);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    setTabOrder(m_calendar, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    m_previousMonthButton = makeMonthButton(frame, "previousMonthButton", Qt::LeftArrow, gridPlace.left());
    m_nextMonthButton
        = makeMonthButton(frame, "nextMonthButton", Qt::RightArrow, gridPlace.right() + 1 - monthButtonSize.width());

    m_titleLabel = new QLabel(tr("February, 1995"), frame);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    int longestTitle = 0;
    for (int month = 1; month <= 12; ++month)
        longestTitle = std::max(
            longestTitle, m_titleLabel->fontMetrics().horizontalAdvance(titleText(QDate(2000, month, 1), locale())));
    m_titleLabel->setMinimumWidth(longestTitle);

    // The month's frame for the font, then the dialog around it, with OK and Cancel in
    // the middle under it. The title may change with every month: it has room for the
    // longest month name.
    const FontScale scale = FontScale::of(font());
    FitPlacer inFrame;
    inFrame.add(m_calendar, gridPlace);
    inFrame.add(m_titleLabel, titlePlace);
    inFrame.add(m_previousMonthButton, m_previousMonthButton->geometry());
    inFrame.add(m_nextMonthButton, m_nextMonthButton->geometry());
    frame->setFixedSize(inFrame.place(scale, framePlace.size()));
    FitPlacer inDialog;
    inDialog.add(frame, framePlace);
    inDialog.add(m_okButton, okPlace);
    inDialog.add(m_cancelButton, cancelPlace);
    const QSize size = inDialog.place(scale, dialogSize);
    const int buttonsLeft = m_okButton->x(), buttonsRight = m_cancelButton->geometry().right() + 1;
    const int shift = (size.width() - (buttonsRight - buttonsLeft)) / 2 - buttonsLeft;
    for (QPushButton *b : {m_okButton, m_cancelButton})
        b->move(b->x() + shift, b->y());
    page->setFixedSize(size);
    resizeOnScreen(*this, size, true);

    connect(m_previousMonthButton, &QToolButton::clicked, this, &DatePicker::showPreviousMonth);
    connect(m_nextMonthButton, &QToolButton::clicked, this, &DatePicker::showNextMonth);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DatePicker::updateTitle);
    // Emitted for a double-click on a day and for Enter in the grid.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DatePicker::followPage);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The window sees every key before the focused control.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void DatePicker::presetDate(QDate date)
{
    m_calendar->setSelectedDate(date.isValid() ? date : m_today());
    // The title follows also when the date was already the calendar's.
    updateTitle();
}

QDate DatePicker::pickedDate() const
{
    return m_calendar->selectedDate();
}

QString DatePicker::titleText(QDate date, const QLocale &locale)
{
    QString month = locale.standaloneMonthName(date.month(), QLocale::LongFormat);
    if (month.isEmpty())
        month = locale.monthName(date.month(), QLocale::LongFormat);
    if (month.isEmpty())
        month = QLocale::c().monthName(date.month(), QLocale::LongFormat);
    return month + QLatin1Char(' ') + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

void DatePicker::updateTitle()
{
    m_titleLabel->setText(titleText(m_calendar->selectedDate(), locale()));
}

void DatePicker::showPreviousMonth()
{
    stepMonth(-1);
}

void DatePicker::showNextMonth()
{
    stepMonth(1);
}

void DatePicker::stepMonth(int months)
{
    // addMonths keeps the day where the new month has it and takes its last day
    // otherwise.
    m_calendar->setSelectedDate(m_calendar->selectedDate().addMonths(months));
}

void DatePicker::followPage(int year, int month)
{
    // The grid may turn its page by itself (the mouse wheel); the date goes along, as a
    // month step would take it.
    const QDate date = m_calendar->selectedDate();
    if (date.year() == year && date.month() == month)
        return;
    stepMonth((year - date.year()) * 12 + (month - date.month()));
}

bool DatePicker::takeMonthKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown)
        return false;
    // With Shift, Ctrl or Alt the keys change nothing; the grid would otherwise turn
    // its page on them.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return true;
    if (qobject_cast<QLineEdit *>(focusWidget()))
        return false;
    stepMonth(key == Qt::Key_PageUp ? -1 : 1);
    return true;
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (takeMonthKey(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    // Escape goes on to the dialog, which closes as Cancel does.
    if (takeMonthKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zv
