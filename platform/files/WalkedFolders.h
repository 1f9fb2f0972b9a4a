// WalkedFolders: the folders that walks reach by their path's own text, kept open with their
// status while a WalkedFoldersHold lives (see TrustedPath.h), so that a walk to one of them again
// goes on in the folder judged before instead of walking and judging its path anew.
#pragma once

#include "platform/files/Descriptor.h"

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

// A folder that a walk of the run reached by its path's own text, held open with its status then.
struct WalkedFolder {
    WalkedFolder(Descriptor descriptor, const struct stat& judged) : fd(std::move(descriptor)), status(judged) {}

    const Descriptor fd;
    const struct stat status;
};

// The folders kept while a WalkedFoldersHold lives, by the path they were reached by.
class WalkedFolders {
public:
    // A hold begins; the first of those living begins a run.
    void Hold();
    // A hold ends; with the last, the run ends and its folders are let go.
    void Release();

    std::uint64_t Run() const { return run_; }

    bool Holding();

    // The folder kept for the path, now the most recently used; null when none is.
    std::shared_ptr<const WalkedFolder> Find(const std::string& path);
    // Keeps the folder for the path while a hold lives, in place of one kept for it before.
    void Keep(const std::string& path, const std::shared_ptr<const WalkedFolder>& folder);

private:
    typedef std::pair<std::string, std::shared_ptr<const WalkedFolder> > Entry;
    // Few: a run works in one folder after another, and each kept folder holds a descriptor.
    static const std::size_t kKept = 32;

    std::mutex mutex_;  // guards holds_, runs_ and folders_
    int holds_ = 0;
    std::uint64_t runs_ = 0;
    std::atomic<std::uint64_t> run_{0};  // runs_ while a hold lives, else 0 (read without the lock)
    std::list<Entry> folders_;           // most recently used first
};

// The process's one WalkedFolders.
WalkedFolders& Walked();

// Whether the folder found at a path now is the one judged before, as it was then: the same
// object, whose mode and owner (all that the judgement of its names read) have not changed.
bool SameJudged(const struct stat& now, const struct stat& judged);

}  // namespace platform
