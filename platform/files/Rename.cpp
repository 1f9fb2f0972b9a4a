#include "platform/files/Rename.h"

#include "platform/FaultInjection.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

int Renameat2(const std::string& from, const std::string& to, unsigned int flags)
{
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (const int injected = InjectedFault("rename", from))
        return injected;
    const int error = Renameat2(from, to, RENAME_NOREPLACE);
    if (error != EINVAL && error != ENOSYS)
        return error;

    struct stat info;
    if (lstat(from.c_str(), &info) != 0)
        return errno;
    if (S_ISREG(info.st_mode)) {
        // link(2) refuses an existing target as the exclusive rename would.
        if (link(from.c_str(), to.c_str()) == 0) {
            if (unlink(from.c_str()) == 0)
                return 0;
            const int unlinkError = errno;
            unlink(to.c_str());
            return unlinkError;
        }
        if (errno == EEXIST || errno == ENOENT || errno == EXDEV || errno == EACCES || errno == ENAMETOOLONG ||
            errno == ENOTDIR || errno == EROFS || errno == ENOSPC)
            return errno;
    }
    if (lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplaceInto(const std::string& from, int folderFd, const std::string& folder, const std::string& name)
{
    return RenameNoReplaceInto(AT_FDCWD, from, from, folderFd, folder, name);
}

int RenameNoReplaceInto(int fromFolderFd, const std::string& fromName, const std::string& from, int folderFd,
                        const std::string& folder, const std::string& name)
{
    if (const int injected = InjectedFault("rename", from))
        return injected;
    const int error =
        renameat2(fromFolderFd, fromName.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    if (fromFolderFd == AT_FDCWD)
        return RenameNoReplace(from, folder == "/" ? "/" + name : folder + "/" + name);
    // No exclusive rename here: within the folders held, a regular file is linked and unlinked,
    // anything else renamed where nothing is at the target.
    struct stat info;
    if (fstatat(fromFolderFd, fromName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISREG(info.st_mode)) {
        if (linkat(fromFolderFd, fromName.c_str(), folderFd, name.c_str(), 0) != 0)
            return errno;
        if (unlinkat(fromFolderFd, fromName.c_str(), 0) == 0)
            return 0;
        const int unlinkError = errno;
        unlinkat(folderFd, name.c_str(), 0);
        return unlinkError;
    }
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return renameat(fromFolderFd, fromName.c_str(), folderFd, name.c_str()) == 0 ? 0 : errno;
}

int ExchangeNamesIn(int firstFolderFd, const std::string& firstName, const std::string& first, int secondFolderFd,
                    const std::string& secondName)
{
    if (const int injected = InjectedFault("exchange", first))
        return injected;
    return renameat2(firstFolderFd, firstName.c_str(), secondFolderFd, secondName.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

}  // namespace platform
