#include "finder/finderactions.h"

#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

QString deleteQuestion(std::size_t count)
{
    return QStringLiteral("WARNING: The file(s) that you selected to delete may belong to working applications.  "
                          "Zorvane cannot determine if these files are necessary for operating your system.  "
                          "If in doubt, do NOT delete these file(s).   Really delete %1 files?")
        .arg(count);
}

QString deletionSummary(const DeletionTotals &totals)
{
    return QStringLiteral("%1 files deleted  for a savings of %2 bytes")
        .arg(totals.deletedCount)
        .arg(totals.savedBytes);
}

QString printTitle(bool dupMode, const QString &threshold, const QString &pattern, const QStringList &checkedDrives)
{
    QString title = dupMode ? QStringLiteral("Duplicates larger than ") : QStringLiteral("File Hogs larger than ");
    title += threshold + QStringLiteral("KB matching ") + pattern + QStringLiteral(" on drive(s) ");
    for (const QString &drive : checkedDrives)
        title += drive + QLatin1Char(' ');
    return title;
}

QString clipboardText(const LineList &lines)
{
    QByteArray text;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < lines.count(); ++i)
        bytes += std::size_t(lines.utf8(i).size()) + 2;
    text.reserve(qsizetype(bytes));
    for (std::size_t i = 0; i < lines.count(); ++i) {
        text += lines.utf8(i);
        text += "\r\n";
    }
    return QString::fromUtf8(text);
}

} // namespace zv
