// QENBackupDiscard: the backups that the commit of a run hands on to be removed beside what the
// run does next, so that nobody waits for work that cannot change its outcome (the records are in;
// the backups only take space). While one is in force on a thread, a command's commit hands its
// backup to it, which removes it at once in the background (platform::BackgroundRemoval); the
// run's journal, which names the backups, goes once they are gone (QENRunJournal::
// FinishAfterRemoving). Where none is in force (no journal would name them), a commit removes its
// backup itself.
#pragma once

#include "platform/files/BackgroundRemovals.h"

#include <functional>
#include <string>
#include <unordered_set>

class QENBackupDiscard {
public:
    // In force on this thread from here on, in place of the one in force before (until it goes).
    QENBackupDiscard();
    ~QENBackupDiscard();
    QENBackupDiscard(const QENBackupDiscard&) = delete;
    QENBackupDiscard& operator=(const QENBackupDiscard&) = delete;

    // The one in force on this thread: nullptr while none lives.
    static QENBackupDiscard* InForce();

    // A file, or a folder moved aside whole with what it holds (a file in such a folder goes with
    // it: the folder's is handed first, as its commit comes before its files').
    void Add(const std::string& backup);
    void AddFolder(const std::string& backup);
    bool Empty() const { return empty_; }
    // Once everything handed on is gone, runs then (see platform::BackgroundRemoval::Finish).
    void Finish(std::function<void(bool removed)> then);

private:
    platform::BackgroundRemoval removal_;
    bool empty_ = true;
    std::unordered_set<std::string> folders_;
    QENBackupDiscard* previous_;
};
