#include "platform/files/ChangedObject.h"

#include "platform/files/AccessControlList.h"
#include "platform/files/Descriptor.h"
#include "platform/files/DiskNames.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/RemadeFolders.h"
#include "platform/files/TrustedPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace platform {

namespace {

const mode_t kSetIdBits = S_ISUID | S_ISGID;

// When the object was made, as text ("<seconds>.<nanoseconds>"); empty where the file system
// does not tell. Where no handle can be used, this tells an object from another that took its
// inode since.
std::string BirthOf(int fd)
{
    struct statx born;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &born) != 0 || (born.stx_mask & STATX_BTIME) == 0)
        return std::string();
    return std::to_string(born.stx_btime.tv_sec) + "." + std::to_string(born.stx_btime.tv_nsec);
}

// How the object open as fd is found again, as the text that ObjectIdentity keeps: "B" and its
// birth time, where known, and "H", the handle's type, a colon and its bytes in hex, where the
// file system gives one, separated by a blank.
std::string FindingOf(int fd)
{
    std::string text;
    const std::string birth = BirthOf(fd);
    if (!birth.empty())
        text = "B" + birth;
    std::vector<unsigned char> storage(sizeof(struct file_handle) + MAX_HANDLE_SZ);
    struct file_handle* handle = reinterpret_cast<struct file_handle*>(storage.data());
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (name_to_handle_at(fd, "", handle, &mount, AT_EMPTY_PATH) != 0)
        return text;
    static const char kHex[] = "0123456789abcdef";
    text += (text.empty() ? "H" : " H") + std::to_string(handle->handle_type) + ":";
    for (unsigned i = 0; i < handle->handle_bytes; ++i)
        text += std::string{kHex[handle->f_handle[i] >> 4], kHex[handle->f_handle[i] & 0xF]};
    return text;
}

// The part of the text that begins with the letter; empty where there is none.
std::string FindingPart(const std::string& finding, char letter)
{
    for (std::string::size_type at = 0; at < finding.size();) {
        std::string::size_type end = finding.find(' ', at);
        if (end == std::string::npos)
            end = finding.size();
        if (finding[at] == letter)
            return finding.substr(at + 1, end - at - 1);
        at = end + 1;
    }
    return std::string();
}

// Whether the object open as fd was made when the identity says (or either does not tell).
bool SameBirth(int fd, const ObjectIdentity& object)
{
    const std::string kept = FindingPart(object.handle, 'B');
    if (kept.empty())
        return true;
    const std::string now = BirthOf(fd);
    return now.empty() || now == kept;
}

bool ParseHandle(const std::string& finding, std::vector<unsigned char>& storage)
{
    const std::string text = FindingPart(finding, 'H');
    const std::string::size_type colon = text.find(':');
    const std::string hex = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (colon == std::string::npos || colon == 0 || hex.empty() || hex.size() % 2 != 0 ||
        hex.size() / 2 > MAX_HANDLE_SZ || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    storage.assign(sizeof(struct file_handle) + hex.size() / 2, 0);
    struct file_handle* handle = reinterpret_cast<struct file_handle*>(storage.data());
    handle->handle_bytes = static_cast<unsigned>(hex.size() / 2);
    handle->handle_type = std::atoi(text.substr(0, colon).c_str());
    for (std::size_t i = 0; i < hex.size() / 2; ++i)
        handle->f_handle[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return true;
}

// A mount point's text as the mount table writes it: blanks and backslashes as octal escapes.
std::string Unescaped(const std::string& text)
{
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size() && text.find_first_not_of("01234567", at + 1) >= at + 4) {
            plain += static_cast<char>(std::stoi(text.substr(at + 1, 3), nullptr, 8));
            at += 3;
        } else {
            plain += text[at];
        }
    }
    return plain;
}

