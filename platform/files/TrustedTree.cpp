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

// Lets the owner of the open folder write it, so that what it holds can be removed by a process
// that is no super-user; a failure shows when the removal fails.
void MakeWritable(int folder, const struct stat& status)
{
    if ((status.st_mode & S_IWUSR) == 0)
        fchmod(folder, (status.st_mode & 07777) | S_IWUSR);
}

// Removes everything in the open folder, which lies on the device: 0 or the errno value of the
// first entry that stayed. A folder of another file system mounted inside it is left whole.
int EmptyOpenFolder(int folder, dev_t device)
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
                error = fstat(inner, &status) != 0 ? errno : status.st_dev != device ? EXDEV : 0;
                if (error == 0) {
                    MakeWritable(inner, status);
                    error = EmptyOpenFolder(inner, device);
                }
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

// Opens the folder at the path, walked as TrustedPath walks to a name, not following a link at
// its last name: the descriptor, or -1 with errno set (EPERM with the refusal; ENOTDIR where the
// path names no folder).
int OpenFolder(TrustedPath& place, const std::string& path, std::string& refusal)
{
    const int walked = place.Walk(path, false);
    if (walked == EPERM)
        refusal = place.Refusal();
    if (walked != 0) {
        errno = walked == EINVAL ? ENOTDIR : walked;
        return -1;
    }
    const int folder = openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 && errno == ELOOP)
        errno = ENOTDIR;
    return folder;
}

// Opens the folder of the entry's last name, reached from the open folder through folders alone
// (name receives the last name): the descriptor, or -1.
int OpenHolderOf(int top, const std::string& entry, std::string& name)
{
    int folder = dup(top);
    std::string::size_type start = 0;
    for (std::string::size_type slash = entry.find('/'); folder >= 0 && slash != std::string::npos;
         slash = entry.find('/', start)) {
        const std::string step = entry.substr(start, slash - start);
        start = slash + 1;
        if (step.empty() || step == ".")
            continue;
        const int inner =
            step == ".." ? -1 : openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = inner;
    }
    name = entry.substr(start);
    if (folder >= 0 && (name.empty() || name == "." || name == "..")) {
        close(folder);
        folder = -1;
    }
    return folder;
}

}  // namespace

namespace {

// Empties the folder opened, made writable for its owner first; closes it. 0 or the errno value.
int EmptyAndClose(int folder)
{
    struct stat status;
    int error = fstat(folder, &status) != 0 ? errno : 0;
    if (error == 0) {
        MakeWritable(folder, status);
        error = EmptyOpenFolder(folder, status.st_dev);
    }
    close(folder);
    return error;
}

}  // namespace

int RemoveTree(const std::string& path, std::string& refusal)
{
    TrustedPath place;
    const int folder = OpenFolder(place, path, refusal);
    if (folder < 0)
        return errno == ENOENT ? 0 : errno;
    int error = EmptyAndClose(folder);
    if (error == 0 && unlinkat(place.Folder(), place.Name().c_str(), AT_REMOVEDIR) != 0)
        error = errno == ENOENT ? 0 : errno;
    if (error == 0)
        NoteNameChange(path, false, place.Folder());
    return error;
}

int EmptyFolder(const std::string& path, std::string& refusal)
{
    TrustedPath place;
    const int folder = OpenFolder(place, path, refusal);
    if (folder < 0)
        return errno;
    return EmptyAndClose(folder);
}

int RemoveListedEntries(const std::string& path, const std::vector<std::string>& entries, std::string& refusal)
{
    TrustedPath place;
    const int top = OpenFolder(place, path, refusal);
    if (top < 0)
        return errno;
    // Every listed folder writable first, then everything removed, the innermost first.
    for (const std::string& entry : entries) {
        std::string name;
        const int holder = OpenHolderOf(top, entry, name);
        const int folder =
            holder < 0 ? -1 : openat(holder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status;
        if (folder >= 0 && fstat(folder, &status) == 0)
            MakeWritable(folder, status);
        if (folder >= 0)
            close(folder);
        if (holder >= 0)
            close(holder);
    }
    int first = 0;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        std::string name;
        const int holder = OpenHolderOf(top, *entry, name);
        if (holder < 0)
            continue;
        struct stat status;
        int error = fstatat(holder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
        if (error == 0 && unlinkat(holder, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0)
            error = errno;
        close(holder);
        if (error != 0 && error != ENOENT && error != ENOTEMPTY && error != EEXIST && first == 0)
            first = error;
    }
    close(top);
    return first;
}

}  // namespace platform
