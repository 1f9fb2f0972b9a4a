#include "FileSystemUtilsMac.h"

#include "Common/source/xplat/FileSystemUtils.h"
#include "MacUtils.h"

#include "platform/Folders.h"
#include "platform/SystemRoot.h"
#include "platform/files/DiskNames.h"
#include "platform/files/FileRef.h"
#include "platform/files/Rename.h"
#include "platform/files/TrustedFiles.h"
#include "platform/files/TrustedPath.h"
#include "platform/files/Volumes.h"

#include <boost/format.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace FileSystemUtilsMac {

bool GetAllVolumes(std::vector<boost::shared_ptr<FileSystemVolume> >& volumes)
{
    std::vector<platform::VolumeStatus> mounted;
    if (!platform::ListVolumes(mounted) || mounted.empty())
        return false;
    for (const platform::VolumeStatus& status : mounted) {
        platform::FileRef ref;
        if (platform::MakeFileRef(status.mountPoint, ref) != platform::kNoErr ||
            FileSystemUtils::ValidateUTF8FullPathString(status.mountPoint) != FileSystemUtils::kPathValid)
            continue;
        volumes.push_back(boost::shared_ptr<FileSystemVolume>(new FileSystemVolume(FileSystemPath(status.mountPoint))));
    }
    return true;
}

namespace {

// The system's error of a step that made nothing, as the reason of the failure it causes (a full
// disk, a name too long).
void NoteSystemFailure(const char* what, const std::string& path, int error)
{
    FileSystemUtils::NoteFailureReason("Unable to " + std::string(what) + " \"" + path + "\": " + std::strerror(error));
}

// The path as the file system spells it (see platform::OnDiskPath).
std::string OnDisk(const FileSystemPath& path)
{
    return platform::OnDiskPath(path.AsUTF8String());
}

// lstat(2) of the object as the file system spells its path, in one look where it exists as given.
bool LookUp(const FileSystemPath& path, struct stat& info)
{
    std::string onDisk;
    return platform::LookUpOnDisk(path.AsUTF8String(), onDisk, info) == 0;
}

}  // namespace

bool IsRegularFile(const FileSystemPath& path, bool& isRegularFile)
{
    struct stat info;
    if (!LookUp(path, info))
        return false;
    isRegularFile = S_ISREG(info.st_mode);
    return true;
}

bool IsSymlink(const FileSystemPath& path, bool& isSymlink)
{
    struct stat info;
    if (!LookUp(path, info))
        return false;
    isSymlink = S_ISLNK(info.st_mode);
    return true;
}

bool UnlockPathObject(const FileSystemPath&)
{
    return true;
}

bool WalkTrusted(const std::string& path, bool followLast, bool forWriting, platform::TrustedPath& place)
{
    int error = place.Walk(path, followLast);
    if (error == 0 && forWriting)
        error = place.CheckObject();
    return NoteChange(place, error);
}

bool NoteChange(const platform::TrustedPath& place, int error)
{
    if (error == EPERM && !place.Refusal().empty())
        FileSystemUtils::NoteFailureReason(place.Refusal());
    errno = error;
    return error == 0;
}

// ---- Folders, temporary moves, modes, owners and symbolic links ----

