#include "platform/files/TrustedChanges.h"

#include "platform/files/Descriptor.h"
#include "platform/files/DiskNames.h"
#include "platform/files/TrustedPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The answer of a walk to a name (TrustedPath::WalkToName) for these changes: a path without a
// last name (EINVAL) names a folder, EISDIR.
int NameError(int walked)
{
    return walked == EINVAL ? EISDIR : walked;
}

// Removes the entry of the walked folder with the flags of unlinkat(2).
int RemoveName(const std::string& path, int flags, std::string& refusal)
{
    TrustedPath place;
    if (const int walked = NameError(place.WalkToName(path, refusal)))
        return walked;
    if (unlinkat(place.Folder(), place.Name().c_str(), flags) != 0)
        return errno;
    NoteNameChange(path, false, place.Folder());
    return 0;
}

}  // namespace

int RemoveFile(const std::string& path, std::string& refusal)
{
    return RemoveName(path, 0, refusal);
}

int RemoveEmptyFolder(const std::string& path, std::string& refusal)
{
    return RemoveName(path, AT_REMOVEDIR, refusal);
}

int LinkFile(const std::string& from, const std::string& to, std::string& refusal)
{
    TrustedPath source;
    TrustedPath target;
    if (const int walked = NameError(source.WalkToName(from, refusal)))
        return walked;
    if (const int walked = NameError(target.WalkToName(to, refusal)))
        return walked;
    if (linkat(source.Folder(), source.Name().c_str(), target.Folder(), target.Name().c_str(), 0) != 0)
        return errno;
    NoteNameChange(to, true, target.Folder());
    return 0;
}

int OpenForWriting(const std::string& path, int flags, mode_t mode, std::string& refusal)
{
    TrustedPath place;
    if (const int walked = NameError(place.WalkToName(path, refusal))) {
        errno = walked;
        return -1;
    }
    Descriptor fd(openat(place.Folder(), place.Name().c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd.IsOpen())
        return -1;
    if (fcntl(fd.get(), F_SETFL, flags & O_APPEND) != 0) {
        const int error = errno;
        fd.reset();
        errno = error;
        return -1;
    }
    if ((flags & O_CREAT) != 0)
        NoteNameChange(path, true, place.Folder());
    return fd.release();
}

}  // namespace platform
