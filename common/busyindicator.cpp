/*
 * Shows that a scan is running and, after a second, how much it has examined. start() keeps the
 * caller's counter function and its value at that moment, then starts a clock and a repeating
 * timer. Each timeout runs showCount(), which reads the counter again and writes the growth into
 * the label. stop() ends the timer and hides the widget.
 */
#include "common/busyindicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

namespace zv
{

namespace
{

constexpr int countAfterMs = 1000;
constexpr int refreshMs = 100;

} // namespace

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("busyIndicator"));
    m_bar->setObjectName(QStringLiteral("busyBar"));
    m_bar->setRange(0, 0); // no end known: the bar moves to and fro
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(60);
    m_bar->setMaximumHeight(14);
    m_bar->setAccessibleName(tr("Scanning"));
    m_count->setObjectName(QStringLiteral("busyCount"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->addWidget(m_bar);
    layout->addWidget(m_count);
    m_timer.setInterval(refreshMs);
    connect(&m_timer, &QTimer::timeout, this, &BusyIndicator::showCount);
    hide();
}

void BusyIndicator::start(std::function<std::uint64_t()> entries)
{
    m_entries = std::move(entries);
    m_atStart = m_entries ? m_entries() : 0;
    m_count->clear();
    m_running.start();
    m_timer.start();
    show();
}

void BusyIndicator::stop()
{
    m_timer.stop();
    // Dropping the function releases what it captured. The label keeps its last text until the
    // next start().
    m_entries = {};
    hide();
}

QString BusyIndicator::countText() const
{
    return m_count->text();
}

void BusyIndicator::showCount()
{
    if (!m_entries || m_running.elapsed() < countAfterMs)
        return;
    // A counter at 5000 on start and 12000 now gives 7000.
    const std::uint64_t examined = m_entries() - m_atStart;
    m_count->setText(tr("%1 entries examined").arg(QLocale().toString(qulonglong(examined))));
}

} // namespace zv