namespace {

const char kTemporaryDirectoryTemplate[] = "/tmp/.tempdirXXXXXXXX";
// What an out-parameter starts as: a path made without asking for the working folder, which
// the default constructor does (a system call for every file an uninstall moves aside).
const FileSystemPath kNoPath(std::string("/"));
const std::uint32_t kChewableItemsFolderType = platform::FourCharCode('f', 'l', 'n', 't');
// Linux keeps link texts below 4096 bytes; other file systems may keep more, but a text beyond
// this is not one we can hand back whole.
const std::size_t kMaxSymlinkText = 65536;

bool IsExistingRegularFile(const FileSystemPath& path)
{
    bool isRegularFile = false;
    return IsRegularFile(path, isRegularFile) && isRegularFile;
}

// The temporary folder of a volume: held open where it is this user's own folder (as the
// volume's and the local domain's are), else known by its path only ("/tmp").
struct TemporaryFolder {
    FileSystemPath path = kNoPath;
    std::shared_ptr<platform::HeldFolder> held;
};

// The temporary folder found last for each volume of the current system root, held open; an
// uninstall moves one file after another into it.
struct TemporaryFolderCache {
    std::mutex mutex;  // guards systemRoot and folders
    std::string systemRoot;
    std::map<std::string, std::shared_ptr<platform::HeldFolder> > folders;  // volume root -> its folder
};

TemporaryFolderCache& TemporaryFolders()
{
    static TemporaryFolderCache* cache = new TemporaryFolderCache;
    return *cache;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The temporary folder of a volume, where a file can be moved aside without leaving the volume.
// A folder found before is trusted as it was checked when found, while it is the folder at its
// path: a move that finds it gone or replaced forgets it (ForgetTemporaryFolder) and asks again.
bool GetDestructiveTempPreferringVolume(const std::string& root, TemporaryFolder& folder)
{
    TemporaryFolderCache& cache = TemporaryFolders();
    const std::string systemRoot = platform::SystemRoot::Path();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.systemRoot != systemRoot) {
            cache.folders.clear();
            cache.systemRoot = systemRoot;
        }
        std::map<std::string, std::shared_ptr<platform::HeldFolder> >::const_iterator known = cache.folders.find(root);
        if (known != cache.folders.end()) {
            folder.held = known->second;
            folder.path = FileSystemPath(folder.held->Path());
            return true;
        }
    }
    std::string found;
    if (MacUtils::StdStringFindFolder(FileSystemPath(root), kChewableItemsFolderType, true, found) ||
        MacUtils::StdStringFindFolder(platform::kLocalDomain, kChewableItemsFolderType, true, found)) {
        folder.path = FileSystemPath(found);
        // Held only where what is opened passes the same check as what was found.
        folder.held = platform::HeldFolder::Open(found, platform::IsPrivateFolderOfThisUser);
        if (folder.held) {
            std::lock_guard<std::mutex> lock(cache.mutex);
            if (cache.systemRoot == systemRoot)
                cache.folders[root] = folder.held;
        }
        return true;
    }
    return FileSystemUtils::GetTempDirectory(folder.path);
}

// Whether the folder is still there to move into: for one held, when it is the folder at its path
// and was not removed (a new folder may take the removed one's number on some file systems).
bool StillThere(const TemporaryFolder& folder)
{
    struct stat status;
    if (!folder.held)
        return IsFolder(folder.path.AsUTF8String());
    return folder.held->LookAtPath(status) == 0 && folder.held->Linked();
}

// Drops a volume's temporary folder that is gone or replaced at its path; false when it is still there.
bool ForgetTemporaryFolder(const std::string& root, const TemporaryFolder& folder)
{
    if (StillThere(folder))
        return false;
    TemporaryFolderCache& cache = TemporaryFolders();
    std::lock_guard<std::mutex> lock(cache.mutex);
    std::map<std::string, std::shared_ptr<platform::HeldFolder> >::iterator known = cache.folders.find(root);
    if (known != cache.folders.end() && known->second == folder.held)
        cache.folders.erase(known);
    return true;
}

// A temporary name in the folder that nothing has, in any spelling where the folder's volume
// ignores case (a move there would fail on it), as the folder's known names say; a folder held
// open answers from the names it keeps.
bool FreeTemporaryName(const TemporaryFolder& folder, FileSystemPath& name)
{
    const int kAttempts = 100;
    const std::string text = folder.path.AsUTF8String();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = FileSystemUtils::RandomTempName();
        const int found = folder.held ? folder.held->FindName(candidate) : platform::FindNameInFolder(text, candidate);
        if (found == EEXIST)
            continue;
        if (found != 0)  // no folder to read (gone since it was found): the path is looked at
            return FileSystemUtils::TempFilenameInDirectory(folder.path, name);
        name = folder.path;
        name.AppendUTF8Segment(candidate);
        return true;
    }
    return false;
}

}  // namespace

