#pragma once
// Entry kinds of the walks, and the texts of a packed DOS date and time.

#include "platform/fileservices.h"
#include "platform/regionalsettings.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>

namespace zv
{

enum : std::uint8_t { ekDirectory = 0, ekDots = 1, ekFile = 2 };

// "." and ".." are dots whatever their attributes; else the directory bit decides.
std::uint8_t entryKind(const DirEntry &entry);
std::uint8_t entryKind(const QByteArray &name, std::uint8_t attr);

// A packed value is valid when its date is a real calendar date (1980-2107) and its
// time has hours <= 23, minutes <= 59 and seconds <= 59; an invalid value shows the
// routine's fallback instant (noon, or 1 January 1980).
bool isValidDosStamp(std::uint32_t stamp);

QString fileTimeText(std::uint32_t stamp, const RegionalSettings &rs = RegionalSettings::active()); // long time
QString fileDateText(std::uint32_t stamp, const RegionalSettings &rs = RegionalSettings::active()); // short date
QString fileTimeHHMM(std::uint32_t stamp); // "1407"
QString fileDateYYYYMMDD(std::uint32_t stamp); // "19940305"

// packDosStamp (platform/dostypes.h) builds a stamp from its parts.

// The short date and the long time of a calendar date and a clock time, in the formats
// of fileDateText and fileTimeText.
QString shortDateText(QDate date, const RegionalSettings &rs = RegionalSettings::active());
QString longTimeText(QTime time, const RegionalSettings &rs = RegionalSettings::active());

// The caption of a size column: "Size", or "Disk usage" when the sizes are the disk
// space the files' blocks take.
QString sizeColumnCaption(bool diskUsage);
// A printout's title line; with disk usage counted it says so at its end.
QString sizedPrintTitle(const QString &title, bool diskUsage);

} // namespace zv
