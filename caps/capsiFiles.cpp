#include "capsiFiles.h"

#include "capsiHooks.h"

#include "Common/source/mac/MacUtils.h"
#include "Common/source/xplat/RunReport.h"
#include "platform/Folders.h"
#include "platform/files/DatabaseFiles.h"
#include "platform/files/TrustedChanges.h"
#include "platform/files/TrustedFiles.h"
#include "platform/files/TrustedPath.h"

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const dbDir = "caps";
const char* const dbName = "caps.db";
const char* const dbBackupDir = "backup";
const char* const dbUninstallDir = "Uninstall";

namespace {

const char* const kBaseFolderName = "Orvex";
const std::uint32_t kApplicationSupportFolderType = platform::FourCharCode('a', 's', 'u', 'p');
const uid_t kDbOwner = 0;
const gid_t kDbGroup = 80;  // the admin group of the system the files are shared with

bool StatPath(const std::string& path, struct stat& info)
{
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

void ApplyAccess(const std::string& path, mode_t mode)
{
    // Never through a link, nor to what another user planted where others can write: to the
    // object judged, opened.
    const int fd = platform::OpenForChange(path, false);
    struct stat info;
    if (fd < 0)
        return;
    // Owner and mode are a courtesy to the other admin tools; the database works without them,
    // so a file system that refuses either is not an error.
    if (fstat(fd, &info) == 0 && !S_ISLNK(info.st_mode)) {
        if (capsiRunningAsRoot() && (info.st_uid != kDbOwner || info.st_gid != kDbGroup))
            static_cast<void>(platform::ChangeOwnerOf(fd, kDbOwner, kDbGroup) == 0);
        static_cast<void>(platform::ChangeModeOf(fd, mode) == 0);
    }
    close(fd);
}

const mode_t kFolderMode = 0775;

bool FolderIsEmpty(const std::string& path)
{
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr)
        return false;
    bool empty = true;
    while (const struct dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(folder);
    return empty;
}

// The process's umask, read without setting it (umask(2) sets it for every thread at once).
bool ProcessUmask(mode_t& mask)
{
    FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return false;
    char line[256];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
        unsigned value = 0;
        found = std::sscanf(line, "Umask: %o", &value) == 1;
        mask = static_cast<mode_t>(value);
    }
    std::fclose(status);
    return found;
}

// mkdir gives a folder the mode less the umask, and the full mode follows; a run that died in
// between left the folder with exactly that. Such a folder, still empty and ours, is given the
// full mode now; one with any other mode (an administrator's choice) is left as it is.
void FinishFolderMode(const std::string& path)
{
    struct stat info;
    mode_t mask = 0;
    if (!capsiRunningAsRoot() || lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid() || !ProcessUmask(mask))
        return;
    const mode_t mode = info.st_mode & 07777;
    if (mode == kFolderMode || mode != (kFolderMode & ~mask) || !FolderIsEmpty(path))
        return;
    const int fd = platform::OpenForChange(path, false);
    struct stat opened;
    if (fd < 0)
        return;
    if (fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino)
        static_cast<void>(platform::ChangeModeOf(fd, kFolderMode) == 0);
    close(fd);
}

// Makes the rename of a finished copy durable; a failure only weakens that, so it is ignored.
void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Whether the name leads to the file open as fd, a plain file with that one name.
bool IsFileMade(int fd, const std::string& path)
{
    struct stat made;
    struct stat named;
    return fstat(fd, &made) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_nlink == 1 &&
           named.st_dev == made.st_dev && named.st_ino == made.st_ino;
}

// One page-by-page copy of the whole database under one read lock of the source, into the
// file at target, never through a link there.
bool BackupInto(sqlite3* source, const std::string& target)
{
    sqlite3* destination = nullptr;
    if (platform::OpenDatabase(target, SQLITE_OPEN_READWRITE, destination) != SQLITE_OK)
        return false;
    // The copy is renamed into place only when whole, so it needs no journal of its own.
    sqlite3_exec(destination, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    bool copied = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main")) {
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        copied = stepped == SQLITE_DONE && finished == SQLITE_OK;
    }
    return sqlite3_close(destination) == SQLITE_OK && copied;
}

bool IsDamage(int code)
{
    code &= 0xFF;  // the primary code of an extended one
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

}  // namespace

capsStatus capsiCheckDatabaseFile(const std::string& path)
{
    std::string refusal;
    bool refused = platform::CheckKeptFileInOwnFolder(path, refusal) == EPERM;
    // SQLite reads the files it keeps beside the database by their names (a hot journal is played
    // into it): each that is there must be one that no other user made or can write, as one left
    // from before its folder was closed to them may be.
    for (const char* beside : {"-journal", "-wal", "-shm"}) {
        if (!refused)
            refused = platform::CheckKeptFile(path + beside, refusal) == EPERM;
    }
    if (!refused)
        return kCapsOK;
    platform::ReportRefusal(refusal);
    // Whatever the run wanted of the database fails for it, and is then told in words (a failed
    // operation, a status) that do not say why.
    RunReport::NoteCause(refusal);
    return kCapsAccessDenied;
}

capsiDatabaseCondition capsiCheckDatabase(const std::string& path)
{
    // Opened to be written (a hot journal is rolled back): never through what another user planted.
    if (platform::CheckWrite(path) != 0)
        return kCapsiDatabaseUnknown;
    sqlite3* database = nullptr;
    const int opened = platform::OpenDatabase(path, SQLITE_OPEN_READWRITE, database);
    if (opened != SQLITE_OK)
        return IsDamage(opened) ? kCapsiDatabaseDamaged : kCapsiDatabaseUnknown;
    sqlite3_busy_timeout(database, kCapsiBusyTimeoutMs);
    capsiDatabaseCondition condition = kCapsiDatabaseUnknown;
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(database, "PRAGMA integrity_check(1)", -1, &statement, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(statement, 0);
        condition = verdict != nullptr && std::string(reinterpret_cast<const char*>(verdict)) == "ok"
                        ? kCapsiDatabaseSound
                        : kCapsiDatabaseDamaged;
    } else if (IsDamage(code)) {
        condition = kCapsiDatabaseDamaged;
    }
    sqlite3_finalize(statement);
    if (condition == kCapsiDatabaseSound) {
        statement = nullptr;
        code = sqlite3_prepare_v2(database, "SELECT value FROM pcd_meta WHERE key = 'schema_version'", -1,
                                  &statement, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_step(statement);
        // No such table fails the compile with a plain error; locks and I/O say nothing.
        if (code != SQLITE_ROW)
            condition = code == SQLITE_DONE || code == SQLITE_ERROR ? kCapsiDatabaseNoSchema : kCapsiDatabaseUnknown;
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return condition;
}

bool capsiDbPath(std::string& out)
{
    std::string applicationSupport;
    if (!MacUtils::StdStringFindFolder(platform::kLocalDomain, kApplicationSupportFolderType, false,
                                       applicationSupport))
        return false;
    return capsiPathAppend(applicationSupport, kBaseFolderName, out);
}

bool capsiPathAppend(const std::string& first, const std::string& second, std::string& out)
{
    if (first.size() + second.size() > kCapsiMaxPathLength)
        return false;
    std::string::size_type start = 0;
    while (start < second.size() && second[start] == '/')
        ++start;
    if (second.empty()) {
        out = first;
        return true;
    }
    std::string joined = first;
    while (!joined.empty() && joined.back() == '/')
        joined.pop_back();
    joined += '/';
    joined.append(second, start, std::string::npos);
    out = joined;
    return true;
}

bool capsiIsSafeFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool capsiPathExists(const std::string& path)
{
    struct stat info;
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool capsiFileExists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool capsiDirectoryExists(const std::string& path)
{
    struct stat info;
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

std::string capsiPathParent(const std::string& path)
{
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    return dirname(buffer.data());
}

long capsiGetFileModTime(const std::string& path)
{
    struct stat info;
    if (!StatPath(path, info))
        return 0;
    return static_cast<long>(info.st_mtime);
}

namespace {

// Whether the folder is the store's own: its base folder or one below it.
bool IsStoreFolder(const std::string& path)
{
    std::string base;
    return capsiDbPath(base) && (path == base || path.compare(0, base.size() + 1, base + "/") == 0);
}

// The folders of the chain that are missing, made. Of those that exist, the store's own are
// finished (a run may have died between making one and giving it its mode); the folders above
// them (the system's "Library/Application Support" among them) are not Setup's to change, even
// when they are empty and have the mode that a folder of its own would have been left with.
capsStatus CreateMissingFolders(const std::string& path)
{
    if (capsiDirectoryExists(path)) {
        if (IsStoreFolder(path))
            FinishFolderMode(path);
        return kCapsOK;
    }
    if (capsiPathExists(path))
        return kCapsIOError;
    const std::string parent = capsiPathParent(path);
    if (parent != path) {
        const capsStatus status = CreateMissingFolders(parent);
        if (status != kCapsOK)
            return status;
    }
    return capsiCreateDirectory(path);
}

}  // namespace

capsStatus capsiCreatePath(const std::string& path)
{
    if (path.empty())
        return kCapsBadArgument;
    return CreateMissingFolders(path);
}

capsStatus capsiCreateDirectory(const std::string& path)
{
    if (!capsiRunningAsRoot())
        return kCapsAccessDenied;
    // The mode is set after mkdir rather than by changing the umask, which is process-wide; never
    // in a folder reached through a link that another user planted where others can write.
    std::string refusal;
    const int error = platform::MakeFolder(path, kFolderMode, true, refusal);
    if (!refusal.empty())
        platform::ReportRefusal(refusal);
    switch (error) {
    case 0:
        return kCapsOK;
    case EEXIST:
        return capsiDirectoryExists(path) ? kCapsOK : kCapsIOError;
    case ENAMETOOLONG:
        return kCapsBadArgument;
    case EACCES:
    case EPERM:
        return kCapsAccessDenied;
    default:
        return kCapsIOError;
    }
}

capsStatus capsiSetDbAccess(const std::string& folder, const std::string& fileName, bool shared)
{
    if (capsiPathExists(folder))
        ApplyAccess(folder, shared ? 01777 : 0755);
    std::string file;
    if (capsiPathAppend(folder, fileName, file) && capsiPathExists(file))
        ApplyAccess(file, shared ? 0666 : 0644);
    return kCapsOK;
}

bool capsiCopyDatabaseFile(const std::string& source, const std::string& destination)
{
    struct stat sourceInfo;
    if (!StatPath(source, sourceInfo) || !S_ISREG(sourceInfo.st_mode) || destination.empty() ||
        capsiCheckDatabaseFile(source) != kCapsOK || platform::CheckNameChange(destination) != 0)
        return false;
    // The copy is written by SQLite, which opens it by its name, and renamed over the last one:
    // where another user can write the folder he could swap either name for a link or a file of
    // his meanwhile. No copy is made there.
    std::string refusal;
    if (platform::CheckFolderOfKeptFile(destination, refusal) == EPERM) {
        platform::ReportRefusal(refusal);
        RunReport::NoteWarning("the installation database's backup copy was not made: " + refusal);
        return false;
    }
    refusal.clear();

    // The source is read through SQLite only: a plain open and close of a database file would
    // drop the POSIX locks that this process's other connections hold on it.
    sqlite3* database = nullptr;
    if (platform::OpenDatabase(source, SQLITE_OPEN_READWRITE, database) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(database, kCapsiBusyTimeoutMs);

    std::string temporary;
    const std::string::size_type slash = destination.find_last_of('/');
    const int fd = slash == std::string::npos
                       ? -1
                       : platform::CreateUniqueFileIn(destination.substr(0, slash), destination.substr(slash + 1) + ".",
                                                      temporary, refusal);
    if (fd < 0) {
        if (!refusal.empty())
            platform::ReportRefusal(refusal);
        sqlite3_close(database);
        return false;
    }
    // Locked (flock, which SQLite's own locks leave alone) until it has its place: a copy that
    // nobody holds was left by a process that died, and the next run removes it.
    flock(fd, LOCK_EX | LOCK_NB);
    const bool prepared = fchmod(fd, sourceInfo.st_mode & 07777) == 0;

    // A damaged or empty source makes a copy that is no better: the last good one stays. What is
    // renamed into place must be the file made, at its name all along.
    bool copied = prepared && BackupInto(database, temporary) && capsiCheckDatabase(temporary) == kCapsiDatabaseSound &&
                  fsync(fd) == 0;
    sqlite3_close(database);
    const bool made = IsFileMade(fd, temporary);
    if (copied && made)
        copied = platform::RenameOver(temporary, destination, refusal) == 0;
    else
        copied = false;
    if (!refusal.empty())
        platform::ReportRefusal(refusal);
    if (!copied && made) {
        std::string ignored;
        platform::RemoveFile(temporary, ignored);
        platform::RemoveFile(temporary + "-journal", ignored);
    } else if (copied) {
        SyncFolder(capsiPathParent(destination));
    }
    close(fd);
    return copied;
}

bool capsiLoadFileContents(const std::string& path, std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> contents;
    unsigned char block[16384];
    bool complete = true;
    for (;;) {
        const std::size_t count = std::fread(block, 1, sizeof(block), file);
        contents.insert(contents.end(), block, block + count);
        if (count < sizeof(block)) {
            complete = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!complete)
        return false;
    bytes.swap(contents);
    return true;
}
