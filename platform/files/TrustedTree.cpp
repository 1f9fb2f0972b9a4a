#include "platform/files/TrustedTree.h"

#include "platform/files/DiskNames.h"
#include "platform/files/TrustedPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

// Removes everything in the open folder, which lies on the device: 0 or the errno value of the
// first entry that stayed. A folder of another file system mounted inside it is left whole.
int EmptyFolder(int folder, dev_t device)
{
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listing < 0 ? nullptr : fdopendir(listing);
    if (entries == nullptr) {
        const int error = errno;
        if (listing >= 0)
            close(listing);
        return error;
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(entries);
    int first = 0;
    for (const std::string& name : names) {
        int error = unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
        if (error == EISDIR || error == EPERM) {
            // A folder, opened without following a link that took its name meanwhile.
            const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat status;
            if (inner < 0) {
                error = errno == ENOENT ? 0 : errno;
            } else {
                error = fstat(inner, &status) != 0 ? errno
                        : status.st_dev != device  ? EXDEV
                                                   : EmptyFolder(inner, device);
                close(inner);
                if (error == 0 && unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
                    error = errno;
            }
        }
        if (error != 0 && error != ENOENT && first == 0)
            first = error;
    }
    return first;
}

}  // namespace

int RemoveTree(const std::string& path, std::string& refusal)
{
    TrustedPath place;
    const int walked = place.Walk(path, false);
    if (walked == EPERM)
        refusal = place.Refusal();
    if (walked != 0)
        return walked == ENOENT ? 0 : walked;
    const int folder = openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT ? 0 : errno == ELOOP ? ENOTDIR : errno;
    struct stat status;
    int error = fstat(folder, &status) == 0 ? EmptyFolder(folder, status.st_dev) : errno;
    close(folder);
    if (error == 0 && unlinkat(place.Folder(), place.Name().c_str(), AT_REMOVEDIR) != 0)
        error = errno == ENOENT ? 0 : errno;
    if (error == 0)
        NoteNameChange(path, false, place.Folder());
    return error;
}

}  // namespace platform
