// The run's held folders: the folders that walks reached by their path's own text, kept open
// for the walks that follow, and the holds that begin and end a run.
#include "platform/files/WalkedFolders.h"

#include "platform/files/TrustedPath.h"

#include <iterator>

namespace platform {

void WalkedFolders::Hold()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_++ == 0)
        run_ = ++runs_;
}

void WalkedFolders::Release()
{
    std::list<Entry> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    if (--holds_ == 0) {
        dropped.swap(folders_);
        run_ = 0;
    }
}

bool WalkedFolders::Holding()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return holds_ > 0;
}

std::shared_ptr<const WalkedFolder> WalkedFolders::Find(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (it->first != path)
            continue;
        if (it != folders_.begin())
            folders_.splice(folders_.begin(), folders_, it);
        return folders_.front().second;
    }
    return nullptr;
}

void WalkedFolders::Keep(const std::string& path, const std::shared_ptr<const WalkedFolder>& folder)
{
    std::list<Entry> dropped;  // closed after the lock is let go
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_ == 0)
        return;
    for (auto it = folders_.begin(); it != folders_.end(); ++it) {
        if (it->first == path) {
            dropped.splice(dropped.end(), folders_, it);
            break;
        }
    }
    folders_.emplace_front(path, folder);
    if (folders_.size() > kKept)
        dropped.splice(dropped.end(), folders_, std::prev(folders_.end()));
}

WalkedFolders& Walked()
{
    static WalkedFolders* folders = new WalkedFolders;
    return *folders;
}

bool SameJudged(const struct stat& now, const struct stat& judged)
{
    return now.st_dev == judged.st_dev && now.st_ino == judged.st_ino && now.st_mode == judged.st_mode &&
           now.st_uid == judged.st_uid;
}

WalkedFoldersHold::WalkedFoldersHold()
{
    Walked().Hold();
}

WalkedFoldersHold::~WalkedFoldersHold()
{
    Walked().Release();
}

std::uint64_t CurrentRunOfHeldFolders()
{
    return Walked().Run();
}

}  // namespace platform
