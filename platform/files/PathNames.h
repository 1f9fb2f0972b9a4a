// PathNames: the names between a path's slashes.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The names of the path in order, empty ones (of a leading, trailing or doubled slash) left out;
// "." and ".." stay as they are.
std::vector<std::string> PathNames(const std::string& path);

}  // namespace platform
