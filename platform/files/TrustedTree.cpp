#include "platform/files/TrustedTree.h"

#include "platform/files/ChangedObject.h"
#include "platform/files/Descriptor.h"
#include "platform/files/DiskNames.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/TrustedPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Lets the owner of the open folder write it while it is emptied, so that what it holds can be
// removed by a process that is no super-user, and gives it its mode back when that is done (a
// folder that stays, because something in it could not go, keeps the mode it had); a failure
// shows when the removal fails.
class WritableWhileEmptied {
public:
    WritableWhileEmptied(int folder, const struct stat& status) : folder_(folder), mode_(status.st_mode & 07777)
    {
        changed_ = (mode_ & S_IWUSR) == 0 && fchmod(folder, mode_ | S_IWUSR) == 0;
    }
    ~WritableWhileEmptied()
    {
        if (changed_)
            fchmod(folder_, mode_);
    }
    WritableWhileEmptied(const WritableWhileEmptied&) = delete;
    WritableWhileEmptied& operator=(const WritableWhileEmptied&) = delete;

private:
    int folder_;
    mode_t mode_;
    bool changed_ = false;
};

// The names in the open folder, "." and ".." aside: 0 or the errno value.
int NamesIn(int folder, std::vector<std::string>& names)
{
    FolderEntries entries(Descriptor(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!entries.IsOpen())
        return errno;
    while (const struct dirent* entry = entries.Next()) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return 0;
}

// Removes everything in the open folder, which lies on the device: 0 or the errno value of the
// first entry that stayed. A folder of another file system mounted inside it is left whole.
int EmptyOpenFolder(int folder, dev_t device)
{
    std::vector<std::string> names;
    if (const int error = NamesIn(folder, names))
        return error;
    int first = 0;
    for (const std::string& name : names) {
        int error = unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
        if (error == EISDIR || error == EPERM) {
            // A folder, opened without following a link that took its name meanwhile.
            Descriptor inner(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat status;
            if (!inner.IsOpen()) {
                error = errno == ENOENT ? 0 : errno;
            } else {
                error = fstat(inner.get(), &status) != 0 ? errno : status.st_dev != device ? EXDEV : 0;
                if (error == 0) {
                    const WritableWhileEmptied writable(inner.get(), status);
                    error = EmptyOpenFolder(inner.get(), device);
                }
                inner.reset();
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
// its last name: the descriptor, or none with errno set (EPERM with the refusal; ENOTDIR where the
// path names no folder).
Descriptor OpenFolder(TrustedPath& place, const std::string& path, std::string& refusal)
{
    if (const int walked = place.WalkToName(path, refusal)) {
        errno = walked == EINVAL ? ENOTDIR : walked;
        return Descriptor();
    }
    Descriptor folder(openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen() && errno == ELOOP)
        errno = ENOTDIR;
    return folder;
}

// Opens the folder of the entry's last name, reached from the open folder through folders alone
// (name receives the last name): the descriptor, or none.
Descriptor OpenHolderOf(int top, const std::string& entry, std::string& name)
{
    Descriptor folder(dup(top));
    std::string::size_type start = 0;
    for (std::string::size_type slash = entry.find('/'); folder.IsOpen() && slash != std::string::npos;
         slash = entry.find('/', start)) {
        const std::string step = entry.substr(start, slash - start);
        start = slash + 1;
        if (step.empty() || step == ".")
            continue;
        folder = Descriptor(
            step == ".." ? -1 : openat(folder.get(), step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    name = entry.substr(start);
    if (name.empty() || name == "." || name == "..")
        folder.reset();
    return folder;
}

}  // namespace

namespace {

// Empties the folder opened, made writable for its owner first; closes it. 0 or the errno value.
int EmptyAndClose(Descriptor folder)
{
    struct stat status;
    int error = fstat(folder.get(), &status) != 0 ? errno : 0;
    if (error == 0) {
        const WritableWhileEmptied writable(folder.get(), status);
        error = EmptyOpenFolder(folder.get(), status.st_dev);
    }
    return error;
}

}  // namespace

int RemoveTree(const std::string& path, std::string& refusal)
{
    TrustedPath place;
    Descriptor folder = OpenFolder(place, path, refusal);
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    int error = EmptyAndClose(std::move(folder));
    if (error == 0 && unlinkat(place.Folder(), place.Name().c_str(), AT_REMOVEDIR) != 0)
        error = errno == ENOENT ? 0 : errno;
    if (error == 0)
        NoteNameChange(path, false, place.Folder());
    return error;
}

int EmptyFolder(const std::string& path, std::string& refusal)
{
    TrustedPath place;
    Descriptor folder = OpenFolder(place, path, refusal);
    if (!folder.IsOpen())
        return errno;
    return EmptyAndClose(std::move(folder));
}

int RemoveListedEntries(const std::string& path, const std::vector<std::string>& entries, std::string& refusal)
{
    TrustedPath place;
    const Descriptor top = OpenFolder(place, path, refusal);
    if (!top.IsOpen())
        return errno;
    // Every listed folder writable first, then everything removed, the innermost first; what
    // stays gets its mode back.
    std::vector<Descriptor> folders;
    std::vector<std::unique_ptr<WritableWhileEmptied> > writable;
    for (const std::string& entry : entries) {
        std::string name;
        const Descriptor holder = OpenHolderOf(top.get(), entry, name);
        Descriptor folder(!holder.IsOpen()
                              ? -1
                              : openat(holder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (folder.IsOpen() && fstat(folder.get(), &status) == 0 && (status.st_mode & S_IWUSR) == 0) {
            writable.emplace_back(new WritableWhileEmptied(folder.get(), status));
            folders.push_back(std::move(folder));
        }
    }
    int first = 0;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        std::string name;
        const Descriptor holder = OpenHolderOf(top.get(), *entry, name);
        if (!holder.IsOpen())
            continue;
        struct stat status;
        int error = fstatat(holder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
        if (error == 0 && unlinkat(holder.get(), name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0)
            error = errno;
        if (error != 0 && error != ENOENT && error != ENOTEMPTY && error != EEXIST && first == 0)
            first = error;
    }
    return first;
}

namespace {

// Whether the entry of the open folder, whose status is given, is one that a run that began then
// made: made since, on the folder's device, by the super-user or this process's user, and a file
// with no name but this one.
bool MadeByRun(int folder, const char* name, const struct stat& status, dev_t device, const struct timespec& began)
{
    return status.st_dev == device && (status.st_uid == 0 || status.st_uid == geteuid()) &&
           (S_ISDIR(status.st_mode) || status.st_nlink == 1) && MadeSince(folder, name, began);
}

// Removes what a run that began then made in the open folder, at the path: 0, with kept naming the
// first entry that stays because the run did not make it (empty where none does); else the errno
// value of the first entry that could not go.
int RemoveMadeEntries(int folder, dev_t device, const struct timespec& began, const std::string& path,
                      std::string& kept)
{
    std::vector<std::string> names;
    if (const int error = NamesIn(folder, names))
        return error;
    int first = 0;
    for (const std::string& name : names) {
        struct stat status;
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!MadeByRun(folder, name.c_str(), status, device, began)) {
            if (kept.empty())
                kept = path + "/" + name;
            continue;
        }
        int error = 0;
        if (S_ISDIR(status.st_mode)) {
            // Opened without following a link that took its name meanwhile, and only the folder judged.
            const Descriptor inner(openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened;
            if (!inner.IsOpen() || fstat(inner.get(), &opened) != 0 || opened.st_ino != status.st_ino ||
                opened.st_dev != status.st_dev) {
                error = inner.IsOpen() || errno != ENOENT ? EAGAIN : 0;
            } else {
                const WritableWhileEmptied writable(inner.get(), opened);
                std::string keptInside;
                error = RemoveMadeEntries(inner.get(), device, began, path + "/" + name, keptInside);
                if (!keptInside.empty() && kept.empty())
                    kept = keptInside;
                if (error == 0 && keptInside.empty() && unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
                    error = errno;
            }
        } else if (unlinkat(folder, name.c_str(), 0) != 0) {
            error = errno;
        }
        if (error != 0 && error != ENOENT && first == 0)
            first = error;
    }
    return first;
}

}  // namespace

int RemoveFolderMadeByRun(const std::string& path, const ObjectIdentity* made, const struct timespec* began,
                          std::string& refusal)
{
    TrustedPath place;
    const Descriptor folder = OpenFolder(place, path, refusal);
    if (!folder.IsOpen())
        return errno == ENOENT ? 0 : errno;
    struct stat status;
    if (fstat(folder.get(), &status) != 0)
        return errno;
    // Only the folder that the run made: the one it recorded, else one made since it began.
    const bool recorded = made != nullptr && made->inode != 0;
    if (recorded ? !IsObject(folder.get(), *made) : began == nullptr || !MadeSince(folder.get(), "", *began)) {
        refusal = "Refused to remove \"" + path + "\": it leads now to " + DescribeObject(status) +
                  ", not to the folder that the run made";
        return EPERM;
    }
    // What the records of a power cut took lies in it still; what the run did not make stays.
    std::string kept;
    if (began != nullptr) {
        const WritableWhileEmptied writable(folder.get(), status);
        if (const int error = RemoveMadeEntries(folder.get(), status.st_dev, *began, path, kept))
            return error;
    }
    if (unlinkat(place.Folder(), place.Name().c_str(), AT_REMOVEDIR) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return 0;
        if (error != ENOTEMPTY && error != EEXIST)
            return error;
        if (kept.empty())
            kept = path + "/...";
        refusal =
            "Kept the folder \"" + path + "\" that the run made: it holds \"" + kept + "\", which the run did not make";
        return EPERM;
    }
    NoteNameChange(path, false, place.Folder());
    // No name is left to the folder removed: one that still has one is not what went.
    struct stat after;
    if (fstat(folder.get(), &after) == 0 && after.st_nlink != 0) {
        refusal = "Removed an empty folder that was put at \"" + path + "\" in the place of the one the run made";
        return EPERM;
    }
    return 0;
}

int RemoveFileMadeByRun(const std::string& path, const struct timespec* began, std::string& refusal)
{
    TrustedPath place;
    if (const int walked = place.WalkToName(path, refusal))
        return walked == ENOENT ? 0 : walked;
    const Descriptor object(openat(place.Folder(), place.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!object.IsOpen())
        return errno == ENOENT ? 0 : errno;
    if (fstat(object.get(), &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (began != nullptr && !MadeSince(object.get(), "", *began)) {
        refusal = "Refused to remove \"" + path + "\": it leads now to " + DescribeObject(status) +
                  ", made before the run began, not to what the run made";
        return EPERM;
    }
    if (unlinkat(place.Folder(), place.Name().c_str(), 0) != 0)
        return errno == ENOENT ? 0 : errno;
    NoteNameChange(path, false, place.Folder());
    struct stat after;
    if (fstat(object.get(), &after) == 0 && after.st_nlink >= status.st_nlink) {
        refusal = "Removed \"" + path + "\", which was put there in the place of what the run made";
        return EPERM;
    }
    return 0;
}

}  // namespace platform
