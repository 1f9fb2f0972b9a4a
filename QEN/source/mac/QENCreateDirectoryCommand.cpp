#include "QENCreateDirectoryCommand.h"

#include "Common/source/xplat/FileSystemUtils.h"

#include "Common/source/mac/FileSystemUtilsMac.h"

#include "platform/files/DiskNames.h"

#include <sys/stat.h>

#include <boost/format.hpp>

using boost::format;
using boost::str;

QENCreateDirectoryCommand::QENCreateDirectoryCommand(LogAppender& log, const FileSystemPath& path, unsigned short mode)
    : QENCommand(log), path_(path), mode_(mode)
{
}

QENCreateDirectoryCommand::~QENCreateDirectoryCommand() {}

std::string QENCreateDirectoryCommand::GetName() const
{
    return "QENCreateDirectoryCommand";
}

bool QENCreateDirectoryCommand::DoPerform()
{
    const std::string path = path_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug,
                     str(format("Creating directory at \"%1%\" with mode %2$04o") % path % mode_));
    if (!FileSystemUtilsMac::CreateDirectory(path_, mode_, true, &made_)) {
        log_.AppendToLog(LogAppender::kLogError,
                         str(format("Unable to create directory at \"%1%\" with mode %2$04o") % path % mode_));
        return false;
    }
    log_.AppendToLog(LogAppender::kLogDebug, "Created");
    return true;
}

bool QENCreateDirectoryCommand::DoRollback()
{
    const std::string path = path_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug, str(format("Deleting created directory at \"%1%\"") % path));
    // The folder made, from the folder that holds it: another object put at its name meanwhile
    // stays as it is.
    platform::ChangedObject folder;
    const int opened = folder.OpenToRemove(platform::OnDiskPath(path));
    const bool made =
        opened == 0 && S_ISDIR(folder.Status().st_mode) &&
        (made_.inode == 0 || (folder.Status().st_dev == made_.device && folder.Status().st_ino == made_.inode));
    if (opened == 0 && !made)
        FileSystemUtils::NoteFailureReason("\"" + path + "\" is no longer the folder that was made there");
    if (!made || folder.RemoveFolder() != 0) {
        log_.AppendToLog(LogAppender::kLogError, str(format("Unable to delete created directory at \"%1%\"") % path));
        return false;
    }
    log_.AppendToLog(LogAppender::kLogDebug, "Deleted");
    return true;
}

bool QENCreateDirectoryCommand::DoCommit()
{
    return true;
}

bool QENCreateDirectoryCommand::UndoBeforePerform(QENUndoStep& step, const QENUndoPlans&) const
{
    if (FileSystemUtils::Exists(path_))
        return false;
    step = QENUndoStep(QENUndoStep::kRemoveDirectory, path_.AsUTF8String());
    return true;
}

bool QENCreateDirectoryCommand::UndoAfterPerform(QENUndoStep& step) const
{
    if (made_.inode == 0)
        return false;
    step = QENUndoStep(QENUndoStep::kRemoveDirectory, path_.AsUTF8String(), made_.handle);
    step.device = made_.device;
    step.inode = made_.inode;
    return true;
}
