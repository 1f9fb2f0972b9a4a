// FolderEntries: the entries of a folder, read through a descriptor of it (fdopendir) that the
// listing takes over, so that both are closed when their owner goes.
#pragma once

#include "platform/files/Descriptor.h"

#include <dirent.h>

#include <cerrno>

namespace platform {

class FolderEntries {
public:
    // Takes over the folder, opened O_RDONLY | O_DIRECTORY. Where it is none, or cannot be read,
    // IsOpen() is false with errno set, and the descriptor is closed.
    explicit FolderEntries(Descriptor folder)
    {
        if (!folder.IsOpen())
            return;
        entries_ = fdopendir(folder.get());
        if (entries_ != nullptr) {
            folder.release();  // the listing's own now
            return;
        }
        const int error = errno;
        folder.reset();
        errno = error;
    }
    ~FolderEntries()
    {
        if (entries_ != nullptr)
            closedir(entries_);
    }
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    bool IsOpen() const { return entries_ != nullptr; }
    // The next entry ("." and ".." among them), or null: at the end, errno left as it was; after
    // an error, with errno set.
    const struct dirent* Next() { return readdir(entries_); }
    // The folder listed, for the *at calls on its entries.
    int Folder() const { return dirfd(entries_); }

private:
    DIR* entries_ = nullptr;
};

}  // namespace platform