// A folder of the file system of the device, opened to find objects of it by their handles: none
// where none is mounted here.
Descriptor OpenMountOf(std::uint64_t device)
{
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        unsigned major = 0, minor = 0;
        if (!(fields >> id >> parent >> numbers >> root >> point) ||
            std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2 || makedev(major, minor) != device)
            continue;
        Descriptor fd(open(Unescaped(point).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status;
        if (fd.IsOpen() && fstat(fd.get(), &status) == 0 && status.st_dev == device)
            return fd;
    }
    return Descriptor();
}

// The object of the handle (O_PATH, a link itself), or none with errno set (ESTALE where the
// object is gone; anything else where handles cannot be used here).
Descriptor OpenHandle(const ObjectIdentity& object)
{
    std::vector<unsigned char> storage;
    if (!ParseHandle(object.handle, storage)) {
        errno = EINVAL;
        return Descriptor();
    }
    Descriptor mount = OpenMountOf(object.device);
    if (!mount.IsOpen()) {
        errno = ENODEV;
        return Descriptor();
    }
    Descriptor fd(open_by_handle_at(mount.get(), reinterpret_cast<struct file_handle*>(storage.data()),
                                    O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const int error = errno;
    mount.reset();
    errno = error;
    return fd;
}

// The last name of a path, as the folder that holds it names it: empty where it has none.
std::string LastNameOf(const std::string& path)
{
    std::string::size_type end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return std::string();
    const std::string::size_type slash = path.rfind('/', end);
    const std::string::size_type begin = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = path.substr(begin, end - begin + 1);
    return name == "." || name == ".." ? std::string() : name;
}

// The path of the folder that holds the path's last name: empty where it has none.
std::string FolderPathOf(const std::string& path)
{
    const std::string::size_type end = path.find_last_not_of('/');
    const std::string::size_type slash = end == std::string::npos ? std::string::npos : path.rfind('/', end);
    if (slash == std::string::npos)
        return std::string();
    const std::string::size_type last = path.find_last_not_of('/', slash);
    return last == std::string::npos ? std::string("/") : path.substr(0, last + 1);
}

// Whether the folder opened holds nothing.
bool IsEmptyFolder(int fd)
{
    FolderEntries entries(Descriptor(openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!entries.IsOpen())
        return false;
    bool empty = true;
    while (const struct dirent* entry = entries.Next()) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            empty = false;
    }
    return empty;
}

// Whether the object was born at or after the time (where the file system tells when it was).
bool BornSince(int fd, const struct timespec& since)
{
    struct statx born;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &born) != 0 || (born.stx_mask & STATX_BTIME) == 0)
        return true;
    return born.stx_btime.tv_sec > since.tv_sec ||
           (born.stx_btime.tv_sec == since.tv_sec &&
            born.stx_btime.tv_nsec >= static_cast<std::uint32_t>(since.tv_nsec));
}

}  // namespace

ObjectIdentity IdentityOf(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0)
        return ObjectIdentity();
    return ObjectIdentity{status.st_dev, status.st_ino, FindingOf(fd)};
}

bool IsObject(int fd, const ObjectIdentity& object)
{
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_dev == object.device && status.st_ino == object.inode &&
           SameBirth(fd, object);
}

bool MadeSince(int folder, const char* name, const struct timespec& since)
{
    struct statx born;
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0), STATX_BTIME, &born) != 0 ||
        (born.stx_mask & STATX_BTIME) == 0)
        return false;
    return born.stx_btime.tv_sec > since.tv_sec ||
           (born.stx_btime.tv_sec == since.tv_sec &&
            born.stx_btime.tv_nsec >= static_cast<std::uint32_t>(since.tv_nsec));
}

ChangedObject::ChangedObject() = default;

ChangedObject::~ChangedObject() = default;

void ChangedObject::Close()
{
    fd_.reset();
}

int ChangedObject::Open(const std::string& path)
{
    Close();
    Descriptor fd(OpenForChange(path, false));
    if (!fd.IsOpen())
        return errno;
    if (const int error = Take(std::move(fd)))
        return error;
    identity_ = ObjectIdentity{status_.st_dev, status_.st_ino, FindingOf(fd_.get())};
    return 0;
}

int ChangedObject::Take(Descriptor fd)
{
    const int error = fstat(fd.get(), &status_) != 0 ? errno : S_ISLNK(status_.st_mode) ? ELOOP : 0;
    if (error != 0)
        return error;
    fd_ = std::move(fd);
    return 0;
}

