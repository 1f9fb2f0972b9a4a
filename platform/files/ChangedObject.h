// ChangedObject: a file or folder whose mode or owner a run changes and may have to give back,
// where other users can write. It is reached by the trusted walk (TrustedPath) without following a
// link at its last name, opened and judged there, and then read and changed through that one
// descriptor: the value kept to give back and the change belong to the object judged, whatever is
// put at its path meanwhile. A value is given back only to the object it was read from: found
// again by the file system's handle of it where the file system gives one (whatever its path leads
// to by then, and never a new object that took its inode), else at its path again the same way,
// where the same device and inode must be found; nothing is held open in between, as a run changes
// the modes of thousands of files. A folder that a run removes is the same kind of object: its
// mode and owner are read from the folder that is removed, and they are given back only to a
// folder made again in the folder that held it (or in the folder that the same rollback made again
// in that one's place), through the descriptor of the folder made.
#pragma once

#include "platform/files/Descriptor.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class TrustedPath;

// An object as the file system finds it again: its device and inode, and as text its handle and
// the time it was made where the file system gives them (empty where neither is known, as in a
// journal of an earlier Setup; 0 and 0: nothing is known of it). Found by its path, an object is
// the same only where its birth time is the same too, so that one that took its inode is not.
struct ObjectIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string handle;
};

// How the object open as fd (perhaps O_PATH) is found again.
ObjectIdentity IdentityOf(int fd);
// Whether the object open as fd is the one the identity names: its device and inode, and its
// birth time where both tell one.
bool IsObject(int fd, const ObjectIdentity& object);
// Whether the object named in the open folder (a link itself) was made at or after the time: false
// where the file system does not tell when it was made.
bool MadeSince(int folder, const char* name, const struct timespec& since);

class ChangedObject {
public:
    ChangedObject();
    ~ChangedObject();
    ChangedObject(const ChangedObject&) = delete;
    ChangedObject& operator=(const ChangedObject&) = delete;

    // Walks to the object at the path and opens it: 0; ELOOP for a symbolic link there, whose own
    // mode and owner are not changed; EPERM, the refusal reported, where the walk or the object is
    // refused; else the errno value met.
    int Open(const std::string& path);
    // The same, for giving back a value (a text such as "the mode 0644") read from the object:
    // EPERM, the refusal reported, where the object is gone, or where another object is found at
    // the path (when it is looked for there).
    int OpenChanged(const std::string& path, const ObjectIdentity& object, const std::string& value);

    // For removing the folder at the path: walks to it as a name to remove (the folders on the way
    // judged, not what is at the name) and opens what is there, its folder held open: 0; ELOOP for
    // a symbolic link there; EPERM, the refusal reported, where the walk is refused; else the errno
    // value met. What is opened may be no folder; RemoveFolder tells.
    int OpenToRemove(const std::string& path);
    // Removes the folder opened by OpenToRemove, which must be empty, from the folder held open:
    // 0 when the folder removed is the one opened, whose Status() then tells what was removed;
    // EPERM, the refusal reported, where another object that was put at its name meanwhile was
    // removed instead; else the errno value of the removal (ENOTDIR, ENOTEMPTY).
    int RemoveFolder();
    // For giving back the mode, owner and group read from a folder removed from the folder held
    // (nothing known of it: wherever the path leads): makes a folder of the path's last name in
    // that folder, which only this process's user can enter, and opens it, for ChangeOwner and
    // ChangeMode to give it the value. Where the folder that held it is gone, the folder that the
    // rollback in force made again in its place holds it (RemadeFolders), and the folder made is
    // noted there in turn. 0; EEXIST when anything is at the name; EPERM, the refusal reported,
    // where the walk is refused, where the folder that held it is gone (and none was made again in
    // its place) or the path leads now into another folder (when it is looked for there), or where
    // another object stands at the name once the folder is made; else the errno value met.
    int MakeFolder(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner, gid_t group);

    // For a folder found at the path of one removed from the folder held, which a rollback that
    // died may have made again there (and perhaps not yet given its owner and mode): opens it where
    // it stands in that folder (or in the folder made again in that one's place) and is no link
    // but a folder of this process's user or of the owner given back, for ChangeOwner and
    // ChangeMode to give it the value, and notes it in the RemadeFolders in force, so that what
    // was removed from inside it goes back into it. 0; ENOENT where nothing is there; EPERM, the
    // refusal reported, where it is anything else or the folder that held it cannot be found, as
    // MakeFolder refuses; else the errno value met.
    int OpenMadeAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner, gid_t group);

    // The object's status when it was opened, and how it is found again (after Open).
    const struct stat& Status() const { return status_; }
    const ObjectIdentity& Identity() const { return identity_; }
    // The folder that holds it, and how that is found again (after OpenToRemove or MakeFolder).
    const struct stat& FolderStatus() const { return folderStatus_; }
    const ObjectIdentity& FolderIdentity() const { return folderIdentity_; }

    // Give the object opened the mode (its twelve low bits): 0 or the errno value.
    int ChangeMode(mode_t mode);
    // Give it the owner and group, then the mode: Linux clears the set-user-id and set-group-id
    // bits of a file whose owner changes, even for root, where Mac OS X keeps them when root
    // changes the owner. modeKept is false where the mode could not be given, which is no failure
    // of the change.
    int ChangeOwner(uid_t owner, gid_t group, mode_t mode, bool& modeKept);
    // Who besides its owner can write the object opened, by its mode or its access control list
    // (OthersByAccess): empty where nobody can.
    std::string OthersWhoCanWrite() const;
    // The mode that the object opened keeps across a change of its owner: its own, but a file's
    // set-id bits only where it was root's: what another user's file holds is that user's to have
    // written, and must not become a set-id program of another owner.
    mode_t ModeKeptAcrossOwnerChange() const;

