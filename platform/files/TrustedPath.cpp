#include "platform/files/TrustedPath.h"

#include "platform/files/TrustedPathWalking.h"
#include "platform/files/WalkedFolders.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// As many links as the kernel follows in one path.
const int kMaxLinks = 40;

// What a step of a walk answers to go on with the next name (no errno value, nor 0).
const int kNextName = -1;

std::atomic<void (*)(const std::string&)> gRefusalListener(nullptr);

std::string Parent(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The names of a path, last first (so that the next one is at the back); empty names and "."
// left out.
void PushNames(const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (!name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

// The last name of a path, as PushNames would give it.
std::string LastName(const std::string& path)
{
    std::vector<std::string> names;
    PushNames(path, names);
    return names.empty() ? std::string() : names.front();
}

// An absolute path without empty, "." or ".." names and without a slash at its end: its names
// are exactly what lies between its slashes.
bool IsPlainAbsolute(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || path.back() == '/')
        return false;
    std::string::size_type start = 1;
    while (start <= path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string::size_type length = end - start;
        if (length == 0 || (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))))
            return false;
        start = end + 1;
    }
    return true;
}

// A folder opened by a path in which the kernel met no link at all (then none needs judging),
// in one system call; none where it met one, or cannot tell.
Descriptor OpenWithoutLinks(const std::string& path)
{
    struct open_how how = {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof(how));
    return Descriptor(fd < 0 ? -1 : static_cast<int>(fd));
}

// The name in the folder opened (O_PATH, never through a link) as opened, with its status: false
// (errno set) where it cannot be opened or looked at.
bool OpenName(int folder, const std::string& name, struct stat& status, Descriptor& opened)
{
    opened.reset(openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.IsOpen())
        return false;
    if (fstat(opened.get(), &status) == 0)
        return true;
    const int error = errno;
    opened.reset();
    errno = error;
    return false;
}

// The last name of a walk looked at, and opened as OpenName opens it only where it is a link (to
// be read): false (errno set) where it cannot be.
bool LookAtLast(int folder, const std::string& name, struct stat& status, Descriptor& link)
{
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return !S_ISLNK(status.st_mode) || OpenName(folder, name, status, link);
}

// The text of the link opened, which is closed: 0, or the errno value (ENOENT for an empty text,
// as the kernel answers).
int ReadLinkText(Descriptor link, std::string& text)
{
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlinkat(link.get(), "", buffer, sizeof(buffer));
    if (length < 0)
        return errno;
    if (static_cast<std::size_t>(length) >= sizeof(buffer))
        return ENAMETOOLONG;
    if (length == 0)
        return ENOENT;
    text.assign(buffer, static_cast<std::size_t>(length));
    return 0;
}

// The names of a path to walk first, as PushNames gives them: of a plain absolute path only the
// last name, after lastSlash. False for a path without a last name (empty, "/", ending in ".."
// or only in empty and "." names).
bool PushFirstNames(const std::string& path, std::string::size_type lastSlash, std::vector<std::string>& pending)
{
    if (lastSlash != std::string::npos) {
        pending.push_back(path.substr(lastSlash + 1));
        return true;
    }
    PushNames(path, pending);
    return !pending.empty() && pending.front() != "..";
}

// The folder of the last name of an absolute path without "..": before lastSlash when the path
// is plain, else made of the names pending (last first).
std::string FolderOfLast(const std::string& path, std::string::size_type lastSlash,
                         const std::vector<std::string>& pending)
{
    if (lastSlash != std::string::npos)
        return lastSlash == 0 ? std::string("/") : path.substr(0, lastSlash);
    std::string folder;
    for (std::size_t i = pending.size(); i-- > 1;)
        folder += "/" + pending[i];
    return folder.empty() ? std::string("/") : folder;
}

}  // namespace

TrustedPath::~TrustedPath()
{
    Reset();
}

void TrustedPath::Reset()
{
    Keep();
    kept_ = false;
    keptPath_.clear();
    ownFolder_.reset();
    folder_ = -1;
    walked_.reset();
    mayKeep_ = false;
    folderPath_.clear();
    folderStatusKnown_ = false;
    name_.clear();
    nameStatusKnown_ = false;
    followedLastLink_ = false;
    refusal_.clear();
}