int ChangedObject::FindByHandle(const ObjectIdentity& object)
{
    if (FindingPart(object.handle, 'H').empty())
        return ENOTSUP;
    Descriptor fd = OpenHandle(object);
    if (!fd.IsOpen() && errno != ESTALE)
        return ENOTSUP;
    // A folder or file removed since has no name left; one that took its inode has another handle.
    struct stat status;
    if (fd.IsOpen() && fstat(fd.get(), &status) == 0 && status.st_dev == object.device &&
        status.st_ino == object.inode && status.st_nlink > 0)
        return Take(std::move(fd));
    return ESTALE;
}

int ChangedObject::OpenByHandle(const ObjectIdentity& object, const std::string& path, const std::string& value)
{
    const int found = FindByHandle(object);
    if (found != ESTALE)
        return found;
    ReportRefusal("Refused to give back " + value + " of \"" + path + "\": what that was read from is gone");
    return EPERM;
}

int ChangedObject::OpenChanged(const std::string& path, const ObjectIdentity& object, const std::string& value)
{
    Close();
    const int found = OpenByHandle(object, path, value);
    if (found != ENOTSUP)
        return found;
    if (const int error = Open(path))
        return error;
    if (status_.st_dev == object.device && status_.st_ino == object.inode && SameBirth(fd_.get(), object))
        return 0;
    ReportRefusal("Refused to give back " + value + " of \"" + path + "\": it leads now to " + DescribeObject(status_) +
                  ", not to what that was read from");
    Close();
    return EPERM;
}

int ChangedObject::WalkToName(const std::string& path)
{
    Close();
    path_ = path;
    place_.reset(new TrustedPath);
    const int error = place_->WalkToNameReporting(path);
    if (error == 0)
        folderStatus_ = place_->FolderStatus();
    return error;
}

