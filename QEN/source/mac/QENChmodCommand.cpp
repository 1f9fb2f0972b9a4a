#include "QENChmodCommand.h"

#include "platform/files/DiskNames.h"

#include <utility>

#include <boost/format.hpp>

using boost::format;
using boost::str;

QENChmodCommand::QENChmodCommand(LogAppender& log, const FileSystemPath& path, unsigned short mode)
    : QENCommand(log), path_(path), newMode_(mode), savedMode_(0)
{
}

QENChmodCommand::~QENChmodCommand() {}

std::string QENChmodCommand::GetName() const
{
    return "QENChmodCommand";
}

bool QENChmodCommand::DoPerform()
{
    const std::string path = path_.AsUTF8String();
    // The mode kept is read from the object that is changed, through the one descriptor (opened
    // for the journal's step, where there is a journal).
    std::unique_ptr<platform::ChangedObject> opened(std::move(opened_));
    if (!opened) {
        opened.reset(new platform::ChangedObject);
        if (opened->Open(platform::OnDiskPath(path)) != 0)
            opened.reset();
    }
    if (!opened) {
        log_.AppendToLog(LogAppender::kLogError, str(format("Unable to get permissions of \"%1%\"") % path));
        return false;
    }
    platform::ChangedObject& object = *opened;
    savedMode_ = static_cast<unsigned short>(object.Status().st_mode & 07777);
    object_ = object.Identity();
    log_.AppendToLog(LogAppender::kLogDebug, str(format("Saved permissions of %1$04o") % savedMode_));
    log_.AppendToLog(LogAppender::kLogDebug, str(format("Setting permissions to %1$04o") % newMode_));
    if (object.ChangeMode(newMode_) != 0) {
        log_.AppendToLog(LogAppender::kLogError,
                         str(format("Unable to set permissions of \"%1%\" to %2$04o") % path % newMode_));
        return false;
    }
    log_.AppendToLog(LogAppender::kLogDebug, "Set");
    return true;
}

bool QENChmodCommand::DoRollback()
{
    const std::string path = path_.AsUTF8String();
    log_.AppendToLog(LogAppender::kLogDebug,
                     str(format("Restoring permissions for \"%1%\" to %2$04o") % path % savedMode_));
    bool setIdKept = true;
    if (platform::GiveBackMode(platform::OnDiskPath(path), object_, savedMode_, setIdKept) != 0) {
        log_.AppendToLog(LogAppender::kLogError,
                         str(format("Unable to restore permissions of \"%1%\" to %2$04o") % path % savedMode_));
        return false;
    }
    if (!setIdKept)
        log_.AppendToLog(LogAppender::kLogWarn,
                         str(format("The set-user-ID and set-group-ID bits of \"%1%\" were not given back: its "
                                    "mode let other users write it meanwhile") %
                             path));
    log_.AppendToLog(LogAppender::kLogDebug, "Restored");
    return true;
}

bool QENChmodCommand::DoCommit()
{
    return true;
}

bool QENChmodCommand::UndoBeforePerform(QENUndoStep& step, const QENUndoPlans&) const
{
    opened_.reset(new platform::ChangedObject);
    if (opened_->Open(platform::OnDiskPath(path_.AsUTF8String())) != 0) {
        opened_.reset();
        return false;
    }
    const platform::ObjectIdentity& object = opened_->Identity();
    step = QENUndoStep(QENUndoStep::kSetMode, path_.AsUTF8String(), object.handle,
                       static_cast<unsigned short>(opened_->Status().st_mode & 07777));
    step.device = object.device;
    step.inode = object.inode;
    return true;
}

bool QENChmodCommand::ChangesNothing() const
{
    return opened_ && (opened_->Status().st_mode & 07777) == (newMode_ & 07777u);
}