int TrustedPath::EnterFolder(int at, const char* name, const std::string& path)
{
    Descriptor fd(openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen())
        return errno;
    Enter(std::move(fd), nullptr, path);
    return 0;
}

void TrustedPath::Enter(Descriptor fd, const struct stat* status, const std::string& path)
{
    folder_ = fd.get();
    ownFolder_ = std::move(fd);
    walked_.reset();
    mayKeep_ = false;
    folderStatusKnown_ = status != nullptr;
    if (status != nullptr)
        folderStatus_ = *status;
    folderPath_ = path == "/" ? std::string() : path;
}

void TrustedPath::Enter(const std::shared_ptr<const WalkedFolder>& walked, const struct stat& status,
                        const std::string& path)
{
    Enter(Descriptor(), &status, path);
    folder_ = walked->fd.get();
    walked_ = walked;
}

void TrustedPath::Keep()
{
    if (!mayKeep_ || !ownFolder_.IsOpen() || !Walked().Holding())
        return;
    struct stat status = folderStatus_;
    if (!folderStatusKnown_ && fstat(folder_, &status) != 0)
        return;
    // The run's folders hold it open from now on.
    Walked().Keep(FolderPath(), std::make_shared<const WalkedFolder>(std::move(ownFolder_), status));
    mayKeep_ = false;
}

const struct stat& TrustedPath::FolderStatus() const
{
    // A folder that cannot be looked at is taken for one that others can write.
    if (!folderStatusKnown_ && fstat(folder_, &folderStatus_) != 0) {
        folderStatus_ = {};
        folderStatus_.st_mode = S_IFDIR | 0777;
    }
    folderStatusKnown_ = true;
    return folderStatus_;
}
int TrustedPath::Walk(const std::string& path, bool followLast)
{
    return Walk(path, followLast, false);
}

int TrustedPath::WalkKept(const std::string& path)
{
    return Walk(path, false, true);
}

int TrustedPath::WalkToName(const std::string& path, std::string& refusal)
{
    const int walked = Walk(path, false, false);
    if (walked == EPERM)
        refusal = refusal_;
    return walked;
}

int TrustedPath::WalkToNameReporting(const std::string& path)
{
    const int walked = Walk(path, false, false);
    if (walked == EPERM)
        ReportRefusal(refusal_);
    return walked;
}

int TrustedPath::Walk(const std::string& path, bool followLast, bool kept)
{
    Reset();
    followLast_ = followLast;
    kept_ = kept;
    Walking walk;
    if (const int error = StartWalk(path, walk))
        return error;
    walk.pathPending = walk.pending.size();
    walk.pathClimbs = std::find(walk.pending.begin(), walk.pending.end(), "..") != walk.pending.end();
    int step = kNextName;
    while (step == kNextName && !walk.pending.empty())
        step = TakeName(walk);
    // A link's text that named nothing beyond its folder ("." or "a/.").
    return step == kNextName ? EINVAL : step;
}

int TrustedPath::StartWalk(const std::string& path, Walking& walk)
{
    const bool absolute = !path.empty() && path[0] == '/';
    if (kept_) {
        if (!absolute)
            return EINVAL;
        keptPath_ = path;
    }
    // Most paths a run walks are absolute and plain: their folder is all before the last slash.
    const std::string::size_type lastSlash = IsPlainAbsolute(path) ? path.rfind('/') : std::string::npos;
    if (!PushFirstNames(path, lastSlash, walk.pending))
        return EINVAL;
    // Most paths hold no link: their folder is opened in one step, and only the last name is
    // walked. One that holds a link is walked from the start, as is the path to a kept file, whose
    // every folder is judged.
    const bool parentStep = std::find(walk.pending.begin(), walk.pending.end(), "..") != walk.pending.end();
    if (absolute && !parentStep && !kept_)
        EnterPlainFolder(path, lastSlash, walk);
    if (folder_ >= 0)
        return 0;
    if (lastSlash != std::string::npos)
        PushNames(path.substr(0, lastSlash), walk.pending);
    return EnterStart(absolute);
}

