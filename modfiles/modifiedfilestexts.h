#pragma once
// What the modified-files window says about deleting the listed files: the question asked
// before, and the notice shown when the window closes.

#include "common/deletefiles.h"

#include <QString>

namespace zv
{

// The question asked once before deleting the selected files, or moving them to the trash.
QString modifiedFilesDeleteQuestion(DeleteMode mode = DeleteMode::Delete);

// The notice shown when the window closes after deletions or moves to the trash.
QString modifiedFilesDeletionSummary(const DeletionTotals &totals);

} // namespace zv
