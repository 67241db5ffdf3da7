#include "modfiles/datepicker.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zv
{

DatePicker::DatePicker(QWidget *owner, std::function<QDate()> today)
    : QDialog(owner)
    , m_today(std::move(today))
{
    setObjectName(QStringLiteral("datePicker"));
    setWindowTitle(tr("Select a Date"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(362, 215);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bevel->setGeometry(8, 8, 346, 166);

    // The grid comes first so that it is first in the tab order and has the focus when
    // the dialog opens.
    Calendar1 = new QCalendarWidget(this);
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setGeometry(16, 40, 330, 128);
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    Calendar1->setNavigationBarVisible(false);
    Calendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setDateEditEnabled(false);
    Calendar1->setGridVisible(true);
    Calendar1->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    // The grid stands on the grey of the desktop's buttons, as a silver calendar does,
    // in whatever colours the desktop's theme gives: light on a dark theme.
    QPalette grey = Calendar1->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Button));
    grey.setColor(QPalette::Text, grey.color(QPalette::ButtonText));
    Calendar1->setPalette(grey);

    OkBtn = new QPushButton(tr("&OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(96, 182, 82, 25);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(184, 182, 82, 25);
    setTabOrder(Calendar1, OkBtn);
    setTabOrder(OkBtn, CancelBtn);

    PrevMonthBtn = new QToolButton(this);
    PrevMonthBtn->setObjectName(QStringLiteral("PrevMonthBtn"));
    PrevMonthBtn->setArrowType(Qt::LeftArrow);
    PrevMonthBtn->setFocusPolicy(Qt::NoFocus);
    PrevMonthBtn->setAutoRaise(true);
    PrevMonthBtn->setGeometry(16, 14, 24, 22);
    NextMonthBtn = new QToolButton(this);
    NextMonthBtn->setObjectName(QStringLiteral("NextMonthBtn"));
    NextMonthBtn->setArrowType(Qt::RightArrow);
    NextMonthBtn->setFocusPolicy(Qt::NoFocus);
    NextMonthBtn->setAutoRaise(true);
    NextMonthBtn->setGeometry(322, 14, 24, 22);

    TitleLabel = new QLabel(tr("February, 1995"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setGeometry(44, 14, 274, 22);

    connect(PrevMonthBtn, &QToolButton::clicked, this, &DatePicker::PrevMonthBtnClick);
    connect(NextMonthBtn, &QToolButton::clicked, this, &DatePicker::NextMonthBtnClick);
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, &DatePicker::Calendar1Change);
    // Emitted for a double-click on a day and for Enter in the grid.
    connect(Calendar1, &QCalendarWidget::activated, this, &DatePicker::Calendar1DblClick);
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, &DatePicker::followPage);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The window sees every key before the focused control.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void DatePicker::presetDate(QDate date)
{
    Calendar1->setSelectedDate(date.isValid() ? date : m_today());
    // The title follows also when the date was already the calendar's.
    Calendar1Change();
}

QDate DatePicker::pickedDate() const
{
    return Calendar1->selectedDate();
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

void DatePicker::Calendar1Change()
{
    TitleLabel->setText(titleText(Calendar1->selectedDate(), locale()));
}

void DatePicker::PrevMonthBtnClick()
{
    stepMonth(-1);
}

void DatePicker::NextMonthBtnClick()
{
    stepMonth(1);
}

void DatePicker::Calendar1DblClick()
{
    accept();
}

void DatePicker::stepMonth(int months)
{
    // addMonths keeps the day where the new month has it and takes its last day
    // otherwise.
    Calendar1->setSelectedDate(Calendar1->selectedDate().addMonths(months));
}

void DatePicker::followPage(int year, int month)
{
    // The grid may turn its page by itself (the mouse wheel); the date goes along, as a
    // month step would take it.
    const QDate date = Calendar1->selectedDate();
    if (date.year() == year && date.month() == month)
        return;
    stepMonth((year - date.year()) * 12 + (month - date.month()));
}

bool DatePicker::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown)
        return false;
    // With Shift, Ctrl or Alt the keys change nothing; the grid would otherwise turn
    // its page on them.
    if (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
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
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    // Escape is bound to no button: it does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (FormKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zv
