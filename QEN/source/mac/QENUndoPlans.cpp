#include "QENUndoPlans.h"

namespace {

bool Same(const QENUndoStep& one, const QENUndoStep& other)
{
    return one.kind == other.kind && one.path == other.path && one.other == other.other && one.mode == other.mode &&
           one.owner == other.owner && one.group == other.group && one.device == other.device &&
           one.inode == other.inode;
}

}  // namespace

std::string QENUndoPlans::Key(QENUndoStep::Kind kind, const std::string& path)
{
    std::string key(1, static_cast<char>('a' + kind));
    key += path;
    return key;
}

void QENUndoPlans::Add(const QENUndoStep& step)
{
    steps_[Key(step.kind, step.path)] = step;
    if (step.kind == QENUndoStep::kRestoreFile)
        backups_.insert(step.other);
}

bool QENUndoPlans::Split(const std::string& path, std::string& folder, std::string& name)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
    return true;
}

void QENUndoPlans::AddCoveredFolder(const QENUndoStep& folder, const std::vector<std::string>& names)
{
    Covered& covered = covered_[folder.path];
    covered.backup = folder.other;
    covered.names.insert(names.begin(), names.end());
}

bool QENUndoPlans::FindCovered(const std::string& path, QENUndoStep& step) const
{
    std::string folder;
    std::string name;
    if (covered_.empty() || !Split(path, folder, name))
        return false;
    const auto found = covered_.find(folder);
    if (found == covered_.end() || found->second.names.count(name) == 0)
        return false;
    step = QENUndoStep(QENUndoStep::kRestoreFile, path, found->second.backup + "/" + name);
    return true;
}

bool QENUndoPlans::IsCovered(const QENUndoStep& step) const
{
    QENUndoStep covered;
    return step.kind == QENUndoStep::kRestoreFile && FindCovered(step.path, covered) && covered.other == step.other;
}

const QENUndoStep* QENUndoPlans::Find(QENUndoStep::Kind kind, const std::string& path) const
{
    if (steps_.empty())
        return nullptr;
    const auto found = steps_.find(Key(kind, path));
    return found == steps_.end() ? nullptr : &found->second;
}

bool QENUndoPlans::Take(const QENUndoStep& step)
{
    if (IsCovered(step)) {
        std::string folder;
        std::string name;
        Split(step.path, folder, name);
        covered_[folder].names.erase(name);
        return true;
    }
    // (An install plans nothing ahead: no key is made for each of its steps.)
    if (steps_.empty())
        return false;
    const auto found = steps_.find(Key(step.kind, step.path));
    if (found == steps_.end() || !Same(found->second, step))
        return false;
    if (step.kind == QENUndoStep::kRestoreFile)
        backups_.erase(step.other);
    steps_.erase(found);
    return true;
}

std::vector<QENUndoStep> QENUndoPlans::TakeRest()
{
    std::vector<QENUndoStep> rest;
    rest.reserve(steps_.size());
    for (auto& entry : steps_)
        rest.push_back(std::move(entry.second));
    steps_.clear();
    backups_.clear();
    covered_.clear();
    return rest;
}

void QENUndoPlans::DropCoveredIn(const std::string& folder)
{
    covered_.erase(folder);
}
