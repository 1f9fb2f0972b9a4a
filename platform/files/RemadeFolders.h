// RemadeFolders: the folders that one rollback of a run, or one recovery of a run that died, made
// again in the places of folders the run removed. A run removes a tree innermost first and takes it
// back outermost first, so by the time an inner folder is made again the folder that held it is
// gone: the folder made again in that one's place holds it now. ChangedObject::MakeFolder looks
// here, and notes here what it makes. One is in force on its thread for as long as it lives.
#pragma once

#include "platform/files/ChangedObject.h"

#include <time.h>

#include <map>
#include <string>

namespace platform {

class RemadeFolders {
public:
    // In force on this thread from here on, in place of the one in force before (until it goes).
    // runBegan: when the run whose folders are made again began, where known (a folder found made
    // again must have been made since).
    explicit RemadeFolders(const struct timespec* runBegan = nullptr);
    ~RemadeFolders();
    RemadeFolders(const RemadeFolders&) = delete;
    RemadeFolders& operator=(const RemadeFolders&) = delete;

    // The one in force on this thread: nullptr while none lives.
    static RemadeFolders* InForce();

    // The folder made again at the path, as the file system finds it again.
    void Note(const std::string& path, const ObjectIdentity& folder);
    // The folder made again at the path: nullptr where none was.
    const ObjectIdentity* At(const std::string& path) const;
    // When the run began: nullptr where it is not known.
    const struct timespec* RunBegan() const { return runBeganKnown_ ? &runBegan_ : nullptr; }

private:
    std::map<std::string, ObjectIdentity> folders_;  // by the path, as Key spells it
    RemadeFolders* previous_;
    struct timespec runBegan_ = {};
    bool runBeganKnown_ = false;
};

}  // namespace platform
