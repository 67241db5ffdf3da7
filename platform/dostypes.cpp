/*
 * Turns a place's name bytes into text for display and derives neighbouring places as changed
 * copies, so the place asked stays as it was.
 */
#include "platform/dostypes.h"

namespace zv
{

QString DosPath::text() const
{
    QString out;
    out += QLatin1Char(drive);
    out += QLatin1String(":\\");
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\\');
        out += displayName(names.at(i));
    }
    return out;
}

DosPath DosPath::parent() const
{
    DosPath up = *this;
    // removeLast needs a non-empty list; a root therefore comes back as its own parent.
    if (!up.names.isEmpty())
        up.names.removeLast();
    return up;
}

DosPath DosPath::child(const QByteArray &name) const
{
    DosPath down = *this;
    down.names.append(name);
    return down;
}

QString displayName(const QByteArray &hostName)
{
    // Qt replaces every invalid sequence with U+FFFD.
    return QString::fromUtf8(hostName);
}

} // namespace zv
