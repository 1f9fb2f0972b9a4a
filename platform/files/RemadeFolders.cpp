#include "platform/files/RemadeFolders.h"

namespace platform {

namespace {

thread_local RemadeFolders* gInForce = nullptr;

// The path with its empty and "." names left out, so that "a//b/./c/" and "a/b/c" are one place.
std::string Key(const std::string& path)
{
    std::string key = !path.empty() && path[0] == '/' ? "/" : "";
    for (std::string::size_type at = 0; at < path.size();) {
        std::string::size_type end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(at, end - at);
        if (!name.empty() && name != ".")
            key += (key.empty() || key == "/" ? "" : "/") + name;
        at = end + 1;
    }
    return key;
}

}  // namespace

RemadeFolders::RemadeFolders(const struct timespec* runBegan)
    : previous_(gInForce), runBegan_(runBegan != nullptr ? *runBegan : timespec{}), runBeganKnown_(runBegan != nullptr)
{
    gInForce = this;
}

RemadeFolders::~RemadeFolders()
{
    gInForce = previous_;
}

RemadeFolders* RemadeFolders::InForce()
{
    return gInForce;
}

void RemadeFolders::Note(const std::string& path, const ObjectIdentity& folder)
{
    folders_[Key(path)] = folder;
}

const ObjectIdentity* RemadeFolders::At(const std::string& path) const
{
    const auto found = folders_.find(Key(path));
    return found == folders_.end() ? nullptr : &found->second;
}

}  // namespace platform
