#include "platform/formats/AsciiText.h"

namespace platform {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLowered(std::string text)
{
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}

}  // namespace platform
