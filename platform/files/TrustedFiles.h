// TrustedFiles: the file operations that a privileged program makes where other users may have
// planted links and files (see TrustedPath): folders, new unique files, and logs, with what
// another user put in their place set aside instead of followed or written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform {

struct ObjectIdentity;

// Each answers 0 or an errno value; EPERM gives the refusal in refusal (not reported, so that a
// logger may use them on its own file).

// One folder with the mode (narrowed by the umask unless exact, with which the mode is applied
// again and, when that fails, the new folder removed). EEXIST when anything is at the path, or
// when another object took the place of the folder made before it could be given its mode or
// known. In the home of another user's user domain it is made as that user (UserDomainIdentity).
// made, where given, receives the identity of the folder made.
int MakeFolder(const std::string& path, mode_t mode, bool exact, std::string& refusal, ObjectIdentity* made = nullptr);

// The folder and every missing one above it, parents first, each with MakeFolder (the umask
// narrows the mode); 0 at once when a folder is at the path. A refusal is reported.
int MakeFolders(const std::string& path, mode_t mode);

// Renames the object at from over the path to (replacing what is there, a link itself and not
// what it leads to), each walked as TrustedPath walks to a name to rename, both objects judged as
// objects to replace (TrustedPath::CheckObject): for putting back a file's earlier self that this
// process kept. 0 or an errno value; EPERM with the refusal (not reported).
int RenameOver(const std::string& from, const std::string& to, std::string& refusal);

// Renames what is at the path, in its folder, to "<name>.put-aside." and six random characters,
// never replacing anything (asidePath receives the new path): for what another user left where
// this process keeps a file or folder of its own. 0 or an errno value (a refusal is reported).
int PutAside(const std::string& path, std::string& asidePath);

// Opens a log file to append to it, creating it with the mode when missing; never through a link
// at its name. A log that is no plain file of the super-user or of this process's user (a link,
// a pipe, a folder, another user's file, a file with other names) is put aside, renamed in its
// folder to "<name>.put-aside." and six random characters, and a new file takes its place; note
// then receives a sentence that says so. The descriptor, or -1 with errno set.
int OpenLogForAppending(const std::string& path, mode_t mode, std::string& note, std::string& refusal);

// A new file made in the folder held open, exclusively and never through a link, owner-only, named
// prefix and six random characters: its descriptor, open for writing (name receives the name), or
// -1 with errno set.
int CreateUniqueFile(int folder, const std::string& prefix, std::string& name);
// The same in the folder at the path, walked as TrustedPath walks to a name to make in it (path
// receives the new file's path): the descriptor, or -1 with errno set (EPERM with the refusal).
int CreateUniqueFileIn(const std::string& folder, const std::string& prefix, std::string& path, std::string& refusal);
// A new folder, owner-only, in the folder at the path, named prefix and eight random characters
// (path receives its path), walked as CreateUniqueFileIn walks: 0 or an errno value (EPERM with
// the refusal).
int MakeUniqueFolder(const std::string& folder, const std::string& prefix, std::string& path, std::string& refusal);

// A file that this process keeps and later reads to act on it (a stored script, a journal, a
// database), looked at without opening it: 0 when it may be read; EPERM with the refusal when it
// is anything but a plain file with one name, of the super-user or of this process's user, that
// no other user can write, or when it is reached through a folder or link that another user can
// change (TrustedPath::WalkKept); else the errno value met (ENOENT when nothing is there, its
// folders having passed). What a path names through such folders can be opened by its path.
int CheckKeptFile(const std::string& path, std::string& refusal);
// The same for a file that is read with files beside it that are found by their names (a
// database, whose journals its library makes and reads beside it): its own folder must moreover be
// one that no other user can write, even a sticky one, in which every user can still make new
// names. Judged also when nothing is there yet, to be made.
int CheckKeptFileInOwnFolder(const std::string& path, std::string& refusal);
// The folder of a kept file that is made anew beside it and renamed over it (a database's backup
// copy, which SQLite opens by its name while it is written): judged as CheckKeptFileInOwnFolder
// judges it, whatever is at the name now, which is replaced. 0 or EPERM with the refusal; else the
// errno value met (ENOENT when a folder on the way is missing).
int CheckFolderOfKeptFile(const std::string& path, std::string& refusal);
// CheckKeptFile, and the file opened with the flags (O_RDONLY or O_RDWR, perhaps O_APPEND), never
// through a link and never waiting on a pipe: the descriptor, or -1 with errno set (EPERM with
// the refusal).
int OpenKeptFile(const std::string& path, int flags, std::string& refusal);

