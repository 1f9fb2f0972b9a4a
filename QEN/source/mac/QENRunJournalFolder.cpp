#include "QENRunJournalFolder.h"

#include "Common/source/xplat/FileSystemPath.h"
#include "Common/source/xplat/FileSystemUtils.h"
#include "QENRunJournalFile.h"
#include "caps/caps.h"

#include <exception>

namespace QENRunJournalFolder {

std::string ParentOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<FileSystemPath> entries;
    try {
        if (!FileSystemUtils::ChildrenForDirectory(FileSystemPath(folder), entries))
            return std::vector<std::string>();
    } catch (const std::exception&) {
        return std::vector<std::string>();
    }
    std::vector<std::string> names;
    for (const FileSystemPath& entry : entries) {
        const std::string path = entry.AsUTF8String();
        names.push_back(path.substr(path.find_last_of('/') + 1));
    }
    return names;
}

std::vector<std::string> JournalNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : NamesIn(folder)) {
        if (QENRunJournalFile::IsJournalName(name))
            names.push_back(name);
    }
    return names;
}

std::vector<const char*> NullTerminated(const std::vector<std::string>& names)
{
    std::vector<const char*> list;
    for (const std::string& name : names)
        list.push_back(name.c_str());
    list.push_back(nullptr);
    return list;
}

void ForgetEndedRunMarks(const std::string& folder)
{
    const std::vector<std::string> names = JournalNamesIn(folder);
    const std::vector<const char*> keep = NullTerminated(names);
    capsiSession* session = nullptr;
    if (capsOpenSessionNoCreate(&session) != kCapsOK)
        return;
    if (capsForgetRunMarks(session, keep.data()) == kCapsOK)
        capsSessionCommit(session);
    else
        capsSessionRollback(session);
    capsCloseSession(session);
}

}  // namespace QENRunJournalFolder
