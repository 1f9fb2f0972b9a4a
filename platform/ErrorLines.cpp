#include "platform/ErrorLines.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

std::string HexEscape(unsigned char byte)
{
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(byte));
    return text;
}

// The length of the well-formed UTF-8 character at the start of the bytes (no overlong form, no
// surrogate, nothing above U+10FFFF), 0 when they begin with none.
std::size_t CharacterLength(const unsigned char* bytes, std::size_t available)
{
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

// How the unit at the start of the bytes is shown; consumed receives its length in the text.
std::string EscapedUnit(const unsigned char* bytes, std::size_t available, std::size_t& consumed)
{
    consumed = 1;
    const unsigned char byte = bytes[0];
    switch (byte) {
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F)
        return HexEscape(byte);
    if (byte < 0x80)
        return std::string(1, static_cast<char>(byte));
    const std::size_t length = CharacterLength(bytes, available);
    if (length == 0)
        return HexEscape(byte);
    consumed = length;
    // U+0080 to U+009F are controls too (a terminal takes some of them for a line's end).
    if (byte == 0xC2 && bytes[1] < 0xA0)
        return HexEscape(bytes[0]) + HexEscape(bytes[1]);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string CutMarker(std::size_t remaining)
{
    return "... [cut: " + std::to_string(remaining) + " more bytes]";
}

}  // namespace

std::string EscapedLineText(const std::string& text, std::size_t limit)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Room for the longest marker this text can need, for the case that it does not fit whole.
    const std::size_t markerRoom = CutMarker(text.size()).size();
    const std::size_t room = limit > markerRoom ? limit - markerRoom : 0;
    std::string shown;
    std::size_t read = 0;
    std::size_t cutShown = 0;
    std::size_t cutRead = 0;
    while (read < text.size() && shown.size() <= limit) {
        std::size_t consumed = 0;
        shown += EscapedUnit(bytes + read, text.size() - read, consumed);
        read += consumed;
        if (shown.size() <= room) {
            cutShown = shown.size();
            cutRead = read;
        }
    }
    if (read == text.size() && shown.size() <= limit)
        return shown;
    shown.resize(cutShown);
    return shown + CutMarker(text.size() - cutRead);
}

std::string ErrorLine(const std::string& prefix, const std::string& text)
{
    const std::size_t limit = kErrorLineLimit > prefix.size() ? kErrorLineLimit - prefix.size() : 0;
    return prefix + EscapedLineText(text, limit) + "\n";
}

void WriteErrorLine(const std::string& prefix, const std::string& text)
{
    const std::string line = ErrorLine(prefix, text);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;  // nobody reads it: nothing more to tell
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace platform
