// QENDeleteDirectoryCommand: removes one empty folder, keeping its mode, owner and group, read
// from the folder removed, so that the rollback can create it again as it was, in the folder that
// held it alone (platform::ChangedObject). What the rollback needs is read, and recorded in the
// run's journal, before the folder is removed.
#pragma once

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "Common/source/xplat/FileSystemPath.h"
#include "QENCommand.h"

#include "platform/files/ChangedObject.h"

#include <cstdint>
#include <memory>

class QENDeleteDirectoryCommand : public QENCommand {
public:
    QENDeleteDirectoryCommand(LogAppender& log, const FileSystemPath& path);
    ~QENDeleteDirectoryCommand() override;

    std::string GetName() const override;
    // Opens the folder and reads what the rollback needs, which the perform then removes.
    bool UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const override;
    // The same for a plan made ahead of the command.
    static bool PlanUndo(const FileSystemPath& path, QENUndoStep& step);
    // An empty folder that is there and could not be removed (an I/O error, a full disk) would
    // stay for good once the payload's record is gone: the run fails instead. A folder that is
    // gone, holds something, or is refused by the walk is the script's to judge.
    bool FailureEndsRun() const override { return undeletable_; }

protected:
    // A symbolic link is refused (its mode cannot be read), as is a folder that is not empty.
    bool DoPerform() override;
    // Creates the folder again, then gives it the saved owner and group and the saved mode.
    bool DoRollback() override;
    bool DoCommit() override;

private:
    // The move of the folder aside whole, as its plan decided it.
    FileSystemUtilsMac::TempMove WholeMove() const;

    FileSystemPath path_;
    unsigned short savedMode_;
    std::uint32_t savedOwner_;
    std::uint32_t savedGroup_;
    // The folder that held the folder removed, which alone may have it made again.
    platform::ObjectIdentity holder_;
    bool undeletable_;
    // The folder opened for the journal's step, which the perform removes, and only that one.
    mutable std::unique_ptr<platform::ChangedObject> opened_;
    // Planned to go aside whole with its files (see QENFolderRemovals): the engine moves it to the
    // plan's temporary name before the perform, which then only tells of it; the rollback puts it
    // back whole, the commit hands it on to be removed.
    mutable bool whole_ = false;
    mutable QENUndoStep wholeStep_;
    bool movedWhole_ = false;
};