// A folder that this process reads whole to act on what it holds (a patch that it copies over
// its own files), looked at without following links: 0 when it is reached as CheckKeptFile reaches
// a file, and it and everything in it belong to the super-user or to this process's user and no
// other user can write them (a link's own mode aside; a sticky folder inside it counts as
// writable). EPERM with the refusal naming the first object in the way otherwise; ENOENT when
// nothing is at the path; else the errno value met.
int CheckKeptTree(const std::string& path, std::string& refusal);

// A place that a privileged copy writes by its names, with a tool that follows what it finds
// there: 0 when neither the folder that holds it nor any folder on the way to it can be written by
// another user, by mode or access control list (not even a sticky one: a link put at a name the
// copy makes there would be followed), and the place, when it is a folder, belongs to the
// super-user or this process's user and is not writable by another either. Walked as WalkKept
// walks (every link on the way is the super-user's or this process's user's). EPERM with the
// refusal ("Refused to copy over ...") naming the folder; ENOENT when a folder on the way is
// missing (the copy makes it, in a folder judged so); else the errno value met.
int CheckPlaceToCopyOver(const std::string& path, std::string& refusal);

// A regular file that a copy replaces: what the new file at its name is to keep of it.
struct ReplacedFile {
    bool found = false;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;  // its mode, less the set-ID bits that the copy's source lacks
};

// Readies the path for a copy of the object at source (not followed) that writes over what is
// there, walked as TrustedPath walks without following the last name: a symbolic link at the path
// is removed, so that the copy puts an entry of its own in its place instead of writing through
// it; and a regular file there, when source is one, gives up the set-ID bits that source lacks,
// through the object opened and judged, so that the new bytes never run with rights that their
// own file does not give, and is noted in replaced. 0 (also when nothing, or no folder on the way,
// is there: the copy makes it or fails on it), EPERM with the refusal (not reported), or the errno
// value met.
int ReadyForCopyOver(const std::string& source, const std::string& path, ReplacedFile& replaced, std::string& refusal);
// After the copy: the regular file now at the path, the copy's, is given the owner, group and mode
// of the one that it replaced (the set-ID bits only where the copy's source has them too), through
// the object opened and judged. 0 also when nothing was replaced or nothing is there; EPERM with
// the refusal (not reported), or the errno value met.
int KeepReplacedFile(const std::string& path, const ReplacedFile& replaced, std::string& refusal);

// A program that this process runs (a system tool), looked at before it is run by its path: 0 when
// it may be run, as a kept file may be read (CheckKeptFile), but for its names: a plain file of the
// super-user or of this process's user that no other user can write, reached through folders and
// links that no other user can change, a link at its last name of the super-user or this
// process's user being followed to its target under the same rule. So nobody else can put another program
// at the path until it is run. EPERM with the refusal ("Refused to run ...") naming the program
// and the folder, link or file in the way; else the errno value met (ENOENT when nothing is
// there).
int CheckProgramFile(const std::string& path, std::string& refusal);

// Whether the open file may be appended to as a log at its name: a regular file with one name,
// of the super-user or of this process's user.
bool IsOwnPlainFile(const struct stat& status);

}  // namespace platform
