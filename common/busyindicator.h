#pragma once
// What a tool window's status bar shows while a scan runs: a bar that moves to and fro,
// and, once the scan has lasted a second, how many entries it has examined.

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;

namespace zv
{

class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);

    // Shows the indicator and follows `entries` (how many entries the scan has examined
    // so far) until stop(). The count appears after a second and changes at most every
    // 100 ms, at a turn of the event loop.
    void start(std::function<std::uint64_t()> entries);
    void stop();

    QString countText() const;

private:
    void showCount();

    QProgressBar *m_bar;
    QLabel *m_count;
    QTimer m_timer;
    QElapsedTimer m_running;
    std::function<std::uint64_t()> m_entries;
    std::uint64_t m_atStart = 0;
};

} // namespace zv
