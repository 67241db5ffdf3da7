/*
 * Builds the printout's title from the mode, the threshold text, the pattern and the drives; a
 * blank follows each drive, so the title ends in one.
 */
#include "finder/finderactions.h"

#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

QString printTitle(bool dupMode, const QString &threshold, const QString &pattern, const QStringList &checkedDrives)
{
    QString title = dupMode ? QStringLiteral("Duplicates larger than ") : QStringLiteral("File Hogs larger than ");
    title += threshold + QStringLiteral("KB matching ") + pattern + QStringLiteral(" on drive(s) ");
    for (const QString &drive : checkedDrives)
        title += drive + QLatin1Char(' ');
    return title;
}

} // namespace zv
