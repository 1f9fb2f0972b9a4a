// QENDeleteFileCommand: deletes one file for a payload. The file is only moved aside to a
// temporary backup on its own volume until the run ends: the commit deletes the backup, the
// rollback moves it back. The move is decided, and recorded in the run's journal, before it is
// made: wherever the process dies, the journal says where the file may be.
#pragma once

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "Common/source/xplat/FileSystemPath.h"
#include "QENCommand.h"

#include <functional>
#include <string>
#include <vector>

class QENDeleteFileCommand : public QENCommand {
public:
    QENDeleteFileCommand(LogAppender& log, const FileSystemPath& path);
    ~QENDeleteFileCommand() override;

    std::string GetName() const override;
    // Decides the move (the file, and the temporary name planned for it, if any) and answers it.
    bool UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const override;

    // Decides the moves of the files at the paths for plans made ahead of their commands; a file
    // whose move cannot be decided gets none (its command will fail, or find something else there).
    // taken: temporary names that other plans hold (it notes the ones it takes).
    static void PlanUndos(const std::vector<FileSystemPath>& paths, std::vector<QENUndoStep>& steps,
                          const std::function<bool(const std::string&)>& taken);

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
    // The file of a folder that goes aside whole (see QENFolderRemovals): it stays where it is
    // until its folder goes, and comes back with it.
    mutable bool inWholeFolder_ = false;
    // Set by a successful perform: commit and rollback touch nothing before that.
    bool hasBackup_;
};
