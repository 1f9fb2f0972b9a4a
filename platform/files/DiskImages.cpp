#include "platform/files/DiskImages.h"

#include "platform/files/Descriptor.h"
#include "platform/files/FolderEntries.h"
#include "platform/files/PathNames.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <locale.h>
#include <lzma.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

const int kBlockSize = 16384;

// Owns one libarchive handle for the span of a copy.
class ReadHandle {
public:
    explicit ReadHandle(archive* handle) : handle_(handle) {}
    ~ReadHandle()
    {
        if (handle_ != nullptr)
            archive_read_free(handle_);
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;
    archive* get() const { return handle_; }

private:
    archive* handle_;
};

class WriteHandle {
public:
    explicit WriteHandle(archive* handle) : handle_(handle) {}
    ~WriteHandle()
    {
        if (handle_ != nullptr)
            archive_write_free(handle_);
    }
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;
    archive* get() const { return handle_; }

private:
    archive* handle_;
};

class EntryHandle {
public:
    EntryHandle() : entry_(archive_entry_new()) {}
    ~EntryHandle() { archive_entry_free(entry_); }
    EntryHandle(const EntryHandle&) = delete;
    EntryHandle& operator=(const EntryHandle&) = delete;
    archive_entry* get() const { return entry_; }

private:
    archive_entry* entry_;
};

// UTF-8 as the character type of the calling thread while an image is read or written, its other
// categories (number formats among them) left as they were. libarchive converts the names that an
// image stores as UTF-8 (a zip entry flagged so) or UTF-16 (Joliet) into the character type of
// the thread: in the C locale, which a program has until it sets another, such a name is lost.
class UTF8CharacterType {
public:
    UTF8CharacterType()
    {
        const locale_t current = duplocale(uselocale(static_cast<locale_t>(0)));
        if (current == static_cast<locale_t>(0))
            return;
        locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", current);
        if (locale_ == static_cast<locale_t>(0)) {
            freelocale(current);
            return;
        }
        previous_ = uselocale(locale_);
    }
    ~UTF8CharacterType()
    {
        if (locale_ == static_cast<locale_t>(0))
            return;
        uselocale(previous_);
        freelocale(locale_);
    }
    UTF8CharacterType(const UTF8CharacterType&) = delete;
    UTF8CharacterType& operator=(const UTF8CharacterType&) = delete;

private:
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

std::string ErrorText(archive* handle, const std::string& what)
{
    const char* text = archive_error_string(handle);
    return text != nullptr ? what + ": " + text : what;
}

// The same for the writer into a folder, which words a failed system call by the call alone
// ("Write failed"): the system's reason (say, no space left on the device) is its errno.
std::string DiskErrorText(archive* handle, const std::string& what)
{
    const int code = archive_errno(handle);
    const std::string text = ErrorText(handle, what);
    return code > 0 ? text + ": " + std::strerror(code) : text;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An entry name as it will lie below the destination: "./" and trailing "/" dropped. False for
// names that would leave the destination; an empty result is the image's own top folder.
bool RelativeName(const char* raw, std::string& name)
{
    if (raw == nullptr)
        return false;
    std::string text = raw;
    if (!text.empty() && text[0] == '/')
        return false;
    name.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            name += (name.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return true;
}

// The name of a folder image's entry below the folder itself.
bool NameBelow(const std::string& folder, const char* raw, std::string& name)
{
    if (raw == nullptr)
        return false;
    const std::string path = raw;
    if (path == folder) {
        name.clear();
        return true;
    }
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return false;
    return RelativeName(path.c_str() + folder.size() + 1, name);
}

bool RealFolder(const std::string& path, std::string& real)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr)
        return false;
    struct stat info;
    if (stat(buffer, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    real = buffer;
    return true;
}

// Copies an entry's data; null when all of it was copied, else the handle whose error says why.
// A warning fails the copy too: libarchive warns of data that does not match its checksum, and
// of a write to disk that failed or was cut short.
archive* CopyData(archive* source, archive* target, bool toDisk)
{
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(source, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return nullptr;
        if (status != ARCHIVE_OK)
            return source;
        if (toDisk) {
            if (archive_write_data_block(target, block, size, offset) != ARCHIVE_OK)
                return target;
        } else if (size > 0 && archive_write_data(target, block, size) != static_cast<la_ssize_t>(size)) {
            return target;
        }
    }
}

// Whether the image file begins as a UDF volume does (its recognition sequence from the 17th
// block of 2048 bytes on names an NSR descriptor) without an ISO 9660 volume descriptor there:
// its files have UDF names only, which the image tool does not read.
bool UDFOnlyImage(const std::string& imagePath)
{
    const off_t kBlock = 2048;
    const Descriptor fd(open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    bool udf = false;
    for (off_t block = 16; block < 32; ++block) {
        char descriptor[6];
        if (pread(fd.get(), descriptor, sizeof(descriptor), block * kBlock) != static_cast<ssize_t>(sizeof(descriptor)))
            break;
        if (std::memcmp(descriptor + 1, "CD001", 5) == 0 && descriptor[0] == 1)
            return false;
        if (std::memcmp(descriptor + 1, "NSR02", 5) == 0 || std::memcmp(descriptor + 1, "NSR03", 5) == 0)
            udf = true;
    }
    return udf;
}

// An ISO 9660 image says in its primary volume descriptor (the 17th block of 2048 bytes) how
// long it is. Cut short, it may no longer be read as one, and then reads as a tar archive that
// ends at once (its first blocks are zeros): the copy would be an empty tree.
bool ISOImageCutShort(const std::string& imagePath, off_t fileSize, std::string& error)
{
    const off_t kDescriptorOffset = 16 * 2048;
    unsigned char descriptor[132];
    const Descriptor fd(open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    const ssize_t got = pread(fd.get(), descriptor, sizeof(descriptor), kDescriptorOffset);
    if (got != static_cast<ssize_t>(sizeof(descriptor)) || descriptor[0] != 1 ||
        std::memcmp(descriptor + 1, "CD001", 5) != 0)
        return false;
    // Both numbers are stored twice, little-endian first.
    const std::uint64_t blocks =
        descriptor[80] | descriptor[81] << 8 | descriptor[82] << 16 | static_cast<std::uint64_t>(descriptor[83]) << 24;
    const std::uint64_t blockSize = descriptor[128] | descriptor[129] << 8;
    if (static_cast<std::uint64_t>(fileSize) >= blocks * blockSize)
        return false;
    error = "the image " + imagePath + " is cut short: it holds " + std::to_string(fileSize) + " of its " +
            std::to_string(blocks * blockSize) + " bytes";
    return true;
}

const std::size_t kStreamBlockSize = 1 << 20;

// The decompressed bytes of a compressed image file, read once from its start to its end: the
// format's reader takes them through callbacks, and once it has found its end the rest is read
// here, so that what closes the stream (a checksum, the length, the stream's own end) is checked
// in the same pass. A damaged stream hands out the bytes before the damage first, as a reader
// of the file would see them, and then fails.
class ImageStream {
public:
    explicit ImageStream(const std::string& imagePath) : imagePath_(imagePath) {}
    virtual ~ImageStream() = default;
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // The next bytes in *block: their count, 0 at the end of the stream, -1 when it is damaged
    // or cannot be read (Error() says why).
    la_ssize_t Next(const void** block)
    {
        if (ended_)
            return failure_.empty() ? 0 : -1;
        const std::size_t got = Decode(block);
        if (got > 0)
            return static_cast<la_ssize_t>(got);
        return failure_.empty() ? 0 : -1;
    }

    const std::string& Error() const { return failure_; }

protected:
    // Decodes the next bytes into *block and says how many; none only once it ended or failed.
    // Bytes decoded before the end or a failure are handed out first.
    virtual std::size_t Decode(const void** block) = 0;

    void Fail(const std::string& why)
    {
        if (failure_.empty())
            failure_ = "the image " + imagePath_ + " is damaged: " + why;
        ended_ = true;
    }
    void End() { ended_ = true; }

    // The next bytes of the file itself into buffer; false at its end, or on a read error
    // (then failed).
    bool ReadFile(int fd, unsigned char* buffer, std::size_t size, std::size_t& got)
    {
        for (;;) {
            const ssize_t result = read(fd, buffer, size);
            if (result < 0 && errno == EINTR)
                continue;
            if (result < 0) {
                failure_ = "cannot read " + imagePath_ + ": " + std::strerror(errno);
                ended_ = true;
                return false;
            }
            got = static_cast<std::size_t>(result);
            return got > 0;
        }
    }

    const std::string imagePath_;

private:
    std::string failure_;
    bool ended_ = false;
};

// gzip by zlib, which checks the checksum and length that close each member (libarchive's
// reader does not look at them): one member after another, as gzip writes appended files, and
// what follows the last member, if it is no member, is ignored as gzip does.
class GzipImageStream : public ImageStream {
public:
    GzipImageStream(const std::string& imagePath, Descriptor fd)
        : ImageStream(imagePath), fd_(std::move(fd)), input_(kStreamBlockSize), output_(kStreamBlockSize)
    {
        std::memset(&stream_, 0, sizeof(stream_));
        ready_ = inflateInit2(&stream_, MAX_WBITS + 16) == Z_OK;
    }
    ~GzipImageStream() override
    {
        if (ready_)
            inflateEnd(&stream_);
    }

private:
    std::size_t Decode(const void** block) override
    {
        *block = output_.data();
        if (!ready_) {
            Fail("out of memory");
            return 0;
        }
        stream_.next_out = output_.data();
        stream_.avail_out = static_cast<uInt>(output_.size());
        while (stream_.avail_out > 0) {
            if (betweenMembers_ && !NextMember())
                break;
            if (stream_.avail_in == 0 && !Fill())
                break;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                betweenMembers_ = true;
            } else if (result != Z_OK && !(result == Z_BUF_ERROR && stream_.avail_in == 0)) {
                Fail(stream_.msg != nullptr ? stream_.msg : "cannot decompress it");
                break;
            }
        }
        return output_.size() - stream_.avail_out;
    }

    // More of the file for inflate; at the end of the file inside a member, the stream is cut short.
    bool Fill()
    {
        std::size_t got = 0;
        if (fileEnded_ || !ReadFile(fd_.get(), input_.data(), input_.size(), got)) {
            fileEnded_ = true;
            Fail("unexpected end of file");
            return false;
        }
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(got);
        return true;
    }

    // After a member: another one, or the end of the stream.
    bool NextMember()
    {
        while (stream_.avail_in < 2 && !fileEnded_) {
            std::memmove(input_.data(), stream_.next_in, stream_.avail_in);
            std::size_t got = 0;
            if (!ReadFile(fd_.get(), input_.data() + stream_.avail_in, input_.size() - stream_.avail_in, got))
                fileEnded_ = true;
            stream_.next_in = input_.data();
            stream_.avail_in += static_cast<uInt>(got);
        }
        if (stream_.avail_in < 2 || stream_.next_in[0] != 0x1f || stream_.next_in[1] != 0x8b) {
            End();
            return false;
        }
        if (inflateReset(&stream_) != Z_OK) {
            Fail("cannot decompress it");
            return false;
        }
        betweenMembers_ = false;
        return true;
    }

    Descriptor fd_;
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
    z_stream stream_;
    bool ready_ = false;
    bool fileEnded_ = false;
    bool betweenMembers_ = false;
};

// xz by liblzma's decoder on several cores (libarchive's reader decodes on one): an image that
// xz made with threads is cut into blocks that decode at once. Streams may follow each other, as
// xz reads them.
class XzImageStream : public ImageStream {
public:
    XzImageStream(const std::string& imagePath, Descriptor fd)
        : ImageStream(imagePath), fd_(std::move(fd)), input_(kStreamBlockSize), output_(kStreamBlockSize)
    {
        lzma_mt options;
        std::memset(&options, 0, sizeof(options));
        options.flags = LZMA_CONCATENATED;
        options.threads = std::max<std::uint32_t>(1, lzma_cputhreads());
        // Fewer threads rather than more than 128 MB (or a quarter of the memory, as xz itself
        // limits them): each thread holds a whole block, and an attach stays a small tool's.
        const std::uint64_t memory = lzma_physmem();
        const std::uint64_t kMostMemory = std::uint64_t(128) << 20;
        options.memlimit_threading = memory > 0 ? std::min(memory / 4, kMostMemory) : kMostMemory;
        options.memlimit_stop = UINT64_MAX;
        options.timeout = 0;
        ready_ = lzma_stream_decoder_mt(&stream_, &options) == LZMA_OK;
    }
    ~XzImageStream() override { lzma_end(&stream_); }

private:
    std::size_t Decode(const void** block) override
    {
        *block = output_.data();
        if (!ready_) {
            Fail("cannot start the xz decoder");
            return 0;
        }
        stream_.next_out = output_.data();
        stream_.avail_out = output_.size();
        while (stream_.avail_out > 0) {
            if (stream_.avail_in == 0 && !fileEnded_) {
                std::size_t got = 0;
                if (!ReadFile(fd_.get(), input_.data(), input_.size(), got)) {
                    fileEnded_ = true;
                    if (!Error().empty())
                        break;
                }
                stream_.next_in = input_.data();
                stream_.avail_in = got;
            }
            const lzma_ret result = lzma_code(&stream_, fileEnded_ ? LZMA_FINISH : LZMA_RUN);
            if (result == LZMA_STREAM_END) {
                End();
                break;
            }
            if (result != LZMA_OK) {
                Fail(Reason(result));
                break;
            }
        }
        return output_.size() - stream_.avail_out;
    }

    static std::string Reason(lzma_ret result)
    {
        switch (result) {
        case LZMA_BUF_ERROR:
            return "unexpected end of the xz stream";
        case LZMA_DATA_ERROR:
            return "the xz data is corrupt";
        case LZMA_FORMAT_ERROR:
            return "no xz stream";
        case LZMA_OPTIONS_ERROR:
            return "unsupported xz options";
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return "out of memory";
        default:
            return "cannot decompress it (xz error " + std::to_string(static_cast<int>(result)) + ")";
        }
    }

    Descriptor fd_;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ready_ = false;
    bool fileEnded_ = false;
};

// Any other compression by libarchive's own filters, read as one raw stream: libarchive checks
// what closes the stream (an lz4 frame's checksum, say) when it reads that far.
class FilteredImageStream : public ImageStream {
public:
    FilteredImageStream(const std::string& imagePath, Descriptor fd)
        : ImageStream(imagePath), fd_(std::move(fd)), reader_(archive_read_new())
    {
    }

    // Whether the file is compressed in a way libarchive reads, up to its first bytes.
    bool Open()
    {
        if (reader_.get() == nullptr)
            return false;
        archive_read_support_filter_all(reader_.get());
        archive_read_support_format_raw(reader_.get());
        EntryHandle entry;
        return archive_read_open_fd(reader_.get(), fd_.get(), kBlockSize) == ARCHIVE_OK &&
               archive_filter_count(reader_.get()) >= 2 &&
               archive_read_next_header2(reader_.get(), entry.get()) == ARCHIVE_OK;
    }

private:
    std::size_t Decode(const void** block) override
    {
        for (;;) {
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(reader_.get(), block, &size, &offset);
            if (status == ARCHIVE_EOF) {
                End();
                return 0;
            }
            if (status != ARCHIVE_OK) {
                const char* text = archive_error_string(reader_.get());
                Fail(text != nullptr ? text : "cannot decompress it");
                return 0;
            }
            if (size > 0)
                return size;
        }
    }

    Descriptor fd_;  // read by the reader, which is freed first
    ReadHandle reader_;
};

// The decompressed stream of a compressed image file; null for one that is not compressed (the
// format's reader then reads the file itself, seeking where it may), or that libarchive cannot
// read as a stream at all (its reader of the file then says why).
std::unique_ptr<ImageStream> OpenImageStream(const std::string& imagePath)
{
    Descriptor fd(open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return nullptr;
    unsigned char magic[6] = {};
    const ssize_t got = pread(fd.get(), magic, sizeof(magic), 0);
    if (got >= 3 && magic[0] == 0x1f && magic[1] == 0x8b && magic[2] == Z_DEFLATED)
        return std::unique_ptr<ImageStream>(new GzipImageStream(imagePath, std::move(fd)));
    static const unsigned char kXzMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
    if (got == static_cast<ssize_t>(sizeof(magic)) && std::memcmp(magic, kXzMagic, sizeof(magic)) == 0)
        return std::unique_ptr<ImageStream>(new XzImageStream(imagePath, std::move(fd)));

    std::unique_ptr<FilteredImageStream> stream(new FilteredImageStream(imagePath, std::move(fd)));
    if (!stream->Open())
        return nullptr;
    return stream;
}

la_ssize_t ReadImageStream(archive* handle, void* data, const void** block)
{
    ImageStream* stream = static_cast<ImageStream*>(data);
    const la_ssize_t got = stream->Next(block);
    if (got < 0)
        archive_set_error(handle, EIO, "%s", stream->Error().c_str());
    return got;
}

// Whether the compressed image's stream is whole to its end: read on from where the format's
// reader stopped (the rest is small), which checks what closes the stream.
bool StreamWhole(ImageStream* stream, std::string& error)
{
    if (stream == nullptr)
        return true;  // the file itself, read by the format's reader
    const void* block = nullptr;
    la_ssize_t got = 0;
    while ((got = stream->Next(&block)) > 0) {
    }
    if (got == 0)
        return true;
    error = stream->Error();
    return false;
}

archive* OpenFolderReader(const std::string& folder, std::string& error)
{
    archive* reader = archive_read_disk_new();
    if (reader == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    archive_read_disk_set_symlink_physical(reader);
    archive_read_disk_set_standard_lookup(reader);
    if (archive_read_disk_open(reader, folder.c_str()) != ARCHIVE_OK) {
        error = ErrorText(reader, "cannot read " + folder);
        archive_read_free(reader);
        return nullptr;
    }
    return reader;
}

// Whether a link's text, read from the folder that holds the link (depth folders below the
// image's top), climbs above the top by its "..". An absolute text names a place where the link
// is read, not one of the image: it is laid out as it is and climbs nowhere.
bool TextLeadsOutside(const std::string& target, std::size_t depth)
{
    if (target.empty() || target[0] == '/')
        return false;
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string::npos)
            end = target.size();
        const std::string part = target.substr(start, end - start);
        if (part == "..") {
            if (depth == 0)
                return true;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

// Whether the link at name, followed below the folder held open at top through every link it
// leads on to, climbs above the top by a "..": a link may climb out through another that leads
// back up the tree, which its own text does not show. Each step is looked at without following
// it (no link is followed by the system, nothing is opened but as a path), and the walk ends
// where it meets an absolute link (laid out as it is, like the first), a name that is not there,
// or too many links.
bool FollowedLeadsOutside(int top, const std::string& name)
{
    const int kMostLinks = 40;
    std::vector<std::string> at = PathNames(name);  // where the walk is, below top: folders alone
    if (at.empty())
        return false;
    std::vector<std::string> left(1, at.back());  // the parts still to walk, the next last
    at.pop_back();
    int links = 0;
    while (!left.empty()) {
        const std::string part = left.back();
        left.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            if (at.empty())
                return true;
            at.pop_back();
            continue;
        }
        std::string path;
        for (const std::string& folder : at)
            path += folder + "/";
        path += part;
        struct open_how how = {};
        how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const Descriptor fd(static_cast<int>(syscall(SYS_openat2, top, path.c_str(), &how, sizeof(how))));
        struct stat info;
        if (!fd.IsOpen() || fstat(fd.get(), &info) != 0)
            return false;
        if (!S_ISLNK(info.st_mode)) {
            at.push_back(part);
            continue;
        }
        if (++links > kMostLinks)
            return false;
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t length = readlinkat(fd.get(), "", text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size() || text[0] == '/')
            return false;
        std::vector<std::string> more = PathNames(std::string(text.data(), static_cast<std::size_t>(length)));
        left.insert(left.end(), more.rbegin(), more.rend());
    }
    return false;
}

// Whether the image's link at name (below its top, as "a/b/link") with the text target climbs
// out of the image: by its text, and where top is the image's top held open, followed too.
// error then says which.
bool LeadsOutside(int top, const std::string& name, const std::string& target, std::string& error)
{
    const std::size_t depth = static_cast<std::size_t>(std::count(name.begin(), name.end(), '/'));
    if (!TextLeadsOutside(target, depth) && (top < 0 || !FollowedLeadsOutside(top, name)))
        return false;
    error = "a link leads outside the image: " + name + " -> " + target;
    return true;
}

// Whether an entry of the kind is laid out: files, folders and links are; a device, a named
// pipe or a socket is refused before anything opens it (opened, a device may act, a pipe wait).
// A hard link's entry may carry no kind: it is the file it names, which was looked at before.
bool KindLaidOut(mode_t kind, bool hardlink)
{
    return kind == AE_IFREG || kind == AE_IFDIR || kind == AE_IFLNK || (hardlink && kind == 0);
}

std::string KindRefused(const std::string& name)
{
    return "an entry is neither a file, a folder nor a link: " + name;
}

// Called by the folder reader with what lstat said of an entry, before it opens anything: an
// entry of another kind is passed over, and the first such path kept in data (a string).
int PassOverOtherKinds(archive*, void* data, archive_entry* entry)
{
    if (KindLaidOut(archive_entry_filetype(entry), false))
        return 1;
    std::string& refused = *static_cast<std::string*>(data);
    const char* path = archive_entry_pathname(entry);
    if (refused.empty())
        refused = path != nullptr && *path != '\0' ? path : "?";
    return 0;
}

// The links laid out, by name and text, followed from the folder that holds them once every
// entry lies there (a link may lead through another laid out after it).
bool LaidOutLinksStayInside(const std::string& folder, const std::vector<std::pair<std::string, std::string> >& links,
                            std::string& error)
{
    if (links.empty())
        return true;
    const Descriptor top(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.IsOpen()) {
        error = "cannot read " + folder + ": " + std::strerror(errno);
        return false;
    }
    bool inside = true;
    for (auto link = links.begin(); inside && link != links.end(); ++link)
        inside = !LeadsOutside(top.get(), link->first, link->second, error);
    return inside;
}

}  // namespace

bool FolderImageShowsAsItIs(const std::string& folder, std::string& error)
{
    // Walked through descriptors, each entry judged by the kind its folder lists for it (looked
    // at only where the file system lists none): an image of many files costs a read of each
    // folder, not a look-up of each entry by its whole path.
    struct Level {
        FolderEntries entries;
        std::string prefix;  // the folder's name below the top, with its slash ("" for the top)
    };
    std::vector<std::pair<std::string, std::string> > links;
    std::vector<std::unique_ptr<Level> > levels;
    std::string unread = folder;
    levels.emplace_back(new Level{
        FolderEntries(Descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))), std::string()});
    int failure = levels.back()->entries.IsOpen() ? 0 : errno;
    while (failure == 0 && !levels.empty()) {
        Level& level = *levels.back();
        errno = 0;
        const struct dirent* entry = level.entries.Next();
        if (entry == nullptr) {
            failure = errno;
            unread = folder + "/" + level.prefix;
            levels.pop_back();
            continue;
        }
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        const std::string name = level.prefix + entryName;
        unsigned char kind = entry->d_type;
        if (kind == DT_UNKNOWN) {
            struct stat info;
            if (fstatat(level.entries.Folder(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                failure = errno;
                unread = folder + "/" + name;
                break;
            }
            kind = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_FIFO;
        }
        if (kind == DT_LNK) {
            std::vector<char> text(PATH_MAX + 1);
            const ssize_t length = readlinkat(level.entries.Folder(), entry->d_name, text.data(), text.size());
            if (length >= 0 && static_cast<std::size_t>(length) < text.size())
                links.emplace_back(name, std::string(text.data(), static_cast<std::size_t>(length)));
        } else if (kind == DT_DIR) {
            Descriptor child(openat(level.entries.Folder(), entry->d_name,
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            levels.emplace_back(new Level{FolderEntries(std::move(child)), name + "/"});
            if (!levels.back()->entries.IsOpen()) {
                failure = errno;
                unread = folder + "/" + name;
            }
        } else if (kind != DT_REG) {
            error = KindRefused(name);
            return false;
        }
    }
    if (failure != 0) {
        error = "cannot read " + unread + ": " + std::strerror(failure);
        return false;
    }
    return LaidOutLinksStayInside(folder, links, error);
}

bool WriteDiskImage(const std::string& folder, const std::string& imagePath, DiskImageFormat format,
                    const std::string& passphrase, std::string& error)
{
    std::string source;
    if (!RealFolder(folder, source)) {
        error = "not a folder: " + folder;
        return false;
    }
    struct stat existing;
    if (lstat(imagePath.c_str(), &existing) == 0) {
        error = "the image exists already: " + imagePath;
        return false;
    }
    if (!passphrase.empty() && format != kDiskImageZip && format != kDiskImageZipUTF8) {
        error = "only zip images carry a passphrase";
        return false;
    }
    // A zip flags the names it writes in a UTF-8 character type as UTF-8, and Joliet names are
    // converted from the character type; in the C locale neither can hold a name beyond ASCII.
    std::unique_ptr<UTF8CharacterType> utf8Names;
    if (format == kDiskImageZipUTF8 || format == kDiskImageISOJoliet)
        utf8Names.reset(new UTF8CharacterType);

    WriteHandle writer(archive_write_new());
    bool ok = writer.get() != nullptr;
    switch (format) {
    case kDiskImageTar:
        ok = ok && archive_write_set_format_pax_restricted(writer.get()) == ARCHIVE_OK;
        break;
    case kDiskImageTarGzip:
        ok = ok && archive_write_set_format_pax_restricted(writer.get()) == ARCHIVE_OK &&
             archive_write_add_filter_gzip(writer.get()) == ARCHIVE_OK;
        break;
    case kDiskImageZip:
    case kDiskImageZipUTF8:
        ok = ok && archive_write_set_format_zip(writer.get()) == ARCHIVE_OK;
        if (ok && !passphrase.empty())
            ok = archive_write_set_options(writer.get(), "zip:encryption=aes256") == ARCHIVE_OK &&
                 archive_write_set_passphrase(writer.get(), passphrase.c_str()) == ARCHIVE_OK;
        break;
    case kDiskImageISO:
        // Rock Ridge as the files are: the default gives everything to root and drops write bits.
        ok = ok && archive_write_set_format_iso9660(writer.get()) == ARCHIVE_OK &&
             archive_write_set_options(writer.get(), "iso9660:rockridge=strict") == ARCHIVE_OK;
        break;
    case kDiskImageISOJoliet:
        ok = ok && archive_write_set_format_iso9660(writer.get()) == ARCHIVE_OK &&
             archive_write_set_options(writer.get(), "iso9660:!rockridge,iso9660:joliet=long") == ARCHIVE_OK;
        break;
    }
    if (!ok) {
        error = writer.get() != nullptr ? ErrorText(writer.get(), "cannot set up the image") : "out of memory";
        return false;
    }
    if (archive_write_open_filename(writer.get(), imagePath.c_str()) != ARCHIVE_OK) {
        error = ErrorText(writer.get(), "cannot create " + imagePath);
        return false;
    }

    ReadHandle reader(OpenFolderReader(source, error));
    ok = reader.get() != nullptr;
    while (ok) {
        EntryHandle entry;
        const int status = archive_read_next_header2(reader.get(), entry.get());
        if (status == ARCHIVE_EOF)
            break;
        std::string name;
        if (status < ARCHIVE_WARN || !NameBelow(source, archive_entry_pathname(entry.get()), name)) {
            error = ErrorText(reader.get(), "cannot read " + source);
            ok = false;
            break;
        }
        archive_read_disk_descend(reader.get());
        if (name.empty())
            continue;
        archive_entry_set_pathname(entry.get(), name.c_str());
        if (archive_write_header(writer.get(), entry.get()) < ARCHIVE_WARN) {
            error = ErrorText(writer.get(), "cannot add " + name);
            ok = false;
        } else if (archive_entry_filetype(entry.get()) == AE_IFREG) {
            if (archive* failed = CopyData(reader.get(), writer.get(), false)) {
                error = ErrorText(failed, "cannot copy " + name);
                ok = false;
            }
        }
    }
    if (ok && archive_write_close(writer.get()) != ARCHIVE_OK) {
        error = ErrorText(writer.get(), "cannot finish " + imagePath);
        ok = false;
    }
    if (!ok)
        unlink(imagePath.c_str());
    return ok;
}

DiskImageLayOutResult LayOutDiskImage(const std::string& imagePath, bool hasPassphrase, const std::string& passphrase,
                                      const std::string& folder, std::string& error)
{
    const UTF8CharacterType utf8Names;
    std::string destination;
    if (!RealFolder(folder, destination)) {
        error = "not a folder: " + folder;
        return kImageLayOutFailed;
    }
    struct stat image;
    if (stat(imagePath.c_str(), &image) != 0) {
        error = "no such image: " + imagePath;
        return kImageNotRecognized;
    }

    std::string folderImage;
    const bool isFolderImage = S_ISDIR(image.st_mode);
    if (isFolderImage) {
        if (!EndsWith(imagePath, ".dmg") || !RealFolder(imagePath, folderImage)) {
            error = "a folder image's name ends in .dmg: " + imagePath;
            return kImageNotRecognized;
        }
    } else if (!S_ISREG(image.st_mode)) {
        error = "not an image: " + imagePath;
        return kImageNotRecognized;
    } else if (ISOImageCutShort(imagePath, image.st_size, error)) {
        return kImageLayOutFailed;
    }

    // Declared first, so that the reader that reads it is freed before it.
    const std::unique_ptr<ImageStream> stream(isFolderImage ? nullptr : OpenImageStream(imagePath));
    ReadHandle reader(isFolderImage ? OpenFolderReader(folderImage, error) : archive_read_new());
    if (reader.get() == nullptr)
        return kImageLayOutFailed;
    std::string passedOver;  // the first entry of a folder image that is of no kind laid out
    if (isFolderImage) {
        archive_read_disk_set_metadata_filter_callback(reader.get(), PassOverOtherKinds, &passedOver);
    } else {
        archive_read_support_filter_all(reader.get());
        archive_read_support_format_tar(reader.get());
        archive_read_support_format_zip(reader.get());
        archive_read_support_format_iso9660(reader.get());
        if (hasPassphrase && !passphrase.empty())
            archive_read_add_passphrase(reader.get(), passphrase.c_str());
        const int opened = stream ? archive_read_open(reader.get(), stream.get(), nullptr, ReadImageStream, nullptr)
                                  : archive_read_open_filename(reader.get(), imagePath.c_str(), kBlockSize);
        if (opened != ARCHIVE_OK) {
            error = ErrorText(reader.get(), "cannot open " + imagePath);
            return kImageNotRecognized;
        }
    }

    WriteHandle writer(archive_write_disk_new());
    if (writer.get() == nullptr) {
        error = "out of memory";
        return kImageLayOutFailed;
    }
    // Entries must not reach outside the folder, neither by ".." nor through a link that an
    // earlier entry made. Owners are the image's numbers, as a mounted image shows them; only
    // root may give files away, and another user's copy keeps the set-id bits on files of its own.
    // Extended attributes (Finder information, resource forks) stay with their files, as a
    // mounted image shows them.
    const bool mayChown = geteuid() == 0;
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     (mayChown ? ARCHIVE_EXTRACT_OWNER : 0) | ARCHIVE_EXTRACT_XATTR |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    bool first = true;
    std::vector<std::pair<std::string, std::string> > links;  // name and text of every link laid out
    for (;;) {
        EntryHandle entry;
        const int status = archive_read_next_header2(reader.get(), entry.get());
        if (!passedOver.empty()) {
            std::string name;
            error = KindRefused(NameBelow(folderImage, passedOver.c_str(), name) ? name : passedOver);
            return kImageLayOutFailed;
        }
        if (status == ARCHIVE_EOF)
            break;
        // A header that libarchive skipped as damaged (a retry) is a damaged image too, and a
        // warning that left the entry without a name is no entry that can be laid out.
        if (status == ARCHIVE_RETRY || status < ARCHIVE_WARN || archive_entry_pathname(entry.get()) == nullptr) {
            error = ErrorText(reader.get(), "cannot read " + imagePath);
            return first && !isFolderImage && status < ARCHIVE_WARN ? kImageNotRecognized : kImageLayOutFailed;
        }
        first = false;
        std::string name;
        const bool named = isFolderImage ? NameBelow(folderImage, archive_entry_pathname(entry.get()), name)
                                         : RelativeName(archive_entry_pathname(entry.get()), name);
        if (!named) {
            error = std::string("an entry lies outside the image: ") + archive_entry_pathname(entry.get());
            return kImageLayOutFailed;
        }
        if (isFolderImage)
            archive_read_disk_descend(reader.get());
        if (name.empty())
            continue;
        const char* hardlink = archive_entry_hardlink(entry.get());
        if (!KindLaidOut(archive_entry_filetype(entry.get()), hardlink != nullptr)) {
            error = KindRefused(name);
            return kImageLayOutFailed;
        }
        if (hardlink != nullptr) {
            std::string linked;
            const bool linkNamed = isFolderImage ? NameBelow(folderImage, hardlink, linked) : RelativeName(hardlink, linked);
            if (!linkNamed || linked.empty()) {
                error = std::string("a link leads outside the image: ") + hardlink;
                return kImageLayOutFailed;
            }
            archive_entry_set_hardlink(entry.get(), (destination + "/" + linked).c_str());
        }
        if (archive_entry_filetype(entry.get()) == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry.get());
            if (target != nullptr && LeadsOutside(-1, name, target, error))
                return kImageLayOutFailed;
            links.emplace_back(name, target != nullptr ? target : "");
        }
        archive_entry_set_pathname(entry.get(), (destination + "/" + name).c_str());
        if (!mayChown) {
            archive_entry_set_uid(entry.get(), geteuid());
            archive_entry_set_gid(entry.get(), getegid());
        }

        if (archive_write_header(writer.get(), entry.get()) < ARCHIVE_WARN) {
            error = DiskErrorText(writer.get(), "cannot lay out " + name);
            return kImageLayOutFailed;
        }
        archive* failed =
            archive_entry_filetype(entry.get()) == AE_IFREG ? CopyData(reader.get(), writer.get(), true) : nullptr;
        if (failed == reader.get()) {
            if (archive_entry_is_data_encrypted(entry.get())) {
                error = "the passphrase does not open the image";
                return kImageWrongPassphrase;
            }
            error = ErrorText(reader.get(), "cannot copy " + name + " from " + imagePath);
            return kImageLayOutFailed;
        }
        if (failed != nullptr) {
            error = DiskErrorText(writer.get(), "cannot copy " + name + " into " + destination);
            return kImageLayOutFailed;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            error = DiskErrorText(writer.get(), "cannot finish " + name);
            return kImageLayOutFailed;
        }
    }
    // An image file holds at least its payload's script: one that reads as no entries at all is
    // cut short or damaged (an ISO image cut before its volume descriptor reads as an empty tar).
    if (first && !isFolderImage) {
        error = UDFOnlyImage(imagePath)
                    ? "the image " + imagePath +
                          " names its files in UDF only, which is not read: it needs ISO 9660 "
                          "or Joliet names"
                    : "the image " + imagePath + " holds no entries: it is empty, cut short or damaged";
        return kImageLayOutFailed;
    }
    if (!isFolderImage && !StreamWhole(stream.get(), error))
        return kImageLayOutFailed;
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        error = DiskErrorText(writer.get(), "cannot finish laying out " + imagePath);
        return kImageLayOutFailed;
    }
    // A link is laid out as the image has it, its text never followed here. One that climbs out
    // of the image by its ".." would show there what lies beside the image, and its reader
    // would take that for the image's own; an absolute link names a place of the system that
    // reads it, as it does in a mounted image.
    if (!LaidOutLinksStayInside(destination, links, error))
        return kImageLayOutFailed;
    return kImageLaidOut;
}

}  // namespace platform
