#include "platform/files/PathNames.h"

namespace platform {

std::vector<std::string> PathNames(const std::string& path)
{
    std::vector<std::string> names;
    std::string::size_type start = 0;
    while (start < path.size()) {
        std::string::size_type end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace platform
