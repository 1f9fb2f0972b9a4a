// QENChmodCommand: changes the mode of a file or folder, keeping the former mode (set-id and
// sticky bits included) for the rollback, which gives it back only to the object it was read from
// (platform::ChangedObject). The mode is read, and recorded in the run's journal, before it is
// changed.
#pragma once

#include "Common/source/xplat/FileSystemPath.h"
#include "QENCommand.h"

#include "platform/files/ChangedObject.h"

#include <memory>

class QENChmodCommand : public QENCommand {
public:
    QENChmodCommand(LogAppender& log, const FileSystemPath& path, unsigned short mode);
    ~QENChmodCommand() override;

    std::string GetName() const override;
    // Opens the object and reads its mode, which the perform then changes.
    bool UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const override;
    bool ChangesNothing() const override;

protected:
    // A symbolic link is refused: its own mode cannot be read, and setting one would change
    // its target.
    bool DoPerform() override;
    bool DoRollback() override;
    bool DoCommit() override;

private:
    FileSystemPath path_;
    unsigned short newMode_;
    unsigned short savedMode_;
    // The object changed, which alone may be given savedMode_ back.
    platform::ObjectIdentity object_;
    // The object opened for the journal's step, which the perform changes, and only that one.
    mutable std::unique_ptr<platform::ChangedObject> opened_;
};
