// QENUndoPlans: undo steps that the run's journal holds, durable, before the commands that make
// them are performed. The playback of a stored uninstall script knows its next removals before it
// performs them: it plans them all (QENDeleteFileCommand::PlanUndo and the like), records the
// plans and flushes the journal once, and a command whose own step then turns out to be one of
// them needs no record, nor a flush, of its own. A plan whose command never comes is harmless: it
// names a change that was not made, and taking it back finds nothing to do.
#pragma once

#include "QENUndoStep.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QENUndoPlans {
public:
    void Add(const QENUndoStep& step);
    // The files of a folder that is moved aside whole (see QENFolderRemovals), whose steps the
    // journal does not hold: the folder's step takes them back with it. Each file's step moves it to
    // its name in the folder's temporary name.
    void AddCoveredFolder(const QENUndoStep& folder, const std::vector<std::string>& names);
    bool Empty() const { return steps_.empty() && covered_.empty(); }
    // The step of a file of such a folder, if it is one still to come.
    bool FindCovered(const std::string& path, QENUndoStep& step) const;
    bool IsCovered(const QENUndoStep& step) const;

    // The plan of that kind for the path, if any.
    const QENUndoStep* Find(QENUndoStep::Kind kind, const std::string& path) const;
    // Whether a plan holds the temporary name already: no other file may be planned to it.
    bool HoldsBackup(const std::string& backup) const { return backups_.count(backup) != 0; }

    // Takes the plan that is this very step: true when there was one (its record is on disk).
    bool Take(const QENUndoStep& step);
    // The plans no command took, which are dropped: those the journal holds.
    std::vector<QENUndoStep> TakeRest();
    // Drops the covered steps of the files in the folder (its own step goes no more).
    void DropCoveredIn(const std::string& folder);

    // The folder and the name of a path (false for one at the top, or no path).
    static bool Split(const std::string& path, std::string& folder, std::string& name);

private:
    static std::string Key(QENUndoStep::Kind kind, const std::string& path);

    std::unordered_map<std::string, QENUndoStep> steps_;
    std::unordered_set<std::string> backups_;
    struct Covered {
        std::string backup;                     // the folder's temporary name
        std::unordered_set<std::string> names;  // its files still to come
    };
    std::unordered_map<std::string, Covered> covered_;  // by the folder's path
};
