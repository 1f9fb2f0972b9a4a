#include "QENDeleteFileCommand.h"

#include "Common/source/xplat/FileSystemUtils.h"
#include "QENBackupDiscard.h"

#include <stdexcept>

namespace {

// The move decided, as the journal's step: the file's place, its temporary name, and the file
// itself where its identity is kept there.
QENUndoStep StepOf(const std::string& path, const FileSystemUtilsMac::TempMove& move)
{
    QENUndoStep step(QENUndoStep::kRestoreFile, path, move.backup.AsUTF8String());
    step.device = move.device;
    step.inode = move.inode;
    return step;
}

bool Decide(const FileSystemPath& path, const QENUndoPlans& plans, FileSystemUtilsMac::TempMove& move)
{
    const QENUndoStep* planned = plans.Find(QENUndoStep::kRestoreFile, path.AsUTF8String());
    try {
        return FileSystemUtilsMac::PlanMoveFileToTemp(
            path, planned != nullptr ? planned->other : std::string(),
            [&plans](const std::string& name) { return plans.HoldsBackup(name); }, move);
    } catch (const std::runtime_error&) {
        // No volume holds the path: there is nothing to move.
        return false;
    }
}

}  // namespace

QENDeleteFileCommand::QENDeleteFileCommand(LogAppender& log, const FileSystemPath& path)
    : QENCommand(log), path_(path), backupPath_(std::string("/")), hasBackup_(false)
{
}

QENDeleteFileCommand::~QENDeleteFileCommand() {}

std::string QENDeleteFileCommand::GetName() const
{
    return "QENDeleteFileCommand";
}

bool QENDeleteFileCommand::PlanUndo(const FileSystemPath& path, const QENUndoPlans& plans, QENUndoStep& step)
{
    FileSystemUtilsMac::TempMove move;
    if (!Decide(path, plans, move))
        return false;
    step = StepOf(path.AsUTF8String(), move);
    return true;
}

bool QENDeleteFileCommand::UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const
{
    decided_ = Decide(path_, plans, move_);
    if (!decided_)
        return false;
    step = StepOf(path_.AsUTF8String(), move_);
    return true;
}

bool QENDeleteFileCommand::DoPerform()
{
    const std::string path = path_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug, "Saving file at \"" + path + "\" to temporary location");
    bool saved = false;
    try {
        // Without a journal the move is decided here; with one it was decided (and recorded) before.
        if (!decided_)
            decided_ = Decide(path_, QENUndoPlans(), move_);
        saved = decided_ && FileSystemUtilsMac::MoveFileToTemp(move_);
    } catch (const std::runtime_error&) {
        // No volume holds the path: nothing was moved, so this is an ordinary failure.
        saved = false;
    }
    decided_ = false;
    if (!saved) {
        log_.AppendToLog(LogAppender::kLogError, "Unable to preserve original file at \"" + path + "\"");
        return false;
    }
    backupPath_ = move_.backup;
    hasBackup_ = true;
    log_.AppendToLog(LogAppender::kLogDebug, "Saved to \"" + backupPath_.AsUTF8String() + "\"");
    return true;
}

bool QENDeleteFileCommand::DoRollback()
{
    const std::string path = path_.AsUTF8String();
    const std::string backup = backupPath_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug,
                     "Restoring file at \"" + path + "\" from backup at \"" + backup + "\"");
    if (!hasBackup_ || !FileSystemUtils::MoveFile(backupPath_, path_)) {
        log_.AppendToLog(LogAppender::kLogError,
                         "Unable to restore file at \"" + path + "\" from backup at \"" + backup + "\"");
        return false;
    }
    hasBackup_ = false;
    log_.AppendToLog(LogAppender::kLogDebug, "Restored");
    return true;
}

bool QENDeleteFileCommand::DoCommit()
{
    const std::string backup = backupPath_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug, "Deleting backup file at \"" + backup + "\"");
    // Where the run's journal names the backup until it is gone, it is removed after the run.
    bool deleted = hasBackup_;
    if (deleted) {
        if (QENBackupDiscard* const discard = QENBackupDiscard::InForce())
            discard->Add(backup);
        else
            deleted = FileSystemUtils::DeleteFile(backupPath_, false);
    }
    if (!deleted) {
        log_.AppendToLog(LogAppender::kLogError, "Unable to delete backup file at \"" + backup + "\"");
        return false;
    }
    hasBackup_ = false;
    log_.AppendToLog(LogAppender::kLogDebug, "Deleted");
    return true;
}
