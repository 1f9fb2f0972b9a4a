// QENBackupDiscard: the backups that the commit of a run leaves to be removed after the run has
// ended, so that nobody waits for work that cannot change its outcome (the records are in; the
// backups only take space). While one is in force on a thread, a command's commit hands its
// backup to it instead of removing it; the run then hands them all on to be removed in the
// background, its journal naming them until they are gone (QENRunJournal::FinishAfterRemoving).
// Where none is in force (no journal would name them), a commit removes its backup itself.
#pragma once

#include <string>
#include <vector>

class QENBackupDiscard {
public:
    // In force on this thread from here on, in place of the one in force before (until it goes).
    QENBackupDiscard();
    ~QENBackupDiscard();
    QENBackupDiscard(const QENBackupDiscard&) = delete;
    QENBackupDiscard& operator=(const QENBackupDiscard&) = delete;

    // The one in force on this thread: nullptr while none lives.
    static QENBackupDiscard* InForce();

    void Add(const std::string& backup) { backups_.push_back(backup); }
    // The backups handed so far, which are the caller's from here on.
    std::vector<std::string> Take();

private:
    std::vector<std::string> backups_;
    QENBackupDiscard* previous_;
};
