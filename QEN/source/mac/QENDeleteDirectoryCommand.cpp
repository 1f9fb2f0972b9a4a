#include "QENDeleteDirectoryCommand.h"

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "QENBackupDiscard.h"

#include "platform/files/DiskNames.h"
#include "platform/files/TrustedPath.h"
#include "platform/files/TrustedTree.h"

#include <boost/format.hpp>

#include <sys/stat.h>

#include <cerrno>

using boost::format;
using boost::str;

QENDeleteDirectoryCommand::QENDeleteDirectoryCommand(LogAppender& log, const FileSystemPath& path)
    : QENCommand(log), path_(path), savedMode_(0), savedOwner_(0), savedGroup_(0), undeletable_(false)
{
}

QENDeleteDirectoryCommand::~QENDeleteDirectoryCommand() {}

std::string QENDeleteDirectoryCommand::GetName() const
{
    return "QENDeleteDirectoryCommand";
}

namespace {

// Opens the folder at the path to remove it: 0 or the errno value.
int OpenFolder(const std::string& path, platform::ChangedObject& folder)
{
    return folder.OpenToRemove(platform::OnDiskPath(path));
}

// What takes the removal of the folder opened back: its mode, owner and group, and the folder
// that holds it, which alone may have it made again.
QENUndoStep StepOf(const std::string& path, const platform::ChangedObject& folder)
{
    const platform::ObjectIdentity& holder = folder.FolderIdentity();
    QENUndoStep step(QENUndoStep::kRecreateDirectory, path, holder.handle,
                     static_cast<unsigned short>(folder.Status().st_mode & 07777), folder.Status().st_uid,
                     folder.Status().st_gid);
    step.device = holder.device;
    step.inode = holder.inode;
    return step;
}

}  // namespace

bool QENDeleteDirectoryCommand::PlanUndo(const FileSystemPath& path, QENUndoStep& step)
{
    platform::ChangedObject folder;
    if (OpenFolder(path.AsUTF8String(), folder) != 0 || !S_ISDIR(folder.Status().st_mode))
        return false;
    step = StepOf(path.AsUTF8String(), folder);
    return true;
}

bool QENDeleteDirectoryCommand::UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const
{
    const QENUndoStep* planned = plans.Find(QENUndoStep::kRestoreFolder, path_.AsUTF8String());
    whole_ = planned != nullptr;
    if (whole_) {
        wholeStep_ = *planned;
        step = *planned;
        return true;
    }
    opened_.reset(new platform::ChangedObject);
    if (OpenFolder(path_.AsUTF8String(), *opened_) != 0 || !S_ISDIR(opened_->Status().st_mode)) {
        opened_.reset();
        return false;
    }
    step = StepOf(path_.AsUTF8String(), *opened_);
    return true;
}

bool QENDeleteDirectoryCommand::DoPerform()
{
    undeletable_ = false;
    const std::string path = path_.AsUTF8String();
    if (whole_) {
        // The folder went aside whole, with its files, just before: what it was is what the plan
        // read of it.
        whole_ = false;
        movedWhole_ = true;
        savedMode_ = static_cast<unsigned short>(wholeStep_.mode);
        savedOwner_ = wholeStep_.owner;
        savedGroup_ = wholeStep_.group;
        log_.AppendToLog(LogAppender::kLogDebug,
                         str(format("Saved permissions of %1$04o for \"%2%\"") % savedMode_ % path));
        log_.AppendToLog(LogAppender::kLogDebug,
                         str(format("Saved owner of %1% and group of %2%") % savedOwner_ % savedGroup_));
        log_.AppendToLog(LogAppender::kLogDebug, str(format("Deleting directory \"%1%\"") % path));
        log_.AppendToLog(LogAppender::kLogDebug, "Deleted");
        return true;
    }
    // The mode and owner kept are read from the folder that is removed, through the one
    // descriptor, and it is removed from the folder that the walk holds open. Where the journal
    // was told of the removal, the folder was opened for it.
    std::unique_ptr<platform::ChangedObject> folder(std::move(opened_));
    if (!folder) {
        folder.reset(new platform::ChangedObject);
        if (OpenFolder(path, *folder) != 0)
            folder.reset();
    }
    if (!folder) {
        log_.AppendToLog(LogAppender::kLogError, str(format("Unable to get permissions of \"%1%\"") % path));
        return false;
    }
    savedMode_ = static_cast<unsigned short>(folder->Status().st_mode & 07777);
    log_.AppendToLog(LogAppender::kLogDebug,
                     str(format("Saved permissions of %1$04o for \"%2%\"") % savedMode_ % path));
    savedOwner_ = folder->Status().st_uid;
    savedGroup_ = folder->Status().st_gid;
    holder_ = folder->FolderIdentity();
    log_.AppendToLog(LogAppender::kLogDebug,
                     str(format("Saved owner of %1% and group of %2%") % savedOwner_ % savedGroup_));

    log_.AppendToLog(LogAppender::kLogDebug, str(format("Deleting directory \"%1%\"") % path));
    if (const int error = folder->RemoveFolder()) {
        // Gone since, not empty, or refused by the walk (another user's link or folder): the
        // folder is not ours to remove. Anything else leaves an empty folder of ours behind.
        undeletable_ = error != ENOENT && error != ENOTDIR && error != ENOTEMPTY && error != EEXIST && error != EPERM &&
                       error != ELOOP;
        log_.AppendToLog(LogAppender::kLogError, str(format("Unable to delete directory \"%1%\"") % path));
        return false;
    }
    log_.AppendToLog(LogAppender::kLogDebug, "Deleted");
    return true;
}

