// BackgroundRemovals: files and folders removed after the fact, on threads of their own, once
// nothing can depend on them any more (the backups of a run whose records are committed), so that
// nobody waits for their removal. What one owner hands on is removed as it comes, several at once;
// once all of it is gone, what the owner wants done then runs (a run's journal, which names the
// backups until they are gone, is removed); a process that dies first leaves that to the next one
// (which finishes the run by its journal). The process waits for the removals before it ends
// (FinishBackgroundRemovals).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class BackgroundRemoval {
public:
    BackgroundRemoval();
    // Finishes with nothing to run after, where Finish was not called.
    ~BackgroundRemoval();
    BackgroundRemoval(const BackgroundRemoval&) = delete;
    BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;

    // A file (no folder), removed in its folder held open (HeldFolder) by its name there, else
    // through the trusted walk; or a folder with all it holds (RemoveTree).
    void Add(const std::string& file);
    void AddTree(const std::string& folder);
    // Once everything handed on is removed, runs then, telling it whether everything is gone (what
    // was gone already counts as removed). Nothing can be handed on after.
    void Finish(std::function<void(bool removed)> then);

    struct Job;

private:
    void HandFiles();

    std::shared_ptr<Job> job_;
    std::vector<std::string> files_;  // handed on in batches
};

// Waits until everything handed on so far is removed and its owners' work done.
void FinishBackgroundRemovals();

}  // namespace platform
