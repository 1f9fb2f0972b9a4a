// TrustedChanges: the plain changes of a name that a privileged program makes where other users
// may have planted links (see TrustedPath): a file or an empty folder removed, a second name made
// for a file, and a file created or opened for writing. Each walks to the name's folder as
// TrustedPath walks to a name to make, remove or rename, and acts in that folder held open, so
// that a link put in the place of a folder on the way meanwhile leads nowhere, and never follows
// a link at the last name.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Each answers 0 or an errno value; EPERM gives the refusal of the walk in refusal (not reported,
// so that a logger may use them on its own files).

// Removes the object at the path, anything but a folder (a link itself): ENOENT where nothing is
// there, EISDIR where a folder is.
int RemoveFile(const std::string& path, std::string& refusal);
// Removes the empty folder at the path: ENOENT where nothing is there, ENOTEMPTY or EEXIST where
// it holds anything, ENOTDIR where it is no folder.
int RemoveEmptyFolder(const std::string& path, std::string& refusal);

// Gives the file at from a second name, to, which must be free (EEXIST otherwise); a link at
// from is linked itself.
int LinkFile(const std::string& from, const std::string& to, std::string& refusal);

// Opens the file at the path with the flags of open(2) (O_WRONLY or O_RDWR, perhaps O_CREAT,
// O_EXCL, O_APPEND or O_TRUNC) and the mode for one created; never through a link at its name
// (ELOOP) and never waiting on a pipe. The descriptor (close-on-exec, blocking), or -1 with errno
// set (EPERM with the refusal).
int OpenForWriting(const std::string& path, int flags, mode_t mode, std::string& refusal);

}  // namespace platform
