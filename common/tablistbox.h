#pragma once
// The result list of every tool window: a list view over a LineList that draws each
// tab-separated field of a line at the list's tab stops.

#include "common/linelist.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <cstdint>
#include <vector>

namespace zv
{

// Presents a LineList to a view. Lines added while a walk runs are announced in
// batches when the event loop next runs, so adding a line costs no signal.
class LineListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit LineListModel(LineList::Order order, QObject *parent = nullptr);

    LineList &lines() { return m_lines; }
    const LineList &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Announces lines added or removed behind the model's back (by code that works on
    // lines() directly); called once the event loop runs, or at once by flush().
    void changed();
    void flush();

private:
    LineList m_lines;
    int m_shown = 0;
    bool m_flushQueued = false;
};

class TTabListBox : public QListView
{
    Q_OBJECT
public:
    explicit TTabListBox(QWidget *parent = nullptr, LineList::Order order = LineList::Order::Insertion);

    // Tab stops in dialog units (a quarter of the list font's average character width).
    // One value sets a stop every that many units; more set stops at those positions.
    void SetTabStops(const std::vector<std::int16_t> &stops);
    const std::vector<std::int16_t> &tabStops() const { return m_stops; }
    // The pixel positions at which the fields of `text` start, in the current font.
    std::vector<int> fieldPositions(const QString &text) const;

    void setMultiSelect(bool multi); // extended selection when true, else single

    LineList &lines() { return m_model->lines(); }
    const LineList &lines() const { return m_model->lines(); }
    LineListModel *lineModel() const { return m_model; }

    std::size_t count() const { return lines().count(); }
    QString line(std::size_t index) const { return lines().text(index); }
    void addText(const QString &text);
    void clear();
    void deleteLine(std::size_t index);
    void changed() { m_model->changed(); } // after working on lines() directly

    bool isSelected(std::size_t index) const;
    int selCount() const;
    int itemIndex() const; // the current line, -1 when none

private:
    LineListModel *m_model;
    std::vector<std::int16_t> m_stops;
};

} // namespace zv
