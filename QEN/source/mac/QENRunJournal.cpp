// Durability. What the journal must survive is the death of the run's process (kill -9, a crash,
// the machine's memory running out): every record goes whole into the system's cache, stored
// into a shared mapping of the journal (or, where no space could be reserved for one, with one
// write(2)), which outlives the process, so no record is ever lost that way and neither a system
// call nor a flush is needed per command (the mark of a command performed as intended rides with
// the next record: until then its intent stands open, which a recovery takes back all the same).
// A power cut: the record of a change is on disk before the change can be, wherever the change
// could not be found again without it (a move aside, a removal, a mode or an owner changed, what
// is made outside the folders the run made), so the intent is flushed before the change is made;
// where the changes are known ahead (the removals of a stored uninstall script), their intents are
// recorded together and flushed once for all of them (QENEngine::PlanAhead). What the run makes
// inside folders it made needs no flush: the recovery removes such a folder with all it holds.
// Besides, the journal's first record is flushed when it is made (the next run knows a run was
// going on); the files the run wrote and the journal are flushed once before the records are
// committed (the records never name files that are not on disk); and the mark of the committed
// records is flushed (a finished run is finished, not taken back). The records themselves:
// QENRunJournalFile.h; the recovery: QENRunJournalRecovery.cpp.
#include "QENRunJournal.h"
#include "QENBackupDiscard.h"
#include "QENRunJournalFolder.h"

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "Common/source/xplat/FileSystemUtils.h"
#include "QENCAPSRunSession.h"
#include "caps/caps.h"

#include "platform/files/BackgroundRemovals.h"
#include "platform/files/LockedFile.h"
#include "platform/files/TrustedChanges.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

using QENRunJournalFolder::ForgetEndedRunMarks;
using QENRunJournalFolder::JournalNamesIn;
using QENRunJournalFolder::NullTerminated;
using QENRunJournalFolder::ParentOf;

QENRunJournal::QENRunJournal(LogAppender& log) : log_(log), file_(std::make_shared<QENRunJournalFile>()) {}

QENRunJournal::~QENRunJournal()
{
    Finish();
}

bool QENRunJournal::JournalFolder(std::string& folder)
{
    std::string database;
    std::string backup;
    if (!capsGetDatabaseFiles(database, backup))
        return false;
    const std::string::size_type slash = database.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    folder = database.substr(0, slash);
    return true;
}

bool QENRunJournal::Begin(const std::string& description)
{
    Finish();
    folders_.clear();
    lastFolder_.clear();
    madeFolders_.clear();
    intendedFolder_.clear();
    std::string folder;
    try {
        if (!JournalFolder(folder) || !FileSystemUtilsMac::CreateDirectoryPath(FileSystemPath(folder), 0755, false))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    RecoverInterruptedRuns(folder, log_);
    if (!file_->Create(folder, description))
        return false;
    description_ = description;
    return true;
}

void QENRunJournal::NoteFolderOf(const std::string& path)
{
    // A run works in one folder after another: most paths are in the folder of the one before.
    const std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash != 0 && slash == lastFolder_.size() &&
        path.compare(0, slash, lastFolder_) == 0)
        return;
    const std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    if (folder != lastFolder_) {
        folders_.insert(folder);
        lastFolder_ = folder;
    }
}

void QENRunJournal::Intend(const QENUndoStep& step, bool changes)
{
    NoteFolderOf(step.path);
    file_->Intent(step);
    intendedFolder_.clear();
    if (!file_->IsOpen())
        return;
    const std::string::size_type slash = step.path.find_last_of('/');
    const bool inMadeFolder =
        !madeFolders_.empty() && slash != std::string::npos && slash != 0 &&
        madeFolders_.count(std::string_view(step.path).substr(0, slash)) != 0;
    switch (step.kind) {
    case QENUndoStep::kRemoveDirectory:
        intendedFolder_ = step.path;
        // fall through
    case QENUndoStep::kRemoveFile:
    case QENUndoStep::kRecreateDirectory:
    case QENUndoStep::kRecreateSymlink:
        if (!inMadeFolder)
            file_->Sync();
        break;
    case QENUndoStep::kRestoreFile:
        file_->Sync();
        break;
    case QENUndoStep::kSetMode:
    case QENUndoStep::kSetOwner:
        if (changes && !inMadeFolder)
            file_->Sync();
        break;
    default:
        break;
    }
}

void QENRunJournal::IntendAhead(const std::vector<QENUndoStep>& steps)
{
    for (const QENUndoStep& step : steps) {
        NoteFolderOf(step.path);
        file_->Ahead(step);
    }
    if (file_->IsOpen())
        file_->Sync();
}

void QENRunJournal::Void(const QENUndoStep& step)
{
    file_->Void(step);
}

