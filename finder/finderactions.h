#pragma once
// The title of the finder's printout.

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

// "Duplicates larger than 200KB matching *.* on drive(s) C: D: ".
QString printTitle(bool dupMode, const QString &threshold, const QString &pattern, const QStringList &checkedDrives);

} // namespace zv