int ChangedObject::OpenToRemove(const std::string& path)
{
    if (const int error = WalkToName(path))
        return error;
    folderIdentity_ = ObjectIdentity{folderStatus_.st_dev, folderStatus_.st_ino, FindingOf(place_->Folder())};
    // Not judged as an object to write: removing a name is the business of the folders that hold it.
    Descriptor fd(openat(place_->Folder(), place_->Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return !fd.IsOpen() ? errno : Take(std::move(fd));
}

int ChangedObject::RemoveFolder()
{
    if (!fd_.IsOpen() || !place_)
        return EBADF;
    if (unlinkat(place_->Folder(), place_->Name().c_str(), AT_REMOVEDIR) != 0)
        return errno;
    NoteNameChange(path_, false, place_->Folder());
    // No name is left to a folder removed: one that still has a name is not what went.
    struct stat opened;
    if (fstat(fd_.get(), &opened) == 0 && opened.st_nlink == 0)
        return 0;
    ReportRefusal("Refused to keep the mode and owner of \"" + path_ + "\", read from " + DescribeObject(status_) +
                  ", to give back: what was removed is another object, put at its name since");
    return EPERM;
}

int ChangedObject::OpenHolder(const std::string& path, const ObjectIdentity& holder, int& folder, std::string& name,
                              std::string& why)
{
    name = LastNameOf(path);
    const int found = FindByHandle(holder);
    if (found == 0) {
        if (!S_ISDIR(status_.st_mode) || name.empty()) {
            Close();
            return name.empty() ? EEXIST : ENOTDIR;
        }
        folderStatus_ = status_;
        heldFolder_ = std::move(fd_);
        folder = heldFolder_.get();
        return 0;
    }
    if (found == ESTALE) {
        why = "what that was read from is gone";
        return ESTALE;
    }
    if (found != ENOTSUP)
        return found;
    if (const int error = WalkToName(path))
        return error == EINVAL ? EEXIST : error;
    if (holder.inode != 0 && (folderStatus_.st_dev != holder.device || folderStatus_.st_ino != holder.inode ||
                              !SameBirth(place_->Folder(), holder))) {
        why = "it leads now into \"" + place_->FolderPath() + "\", " + DescribeObject(folderStatus_) +
              ", not into the folder that held what that was read from";
        return ESTALE;
    }
    folder = place_->Folder();
    name = place_->Name();
    return 0;
}

int ChangedObject::OpenHolderOrRemade(const std::string& path, const ObjectIdentity& holder, const std::string& value,
                                      int& folder, std::string& name)
{
    // The folder that held it, found by its handle whatever the path leads to now, else by the
    // path. A rollback makes a removed tree again outermost first: where the folder that held it
    // is gone, the folder that this rollback made again in that one's place holds it.
    const RemadeFolders* const remade = RemadeFolders::InForce();
    const ObjectIdentity* const remadeHolder = remade == nullptr ? nullptr : remade->At(FolderPathOf(path));
    std::string why;
    int error = OpenHolder(path, holder, folder, name, why);
    if (error == ESTALE && remadeHolder != nullptr)
        error = OpenHolder(path, *remadeHolder, folder, name, why);
    if (error != ESTALE)
        return error;
    ReportRefusal("Refused to give back " + value + " of \"" + path + "\": " + why);
    return EPERM;
}

namespace {

std::string FolderValue(mode_t mode, uid_t owner, gid_t group)
{
    char value[96];
    std::snprintf(value, sizeof(value), "the mode %04o and the owner %u and group %u",
                  static_cast<unsigned>(mode & 07777), static_cast<unsigned>(owner), static_cast<unsigned>(group));
    return value;
}

}  // namespace

int ChangedObject::MakeFolder(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner,
                              gid_t group)
{
    return OpenFolderMadeAgain(path, holder, mode, owner, group, true);
}

int ChangedObject::OpenMadeAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner,
                                 gid_t group)
{
    return OpenFolderMadeAgain(path, holder, mode, owner, group, false);
}

int ChangedObject::OpenFolderMadeAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner,
                                       gid_t group, bool make)
{
    const std::string value = FolderValue(mode, owner, group);
    path_ = path;
    int folder = -1;
    std::string name;
    int error = OpenHolderOrRemade(path, holder, value, folder, name);
    if (error != 0)
        return error;
    // Nobody else may enter it before it has its owner and mode.
    struct timespec before;
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    if (make) {
        if (mkdirat(folder, name.c_str(), 0700) != 0)
            return errno;
        NoteNameChange(path, true, folder);
    }
    Descriptor fd(openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    error = !fd.IsOpen() ? errno : Take(std::move(fd));
    if (error != 0 && error != ELOOP)
        return error;
    // Another user who can write the folder may have put an object of his, or a folder he took
    // from elsewhere, at the name meanwhile: the folder just made is this process's user's, empty,
    // private, and born now. One made before, by the run or by a rollback that died, is this
    // process's user's, or already the owner's given back; anything else is someone else's.
    // A folder found there is one made again only where it was made since the run began, which
    // a folder of root's or of the owner's that was renamed into its place was not.
    const RemadeFolders* const remade = RemadeFolders::InForce();
    // One that has the owner and mode to give already needs nothing (a folder whose removal never
    // came, or one that a rollback that died had finished).
    const bool given =
        status_.st_uid == owner && status_.st_gid == group && (status_.st_mode & 07777) == (mode & 07777);
    const bool madeHere =
        error != ELOOP && S_ISDIR(status_.st_mode) &&
        (make ? status_.st_uid == geteuid() && (status_.st_mode & 07777) == 0700 && status_.st_nlink == 2 &&
                    IsEmptyFolder(fd_.get()) && BornSince(fd_.get(), before)
              : given || ((status_.st_uid == geteuid() || status_.st_uid == owner) && remade != nullptr &&
                          remade->RunBegan() != nullptr && MadeSince(fd_.get(), "", *remade->RunBegan())));
    if (!madeHere) {
        ReportRefusal("Refused to give back " + value + " of \"" + path + "\": it leads now to " +
                      DescribeObject(status_) +
                      (make ? ", not to the folder made for it" : ", not to a folder made again for it"));
        Close();
        return EPERM;
    }
    if (RemadeFolders* const remade = RemadeFolders::InForce())
        remade->Note(path, ObjectIdentity{status_.st_dev, status_.st_ino, FindingOf(fd_.get())});
    return 0;
}

int ChangedObject::ChangeMode(mode_t mode)
{
    return !fd_.IsOpen() ? EBADF : ChangeModeOf(fd_.get(), mode & 07777);
}

int ChangedObject::ChangeOwner(uid_t owner, gid_t group, mode_t mode, bool& modeKept)
{
    modeKept = true;
    if (!fd_.IsOpen())
        return EBADF;
    if (const int error = ChangeOwnerOf(fd_.get(), owner, group))
        return error;
    struct stat after;
    if (fstat(fd_.get(), &after) != 0 || (after.st_mode & 07777) != (mode & 07777))
        modeKept = ChangeModeOf(fd_.get(), mode & 07777) == 0;
    return 0;
}

std::string ChangedObject::OthersWhoCanWrite() const
{
    return !fd_.IsOpen() ? OthersByMode(status_) : OthersByAccess(fd_.get(), status_);
}

mode_t ChangedObject::ModeKeptAcrossOwnerChange() const
{
    const mode_t mode = status_.st_mode & 07777;
    return status_.st_uid == 0 || S_ISDIR(status_.st_mode) ? mode : mode & ~kSetIdBits;
}

namespace {

// The set-id bits of a file are given back only where nobody but its owner and root could have
// written what it holds since: not where it belongs now to another user than the one it is given
// back to, nor where its mode or its access control list lets others write it.
mode_t SetIdKept(const ChangedObject& changed, uid_t owner, mode_t mode, bool& setIdKept)
{
    setIdKept = true;
    const struct stat& now = changed.Status();
    if ((mode & kSetIdBits) == 0 || S_ISDIR(now.st_mode))
        return mode;
    if ((now.st_uid != 0 && now.st_uid != owner) || !changed.OthersWhoCanWrite().empty()) {
        setIdKept = false;
        mode &= ~kSetIdBits;
    }
    return mode;
}

}  // namespace

bool ObjectGone(const std::string& path, const ObjectIdentity& object)
{
    if (!FindingPart(object.handle, 'H').empty()) {
        const Descriptor found = OpenHandle(object);
        struct stat status;
        if (found.IsOpen())
            return fstat(found.get(), &status) != 0 || status.st_nlink == 0;
        if (errno == ESTALE)
            return true;
    }
    struct stat status;
    return lstat(path.c_str(), &status) != 0 ? errno == ENOENT
                                             : status.st_dev != object.device || status.st_ino != object.inode;
}

int GiveBackMode(const std::string& path, const ObjectIdentity& object, mode_t mode, bool& setIdKept)
{
    setIdKept = true;
    char value[32];
    std::snprintf(value, sizeof(value), "the mode %04o", static_cast<unsigned>(mode & 07777));
    ChangedObject changed;
    const int error = changed.OpenChanged(path, object, value);
    return error != 0 ? error : changed.ChangeMode(SetIdKept(changed, changed.Status().st_uid, mode, setIdKept));
}

int GiveBackOwner(const std::string& path, const ObjectIdentity& object, uid_t owner, gid_t group, mode_t mode,
                  bool& setIdKept, bool& modeKept)
{
    setIdKept = true;
    modeKept = true;
    ChangedObject changed;
    const int error =
        changed.OpenChanged(path, object, "the owner " + std::to_string(owner) + " and group " + std::to_string(group));
    if (error != 0)
        return error;
    return changed.ChangeOwner(owner, group, SetIdKept(changed, owner, mode, setIdKept), modeKept);
}

namespace {

// The owner, group and mode through the descriptor of the folder opened (opened: its errno value).
int GiveFolder(ChangedObject& folder, int opened, mode_t mode, uid_t owner, gid_t group)
{
    bool modeKept = true;
    const int error = opened == 0 ? folder.ChangeOwner(owner, group, mode, modeKept) : opened;
    return error == 0 && !modeKept ? folder.ChangeMode(mode) : error;
}

}  // namespace

int MakeFolderAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner, gid_t group)
{
    ChangedObject folder;
    return GiveFolder(folder, folder.MakeFolder(path, holder, mode, owner, group), mode, owner, group);
}

int MakeFolderLikeItsHolder(const std::string& path)
{
    TrustedPath place;
    if (const int walked = place.WalkToNameReporting(path))
        return walked == EINVAL ? EEXIST : walked;
    const struct stat& holder = place.FolderStatus();
    return MakeFolderAgain(path, ObjectIdentity{holder.st_dev, holder.st_ino, FindingOf(place.Folder())},
                           holder.st_mode & 07777, holder.st_uid, holder.st_gid);
}

int FinishFolderMadeAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner, gid_t group)
{
    ChangedObject folder;
    return GiveFolder(folder, folder.OpenMadeAgain(path, holder, mode, owner, group), mode, owner, group);
}

}  // namespace platform
