#include "QENDeleteFileCommand.h"

#include "Common/source/xplat/FileSystemUtils.h"
#include "QENBackupDiscard.h"

#include "platform/files/DiskNames.h"

#include <sys/stat.h>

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

// Whether the file at the path is the regular file that the move was decided for.
bool IsTheFile(const FileSystemPath& path, const FileSystemUtilsMac::TempMove& move)
{
    struct stat status;
    return lstat(platform::OnDiskPath(path.AsUTF8String()).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (move.inode == 0 || (status.st_dev == move.device && status.st_ino == move.inode));
}

bool Decide(const FileSystemPath& path, const QENUndoPlans& plans, FileSystemUtilsMac::TempMove& move)
{
    try {
        return FileSystemUtilsMac::PlanMoveFileToTemp(
            path, [&plans](const std::string& name) { return plans.HoldsBackup(name); }, move);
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

void QENDeleteFileCommand::PlanUndos(const std::vector<FileSystemPath>& paths, std::vector<QENUndoStep>& steps,
                                     const std::function<bool(const std::string&)>& taken)
{
    std::vector<FileSystemUtilsMac::TempMove> moves;
    std::vector<bool> planned;
    FileSystemUtilsMac::PlanMovesToTemp(paths, taken, moves, planned);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (planned[i])
            steps.push_back(StepOf(paths[i].AsUTF8String(), moves[i]));
    }
}

bool QENDeleteFileCommand::UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const
{
    // A file of a folder that goes aside whole stays until its folder goes with it (whose move
    // looks that it holds the file still).
    inWholeFolder_ = plans.FindCovered(path_.AsUTF8String(), step);
    // A move planned ahead is taken as it was decided: the perform moves the file looked up then,
    // or nothing.
    const QENUndoStep* planned = inWholeFolder_ ? &step : plans.Find(QENUndoStep::kRestoreFile, path_.AsUTF8String());
    if (planned != nullptr) {
        move_.source = path_;
        move_.backup = FileSystemPath(planned->other);
        move_.device = planned->device;
        move_.inode = planned->inode;
        decided_ = true;
        step = *planned;
        return true;
    }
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
        // The file of a folder that goes aside whole stays until its folder goes with it (whose
        // move looks that it holds the file still).
        saved = decided_ && (inWholeFolder_ || FileSystemUtilsMac::MoveFileToTemp(move_));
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
    // A file of a folder moved aside whole came back with it (or never left: its folder's move
    // did not come).
    const bool back = hasBackup_ && inWholeFolder_ && !FileSystemUtils::Exists(backupPath_) && IsTheFile(path_, move_);
    if (!hasBackup_ || (!back && !FileSystemUtilsMac::MoveFileBack(move_))) {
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
