#pragma once
// What the finder does with its result list: the texts of the deletion question and
// summary and the title of a printout.

#include "common/deletefiles.h"
#include "common/linelist.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace zv
{

class FileServices;
class MessageService;

// The question asked once before deleting `count` selected lines, or moving their files
// to the trash.
QString deleteQuestion(std::size_t count, DeleteMode mode = DeleteMode::Delete);
// The notice shown when the window closes after deletions or moves to the trash.
QString deletionSummary(const DeletionTotals &totals);

// "Duplicates larger than 200KB matching *.* on drive(s) C: D: ".
QString printTitle(bool dupMode, const QString &threshold, const QString &pattern, const QStringList &checkedDrives);

} // namespace zv
