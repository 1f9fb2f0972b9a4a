// TrustedTree: folder trees removed where other users may have planted links, such as a folder
// that a run made and that a recovery takes back with whatever it holds (files whose records a
// power cut took), or what the stand-in disk-image tool laid out at a mount point: the folder is
// reached as TrustedPath walks to it, and everything below it through the descriptors of the
// folders that hold it, never following a link nor leaving the folder's file system. A folder that
// its owner may not write is made writable by its owner before it is emptied.
#pragma once

#include <time.h>

#include <string>
#include <vector>

namespace platform {

struct ObjectIdentity;

// Removes the folder at the path with everything in it, links as links: 0 once nothing is left
// there (nothing there included); EPERM with the refusal (not reported) when the walk is refused;
// ENOTDIR where the path names no folder; else the errno value of the first entry that stayed
// (what could be removed is).
int RemoveTree(const std::string& path, std::string& refusal);

// Removes everything in the folder at the path, as RemoveTree removes what a folder holds; the
// folder stays.
int EmptyFolder(const std::string& path, std::string& refusal);

// Removes the entries listed below the folder at the path (paths relative to it, each folder
// listed before what it holds), the last listed first, each reached from that folder through
// folders alone: an entry reached through a link, or one put where a listed folder was, is left.
// A folder is removed only when it is empty by then, and every listed folder is first made
// writable by its owner. 0 when every entry reached is gone (a folder that holds something else
// aside); EPERM with the refusal when the walk to the folder is refused; else the errno value of
// the first entry that stayed.
int RemoveListedEntries(const std::string& path, const std::vector<std::string>& entries, std::string& refusal);

// Removes the folder that a run that died made at the path, and what the run made in it: the
// folder must be the one made (made: its identity, where the run recorded it; else made since the
// run began), and what it holds goes only where it was made since the run began (began, where
// known), by the super-user or this process's user, and is no file with another name (what a
// power cut took the records of). 0 once it is gone (nothing there included); EPERM with the
// refusal (not reported) where the walk is refused, where something else stands there, or where
// the folder holds what the run did not make (it stays with what it holds); ENOTDIR where no
// folder is there; else the errno value met.
int RemoveFolderMadeByRun(const std::string& path, const ObjectIdentity* made, const struct timespec* began,
                          std::string& refusal);
// Removes the file or link that a run that died made at the path, where it was made since the run
// began (began, where known): 0 once none is there; EPERM with the refusal (not reported) where
// the walk is refused or what stands there is older; EISDIR for a folder; else the errno value.
int RemoveFileMadeByRun(const std::string& path, const struct timespec* began, std::string& refusal);

}  // namespace platform
