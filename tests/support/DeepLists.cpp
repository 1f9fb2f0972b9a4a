#include "tests/support/DeepLists.h"

#include <cstdint>

namespace tolktest {

std::string DeepBinaryList(int levels, int references)
{
    const auto append = [](std::string& bytes, std::uint64_t number, int size) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            bytes += static_cast<char>((number >> shift) & 0xFF);
    };
    // Four-byte offsets and references; object i is an array of object i + 1.
    std::string bytes = "bplist00";
    std::string table;
    for (int i = 0; i < levels; ++i) {
        append(table, bytes.size(), 4);
        const int count = i + 1 < levels ? references : 0;
        bytes += static_cast<char>(0xA0 | count);
        for (int reference = 0; reference < count; ++reference)
            append(bytes, i + 1, 4);
    }
    const std::size_t tableAt = bytes.size();
    bytes += table + std::string(6, '\0') + "\x04\x04";
    append(bytes, levels, 8);  // objects, the top one, where the table lies
    append(bytes, 0, 8);
    append(bytes, tableAt, 8);
    return bytes;
}

std::string DeepXmlList(int levels)
{
    std::string text = "<plist version=\"1.0\">";
    for (int i = 0; i < levels; ++i)
        text += "<array>";
    for (int i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</plist>\n";
}

}  // namespace tolktest
