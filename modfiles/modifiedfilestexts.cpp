/*
 * Joins fixed sentences with the values passed in; the summary hands its line and the totals on to
 * closingSummary, which makes the final text.
 */
#include "modfiles/modifiedfilestexts.h"

namespace zv
{

QString modifiedFilesDeleteQuestion(DeleteMode mode)
{
    // The mode changes only the last sentence; the warning before it ends in blanks that set the
    // question apart.
    return QStringLiteral("WARNING: The file(s) that you selected to delete may belong to working applications.  "
                          "Zorvane cannot determine if these files are necessary for operating your system.  "
                          "If in doubt, do NOT delete these file(s).  ")
        + (mode == DeleteMode::MoveToTrash ? QStringLiteral("Really move files to the trash?")
                                           : QStringLiteral("Really delete files?"));
}

QString modifiedFilesDeletionSummary(const DeletionTotals &totals)
{
    return closingSummary(QString::number(totals.deletedCount) + QStringLiteral(" files deleted ")
            + QStringLiteral(" for a savings of ") + QString::number(totals.savedBytes) + QStringLiteral(" bytes"),
        totals);
}

} // namespace zv