bool QENDeleteDirectoryCommand::DoRollback()
{
    const std::string path = path_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug,
                     str(format("Recreating directory at \"%1%\" with mode %2$04o") % path % savedMode_));
    if (movedWhole_) {
        // Back whole, the very folder with its mode and owner, and the files it held.
        if (!FileSystemUtilsMac::MoveFolderBack(WholeMove())) {
            log_.AppendToLog(
                LogAppender::kLogError,
                str(format("Unable to recreate directory at \"%1%\" with permissions of %2$04o") % path % savedMode_));
            return false;
        }
        movedWhole_ = false;
        log_.AppendToLog(LogAppender::kLogDebug,
                         str(format("Restoring ownership to owner %1% and group %2%") % savedOwner_ % savedGroup_));
        log_.AppendToLog(LogAppender::kLogDebug, "Recreated");
        return true;
    }
    // Made again only in the folder it was removed from, and given its owner and mode through the
    // descriptor of the folder made, never by its name again.
    platform::ChangedObject folder;
    if (folder.MakeFolder(platform::OnDiskPath(path), holder_, savedMode_, savedOwner_, savedGroup_) != 0) {
        log_.AppendToLog(
            LogAppender::kLogError,
            str(format("Unable to recreate directory at \"%1%\" with permissions of %2$04o") % path % savedMode_));
        return false;
    }
    log_.AppendToLog(LogAppender::kLogDebug,
                     str(format("Restoring ownership to owner %1% and group %2%") % savedOwner_ % savedGroup_));
    bool modeKept = true;
    if (folder.ChangeOwner(savedOwner_, savedGroup_, savedMode_, modeKept) != 0) {
        log_.AppendToLog(LogAppender::kLogError,
                         str(format("Unable to restore owner and group of \"%1%\" to %2% and %3%") % path %
                             savedOwner_ % savedGroup_));
        return false;
    }
    if (!modeKept && folder.ChangeMode(savedMode_) != 0) {
        log_.AppendToLog(
            LogAppender::kLogError,
            str(format("Unable to recreate directory at \"%1%\" with permissions of %2$04o") % path % savedMode_));
        return false;
    }
    log_.AppendToLog(LogAppender::kLogDebug, "Recreated");
    return true;
}

bool QENDeleteDirectoryCommand::DoCommit()
{
    if (!movedWhole_)
        return true;
    movedWhole_ = false;
    // Where the run's journal names it until it is gone, it is removed after the run.
    if (QENBackupDiscard* const discard = QENBackupDiscard::InForce()) {
        discard->AddFolder(wholeStep_.other);
        return true;
    }
    std::string refusal;
    const int error = platform::RemoveTree(platform::OnDiskPath(wholeStep_.other), refusal);
    if (!refusal.empty())
        platform::ReportRefusal(refusal);
    return error == 0;
}

FileSystemUtilsMac::TempMove QENDeleteDirectoryCommand::WholeMove() const
{
    FileSystemUtilsMac::TempMove move;
    move.source = path_;
    move.backup = FileSystemPath(wholeStep_.other);
    move.device = wholeStep_.device;
    move.inode = wholeStep_.inode;
    return move;
}
