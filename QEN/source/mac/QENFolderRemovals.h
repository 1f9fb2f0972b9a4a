// QENFolderRemovals: folders that a stored uninstall script removes with every file they hold,
// moved aside whole in one step instead of file by file. The playback plans such a folder ahead
// (its files' removals and its own, and nothing else, one after the other, and nothing else in the
// folder): each file's command is then performed as its own, logging and rolling back as one, but
// the file stays where it is until the folder's own removal moves the folder, with all its files,
// to the temporary name planned. Until then the folder is pending: to the scripts (QENPathExists,
// QENGetPathChildren) a file whose command was performed is gone. A pending folder that cannot be
// moved so (a file's command was not performed, the folder changed meanwhile, another command
// comes first) fails the run, which is taken back: its files never left.
#pragma once

#include "QENUndoStep.h"

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

// A folder planned to be moved aside whole: the step of its move (kRestoreFolder, on disk before
// the move) and the names of its files, each of which its removal moves to its name in the
// folder's temporary name, taken back by the folder's step.
struct QENFolderPlan {
    QENUndoStep folder;
    std::vector<std::string> names;
};

class QENFolderRemovals {
public:
    void Add(const QENFolderPlan& plan);
    bool IsPlanned(const std::string& folder) const { return folders_.count(folder) != 0; }
    // Whether a folder is pending: one of its files' commands was performed, its own was not yet.
    bool AnyPending() const { return pending_ != 0; }
    bool IsPending(const std::string& folder) const;

    // The command of a file of a planned folder was performed: the folder is pending from its
    // first file on. False where its folder is not planned (nothing noted then).
    bool NoteRemoved(const std::string& path);
    // Whether the path is a file of a pending folder whose command was performed: gone to the
    // scripts.
    bool IsRemoved(const std::string& path) const;
    // Whether the path is a file of a planned folder whose command was not performed yet: the plan
    // found it there, and it stays until its command comes (a file that went meanwhile keeps its
    // folder from going aside whole, and fails the run).
    bool IsPlannedFile(const std::string& path) const;
    // The names that a pending folder holds to the scripts: false where it is no pending folder.
    bool ChildrenOf(const std::string& folder, std::vector<std::string>& names) const;

    // Moves the pending folder aside, where every one of its files' commands was performed and it
    // holds just those files still: false (nothing moved) otherwise. Its plan is done with.
    bool Close(const std::string& folder, std::string& why);
    // Drops the plan of a folder.
    void Drop(const std::string& folder);
    // Drops the pending folders, if any: answers them (their files never left).
    std::vector<std::string> DropPending();
    // Drops every plan; answers whether a folder was pending.
    bool DropAll();

private:
    struct Planned {
        QENUndoStep step;
        std::vector<std::string> names;
        std::unordered_set<std::string> present;  // the names whose commands were not performed
        std::set<std::string> removed;
    };
    std::map<std::string, Planned> folders_;  // by the folder's path
    std::size_t pending_ = 0;                 // the planned folders with a file removed
};
