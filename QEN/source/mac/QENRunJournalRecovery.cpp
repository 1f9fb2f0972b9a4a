// The recovery of runs whose process died: each journal that no live run holds is read, and its
// run taken back, newest step first, or finished where its records were committed (see
// QENRunJournal.h). Each step first looks whether it is still to be done, and acts only through
// the trusted layer; what it cannot judge it leaves as it is, and says so.
#include "QENRunJournal.h"
#include "QENRunJournalFolder.h"

#include "Common/source/mac/DiskImageMounter.h"
#include "Common/source/mac/FileSystemUtilsMac.h"
#include "Common/source/xplat/FileSystemUtils.h"
#include "Common/source/xplat/RunReport.h"
#include "caps/CAPSLoggingUtilities.h"
#include "caps/caps.h"

#include "platform/files/ChangedObject.h"
#include "platform/files/DiskNames.h"
#include "platform/files/LockedFile.h"
#include "platform/files/RemadeFolders.h"
#include "platform/files/TrustedChanges.h"
#include "platform/files/TrustedFiles.h"
#include "platform/files/TrustedPath.h"
#include "platform/files/TrustedTree.h"

#include <boost/format.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

using QENRunJournalFolder::ForgetEndedRunMarks;
using QENRunJournalFolder::NamesIn;
using QENRunJournalFolder::ParentOf;

