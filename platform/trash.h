#pragma once
// Moving an entry into the desktop's trash: the home trash ($XDG_DATA_HOME/Trash) for an
// entry on the home trash's own file system, else the trash directory at the top of the
// entry's file system ($topdir/.Trash/$uid or $topdir/.Trash-$uid). The move is always
// one rename on one file system: nothing is copied, and a trash that cannot be reached
// that way is no trash for the entry. Used by the file services only; everything else
// calls FileServices::moveToTrash.

#include "platform/fileservices.h"

#include <QByteArray>
#include <functional>

namespace zv
{

// Tells whether the entry is still the one the caller listed: 0 when it is, ESTALE when
// another stands at its name now, else the errno of why it cannot be looked at (ENOENT
// when it is gone).
using TrashEntryCheck = std::function<int()>;

// Moves the entry `name` of the directory open at `parentFd` into its trash. The trash is
// found anew for every call (XDG_DATA_HOME and HOME are read each time), its directories
// are opened one step at a time without following links, and made (0700) where missing.
// The info file is written first, its name reserved by creating it exclusively; the
// entry is moved under the same name right after `check` answered 0 once more, and the
// info file is removed again when the move does not happen.
TrashResult moveEntryToTrash(int parentFd, const QByteArray &name, const TrashEntryCheck &check);

} // namespace zv