void QENRunJournal::Performed(const QENUndoStep& step)
{
    NoteFolderOf(step.path);
    // A folder made is recorded with what tells it apart; it is the run's as much as one recorded
    // as intended, and what the run makes in it needs no flush of its own.
    if (step.kind == QENUndoStep::kRemoveDirectory && step.path == intendedFolder_)
        madeFolders_.insert(intendedFolder_);
    intendedFolder_.clear();
    file_->Performed(step);
}

void QENRunJournal::PerformedAsIntended()
{
    if (!intendedFolder_.empty()) {
        madeFolders_.insert(intendedFolder_);
        intendedFolder_.clear();
    }
    // Written with the next record, in one write: until then the intent stands open, and an
    // intent left open is taken back just as one performed as intended, so a run that dies in
    // between is recovered the same.
    file_->PerformedAsIntended();
}

void QENRunJournal::PerformedWithoutUndo(const std::string& commandName)
{
    file_->PerformedWithoutUndo(commandName);
}

void QENRunJournal::Abandoned()
{
    intendedFolder_.clear();
    file_->Abandoned();
}

void QENRunJournal::NoteMount(const FileSystemPath& mountPoint)
{
    // On disk before the mount: a mount outlives a power cut where its image is a copy.
    file_->Mount(mountPoint.AsUTF8String());
    if (file_->IsOpen())
        file_->Sync();
}

void QENRunJournal::DeleteWhenCommitted(const FileSystemPath& path)
{
    file_->DeleteWhenCommitted(path.AsUTF8String());
}

void QENRunJournal::FlushChanges()
{
    std::vector<std::string> folders(folders_.begin(), folders_.end());
    if (file_->IsOpen()) {
        file_->WriteWaiting();
        folders.push_back(file_->Path());
    }
    platform::FlushFileSystems(folders);
}

bool QENRunJournal::MarkRecordsInDatabase()
{
    if (!file_->IsOpen())
        return true;
    // Every journal in the folder keeps its run's mark: a run still going, or one that died and
    // waits to be recovered, needs it; the marks of runs whose journals are gone are dropped.
    const std::vector<std::string> names = JournalNamesIn(ParentOf(file_->Path()));
    const std::vector<const char*> keep = NullTerminated(names);

    capsiSession* session = nullptr;
    capsStatus status = QENCAPSRunSession::Open(&session, true);
    if (status == kCapsOK)
        status = capsMarkRunCommitted(session, file_->Name().c_str(), description_.c_str(), keep.data());
    if (session != nullptr) {
        // Kept, the mark joins the run's transaction; a failure undoes only the mark's part.
        if (status == kCapsOK)
            status = capsSessionCommit(session);
        else
            capsSessionRollback(session);
        capsCloseSession(session);
    }
    if (status != kCapsOK)
        log_.AppendToLog(LogAppender::kLogError, "Unable to mark the run's records in the installation database (status " +
                                                     std::to_string(status) + ")");
    return status == kCapsOK;
}

void QENRunJournal::RecordsCommitted()
{
    if (!file_->IsOpen())
        return;
    file_->Committed();
    file_->Sync();
    recordsCommitted_ = true;
}

void QENRunJournal::Finish()
{
    const bool marked = file_->IsOpen() && recordsCommitted_;
    const std::string folder = ParentOf(file_->Path());
    file_->Remove();
    // With its journal gone, the run's mark in the installation database says nothing any more.
    if (marked)
        ForgetEndedRunMarks(folder);
    recordsCommitted_ = false;
}

namespace {

// Whether a run of this process handed its journal on to be removed after its backups.
std::atomic<bool> gHandedOn(false);

}  // namespace

void QENRunJournal::FinishRemovalsAfterRuns()
{
    platform::FinishBackgroundRemovals();
    std::string folder;
    if (gHandedOn.exchange(false) && JournalFolder(folder))
        ForgetEndedRunMarks(folder);
}

void QENRunJournal::FinishAfterRemoving(QENBackupDiscard* discard, bool keep)
{
    if (discard == nullptr || discard->Empty()) {
        if (!keep) {
            Finish();
            return;
        }
        file_->Close();
        recordsCommitted_ = false;
        return;
    }
    // Only a run whose records are in hands its backups on (its commits do), and its journal names
    // them until they are gone: where one stays, the journal stays too, and the next run finishes
    // what this one began.
    std::shared_ptr<QENRunJournalFile> handed = std::move(file_);
    file_ = std::make_shared<QENRunJournalFile>();
    recordsCommitted_ = false;
    gHandedOn = true;
    discard->Finish([handed, keep](bool removed) {
        if (removed && !keep)
            handed->Remove();
        else
            handed->Close();
    });
}
