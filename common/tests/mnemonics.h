#pragma once
// The mnemonics (the Alt+letter keys) of a window's buttons and labels, gathered over
// the states a test puts the window in: its modes, a walk, a listed result. Two widgets
// with one key clash even when no state shows both, since a user learns the keys of
// every state.

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QWidget>

namespace zv::test
{

class Mnemonics
{
public:
    // Takes the key of each button and label of `window` that is shown now, or would be
    // once the window shows.
    void collect(const QWidget &window)
    {
        for (const QWidget *w : window.findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&window))
                continue;
            QString caption;
            if (const auto *button = qobject_cast<const QAbstractButton *>(w))
                caption = button->text();
            else if (const auto *label = qobject_cast<const QLabel *>(w))
                caption = label->text();
            const QKeySequence key = QKeySequence::mnemonic(caption);
            if (!key.isEmpty())
                m_owners[key.toString()][w->objectName()] = caption;
        }
    }

    // Every key that more than one widget has: "Alt+L: clipboardButton "C&lipboard",
    // thresholdLabel "&Look for ..."".
    QStringList clashes() const
    {
        QStringList out;
        for (auto key = m_owners.cbegin(); key != m_owners.cend(); ++key) {
            if (key->size() < 2)
                continue;
            QStringList owners;
            for (auto owner = key->cbegin(); owner != key->cend(); ++owner)
                owners << owner.key() + QStringLiteral(" \"") + owner.value() + QLatin1Char('"');
            out << key.key() + QStringLiteral(": ") + owners.join(QStringLiteral(", "));
        }
        return out;
    }

    // The widgets (object names) that have this key, such as "Alt+B".
    QStringList owners(const QString &key) const { return m_owners.value(key).keys(); }
    // Whether the widget was seen with a key in any state.
    bool seen(const QString &objectName) const
    {
        for (const auto &owners : m_owners) {
            if (owners.contains(objectName))
                return true;
        }
        return false;
    }

private:
    QMap<QString, QMap<QString, QString>> m_owners; // key -> object name -> caption
};

} // namespace zv::test
