// QENDeleteSymlinkCommand: removes a symbolic link itself (never what it points to), keeping its
// target text so that the rollback can create the same link again. The text is read, and recorded
// in the run's journal, before the link is removed.
#pragma once

#include "Common/source/xplat/FileSystemPath.h"
#include "QENCommand.h"

#include <string>

class QENDeleteSymlinkCommand : public QENCommand {
public:
    QENDeleteSymlinkCommand(LogAppender& log, const FileSystemPath& linkPath);
    ~QENDeleteSymlinkCommand() override;

    std::string GetName() const override;
    bool UndoBeforePerform(QENUndoStep& step, const QENUndoPlans& plans) const override;

protected:
    // Anything but a symbolic link at the path is refused before it is touched.
    bool DoPerform() override;
    bool DoRollback() override;
    // Forgets the saved target text.
    bool DoCommit() override;

private:
    FileSystemPath linkPath_;
    std::string savedTarget_;
    // The text recorded in the journal: the perform removes the link only while it still holds it.
    mutable std::string intendedTarget_;
    mutable bool intended_ = false;
};
