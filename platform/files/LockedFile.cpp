#include "platform/files/LockedFile.h"

#include "platform/files/AccessControlList.h"
#include "platform/files/Descriptor.h"
#include "platform/files/TrustedFiles.h"
#include "platform/files/TrustedPath.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace platform {

namespace {

bool SyncPath(const std::string& path, int flags)
{
    const Descriptor fd(open(path.c_str(), flags | O_CLOEXEC));
    return fd.IsOpen() && fsync(fd.get()) == 0;
}

std::string ParentOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

LockedFile::~LockedFile()
{
    Close();
}

bool LockedFile::Create(const std::string& pattern, std::string& path)
{
    Close();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Not O_APPEND: records written with write(2) after the mapping go where the records end,
    // which may be before the end of the space reserved.
    Descriptor fd(mkostemp(name.data(), O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    // Nobody can have it yet: the name is new.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        fd.reset();
        unlink(name.data());
        return false;
    }
    fd_ = std::move(fd);
    path = name.data();
    return true;
}

bool LockedFile::TakeOver(const std::string& path, std::string& untrusted)
{
    Close();
    untrusted.clear();
    // Whatever but a plain file that nobody else could have written is no journal of ours.
    Descriptor fd(OpenKeptFile(path, O_RDWR, untrusted));
    if (!fd.IsOpen() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    fd_ = std::move(fd);
    readOnly_ = true;
    return true;
}

bool LockedFile::Append(const std::string& bytes)
{
    // A NUL would end the records where it stands.
    if (!fd_.IsOpen() || readOnly_ || std::memchr(bytes.data(), 0, bytes.size()) != nullptr)
        return false;
    const bool room = map_ != nullptr && mapped_ - end_ >= bytes.size();
    if (!room && (writeOnly_ || !Reserve(bytes.size())))
        return Write(bytes.data(), bytes.size());
    std::memcpy(map_ + end_, bytes.data(), bytes.size());
    end_ += bytes.size();
    // A run that records thousands of steps keeps only the last stretch of them in its memory.
    const std::size_t kHeld = std::size_t(1) << 18;
    if (end_ - held_ >= 2 * kHeld) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t upTo = (end_ - kHeld) / page * page;
        if (madvise(map_ + held_, upTo - held_, MADV_DONTNEED) == 0)
            held_ = upTo;
    }
    return true;
}

bool LockedFile::Reserve(std::size_t more)
{
    // Reserved before it is mapped, so that a store into the mapping never meets a full disk
    // (which would kill the process with SIGBUS); each step as large as all before it, up to a cap.
    const std::size_t step = mapped_ == 0 ? kFirstReserve : std::min(mapped_, kMostReserve);
    std::size_t size = mapped_ + step;
    while (size - end_ < more)
        size += step;
    void* map = MAP_FAILED;
    if (posix_fallocate(fd_.get(), static_cast<off_t>(mapped_), static_cast<off_t>(size - mapped_)) == 0) {
        map = map_ == nullptr ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), 0)
                              : mremap(map_, mapped_, size, MREMAP_MAYMOVE);
    }
    if (map == MAP_FAILED) {
        // The records go on with write(2), from where they end, for the rest of the file's life.
        writeOnly_ = true;
        Unmap();
        return false;
    }
    map_ = static_cast<char*>(map);
    mapped_ = size;
    return true;
}

bool LockedFile::Write(const char* bytes, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count = pwrite(fd_.get(), bytes + written, size - written, static_cast<off_t>(end_ + written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    end_ += size;
    return true;
}

bool LockedFile::Sync()
{
    if (!fd_.IsOpen())
        return false;
    // The stores into a shared mapping are flushed through it; what went with write(2) (only
    // once the mapping is gone) through the file.
    if (map_ != nullptr) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return msync(map_, std::min(mapped_, (end_ + page - 1) / page * page), MS_SYNC) == 0;
    }
    return fdatasync(fd_.get()) == 0;
}

bool LockedFile::ReadAll(std::string& bytes)
{
    if (!fd_.IsOpen())
        return false;
    std::string content;
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t count = pread(fd_.get(), buffer, sizeof(buffer), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        // Past the records lies the zero-filled space reserved for more.
        const void* nul = std::memchr(buffer, 0, static_cast<std::size_t>(count));
        if (nul != nullptr) {
            content.append(buffer, static_cast<std::size_t>(static_cast<const char*>(nul) - buffer));
            break;
        }
        content.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    bytes.swap(content);
    return true;
}

void LockedFile::Unmap()
{
    if (map_ != nullptr)
        munmap(map_, mapped_);
    map_ = nullptr;
    mapped_ = 0;
    held_ = 0;
}

void LockedFile::Close()
{
    Unmap();
    fd_.reset();
    end_ = 0;
    writeOnly_ = false;
    readOnly_ = false;
}

int FileLock::OpenOrMake(const std::string& path, std::string& refusal)
{
    fd_.reset();
    TrustedPath place;
    if (const int walked = place.WalkKept(path)) {
        refusal = place.Refusal();
        return walked;
    }
    // Whoever could make names in the folder could hold a file of the lock's name first.
    const std::string others = OthersByAccess(place.Folder(), place.FolderStatus());
    if (!others.empty()) {
        refusal = "Refused to use the lock file \"" + path + "\": the folder \"" + place.FolderPath() +
                  "\" that holds it can be written by " + others;
        return EPERM;
    }
    Descriptor fd(
        openat(place.Folder(), place.Name().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.IsOpen())
        return errno;
    struct stat status;
    if (fstat(fd.get(), &status) != 0)
        return errno;
    if (!IsOwnPlainFile(status)) {
        refusal = "Refused to use the lock file \"" + path + "\", " + DescribeObject(status) +
                  ": only a plain file with one name, of the super-user or of this process's user, is used";
        return EPERM;
    }
    // Whoever may open the file may hold its lock: owner-only, however it was made.
    if ((status.st_mode & 07777) != 0600 && fchmod(fd.get(), 0600) != 0)
        return errno;
    fd_ = std::move(fd);
    return 0;
}

bool FileLock::TryTake()
{
    return fd_.IsOpen() && flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
}

void FileLock::Release()
{
    if (fd_.IsOpen())
        flock(fd_.get(), LOCK_UN);
}

bool RemoveIfAbandoned(const std::string& path)
{
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    // Removed while the lock is held, so that no writer can take it up in between.
    return fd.IsOpen() && fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
           flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
}

bool RenameDurably(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    SyncPath(ParentOf(to), O_RDONLY | O_DIRECTORY);
    return true;
}

void FlushFileSystems(const std::vector<std::string>& paths)
{
    std::set<dev_t> flushed;
    for (const std::string& path : paths) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || flushed.count(info.st_dev) != 0)
            continue;
        const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (fd.IsOpen() && syncfs(fd.get()) == 0)
            flushed.insert(info.st_dev);
    }
}

}  // namespace platform