namespace {

// The object of a step that names one (see QENUndoStep).
platform::ObjectIdentity Identity(const QENUndoStep& step)
{
    return platform::ObjectIdentity{step.device, step.inode, step.other};
}

using InterruptedRun = QENRunJournalFile::InterruptedRun;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsDirectory(const FileSystemPath& path)
{
    bool directory = false;
    return FileSystemUtils::IsDirectory(path, directory) && directory;
}

// Makes the missing folders above the path, each with the mode and owner of the folder that holds
// it (their own went with the records that a power cut took); false when one cannot be made.
bool MakeFoldersAbove(const std::string& path)
{
    const std::string parent = ParentOf(path);
    if (FileSystemUtils::Exists(FileSystemPath(parent)))
        return IsDirectory(FileSystemPath(parent));
    return parent != "/" && MakeFoldersAbove(parent) &&
           platform::MakeFolderLikeItsHolder(platform::OnDiskPath(parent)) == 0;
}

// Whether the step puts something back at its path that the run removed: a run that removed it
// may have made something new of its own there afterwards.
bool PutsBack(const QENUndoStep& step)
{
    return step.kind == QENUndoStep::kRestoreFile || step.kind == QENUndoStep::kRecreateDirectory ||
           step.kind == QENUndoStep::kRecreateSymlink || step.kind == QENUndoStep::kReplaceFile ||
           step.kind == QENUndoStep::kRestoreFolder;
}

// Whether what is at the path is what the earlier step put back already: the run's own rollback,
// newest first, took back its later change there before it died. A file put back from its backup
// leaves no backup; a link made again has the text it had.
bool PutBackAlready(const FileSystemPath& path, const QENUndoStep* earlier)
{
    if (earlier == nullptr)
        return false;
    if (earlier->kind == QENUndoStep::kRestoreFile || earlier->kind == QENUndoStep::kReplaceFile)
        return !FileSystemUtils::Exists(FileSystemPath(earlier->other));
    std::string text;
    return earlier->kind == QENUndoStep::kRecreateSymlink && FileSystemUtilsMac::GetSymlinkDestination(path, text) &&
           text == earlier->other;
}

// The move aside of a folder that the step names.
FileSystemUtilsMac::TempMove MoveOf(const QENUndoStep& step)
{
    FileSystemUtilsMac::TempMove move;
    move.source = FileSystemPath(step.path);
    move.backup = FileSystemPath(step.other);
    move.device = step.device;
    move.inode = step.inode;
    return move;
}

// Whether what lies at the temporary name of a move aside is the folder that was moved there.
bool IsMovedFolder(const QENUndoStep& step)
{
    struct stat status;
    return lstat(step.other.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_dev == step.device &&
           status.st_ino == step.inode;
}

// Whether what lies at the temporary name of a move aside is the file that was moved there (where
// the move kept its identity).
bool IsMovedFile(const QENUndoStep& step)
{
    struct stat status;
    return step.inode == 0 || (lstat(step.other.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                               status.st_dev == step.device && status.st_ino == step.inode);
}

// Takes one step back; each step first looks whether it is still to be done, so that a step
// taken back already (by the run's own rollback before it died, or by a recovery that died) is
// passed over. earlier: the nearest earlier step of the run that puts something back at the same
// path, if any. Every change goes through the trusted layer, as the run's own do. Answers a line
// for the log, empty when nothing was to be done.
std::string TakeBack(const QENUndoStep& step, const QENUndoStep* earlier, const struct timespec* began, bool madeByRun,
                     bool& failed)
{
    const FileSystemPath path(step.path);
    const bool exists = FileSystemUtils::Exists(path);
    failed = false;
    switch (step.kind) {
    case QENUndoStep::kRemoveFile: {
        if (!exists || IsDirectory(path) || PutBackAlready(path, earlier))
            return std::string();
        // Only what the run made: something older that was put at the name stays.
        std::string refusal;
        failed = platform::RemoveFileMadeByRun(platform::OnDiskPath(step.path), began, refusal) != 0;
        if (!refusal.empty())
            platform::ReportRefusal(refusal);
        return "Removed \"" + step.path + "\"";
    }
    case QENUndoStep::kRemoveDirectory: {
        if (!exists)
            return std::string();
        // The folder the run made, with what the run made in it (also what a power cut took the
        // records of); what the run did not make stays, and the folder with it.
        // Gone already (taken back by a recovery that died): what is at its name now is not its.
        const platform::ObjectIdentity made = Identity(step);
        if (step.inode != 0 && platform::ObjectGone(platform::OnDiskPath(step.path), made))
            return std::string();
        std::string refusal;
        const int error = platform::RemoveFolderMadeByRun(platform::OnDiskPath(step.path),
                                                          step.inode != 0 ? &made : nullptr, began, refusal);
        // Where the run had removed a folder at the path first, the folder there may be that one,
        // made again by the run's own rollback, holding what it put back: it stays, and the
        // earlier steps take it as made again.
        if (error == EPERM && earlier != nullptr && earlier->kind == QENUndoStep::kRecreateDirectory)
            return "Kept folder \"" + step.path + "\", which holds what was put back";
        failed = error != 0;
        if (!refusal.empty())
            platform::ReportRefusal(refusal);
        return "Removed folder \"" + step.path + "\"";
    }
    case QENUndoStep::kReplaceFile: {
        const FileSystemPath backup(step.other);
        if (!FileSystemUtils::Exists(backup))
            return std::string();
        std::string refusal;
        failed = platform::RenameOver(platform::OnDiskPath(step.other), platform::OnDiskPath(step.path), refusal) != 0;
        if (!refusal.empty())
            platform::ReportRefusal(refusal);
        return "Put back \"" + step.path + "\" from \"" + step.other + "\"";
    }
    case QENUndoStep::kRestoreFile: {
        // The move was recorded before it was made: the file is at its place still (the move was
        // not made, or taken back already), or under its temporary name.
        const FileSystemPath backup(step.other);
        if (!FileSystemUtils::Exists(backup))
            return std::string();
        // Something else took the place meanwhile: the backup stays where it is, for a person.
        // Its folder may be gone with records that a power cut took.
        failed = exists || !MakeFoldersAbove(step.path) || !FileSystemUtilsMac::MoveFileBack(MoveOf(step));
        return "Restored \"" + step.path + "\" from \"" + step.other + "\"";
    }
    case QENUndoStep::kRestoreFolder: {
        // The folder moved aside whole goes back whole, where its place is free.
        const FileSystemPath backup(step.other);
        if (!FileSystemUtils::Exists(backup))
            return std::string();
        failed = exists || !MakeFoldersAbove(step.path) || !FileSystemUtilsMac::MoveFolderBack(MoveOf(step));
        return "Put back folder \"" + step.path + "\" from \"" + step.other + "\"";
    }
    case QENUndoStep::kRecreateDirectory: {
        // Only in the folder it was removed from, where the journal names it. One there already
        // was made again by the run's own rollback (perhaps not given its owner and mode yet).
        const std::string onDisk = platform::OnDiskPath(step.path);
        if (exists) {
            failed = platform::FinishFolderMadeAgain(onDisk, Identity(step), step.mode, step.owner, step.group) != 0;
            return "Gave folder \"" + step.path + "\", made again, its owner and mode";
        }
        failed = platform::MakeFolderAgain(onDisk, Identity(step), step.mode, step.owner, step.group) != 0;
        return "Recreated folder \"" + step.path + "\"";
    }
    case QENUndoStep::kRecreateSymlink:
        if (exists)
            return std::string();
        failed = !FileSystemUtilsMac::CreateSymlink(path, step.other);
        return "Recreated link \"" + step.path + "\"";
    // Given back only to the object the value was read from, where the journal names it. One that
    // the run made and that is gone since went with this recovery's own steps (or those of a
    // recovery that died): nothing is left to give back.
    case QENUndoStep::kSetMode: {
        if (madeByRun && step.inode != 0 && platform::ObjectGone(platform::OnDiskPath(step.path), Identity(step)))
            return std::string();
        bool setIdKept = true;
        failed = step.inode != 0 ? platform::GiveBackMode(platform::OnDiskPath(step.path), Identity(step), step.mode,
                                                          setIdKept) != 0
                                 : !FileSystemUtilsMac::SetMode(path, static_cast<unsigned short>(step.mode));
        return (boost::format("Set the mode of \"%1%\" back to %2$04o") % step.path % step.mode).str();
    }
    case QENUndoStep::kSetOwner: {
        if (madeByRun && step.inode != 0 && platform::ObjectGone(platform::OnDiskPath(step.path), Identity(step)))
            return std::string();
        bool setIdKept = true;
        bool modeKept = true;
        failed = step.inode != 0 ? platform::GiveBackOwner(platform::OnDiskPath(step.path), Identity(step), step.owner,
                                                           step.group, step.mode, setIdKept, modeKept) != 0
                                 : !FileSystemUtilsMac::SetOwnerGroup(path, step.owner, step.group);
        return (boost::format("Set the owner of \"%1%\" back to %2% and its group to %3%") % step.path % step.owner %
                step.group)
            .str();
    }
    }
    return std::string();
}

void DeleteIfThere(const std::string& pathText, LogAppender& log)
{
    const FileSystemPath path(pathText);
    if (!FileSystemUtils::Exists(path))
        return;
    if (FileSystemUtils::DeleteFile(path, false))
        log.AppendToLog(LogAppender::kLogDebug, "Deleted \"" + pathText + "\"");
    else
        log.AppendToLog(LogAppender::kLogWarn, "Unable to delete \"" + pathText + "\"");
}

// Whether an interrupted run committed its records: its journal's mark, or else the mark that the
// same transaction wrote into the installation database. Unknown when the database cannot be read.
enum class Commit { kCommitted, kNotCommitted, kUnknown };

Commit CommitOf(const std::string& name, const InterruptedRun& run, std::string& problem)
{
    if (run.committed)
        return Commit::kCommitted;
    capsiSession* session = nullptr;
    const capsStatus opened = capsOpenSessionNoCreate(&session);
    if (opened == kCapsNotFound)
        return Commit::kNotCommitted;  // no database: nothing was ever committed to it
    if (opened != kCapsOK) {
        problem = "the installation database cannot be opened: " + CAPSLoggingUtilities::StatusText(opened);
        return Commit::kUnknown;
    }
    const capsStatus marked = capsGetRunMark(session, name.c_str());
    capsSessionRollback(session);
    capsCloseSession(session);
    if (marked == kCapsOK)
        return Commit::kCommitted;
    if (marked == kCapsNotFound)
        return Commit::kNotCommitted;
    problem = "the installation database cannot be read: " + CAPSLoggingUtilities::StatusText(marked);
    return Commit::kUnknown;
}

void Recover(const std::string& journal, const InterruptedRun& run, bool committed, LogAppender& log)
{
    if (committed) {
        log.AppendToLog(LogAppender::kLogInfo, "Finishing an interrupted run whose records were committed (" +
                                                   run.description + ", journal " + journal + ")");
        for (const InterruptedRun::Command& command : run.commands) {
            if (command.hasStep && (command.step.kind == QENUndoStep::kReplaceFile ||
                                    (command.step.kind == QENUndoStep::kRestoreFile && IsMovedFile(command.step))))
                DeleteIfThere(command.step.other, log);
        }
        for (const InterruptedRun::Command& command : run.commands) {
            if (!command.hasStep || command.step.kind != QENUndoStep::kRestoreFolder || !IsMovedFolder(command.step))
                continue;
            std::string refusal;
            if (platform::RemoveTree(platform::OnDiskPath(command.step.other), refusal) == 0)
                log.AppendToLog(LogAppender::kLogDebug, "Deleted \"" + command.step.other + "\"");
            else
                log.AppendToLog(LogAppender::kLogWarn, "Unable to delete \"" + command.step.other + "\"");
        }
        for (const std::string& path : run.deletions)
            DeleteIfThere(path, log);
    } else {
        log.AppendToLog(LogAppender::kLogInfo,
                        "Rolling back an interrupted run (" + run.description + ", journal " + journal + ")");
        platform::RemadeFolders remade(run.beganKnown ? &run.began : nullptr);
        // For each step, the nearest earlier one that puts something back at its path.
        std::vector<const QENUndoStep*> earlier(run.commands.size(), nullptr);
        std::map<std::string, const QENUndoStep*> lastPutBack;
        // For each step, whether an earlier one made something at its path.
        std::vector<bool> madeByRun(run.commands.size(), false);
        std::set<std::string> made;
        for (std::size_t i = 0; i < run.commands.size(); ++i) {
            const InterruptedRun::Command& command = run.commands[i];
            if (!command.hasStep)
                continue;
            madeByRun[i] = made.count(command.step.path) != 0;
            if (command.step.kind == QENUndoStep::kRemoveFile || command.step.kind == QENUndoStep::kRemoveDirectory)
                made.insert(command.step.path);
            const auto found = lastPutBack.find(command.step.path);
            earlier[i] = found == lastPutBack.end() ? nullptr : found->second;
            if (PutsBack(command.step))
                lastPutBack[command.step.path] = &command.step;
        }
        // Whether the run's own rollback put back a file in the folder already: only then is a
        // folder that it made where it had removed one the folder made again by that rollback.
        // Otherwise it is the one the run made going forward, holding what the run put there (also
        // what a power cut took the records of), and it goes before the older steps put back
        // what was there.
        const auto putBackInside = [&run](const std::string& folder) {
            const std::string prefix = folder + "/";
            for (const InterruptedRun::Command& command : run.commands) {
                if (command.hasStep &&
                    (command.step.kind == QENUndoStep::kRestoreFile ||
                     command.step.kind == QENUndoStep::kReplaceFile) &&
                    command.step.path.compare(0, prefix.size(), prefix) == 0 &&
                    !FileSystemUtils::Exists(FileSystemPath(command.step.other)))
                    return true;
            }
            return false;
        };
        for (std::size_t i = run.commands.size(); i-- > 0;) {
            const InterruptedRun::Command& command = run.commands[i];
            if (command.hasStep && command.step.kind == QENUndoStep::kRemoveDirectory && earlier[i] != nullptr &&
                earlier[i]->kind == QENUndoStep::kRecreateDirectory && !putBackInside(command.step.path))
                earlier[i] = nullptr;
            if (!command.hasStep) {
                log.AppendToLog(LogAppender::kLogWarn,
                                "Unable to take back " + command.name + " of the interrupted run");
                continue;
            }
            bool failed = false;
            std::string done;
            FileSystemUtils::ClearFailureReason();
            try {
                done = TakeBack(command.step, earlier[i], run.beganKnown ? &run.began : nullptr, madeByRun[i], failed);
            } catch (const std::exception& error) {
                done = std::string("A step of the interrupted run: ") + error.what();
                failed = true;
            }
            if (failed) {
                // Left as it is: what the step would change is not this recovery's to judge, or it
                // cannot be changed. The user hears of it whatever the run then does.
                const std::string why = FileSystemUtils::LastFailureReason();
                const std::string line = "Unable to complete: " + done + (why.empty() ? "" : " (" + why + ")");
                log.AppendToLog(LogAppender::kLogWarn, line);
                RunReport::NoteWarning("an interrupted run was not taken back whole: " + line);
            } else if (!done.empty()) {
                log.AppendToLog(LogAppender::kLogDebug, done);
            }
        }
    }
    for (auto mount = run.mounts.rbegin(); mount != run.mounts.rend(); ++mount) {
        if (DiskImageMounter::EjectLeftOver(FileSystemPath(*mount)))
            log.AppendToLog(LogAppender::kLogDebug, "Ejected the image at \"" + *mount + "\"");
    }
}

// Whether the name is the stem followed by the six characters of a temporary name.
bool IsTemporaryName(const std::string& name, const std::string& stem)
{
    return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0;
}

void RemoveAbandoned(const std::string& path, LogAppender& log)
{
    if (platform::RemoveIfAbandoned(path))
        log.AppendToLog(LogAppender::kLogDebug, "Removed \"" + path + "\", left by a run that died");
}

// What writers that died left of the files they were replacing: the temporary copies of the
// installation database's backup and of uninstall scripts (with SQLite's journal of the copy).
// A copy whose writer lives is locked, and stays.
void RemoveAbandonedCopies(LogAppender& log)
{
    std::string database;
    std::string backup;
    if (!capsGetDatabaseFiles(database, backup))
        return;
    const std::string backupFolder = ParentOf(backup);
    const std::string backupStem = backup.substr(backupFolder.size() + 1) + ".";
    const std::string uninstallFolder = ParentOf(ParentOf(database)) + "/Uninstall";
    for (const std::string& folder : {backupFolder, uninstallFolder}) {
        for (const std::string& name : NamesIn(folder)) {
            const std::string path = folder + "/" + name;
            if (folder == backupFolder && IsTemporaryName(name, backupStem)) {
                RemoveAbandoned(path, log);
            } else if (folder == backupFolder && EndsWith(name, "-journal") &&
                       IsTemporaryName(name.substr(0, name.size() - 8), backupStem)) {
                // SQLite's journal of a copy: of no use once the copy is gone.
                std::string refusal;
                if (!FileSystemUtils::Exists(FileSystemPath(path.substr(0, path.size() - 8))) &&
                    platform::RemoveFile(path, refusal) == 0)
                    log.AppendToLog(LogAppender::kLogDebug, "Removed \"" + path + "\", left by a run that died");
            } else if (folder == uninstallFolder) {
                const std::string::size_type marker = name.rfind(".new");
                if (marker != std::string::npos && marker > 0 && name.size() == marker + 4 + 6)
                    RemoveAbandoned(path, log);
            }
        }
    }
}

}  // namespace

void QENRunJournal::RecoverInterruptedRuns(LogAppender& log)
{
    std::string folder;
    if (JournalFolder(folder) && access(folder.c_str(), W_OK) == 0)
        RecoverInterruptedRuns(folder, log);
}

void QENRunJournal::RecoverInterruptedRuns(const std::string& folder, LogAppender& log)
{
    for (const std::string& name : NamesIn(folder)) {
        const std::string path = folder + "/" + name;
        const bool journal = QENRunJournalFile::IsJournalName(name);
        const bool unnamed = QENRunJournalFile::IsNewJournalName(name);
        if (!journal && !unnamed)
            continue;
        platform::LockedFile file;
        std::string untrusted;
        if (!file.TakeOver(path, untrusted) && untrusted.empty() && !QENRunJournalFile::WriterLives(path)) {
            // Locked, though the run that wrote it is gone: a program that the run was starting
            // when it died holds its copy of the journal until that program begins. A moment.
            const int kTries = 300;
            for (int tries = 0; tries < kTries && !file.TakeOver(path, untrusted) && untrusted.empty(); ++tries)
                usleep(10000);
        }
        if (!file.IsOpen()) {
            // Its run is still going, or it is no journal that this user's runs could have written:
            // what it says is not done, and it stays for an administrator to look at.
            if (!untrusted.empty())
                log.AppendToLog(LogAppender::kLogError, "Refusing the run journal " + path + ": " + untrusted);
            continue;
        }
        std::string text;
        if (journal && file.ReadAll(text)) {
            InterruptedRun run;
            QENRunJournalFile::Read(text, run);
            std::string problem;
            const Commit commit = CommitOf(name, run, problem);
            if (commit == Commit::kUnknown) {
                // Taken back, a run whose records are in would leave them naming what is gone;
                // finished, one whose records are not would leave its files unrecorded.
                log.AppendToLog(LogAppender::kLogWarn,
                                "The interrupted run of " + path + " is left for a later run: " + problem);
                continue;
            }
            try {
                Recover(path, run, commit == Commit::kCommitted, log);
            } catch (const std::exception& error) {
                // A path in it that is no path: what could be done is done.
                log.AppendToLog(LogAppender::kLogWarn,
                                std::string("Recovery of ") + path + " stopped: " + error.what());
            }
        }
        std::string refusal;
        platform::RemoveFile(path, refusal);
    }
    RemoveAbandonedCopies(log);
    ForgetEndedRunMarks(folder);
    capsClearStaleJournal();
    // A process that died between a commit and the copy left the backup copy behind the database.
    if (capsRefreshStaleBackup() != kCapsOK)
        log.AppendToLog(LogAppender::kLogWarn, "Unable to bring the installation database's backup copy up to date");
}
