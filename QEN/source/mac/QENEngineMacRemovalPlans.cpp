// QENEngineMac's plans of the removals of a stored uninstall script, made before the first of
// them: each file's and folder's removal recorded ahead in the run's journal with one flush, and
// the folders that the script removes with every file they hold moved aside whole
// (QENFolderRemovals).
#include "QENEngineMac.h"

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "QEN/source/mac/livecomponents/QENGlobalsLC.h"
#include "QENDeleteDirectoryCommand.h"
#include "QENDeleteFileCommand.h"

#include <exception>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using Statement = Pelvo::Engine::CallStatement;

// The string argument of a call of the name with that one argument, if it is one.
const Mivor::Variant* OnlyString(const Statement& call, const char* name)
{
    if (call.name != name || call.arguments.length() != 1 || !call.arguments[0].isString())
        return nullptr;
    return &call.arguments[0];
}

// The path of a call of the name with one path, or none.
bool PathOf(const Statement& call, const char* name, std::string& path)
{
    const Mivor::Variant* argument = OnlyString(call, name);
    if (argument == nullptr)
        return false;
    try {
        path = QENGlobalsLC::ToPath(*argument).AsUTF8String();
    } catch (const std::exception&) {
        return false;  // no path: the call fails as it would
    }
    return true;
}

// Whether the statement's condition, if any, is QENPathExists of the path (most often written as
// the statement's own argument is).
bool ExistsOrNothing(const Statement& statement, const std::string& path)
{
    if (!statement.condition)
        return true;
    const Statement& condition = *statement.condition;
    if (!condition.expression.empty())
        return false;
    const Mivor::Variant* tested = OnlyString(condition, "QENPathExists");
    if (tested != nullptr && statement.arguments.length() == 1 && statement.arguments[0].isString() &&
        tested->getString() == statement.arguments[0].getString())
        return true;
    std::string testedPath;
    return PathOf(condition, "QENPathExists", testedPath) && testedPath == path;
}

// Whether the statement's condition, if any, is one that a folder's removal records: that it is
// there, or that it is there and empty (as the examples record it).
bool FolderConditionOrNothing(const Statement& statement, const std::string& folder)
{
    if (!statement.condition || ExistsOrNothing(statement, folder))
        return true;
    const Statement& condition = *statement.condition;
    if (condition.expression != "QENGetPathChildren($0) && QENGetPathChildren($1).length === $2" ||
        condition.arguments.length() != 3 || !condition.arguments[0].isString() || !condition.arguments[1].isString() ||
        !condition.arguments[2].isNumber() || condition.arguments[2].getDouble() != 0)
        return false;
    try {
        return QENGlobalsLC::ToPath(condition.arguments[0]).AsUTF8String() == folder &&
               QENGlobalsLC::ToPath(condition.arguments[1]).AsUTF8String() == folder;
    } catch (const std::exception&) {
        return false;
    }
}

std::string FolderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// What a statement of the calls is to the planning of their removals.
struct Removal {
    enum Kind { kOther, kProgress, kFile, kFolder } kind = kOther;
    std::string path;
    bool plain = false;  // no condition but one that its removal records (see above)
};

// A folder that the calls remove with every file it holds, whose removals come between the first
// of its files' and its own: only removals of such folders and their files, and progress calls.
struct WholeFolder {
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<std::string> names;
};

}  // namespace

