// QENDeleteFileCommand: deletes one file for a payload. The file is only moved aside to a
// temporary backup on its own volume until the run ends: the commit deletes the backup, the
// rollback moves it back. The move is decided, and recorded in the run's journal, before it is
// made: wherever the process dies, the journal says where the file may be.
#pragma once

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "Common/source/xplat/FileSystemPath.h"
#include "QENCommand.h"

class QENDeleteFileCommand : public QENCommand {
public:
    QENDeleteFileCommand(LogAppender& log, const FileSystemPath& path);
    ~QENDeleteFileCommand() override;

    std::string GetName() const override;
    // Decides the move (the file, and the temporary name planned for it, if any) and answers it.
    bool UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const override;

    // Decides the move of the file at the path for a plan made ahead of the command: false where
    // no such move can be made (then the command will fail, or find something else there).
    static bool PlanUndo(const FileSystemPath& path, const QENUndoPlans& plans, QENUndoStep& step);

    // Where the perform parked the file; meaningful once it has succeeded.
    const FileSystemPath& BackupPath() const { return backupPath_; }

protected:
    // Only an existing regular file is accepted (not a folder, not a symbolic link).
    bool DoPerform() override;
    bool DoRollback() override;
    bool DoCommit() override;

private:
    FileSystemPath path_;
    FileSystemPath backupPath_;
    // The move decided for the journal, which the perform makes, and only that one.
    mutable FileSystemUtilsMac::TempMove move_;
    mutable bool decided_ = false;
    // Set by a successful perform: commit and rollback touch nothing before that.
    bool hasBackup_;
};
