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

const QENUndoStep* QENUndoPlans::Find(QENUndoStep::Kind kind, const std::string& path) const
{
    const auto found = steps_.find(Key(kind, path));
    return found == steps_.end() ? nullptr : &found->second;
}

bool QENUndoPlans::Take(const QENUndoStep& step)
{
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
    return rest;
}