void QENEngineMac::PlanRemovals(const std::vector<Pelvo::Engine::CallStatement*>& statements)
{
    std::vector<Removal> removals(statements.size());
    // The candidates, and for each statement the candidate it belongs to (a file to its folder's, a
    // folder's removal to its own): -1 for none, -2 for a progress call, which belongs to all.
    std::vector<WholeFolder> candidates;
    std::vector<std::string> candidatePaths;
    std::vector<int> owner(statements.size(), -1);
    std::unordered_map<std::string, std::vector<std::size_t> > filesIn;
    std::unordered_set<std::string> removedFolders;
    for (std::size_t at = 0; at < statements.size(); ++at) {
        const Statement& statement = *statements[at];
        Removal& removal = removals[at];
        if (PathOf(statement, "QENDeleteFile", removal.path)) {
            removal.kind = Removal::kFile;
            removal.plain = ExistsOrNothing(statement, removal.path);
            filesIn[FolderOf(removal.path)].push_back(at);
        } else if (PathOf(statement, "QENDeleteDirectory", removal.path)) {
            removal.kind = Removal::kFolder;
            removal.plain = FolderConditionOrNothing(statement, removal.path);
            // A folder removed once, after its files, each once, all plainly.
            const auto files = filesIn.find(removal.path);
            if (removal.plain && removedFolders.insert(removal.path).second && files != filesIn.end()) {
                WholeFolder whole;
                whole.first = files->second.front();
                whole.last = at;
                std::set<std::string> seen;
                for (const std::size_t file : files->second) {
                    const std::string name = removals[file].path.substr(removal.path.size() + 1);
                    if (!removals[file].plain || !seen.insert(name).second) {
                        whole.names.clear();
                        break;
                    }
                    whole.names.push_back(name);
                }
                if (!whole.names.empty()) {
                    const int id = static_cast<int>(candidates.size());
                    for (const std::size_t file : files->second)
                        owner[file] = id;
                    owner[at] = id;
                    candidates.push_back(whole);
                    candidatePaths.push_back(removal.path);
                }
            }
            filesIn.erase(removal.path);
        } else if (statement.name == "SetFractionComplete" && !statement.condition) {
            removal.kind = Removal::kProgress;
            owner[at] = -2;
        }
    }
    std::vector<char> alive(candidates.size(), 1);
    // A file removed after its folder: that folder is no candidate.
    for (const auto& late : filesIn) {
        for (const std::size_t file : late.second) {
            if (owner[file] >= 0)
                alive[static_cast<std::size_t>(owner[file])] = 0;
        }
    }
    // Between a candidate's first file and its own removal, only candidates' removals and progress:
    // dropping one may make another fail in turn.
    // How many statements up to each one are none of the living candidates' (nor progress): a
    // range fits where that count does not grow across it. Counted anew after each round.
    std::vector<std::size_t> foreign(statements.size() + 1, 0);
    const auto count = [&]() {
        for (std::size_t at = 0; at < statements.size(); ++at) {
            const bool ofNone = owner[at] == -1 || (owner[at] >= 0 && !alive[static_cast<std::size_t>(owner[at])]);
            foreign[at + 1] = foreign[at] + (ofNone ? 1 : 0);
        }
    };
    const auto fits = [&](std::size_t id) { return foreign[candidates[id].last + 1] == foreign[candidates[id].first]; };
    const auto dropThoseThatDoNotFit = [&](const std::function<void(std::size_t)>& dropped) {
        for (bool any = true; any;) {
            any = false;
            count();
            for (std::size_t id = 0; id < candidates.size(); ++id) {
                if (alive[id] && !fits(id)) {
                    alive[id] = 0;
                    dropped(id);
                    any = true;
                }
            }
        }
    };
    dropThoseThatDoNotFit([](std::size_t) {});
    // On disk, each holds its files and nothing else but the candidates inside it, which go first
    // (a tree is removed innermost first): looked at in the order they go (the order found).
    std::set<std::string> taken;  // no two moves are planned to one temporary name
    const auto isTaken = [&taken](const std::string& name) { return !taken.insert(name).second; };
    std::unordered_map<std::string, std::vector<std::string> > goneFrom;
    std::map<std::size_t, QENFolderPlan> wholeFolders;  // by the index of the folder's removal
    for (std::size_t id = 0; id < candidates.size(); ++id) {
        if (!alive[id])
            continue;
        const std::string& folder = candidatePaths[id];
        FileSystemUtilsMac::TempMove move;
        if (!FileSystemUtilsMac::PlanMoveFolderToTemp(FileSystemPath(folder), candidates[id].names, goneFrom[folder],
                                                      isTaken, move)) {
            alive[id] = 0;
            continue;
        }
        QENFolderPlan& plan = wholeFolders[candidates[id].last];
        plan.folder = QENUndoStep(QENUndoStep::kRestoreFolder, folder, move.backup.AsUTF8String(), move.mode,
                                  move.owner, move.group);
        plan.folder.device = move.device;
        plan.folder.inode = move.inode;
        plan.names = candidates[id].names;
        goneFrom[FolderOf(folder)].push_back(folder.substr(folder.find_last_of('/') + 1));
    }
    // A folder found otherwise on disk leaves the others' ranges with a removal that is none of
    // theirs: those are planned file by file instead (their removals would fail the run).
    dropThoseThatDoNotFit([&](std::size_t id) { wholeFolders.erase(candidates[id].last); });
    const auto inWhole = [&](std::size_t at) { return owner[at] >= 0 && alive[static_cast<std::size_t>(owner[at])]; };
    // The other removals, files and folders, in their order: a recovery takes them back newest
    // first, a folder before the files that go back into it.
    std::vector<FileSystemPath> files;
    for (std::size_t at = 0; at < removals.size(); ++at) {
        if (removals[at].kind == Removal::kFile && !inWhole(at))
            files.push_back(FileSystemPath(removals[at].path));
    }
    // What the plan of a whole folder answers is not asked again: its files are there until their
    // commands come, and it is empty once they have all come (else it fails the run).
    for (std::size_t at = 0; at < removals.size(); ++at) {
        if (inWhole(at))
            statements[at]->condition.reset();
    }
    std::vector<QENUndoStep> fileSteps;
    QENDeleteFileCommand::PlanUndos(files, fileSteps, isTaken);
    std::unordered_map<std::string, const QENUndoStep*> byPath;
    for (const QENUndoStep& step : fileSteps)
        byPath[step.path] = &step;
    std::vector<QENUndoStep> steps;
    std::vector<QENFolderPlan> folders;
    for (std::size_t at = 0; at < removals.size(); ++at) {
        const Removal& removal = removals[at];
        QENUndoStep step;
        if (inWhole(at)) {
            const auto whole = wholeFolders.find(at);
            if (whole != wholeFolders.end()) {
                steps.push_back(whole->second.folder);
                folders.push_back(whole->second);
            }
        } else if (removal.kind == Removal::kFile) {
            const auto found = byPath.find(removal.path);
            if (found != byPath.end())
                steps.push_back(*found->second);
        } else if (removal.kind == Removal::kFolder &&
                   QENDeleteDirectoryCommand::PlanUndo(FileSystemPath(removal.path), step)) {
            steps.push_back(step);
        }
    }
    PlanAhead(steps, folders);
}