bool CreateTemporaryDirectory(FileSystemPath& path)
{
    const std::string pattern = platform::SystemRoot::Resolve(kTemporaryDirectoryTemplate);
    const std::string::size_type slash = pattern.find_last_of('/');
    std::string made;
    std::string refusal;
    const int error = platform::MakeUniqueFolder(
        pattern.substr(0, slash), pattern.substr(slash + 1, pattern.find('X', slash) - slash - 1), made, refusal);
    if (!refusal.empty())
        platform::ReportRefusal(refusal);
    if (error != 0)
        return false;
    path = FileSystemPath(made);
    return true;
}

bool NewTemporaryDirectoryName(FileSystemPath& path)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::string pattern = platform::SystemRoot::Resolve(kTemporaryDirectoryTemplate);
    const std::string::size_type letters = pattern.find("XXXXXXXX");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (std::string::size_type i = letters; i < letters + 8; ++i)
            name[i] = kLetters[random() % (sizeof(kLetters) - 1)];
        struct stat info;
        if (lstat(name.c_str(), &info) != 0 && errno == ENOENT) {
            path = FileSystemPath(name);
            return true;
        }
    }
    return false;
}

bool CreateTemporaryDirectoryAt(const FileSystemPath& path)
{
    std::string refusal;
    const int error = platform::MakeFolder(path.AsUTF8String(), 0700, false, refusal);
    if (!refusal.empty())
        platform::ReportRefusal(refusal);
    errno = error;
    return error == 0;
}

bool MoveFileToSiblingTemp(const FileSystemPath& source, FileSystemPath& temp)
{
    FileSystemPath name = kNoPath;
    if (!IsExistingRegularFile(source) || !FileSystemUtils::TempFilenameInDirectory(source.Parent(), name))
        return false;
    temp = name;
    return FileSystemUtils::MoveFile(source, name);
}