private:
    void Close();
    // Keeps the descriptor opened, with its status: 0; else it is closed, and the errno value
    // (ELOOP for a symbolic link, whose status is then Status()).
    int Take(Descriptor fd);
    // Walks to the folder of the path's last name, held open in place_: 0 or the errno value
    // (EPERM, the refusal reported).
    int WalkToName(const std::string& path);
    // Opens the object by its handle: 0; ESTALE where it is gone; ENOTSUP where it can only be
    // looked for at its path (no handle, or none that can be used here).
    int FindByHandle(const ObjectIdentity& object);
    // The same, the refusal reported where it is gone: EPERM then.
    int OpenByHandle(const ObjectIdentity& object, const std::string& path, const std::string& value);
    // Opens the folder that held the object at the path, found as holder tells (by its handle, else
    // at the path): 0, with folder the descriptor to make the name in; ESTALE where it is gone or
    // the path leads into another folder now, why saying which; else the errno value met (EPERM,
    // the refusal reported, where the walk is refused).
    int OpenHolder(const std::string& path, const ObjectIdentity& holder, int& folder, std::string& name,
                   std::string& why);
    // The same, where the folder that held it is gone, in the folder that the rollback in force
    // made again in its place: EPERM, the refusal about value reported, where neither is found.
    int OpenHolderOrRemade(const std::string& path, const ObjectIdentity& holder, const std::string& value, int& folder,
                           std::string& name);
    // MakeFolder (make), or OpenMadeAgain.
    int OpenFolderMadeAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner,
                            gid_t group, bool make);

    Descriptor fd_;
    struct stat status_ = {};
    ObjectIdentity identity_;
    std::unique_ptr<TrustedPath> place_;
    Descriptor heldFolder_;  // the folder found by its handle, where MakeFolder makes the folder
    std::string path_;
    struct stat folderStatus_ = {};
    ObjectIdentity folderIdentity_;
};

// Whether the object is gone: no longer found by its handle, or (where it has none that can be
// used) no longer at the path.
bool ObjectGone(const std::string& path, const ObjectIdentity& object);

// Give back the mode read before from the object, to that object (OpenChanged): 0, or the errno
// value (EPERM, the refusal reported, where it is gone or another object is there now). The
// set-id bits of a file are not given back where its mode or access control list lets others
// write it now, who could have written it meanwhile (setIdKept false then).
int GiveBackMode(const std::string& path, const ObjectIdentity& object, mode_t mode, bool& setIdKept);
// Give back the owner and group, and the mode, read from the object before its owner changed.
// The set-id bits of a file are not given back where it belongs now to a user other than root and
// the owner given back, or where its mode or access control list lets others write it (setIdKept
// false then).
int GiveBackOwner(const std::string& path, const ObjectIdentity& object, uid_t owner, gid_t group, mode_t mode,
                  bool& setIdKept, bool& modeKept);
// Makes a folder removed from the folder that held it again, with the mode, owner and group read
// from it (MakeFolder, then the owner and the mode given through its descriptor; in the folder
// made again in its holder's place where that is gone): 0 or the errno value (EPERM, the refusal
// reported, as MakeFolder refuses).
int MakeFolderAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner, gid_t group);
// Makes a folder whose own mode and owner were lost (with the records that a power cut took) with
// the mode, owner and group of the folder that holds it, as MakeFolderAgain makes one in that
// folder: 0 or the errno value (EPERM, the refusal reported).
int MakeFolderLikeItsHolder(const std::string& path);
// Gives a folder that a rollback that died may have made again in the place of one removed the
// mode, owner and group read from the one removed (OpenMadeAgain, then the owner and the mode given
// through its descriptor): 0 or the errno value (EPERM, the refusal reported, as OpenMadeAgain
// refuses).
int FinishFolderMadeAgain(const std::string& path, const ObjectIdentity& holder, mode_t mode, uid_t owner, gid_t group);

}  // namespace platform
