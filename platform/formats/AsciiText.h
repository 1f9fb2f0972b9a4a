// AsciiText: the case of names, tags and extensions that are ASCII by their format, folded by
// ASCII's rules alone. The C library's tolower follows the process's locale, which the wizard's
// toolkit sets from the user's language: under Turkish, "I" does not fold to "i".
#pragma once

#include <string>

namespace platform {

char AsciiLower(char c);
std::string AsciiLowered(std::string text);

}  // namespace platform