namespace {

// The regular file at the path, looked up once in its folder as the trusted walk reached it: that
// look decides that it is a regular file and tells its volume that it is no link. A name spelled
// otherwise on disk is looked up by that spelling, which from receives.
bool LookUpFileToMove(const FileSystemPath& source, std::string& from, platform::TrustedPath& place, struct stat& info)
{
    from = source.AsUTF8String();
    const auto lookUp = [&]() {
        if (!WalkTrusted(from, false, false, place))
            return errno;
        return fstatat(place.Folder(), place.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    };
    int looked = lookUp();
    if (looked == ENOENT) {
        std::string spelled;
        if (platform::LookUpOnDisk(from, spelled, info) != 0 || spelled == from)
            return false;
        from.swap(spelled);
        looked = lookUp();
    }
    return looked == 0 && S_ISREG(info.st_mode);
}

// The root of the volume that holds the file looked up.
std::string VolumeRootOf(const FileSystemPath& source, const std::string& from, const platform::TrustedPath& place,
                         const struct stat& info)
{
    std::string root;
    if (platform::FindVolumeMountPointInFolder(from, place.FolderStatus(), info, root) != 0) {
        const FileSystemVolume volume(source);
        FileSystemPath found = kNoPath;
        volume.RootPath(found);
        root = found.AsUTF8String();
    }
    return root;
}

// The temporary folder of the volume, held where it can be, and still the one at its path.
bool CurrentTemporaryFolder(const std::string& root, TemporaryFolder& folder)
{
    const int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (!GetDestructiveTempPreferringVolume(root, folder))
            return false;
        // A held folder takes the file only while it is the one at its path: the backup is known
        // by its path, and a rollback must find it there.
        if (!folder.held || folder.held->CheckedAtPath() == 0)
            return true;
        ForgetTemporaryFolder(root, folder);
        if (attempt == kAttempts) {
            folder.held.reset();
            return true;
        }
    }
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

bool MoveFileToTemp(const FileSystemPath& source, FileSystemPath& temp)
{
    const int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        TempMove move;
        if (!PlanMoveFileToTemp(source, nullptr, move))
            return false;
        temp = move.backup;
        if (MoveFileToTemp(move))
            return true;
        // Something appeared at the name since it was chosen (it is not ours to replace: another
        // name is chosen), or the folder went away since it was found (it is found again).
        if (attempt == kAttempts || (errno != EEXIST && errno != ENOENT))
            return false;
    }
}

bool PlanMoveFileToTemp(const FileSystemPath& source, const std::function<bool(const std::string&)>& taken,
                        TempMove& move)
{
    std::string from;
    platform::TrustedPath place;
    struct stat info;
    if (!LookUpFileToMove(source, from, place, info))
        return false;
    TemporaryFolder folder;
    if (!CurrentTemporaryFolder(VolumeRootOf(source, from, place, info), folder))
        return false;
    FileSystemPath name = kNoPath;
    const std::string folderPath = folder.path.AsUTF8String();
    const int kAttempts = 100;
    int attempt = 0;
    do {
        if (++attempt > kAttempts || !FreeTemporaryName(folder, name))
            return false;
    } while (taken && taken(name.AsUTF8String()));
    // The file keeps its identity where a rename takes it there: a folder on another device gets a
    // copy (and a copy of a file is not the file).
    struct stat folderStatus;
    const bool sameDevice = folder.held
                                ? folder.held->Device() == info.st_dev
                                : stat(folderPath.c_str(), &folderStatus) == 0 && folderStatus.st_dev == info.st_dev;
    move.source = source;
    move.backup = name;
    move.device = sameDevice ? info.st_dev : 0;
    move.inode = sameDevice ? info.st_ino : 0;
    return true;
}

void PlanMovesToTemp(const std::vector<FileSystemPath>& sources, const std::function<bool(const std::string&)>& taken,
                     std::vector<TempMove>& moves, std::vector<bool>& planned)
{
    moves.assign(sources.size(), TempMove());
    planned.assign(sources.size(), false);
    // The folder of the last file walked to, while the next files lie in it too.
    std::string folderText;
    platform::TrustedPath place;
    std::string root;
    TemporaryFolder temporary;
    bool folderKnown = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string text = sources[i].AsUTF8String();
        const std::string::size_type slash = text.find_last_of('/');
        const bool sameFolder = folderKnown && slash != std::string::npos && text.compare(0, slash, folderText) == 0 &&
                                slash == folderText.size();
        struct stat info;
        if (sameFolder && fstatat(place.Folder(), text.c_str() + slash + 1, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            FileSystemPath name = kNoPath;
            const int kAttempts = 100;
            int attempt = 0;
            bool named = true;
            do {
                named = ++attempt <= kAttempts && FreeTemporaryName(temporary, name);
            } while (named && taken && taken(name.AsUTF8String()));
            if (!named)
                continue;
            const bool sameDevice = temporary.held && temporary.held->Device() == info.st_dev;
            moves[i].source = sources[i];
            moves[i].backup = name;
            moves[i].device = sameDevice ? info.st_dev : 0;
            moves[i].inode = sameDevice ? info.st_ino : 0;
            planned[i] = true;
            continue;
        }
        // Another folder, or a name that only its folder's spelling finds: looked up whole.
        try {
            planned[i] = PlanMoveFileToTemp(sources[i], taken, moves[i]);
        } catch (const std::runtime_error&) {
            planned[i] = false;
        }
        folderKnown = false;
        std::string from;
        if (planned[i] && slash != std::string::npos && LookUpFileToMove(sources[i], from, place, info) &&
            from == text && CurrentTemporaryFolder(VolumeRootOf(sources[i], from, place, info), temporary) &&
            temporary.held) {
            folderText = text.substr(0, slash);
            folderKnown = true;
        }
    }
}

namespace {

// The names in the folder opened at fd (which it closes), each a regular file: false where one is
// not, or the folder cannot be read.
bool RegularFilesIn(int fd, std::vector<std::string>& names)
{
    DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
    if (folder == nullptr) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    bool regular = true;
    while (const struct dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status;
        if (entry->d_type != DT_REG &&
            (entry->d_type != DT_UNKNOWN || fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
             !S_ISREG(status.st_mode)))
            regular = false;
        names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return regular;
}

// Whether the folder at the name in the folder opened holds exactly the names (sorted).
bool HoldsExactly(int holder, const std::string& name, const std::vector<std::string>& sorted)
{
    std::vector<std::string> found;
    return RegularFilesIn(openat(holder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), found) &&
           found == sorted;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// The folder that the path names, looked at in its own folder as the trusted walk reached it.
bool LookUpFolder(const std::string& path, platform::TrustedPath& place, struct stat& info)
{
    return WalkTrusted(path, false, false, place) &&
           fstatat(place.Folder(), place.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool PlanMoveFolderToTemp(const FileSystemPath& folder, const std::vector<std::string>& names,
                          const std::vector<std::string>& goneBefore,
                          const std::function<bool(const std::string&)>& taken, TempMove& move)
{
    const std::string text = folder.AsUTF8String();
    platform::TrustedPath place;
    struct stat info;
    // No mount point: a folder of the volume that holds its folder.
    if (!LookUpFolder(text, place, info) || info.st_dev != place.FolderStatus().st_dev)
        return false;
    const int fd = openat(place.Folder(), place.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    // Each name once, each a regular file; nothing else there that stays.
    std::unordered_set<std::string> found;
    bool fits = true;
    while (const struct dirent* entry = readdir(listing)) {
        const char* const name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (!goneBefore.empty() && std::find(goneBefore.begin(), goneBefore.end(), name) != goneBefore.end())
            continue;
        struct stat status;
        if (entry->d_type != DT_REG &&
            (entry->d_type != DT_UNKNOWN || fstatat(dirfd(listing), name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
             !S_ISREG(status.st_mode))) {
            fits = false;
            break;
        }
        found.insert(name);
    }
    closedir(listing);
    if (!fits || found.size() != names.size())
        return false;
    for (const std::string& name : names) {
        if (found.count(name) == 0)
            return false;
    }
    TemporaryFolder temporary;
    if (!CurrentTemporaryFolder(VolumeRootOf(folder, text, place, info), temporary) || !temporary.held ||
        temporary.held->Device() != info.st_dev)
        return false;
    FileSystemPath name = kNoPath;
    const int kAttempts = 100;
    int attempt = 0;
    do {
        if (++attempt > kAttempts || !FreeTemporaryName(temporary, name))
            return false;
    } while (taken && taken(name.AsUTF8String()));
    move.source = folder;
    move.backup = name;
    move.device = info.st_dev;
    move.inode = info.st_ino;
    move.mode = info.st_mode & 07777;
    move.owner = info.st_uid;
    move.group = info.st_gid;
    return true;
}

bool MoveFolderToTemp(const TempMove& move, const std::vector<std::string>& names)
{
    const std::string from = move.source.AsUTF8String();
    const std::string to = move.backup.AsUTF8String();
    const std::vector<std::string> sorted = Sorted(names);
    platform::TrustedPath place;
    struct stat info;
    if (!LookUpFolder(from, place, info) || info.st_dev != move.device || info.st_ino != move.inode ||
        !HoldsExactly(place.Folder(), place.Name(), sorted))
        return false;
    const std::shared_ptr<platform::HeldFolder> temporary =
        platform::FindHeldFolder(to.substr(0, to.find_last_of('/')));
    if (!temporary || temporary->CheckedAtPath() != 0)
        return false;
    if (const int error = temporary->MoveIn(place.Folder(), place.Name(), from, NameOf(to))) {
        errno = error;
        return false;
    }
    // What reached the folder between the look and the move goes back with it.
    platform::TrustedPath aside;
    if (LookUpFolder(to, aside, info) && HoldsExactly(aside.Folder(), aside.Name(), sorted))
        return true;
    MoveFolderBack(move);
    return false;
}

bool MoveFolderBack(const TempMove& move)
{
    const std::string from = move.backup.AsUTF8String();
    const std::string to = move.source.AsUTF8String();
    platform::TrustedPath aside;
    struct stat info;
    if (!LookUpFolder(from, aside, info) || info.st_dev != move.device || info.st_ino != move.inode)
        return false;
    platform::TrustedPath place;
    if (!WalkTrusted(to, false, false, place))
        return false;
    const std::string holder = to.substr(0, to.find_last_of('/'));
    const int error = platform::RenameNoReplaceInto(aside.Folder(), aside.Name(), from, place.Folder(),
                                                    holder.empty() ? "/" : holder, place.Name());
    if (error != 0) {
        errno = error;
        return false;
    }
    platform::NoteNameChange(from, false);
    platform::NoteNameChange(to, true);
    return true;
}

bool MoveFileToTemp(const TempMove& move)
{
    std::string from;
    platform::TrustedPath place;
    struct stat info;
    if (!LookUpFileToMove(move.source, from, place, info))
        return false;
    if (move.inode != 0 && (info.st_dev != move.device || info.st_ino != move.inode)) {
        // Another file at the path than the one the move was decided for.
        errno = ESTALE;
        return false;
    }
    const std::string to = move.backup.AsUTF8String();
    const std::string folderPath = to.substr(0, to.find_last_of('/'));
    TemporaryFolder folder;
    if (!CurrentTemporaryFolder(VolumeRootOf(move.source, from, place, info), folder) ||
        folder.path.AsUTF8String() != folderPath)
        return false;
    int error = 0;
    if (folder.held) {
        error = folder.held->MoveIn(place.Folder(), place.Name(), from, NameOf(to));
    } else if ((error = platform::RenameNoReplace(from, to)) == 0) {
        platform::NoteNameChange(from, false);
        platform::NoteNameChange(to, true);
    }
    if (error == 0)
        return true;
    if (error == ENOENT)
        ForgetTemporaryFolder(VolumeRootOf(move.source, from, place, info), folder);
    // Only a move that was to copy the file may copy it: one that was to keep its identity moves
    // it or nothing (its record says where the file is found again).
    if (error == EEXIST || error == ENOENT || move.inode != 0) {
        errno = error;
        return false;
    }
    return FileSystemUtils::MoveFile(move.source, move.backup);
}

bool MoveFileBack(const TempMove& move)
{
    const std::string from = move.backup.AsUTF8String();
    const std::string to = OnDisk(move.source);
    platform::TrustedPath aside;
    struct stat info;
    if (!WalkTrusted(from, false, false, aside) ||
        fstatat(aside.Folder(), aside.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || (move.inode != 0 && (info.st_dev != move.device || info.st_ino != move.inode))) {
        FileSystemUtils::NoteFailureReason("what lies at \"" + from + "\" is not the file moved aside");
        errno = ESTALE;
        return false;
    }
    platform::TrustedPath place;
    if (!WalkTrusted(to, false, false, place))
        return false;
    const int error = platform::RenameNoReplaceInto(aside.Folder(), aside.Name(), from, place.Folder(),
                                                    place.FolderPath(), place.Name());
    if (error == 0) {
        platform::NoteNameChange(from, false);
        platform::NoteNameChange(to, true);
        return true;
    }
    // A copy on another volume goes back as a copy; anything at the place is not ours to replace.
    if (error != EXDEV || move.inode != 0 || !FileSystemUtils::CopyFile(move.backup, move.source)) {
        errno = error;
        return false;
    }
    return FileSystemUtils::DeleteFile(move.backup, false);
}

bool CreateDirectory(const FileSystemPath& path, unsigned short mode, bool exact, platform::ObjectIdentity* made)
{
    // Another spelling of the name on a volume that ignores case is the folder itself: mkdir fails.
    const std::string text = OnDisk(path);
    std::string refusal;
    const int error = platform::MakeFolder(text, static_cast<mode_t>(mode & 07777), exact, refusal, made);
    if (!refusal.empty())
        FileSystemUtils::NoteFailureReason(refusal);
    else if (error != 0 && error != EEXIST)
        NoteSystemFailure("create the folder", text, error);
    errno = error;
    if (error != 0)
        return false;
    platform::NoteNameChange(text);
    return true;
}

bool CreateDirectoryPath(const FileSystemPath& path, unsigned short mode, bool exact)
{
    if (FileSystemUtils::Exists(path))
        return true;
    const FileSystemPath parent = path.Parent();
    if (parent.AsUTF8String() != path.AsUTF8String() && !CreateDirectoryPath(parent, mode, exact))
        return false;
    return CreateDirectory(path, mode, exact);
}

bool DeleteDirectory(const FileSystemPath& path, bool)
{
    const std::string text = OnDisk(path);
    platform::TrustedPath place;
    if (!WalkTrusted(text, false, false, place) || unlinkat(place.Folder(), place.Name().c_str(), AT_REMOVEDIR) != 0)
        return false;
    platform::NoteNameChange(text);
    return true;
}

bool GetMode(const FileSystemPath& path, unsigned short& mode)
{
    struct stat info;
    if (!LookUp(path, info) || S_ISLNK(info.st_mode))
        return false;
    mode = static_cast<unsigned short>(info.st_mode & 07777);
    return true;
}

bool SetMode(const FileSystemPath& path, unsigned short mode)
{
    // The link was followed by the walk; the mode goes to the object judged, not to whatever
    // is put at its name since (the owner of a folder may replace what is in it).
    platform::TrustedPath place;
    return WalkTrusted(OnDisk(path), true, false, place) &&
           NoteChange(place, place.ChangeMode(static_cast<mode_t>(mode & 07777)));
}

bool GetOwnerGroup(const FileSystemPath& path, unsigned int& owner, unsigned int& group)
{
    struct stat info;
    if (!LookUp(path, info) || S_ISLNK(info.st_mode))
        return false;
    owner = info.st_uid;
    group = info.st_gid;
    return true;
}

bool SetOwnerGroup(const FileSystemPath& path, unsigned int owner, unsigned int group)
{
    platform::TrustedPath place;
    return WalkTrusted(OnDisk(path), true, false, place) &&
           NoteChange(place, place.ChangeOwner(static_cast<uid_t>(owner), static_cast<gid_t>(group)));
}

bool GetSymlinkDestination(const FileSystemPath& path, std::string& destination)
{
    FileSystemUtils::ClearFailureReason();
    std::string text;
    struct stat info;
    if (platform::LookUpOnDisk(path.AsUTF8String(), text, info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    // The size lstat gives is only a hint (some file systems answer 0, and the link may be
    // replaced meanwhile): a text that fills the buffer may have been cut, so read again with more.
    std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, 1024);
    while (size <= kMaxSymlinkText) {
        std::vector<char> buffer(size);
        const ssize_t length = readlink(text.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            destination.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        size *= 2;
    }
    FileSystemUtils::NoteFailureReason(
        boost::str(boost::format("The text of the symbolic link \"%1%\" is longer than %2% bytes") % text % kMaxSymlinkText));
    return false;
}

bool CreateSymlink(const FileSystemPath& path, const std::string& destination)
{
    // A NUL would end the text early and make a link other than the one asked for.
    if (destination.find('\0') != std::string::npos)
        return false;
    const std::string text = OnDisk(path);
    platform::TrustedPath place;
    if (!WalkTrusted(text, false, false, place))
        return false;
    // A link made in another user's home, for that user, is that user's.
    const platform::UserDomainIdentity identity(&place);
    if (!identity.Taken())
        return false;
    if (symlinkat(destination.c_str(), place.Folder(), place.Name().c_str()) != 0) {
        if (errno != EEXIST)
            NoteSystemFailure("create the symbolic link", text, errno);
        return false;
    }
    platform::NoteNameChange(text);
    return true;
}

bool GetDataLength(const FileSystemPath& path, std::uint64_t& length)
{
    struct stat info;
    if (!LookUp(path, info) || !S_ISREG(info.st_mode))
        return false;
    length = static_cast<std::uint64_t>(info.st_size);
    return true;
}

}  // namespace FileSystemUtilsMac