void TrustedPath::EnterPlainFolder(const std::string& path, std::string::size_type lastSlash, Walking& walk)
{
    const std::string folder = FolderOfLast(path, lastSlash, walk.pending);
    // A folder that the run judged before is taken where the path still finds it as it was.
    struct stat now;
    if (std::shared_ptr<const WalkedFolder> walked = Walked().Find(folder)) {
        if (stat(folder.c_str(), &now) == 0 && SameJudged(now, walked->status))
            Enter(walked, now, folder);
    }
    if (folder_ < 0) {
        Descriptor fd = OpenWithoutLinks(folder);
        if (!fd.IsOpen())
            return;
        Enter(std::move(fd), nullptr, folder);
        mayKeep_ = true;
    }
    walk.pending.erase(walk.pending.begin() + 1, walk.pending.end());
}

int TrustedPath::EnterStart(bool absolute)
{
    std::string start = "/";
    if (!absolute) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) == nullptr)
            return errno;
        start = cwd;
    }
    if (const int error = EnterFolder(AT_FDCWD, absolute ? "/" : ".", start))
        return error;
    return JudgeKeptFolder();
}

int TrustedPath::TakeName(Walking& walk)
{
    const std::string name = walk.pending.back();
    // The path's own names lie under those of the links' texts.
    const bool ofPath = walk.pending.size() == walk.pathPending;
    if (ofPath)
        --walk.pathPending;
    walk.pending.pop_back();
    const bool isLast = walk.pending.empty();
    // Only a link's text can end in ".." (the path itself was refused before).
    if (name == "..")
        return isLast ? EINVAL : StepOut(walk, ofPath);
    if (ofPath && walk.pathClimbs)
        walk.pathNames.push_back(Walking::PathName{FolderStatus().st_dev, FolderStatus().st_ino, {}, std::string()});
    if (isLast && !followLast_) {
        name_ = name;
        return 0;
    }
    // A folder on the way is opened, so that the walk goes on in the one it judged; the last
    // name is only looked at (what is done to it is done in its folder, by name), unless it
    // is a link, which is judged and read through a descriptor of its own like any other.
    struct stat status;
    Descriptor child;
    if (isLast ? !LookAtLast(folder_, name, status, child) : !OpenName(folder_, name, status, child))
        return isLast && errno == ENOENT ? JudgeLast(walk, name, nullptr) : errno;
    if (S_ISLNK(status.st_mode))
        return FollowLink(walk, name, std::move(child), status, isLast);
    return isLast ? JudgeLast(walk, name, &status) : EnterNext(walk, name, std::move(child), status);
}

int TrustedPath::StepOut(Walking& walk, bool ofPath)
{
    if (const int error = EnterFolder(folder_, "..", folderPath_.empty() ? "/" : Parent(folderPath_)))
        return error;
    if (!ofPath || walk.pathNames.empty())
        return JudgeFolder(walk);
    const Walking::PathName taken = walk.pathNames.back();
    walk.pathNames.pop_back();
    const struct stat& reached = FolderStatus();
    const bool asWritten = reached.st_dev == taken.folderDevice && reached.st_ino == taken.folderInode;
    if (asWritten || taken.linkOwners.empty())
        return JudgeFolder(walk);
    if (std::find(taken.linkOwners.begin(), taken.linkOwners.end(), reached.st_uid) != taken.linkOwners.end()) {
        // Still the user's, but not where the text climbs to: the next ".." is judged the same way.
        if (!walk.pathNames.empty()) {
            Walking::PathName& before = walk.pathNames.back();
            if (before.linkOwners.empty())
                before.link = taken.link;
            before.linkOwners.insert(before.linkOwners.end(), taken.linkOwners.begin(), taken.linkOwners.end());
        }
        return JudgeFolder(walk);
    }
    refusal_ = "Refused to follow the symbolic link \"" + taken.link + "\" of user " +
               DescribeUser(taken.linkOwners.front()) + ": the path climbs out of where it leads, into \"" +
               FolderPath() + "\" of user " + DescribeUser(reached.st_uid);
    return EPERM;
}

int TrustedPath::EnterNext(Walking& walk, const std::string& name, Descriptor child, const struct stat& status)
{
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    Enter(std::move(child), &status, InFolder(name));
    return JudgeFolder(walk);
}

