#include "platform/files/DatabaseFiles.h"

#include "platform/files/TrustedPath.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

namespace {

// The absolute path of the folder held open, as the system reaches it now (no link in it): empty
// where it has none (a folder removed since it was reached).
std::string FolderReached(int folder)
{
    char text[PATH_MAX + 1];
    const ssize_t length = readlink(DescriptorPath(folder).c_str(), text, sizeof(text));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(text) || text[0] != '/')
        return std::string();
    const std::string path(text, static_cast<std::size_t>(length));
    static const std::string kRemoved = " (deleted)";
    if (path.size() > kRemoved.size() && path.compare(path.size() - kRemoved.size(), kRemoved.size(), kRemoved) == 0)
        return std::string();
    return path;
}

}  // namespace

int OpenDatabase(const std::string& path, int flags, sqlite3*& database)
{
    database = nullptr;
    TrustedPath place;
    if (const int walked = place.WalkToNameReporting(path))
        return walked == EPERM ? SQLITE_PERM : SQLITE_CANTOPEN;
    const std::string folder = FolderReached(place.Folder());
    if (folder.empty())
        return SQLITE_CANTOPEN;
    const std::string reached = (folder == "/" ? std::string() : folder) + "/" + place.Name();
    const int opened = sqlite3_open_v2(reached.c_str(), &database, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close(database);
        database = nullptr;
    }
    return opened;
}

}  // namespace platform
