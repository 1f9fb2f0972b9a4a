// The judgement of what a walk meets: whether others can write a folder, whether a link may be
// followed and leads to what its owner owns, whether a folder on the way to a kept file may be
// trusted and whether the object at the last name may be written; and the words of a refusal.
#include "platform/files/TrustedPath.h"

#include "platform/files/AccessControlList.h"
#include "platform/files/TrustedPathWalking.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform {

namespace {

bool OfAnotherUser(const struct stat& status)
{
    return status.st_uid != geteuid() && status.st_uid != 0;
}

// Whether users besides its owner can write in the folder by its mode.
bool WritableByMode(const struct stat& folder)
{
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether the object is the business of the other user whose own folder (that nobody else can
// write) holds it: that user may make, change and replace it, as in any folder of their own.
bool OwnersOwn(const struct stat& folder, const struct stat& object)
{
    return OfAnotherUser(folder) && !WritableByMode(folder) && object.st_uid == folder.st_uid;
}

}  // namespace

std::string DescribeUser(uid_t uid)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr && found->pw_name != nullptr)
        return std::string(found->pw_name) + " (" + std::to_string(uid) + ")";
    return std::to_string(uid);
}

bool OthersCanWrite(const struct stat& folder)
{
    return WritableByMode(folder) || OfAnotherUser(folder);
}

std::string OthersByMode(const struct stat& status)
{
    if ((status.st_mode & S_IWOTH) != 0)
        return "every user";
    if ((status.st_mode & S_IWGRP) != 0 && status.st_gid != 0 && status.st_gid != 80)
        return "the group " + std::to_string(status.st_gid);
    return std::string();
}

std::string DescribeObject(const struct stat& status)
{
    std::string what = "a special file";
    if (S_ISLNK(status.st_mode))
        what = "a symbolic link";
    else if (S_ISDIR(status.st_mode))
        what = "a folder";
    else if (S_ISFIFO(status.st_mode))
        what = "a pipe";
    else if (S_ISREG(status.st_mode))
        what = status.st_nlink > 1 ? "a file with " + std::to_string(status.st_nlink) + " names" : "a file";
    return what + " of user " + DescribeUser(status.st_uid);
}

bool TrustedPath::JudgeLink(Walking& walk, const std::string& name, const struct stat& link)
{
    if (!OfAnotherUser(link))
        return true;
    if (kept_) {
        refusal_ = "Refused to read \"" + keptPath_ + "\": the symbolic link \"" + InFolder(name) +
                   "\" on its way belongs to user " + DescribeUser(link.st_uid);
        return false;
    }
    if (!OthersCanWrite(FolderStatus()))
        return true;
    // In a folder of the link's owner that nobody else can write, the link is that user's own,
    // followed as far as what that user owns.
    if (OwnersOwn(FolderStatus(), link)) {
        walk.leads.push_back(Walking::Lead{walk.pending.size(), link.st_uid, InFolder(name)});
        if (!walk.pathNames.empty()) {
            Walking::PathName& taken = walk.pathNames.back();
            if (taken.linkOwners.empty())
                taken.link = InFolder(name);
            taken.linkOwners.push_back(link.st_uid);
        }
        return true;
    }
    refusal_ = "Refused to follow the symbolic link \"" + InFolder(name) + "\" of user " + DescribeUser(link.st_uid) +
               ": it lies in \"" + FolderPath() + "\", a folder that other users can write";
    return false;
}

int TrustedPath::JudgeKeptFolder()
{
    if (!kept_)
        return 0;
    const struct stat& folder = FolderStatus();
    std::string why;
    if (OfAnotherUser(folder))
        why = "belongs to user " + DescribeUser(folder.st_uid);
    else if ((folder.st_mode & S_ISVTX) == 0 && !(why = OthersByAccess(folder_, folder)).empty())
        why = "can be written by " + why;
    if (why.empty())
        return 0;
    refusal_ = "Refused to read \"" + keptPath_ + "\"";
    struct stat found;
    if (lstat(keptPath_.c_str(), &found) == 0)
        refusal_ += ", " + DescribeObject(found);
    refusal_ += ": the folder \"" + FolderPath() + "\" on its way " + why;
    return EPERM;
}

bool TrustedPath::LedToOwnersOwn(Walking& walk, uid_t owner, const std::string& reached)
{
    // Every link whose names are used up, the outer ones of a chain with the innermost.
    for (; !walk.leads.empty() && walk.leads.back().pendingBefore >= walk.pending.size(); walk.leads.pop_back()) {
        const Walking::Lead& lead = walk.leads.back();
        if (lead.owner == owner)
            continue;
        refusal_ = "Refused to follow the symbolic link \"" + lead.link + "\" of user " + DescribeUser(lead.owner) +
                   ": it leads to \"" + reached + "\" of user " + DescribeUser(owner) + ", not to what its owner owns";
        return false;
    }
    return true;
}

int TrustedPath::CheckObject()
{
    struct stat status = nameStatus_;
    if (!nameStatusKnown_ && fstatat(folder_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(status.st_mode))
        return followLast_ ? ELOOP : 0;
    const bool otherNames = !S_ISDIR(status.st_mode) && status.st_nlink > 1;
    if ((!OfAnotherUser(status) && !otherNames) || !OthersCanWrite(FolderStatus()))
        return 0;
    // In a folder of another user that nobody else can write, that user's own objects are theirs
    // to have root change; a second name is still one that user may have given root's file.
    if (OfAnotherUser(status) && !OwnersOwn(FolderStatus(), status)) {
        refusal_ = "Refused to write \"" + NamePath() + "\" of user " + DescribeUser(status.st_uid) +
                   ": it lies in \"" + FolderPath() + "\", a folder that other users can write";
        return EPERM;
    }
    if (otherNames) {
        refusal_ = "Refused to write \"" + NamePath() + "\", which has " + std::to_string(status.st_nlink) +
                   " names: it lies in \"" + FolderPath() + "\", a folder that other users can write";
        return EPERM;
    }
    return 0;
}

}  // namespace platform
