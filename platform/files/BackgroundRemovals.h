// BackgroundRemovals: files removed after the fact, on a thread of their own, once nothing can
// depend on them any more (the backups of a run whose records are committed), so that nobody waits
// for their removal. Each batch of files is followed by what its owner wants done then (a run's
// journal, which names the files until they are gone, is removed); a process that dies first
// leaves that to the next one (which finishes the run by its journal). The process waits for the
// removals before it ends (FinishBackgroundRemovals).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Removes the files (no folders), in a folder held open (HeldFolder) by their names there, else
// through the trusted walk, then runs then, telling it whether every file is gone (one that was
// gone already counts as removed).
void RemoveInBackground(std::vector<std::string> files, std::function<void(bool removed)> then);

// Waits until every batch handed on so far is removed and its owner's work done.
void FinishBackgroundRemovals();

}  // namespace platform
