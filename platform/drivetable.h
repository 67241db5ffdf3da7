#pragma once
// The drive table: which host directories the program shows as drives C:, D:, ...,
// from the environment or from the system's mount table.

#include <QByteArray>
#include <QByteArrayList>
#include <stdexcept>
#include <vector>

namespace zv
{

// One drive of the table: its letter and the host directory that is its root.
struct Drive {
    char letter = 'C';
    QByteArray root; // absolute host path, no trailing slash except for "/"
};

// Builds the drive table. ZORVANE_DRIVES ("C=/srv/data;D=/mnt/usb") when set, else the
// real file systems of /proc/self/mountinfo ("/" is C:, the others follow in mount
// order). Throws DriveTableError naming the value when ZORVANE_DRIVES is malformed.
class DriveTableError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
std::vector<Drive> parseDriveSpec(const QByteArray &spec); // throws DriveTableError
std::vector<Drive> drivesFromMountInfo(const QByteArray &mountInfoText); // pure parsing, no I/O
// Every mount point of a mount table's text (the lines of /proc/self/mountinfo), decoded,
// pseudo file systems too. Pure parsing, no I/O.
QByteArrayList mountPointsFromMountInfo(const QByteArray &mountInfoText);
// The process's mount table, /proc/self/mountinfo; empty when it cannot be read.
QByteArray readMountInfo();
std::vector<Drive> systemDriveTable(); // environment or mount table
// Throws DriveTableError naming both letters when two drives have one directory as their
// root (the same path, a link to it, a bind mount of it): every file would then be its
// own duplicate, and deleting "one copy" would delete the only one. A root inside
// another drive is fine: the outer drive leaves it out.
void checkDistinctRoots(const std::vector<Drive> &drives);

} // namespace zv
