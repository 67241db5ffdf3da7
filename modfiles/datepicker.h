#pragma once
// The calendar dialog: one month as a grid of days, Sunday first, with a title of the
// month's name and year and buttons a month back and forward. The caller presets a
// date, shows the dialog modally and reads the picked date after OK.

#include <QDate>
#include <QDialog>
#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

namespace zv
{

class DatePicker : public QDialog
{
    Q_OBJECT
public:
    // `today` gives the date that a zero preset stands for.
    explicit DatePicker(QWidget *owner, std::function<QDate()> today = &QDate::currentDate);

    // No date (a null QDate) presets today; otherwise the given date.
    void presetDate(QDate date);
    QDate pickedDate() const;

    // "March 1996": the locale's full month name (English where it gives none), one
    // blank, the four-digit year.
    static QString titleText(QDate date, const QLocale &locale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPreviousMonth();
    void showNextMonth();
    void updateTitle();
    // Page Up and Page Down step the month; returns true when the key was consumed.
    bool takeMonthKey(int key, Qt::KeyboardModifiers modifiers);
    void stepMonth(int months);
    void followPage(int year, int month);

    QLabel *m_titleLabel;
    QToolButton *m_previousMonthButton;
    QToolButton *m_nextMonthButton;
    QCalendarWidget *m_calendar;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    std::function<QDate()> m_today;
};

} // namespace zv
