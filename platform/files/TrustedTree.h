// TrustedTree: a whole folder tree removed where other users may have planted links, such as a
// folder that a run made and that a recovery takes back with whatever it holds (files whose
// records a power cut took): the folder is reached as TrustedPath walks to a name to remove, and
// everything below it through the descriptors of the folders that hold it, never following a link
// nor leaving the folder's file system.
#pragma once

#include <string>

namespace platform {

// Removes the folder at the path with everything in it, links as links: 0 once nothing is left
// there (nothing there included); EPERM with the refusal (not reported) when the walk is refused;
// ENOTDIR where the path names no folder; else the errno value of the first entry that stayed
// (what could be removed is).
int RemoveTree(const std::string& path, std::string& refusal);

}  // namespace platform