int TrustedPath::JudgeFolder(Walking& walk)
{
    if (JudgeKeptFolder() != 0)
        return EPERM;
    return LedToOwnersOwn(walk, FolderStatus().st_uid, FolderPath()) ? kNextName : EPERM;
}

int TrustedPath::FollowLink(Walking& walk, const std::string& name, Descriptor link, const struct stat& status,
                            bool isLast)
{
    if (!JudgeLink(walk, name, status))
        return EPERM;
    std::string target;
    if (const int error = ReadLinkText(std::move(link), target))
        return error;
    if (++walk.links > kMaxLinks)
        return ELOOP;
    if (isLast)
        followedLastLink_ = true;
    if (isLast && LastName(target).empty())
        return EINVAL;
    PushNames(target, walk.pending);
    if (target[0] == '/') {
        if (const int error = EnterFolder(AT_FDCWD, "/", "/"))
            return error;
        if (JudgeKeptFolder() != 0)
            return EPERM;
    }
    // A text without names ("/", "//", "." or "./") leads to the folder walked in now: no later
    // step reaches it with as many names pending, so it is judged here.
    if (walk.leads.empty() || walk.leads.back().pendingBefore < walk.pending.size())
        return kNextName;
    return LedToOwnersOwn(walk, FolderStatus().st_uid, FolderPath()) ? kNextName : EPERM;
}

int TrustedPath::JudgeLast(Walking& walk, const std::string& name, const struct stat* status)
{
    name_ = name;
    // What a link leads to that is not there yet would be made in this folder.
    if (status == nullptr)
        return LedToOwnersOwn(walk, FolderStatus().st_uid, FolderPath()) ? 0 : EPERM;
    nameStatus_ = *status;
    nameStatusKnown_ = true;
    return LedToOwnersOwn(walk, status->st_uid, NamePath()) ? 0 : EPERM;
}

int TrustedPath::OpenObject()
{
    Descriptor fd;
    nameStatusKnown_ = OpenName(folder_, name_, nameStatus_, fd);
    if (!nameStatusKnown_)
        return -1;
    if (const int error = CheckObject()) {
        fd.reset();
        errno = error;
        return -1;
    }
    return fd.release();
}

int TrustedPath::ChangeMode(mode_t mode)
{
    const Descriptor fd(OpenObject());
    return fd.IsOpen() ? ChangeModeOf(fd.get(), mode) : errno;
}

int TrustedPath::ChangeOwner(uid_t owner, gid_t group)
{
    const Descriptor fd(OpenObject());
    return fd.IsOpen() ? ChangeOwnerOf(fd.get(), owner, group) : errno;
}

std::string DescriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

int ChangeModeOf(int fd, mode_t mode)
{
    // fchmod refuses a descriptor opened for its path alone.
    return chmod(DescriptorPath(fd).c_str(), mode) == 0 ? 0 : errno;
}

int ChangeOwnerOf(int fd, uid_t owner, gid_t group)
{
    return fchownat(fd, "", owner, group, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int OpenForChange(const std::string& path, bool followLast)
{
    TrustedPath place;
    int error = place.Walk(path, followLast);
    const int fd = error == 0 ? place.OpenObject() : -1;
    if (fd >= 0)
        return fd;
    if (error == 0)
        error = errno;
    if (error == EPERM)
        ReportRefusal(place.Refusal());
    errno = error;
    return -1;
}

void SetRefusalListener(void (*listener)(const std::string& refusal))
{
    gRefusalListener.store(listener);
}

void ReportRefusal(const std::string& refusal)
{
    if (void (*listener)(const std::string&) = gRefusalListener.load())
        listener(refusal);
}

int CheckNameChange(const std::string& path)
{
    TrustedPath place;
    return place.WalkToNameReporting(path) == EPERM ? EPERM : 0;
}

int CheckWrite(const std::string& path)
{
    TrustedPath place;
    const int walked = place.Walk(path, true);
    if (walked != 0 && walked != EPERM)
        return 0;
    if (walked == 0 && place.CheckObject() != EPERM)
        return 0;
    ReportRefusal(place.Refusal());
    return EPERM;
}

}  // namespace platform
