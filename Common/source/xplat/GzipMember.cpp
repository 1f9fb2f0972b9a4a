#include "GzipMember.h"

#include "platform/files/TrustedChanges.h"
#include "platform/files/TrustedFiles.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::size_t kBlockSize = 256 * 1024;
// zlib's largest window, with the gzip header and trailer around the deflate stream.
const int kGzipWindowBits = MAX_WBITS + 16;

bool WriteFully(int fd, const unsigned char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t result = write(fd, data, count);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += result;
        count -= static_cast<std::size_t>(result);
    }
    return true;
}

// The whole input as one gzip member; false on the first failure to read, deflate or write.
bool Deflate(int input, int output)
{
    std::unique_ptr<unsigned char[]> in(new (std::nothrow) unsigned char[kBlockSize]);
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[kBlockSize]);
    if (!in || !out)
        return false;
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    bool ok = true;
    int flush = Z_NO_FLUSH;
    int result = Z_OK;
    while (ok && flush != Z_FINISH) {
        const ssize_t got = read(input, in.get(), kBlockSize);
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = in.get();
        stream.avail_in = static_cast<uInt>(got);
        do {
            stream.next_out = out.get();
            stream.avail_out = static_cast<uInt>(kBlockSize);
            result = deflate(&stream, flush);
            ok = (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) &&
                 WriteFully(output, out.get(), kBlockSize - stream.avail_out);
        } while (ok && stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return ok && result == Z_STREAM_END;
}

// A member cut short (a full volume, say) would make every member after it unreadable: the file
// goes back to the length it had, cut through the descriptor the append wrote through. Left empty
// it is no gzip file at all (the append made it, or it was already unreadable): it is removed,
// while its name still leads to that file.
void TakeBack(int output, const struct stat& before, const std::string& destination)
{
    struct stat now;
    if (fstat(output, &now) != 0 || (now.st_size > before.st_size && ftruncate(output, before.st_size) != 0))
        return;
    struct stat named;
    std::string refusal;
    if (before.st_size == 0 && lstat(destination.c_str(), &named) == 0 && named.st_dev == now.st_dev &&
        named.st_ino == now.st_ino)
        platform::RemoveFile(destination, refusal);
}

}  // namespace

bool AppendGzipMember(int input, const std::string& destination)
{
    // Never through a link, nor into anything but a plain file of this user or the super-user:
    // what another user put at the path is put aside for a new file.
    std::string note;
    std::string refusal;
    const int output = platform::OpenLogForAppending(destination, 0666, note, refusal);
    if (output < 0)
        return false;
    struct stat before;
    if (fstat(output, &before) != 0) {
        close(output);
        return false;
    }
    bool complete = Deflate(input, output);
    if (!complete)
        TakeBack(output, before, destination);
    if (close(output) != 0)
        complete = false;
    return complete;
}
