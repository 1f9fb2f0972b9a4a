#include "platform/files/FileTree.h"

#include "platform/files/Descriptor.h"
#include "platform/files/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Counts below the open folder (none: 0), which it closes. The entry types come with the names,
// so a tree costs a few reads per folder and none per file.
std::size_t CountBelow(Descriptor folder)
{
    FolderEntries listing(std::move(folder));
    if (!listing.IsOpen())
        return 0;
    std::size_t count = 0;
    while (const dirent* entry = listing.Next()) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (fstatat(listing.Folder(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        }
        if (type != DT_DIR) {
            ++count;
            continue;
        }
        count += CountBelow(
            Descriptor(openat(listing.Folder(), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    }
    return count;
}

// The open regular file at the path, not through a link; none for anything else.
Descriptor OpenRegularFile(const std::string& path, struct stat& info)
{
    // Not blocking: a named pipe in place of the file is refused instead of waited on.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.IsOpen() && (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        fd.reset();
    return fd;
}

// A stream closed when its owner goes, and with it the file it took over.
struct StreamClose {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
typedef std::unique_ptr<std::FILE, StreamClose> Stream;

// A stream that reads the open file and takes it over; null where none can be made (the file
// stays the caller's then).
Stream ReadingStream(Descriptor& fd)
{
    Stream stream(fdopen(fd.get(), "rb"));
    if (stream)
        fd.release();  // the stream's own now, closed with it
    return stream;
}

}  // namespace

std::size_t CountFilesInTree(const std::string& folder)
{
    // Not through a link: the image's assets may be one that leads anywhere. A final "/" would
    // have the link followed all the same.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return CountBelow(Descriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
}

bool CompareFileContents(const std::string& first, const std::string& second, bool& same)
{
    struct stat firstInfo;
    struct stat secondInfo;
    Descriptor a = OpenRegularFile(first, firstInfo);
    if (!a.IsOpen())
        return false;
    Descriptor b = OpenRegularFile(second, secondInfo);
    if (!b.IsOpen())
        return false;
    // Streams read whole blocks (they go on after a short read), so blocks compare as they are.
    const Stream left = ReadingStream(a);
    const Stream right = left ? ReadingStream(b) : Stream();
    bool readable = left && right;
    bool equal = firstInfo.st_size == secondInfo.st_size;
    if (readable && equal && !(firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino)) {
        std::vector<char> leftBlock(65536);
        std::vector<char> rightBlock(leftBlock.size());
        for (;;) {
            const std::size_t leftCount = std::fread(leftBlock.data(), 1, leftBlock.size(), left.get());
            const std::size_t rightCount = std::fread(rightBlock.data(), 1, rightBlock.size(), right.get());
            if (std::ferror(left.get()) || std::ferror(right.get())) {
                readable = false;
                break;
            }
            if (leftCount != rightCount || std::memcmp(leftBlock.data(), rightBlock.data(), leftCount) != 0) {
                equal = false;
                break;
            }
            if (leftCount < leftBlock.size())
                break;
        }
    }
    if (!readable)
        return false;
    same = equal;
    return true;
}

}  // namespace platform
