#include "QENFolderRemovals.h"

#include "Common/source/mac/FileSystemUtilsMac.h"
#include "QENUndoPlans.h"

void QENFolderRemovals::Add(const QENFolderPlan& plan)
{
    Drop(plan.folder.path);
    Planned& planned = folders_[plan.folder.path];
    planned.step = plan.folder;
    planned.names = plan.names;
    planned.present.insert(plan.names.begin(), plan.names.end());
}

bool QENFolderRemovals::IsPending(const std::string& folder) const
{
    const auto found = folders_.find(folder);
    return found != folders_.end() && !found->second.removed.empty();
}

bool QENFolderRemovals::NoteRemoved(const std::string& path)
{
    std::string folder;
    std::string name;
    if (!QENUndoPlans::Split(path, folder, name))
        return false;
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return false;
    if (found->second.removed.empty())
        ++pending_;
    found->second.removed.insert(name);
    found->second.present.erase(name);
    return true;
}

bool QENFolderRemovals::IsRemoved(const std::string& path) const
{
    std::string folder;
    std::string name;
    if (pending_ == 0 || !QENUndoPlans::Split(path, folder, name))
        return false;
    const auto found = folders_.find(folder);
    return found != folders_.end() && found->second.removed.count(name) != 0;
}

bool QENFolderRemovals::IsPlannedFile(const std::string& path) const
{
    std::string folder;
    std::string name;
    if (folders_.empty() || !QENUndoPlans::Split(path, folder, name))
        return false;
    const auto found = folders_.find(folder);
    return found != folders_.end() && found->second.present.count(name) != 0;
}

bool QENFolderRemovals::ChildrenOf(const std::string& folder, std::vector<std::string>& names) const
{
    const auto found = folders_.find(folder);
    if (pending_ == 0 || found == folders_.end() || found->second.removed.empty())
        return false;
    names.clear();
    for (const std::string& name : found->second.names) {
        if (found->second.removed.count(name) == 0)
            names.push_back(name);
    }
    return true;
}

bool QENFolderRemovals::Close(const std::string& folder, std::string& why)
{
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return false;
    const Planned planned = found->second;
    Drop(folder);
    if (planned.removed.size() != planned.names.size()) {
        why = "not every file in it was removed";
        return false;
    }
    FileSystemUtilsMac::TempMove move;
    move.source = FileSystemPath(planned.step.path);
    move.backup = FileSystemPath(planned.step.other);
    move.device = planned.step.device;
    move.inode = planned.step.inode;
    if (!FileSystemUtilsMac::MoveFolderToTemp(move, planned.names)) {
        why = "it changed while its files were removed, or it could not be moved aside";
        return false;
    }
    return true;
}

void QENFolderRemovals::Drop(const std::string& folder)
{
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return;
    if (!found->second.removed.empty())
        --pending_;
    folders_.erase(found);
}

std::vector<std::string> QENFolderRemovals::DropPending()
{
    std::vector<std::string> dropped;
    for (auto folder = folders_.begin(); pending_ != 0 && folder != folders_.end();) {
        if (folder->second.removed.empty()) {
            ++folder;
            continue;
        }
        dropped.push_back(folder->first);
        folder = folders_.erase(folder);
        --pending_;
    }
    return dropped;
}

bool QENFolderRemovals::DropAll()
{
    const bool pending = pending_ != 0;
    folders_.clear();
    pending_ = 0;
    return pending;
}
