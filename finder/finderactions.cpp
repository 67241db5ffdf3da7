/*
 * Builds the wording for the deletion question, the closing notice and the printout title from the
 * values handed in, touching no file or window.
 */
#include "finder/finderactions.h"

#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

QString deleteQuestion(std::size_t count, DeleteMode mode)
{
    const QString warning
        = QStringLiteral("WARNING: The file(s) that you selected to delete may belong to working applications.  "
                         "Zorvane cannot determine if these files are necessary for operating your system.  "
                         "If in doubt, do NOT delete these file(s).   ");
    // The count goes into this part alone, before the warning is joined on: three files bound for
    // the trash give "Really move 3 files to the trash?".
    const QString really = mode == DeleteMode::MoveToTrash ? QStringLiteral("Really move %1 files to the trash?")
                                                           : QStringLiteral("Really delete %1 files?");
    return warning + really.arg(count);
}

QString deletionSummary(const DeletionTotals &totals)
{
    return closingSummary(
        QStringLiteral("%1 files deleted  for a savings of %2 bytes").arg(totals.deletedCount).arg(totals.savedBytes),
        totals);
}

QString printTitle(bool dupMode, const QString &threshold, const QString &pattern, const QStringList &checkedDrives)
{
    QString title = dupMode ? QStringLiteral("Duplicates larger than ") : QStringLiteral("File Hogs larger than ");
    title += threshold + QStringLiteral("KB matching ") + pattern + QStringLiteral(" on drive(s) ");
    // A blank follows each drive, so the title ends in one; with no drives it stops after "on
    // drive(s) ".
    for (const QString &drive : checkedDrives)
        title += drive + QLatin1Char(' ');
    return title;
}

} // namespace zv
