// Property lists whose texts hold a NUL, and damaged ones: read as a failure (never a crash), and
// never written cut short.
#include "platform/formats/PropertyList.h"

#include "tests/support/DeepLists.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace platform;

namespace {

// The binary form of a one-entry dictionary, with the first "X" of its bytes (or "\0X" for a
// UTF-16 text) turned into a NUL.
std::string BinaryWithNul(const std::string& key, const std::string& text, bool utf16)
{
    PropertyValuePtr dictionary = PropertyValue::MakeDictionary();
    dictionary->Set(key, PropertyValue::MakeString(text));
    std::string bytes;
    EXPECT_TRUE(SerializePropertyListBinary(*dictionary, bytes));
    const std::string::size_type at = bytes.find(utf16 ? std::string("\0X", 2) : std::string("X"));
    EXPECT_NE(at, std::string::npos);
    bytes[utf16 ? at + 1 : at] = '\0';
    return bytes;
}

// A binary list {"key": "\u00E9\0b"} whose UTF-16 text holds a NUL, with an entry of the offset
// table that nothing refers to and that points past the end of the list, before the text's.
std::string BinaryWithNulBehindAStrayOffset()
{
    const std::string objects[] = {std::string("\xD1\x02\x03", 3), "\x08", "\x53key",
                                   std::string("\x63\x00\xE9\x00\x00\x00\x62", 7)};
    std::string bytes = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        const std::size_t offset = &object == &objects[1] ? 0xFFFF : bytes.size();
        table += static_cast<char>(offset >> 8);
        table += static_cast<char>(offset & 0xFF);
        bytes += object;
    }
    // The trailer: two-byte offsets, one-byte references, four objects, the first on top.
    std::string trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 1;
    trailer[15] = 4;
    trailer[31] = static_cast<char>(bytes.size());
    return bytes + table + trailer;
}

}  // namespace

TEST(PropertyListFaultTest, DamagedListsAreReadFailuresNeverACrash)
{
    PropertyValuePtr value;
    ASSERT_TRUE(
        ParsePropertyList("<plist version=\"1.0\"><dict><key>cl\xC3\xA9</key><array><string>\xE2\x82\xAC"
                          "</string><string>1.0</string><integer>-7</integer><real>2.5</real><true/><date>"
                          "2004-01-01T00:00:00Z</date><data>AAEC/w==</data><dict><key>k</key><string>v"
                          "</string></dict></array></dict></plist>",
                          value));
    std::string binary;
    std::string xml;
    ASSERT_TRUE(SerializePropertyListBinary(*value, binary) && SerializePropertyListXML(*value, xml));
    const std::string damaged = BinaryWithNulBehindAStrayOffset();
    EXPECT_FALSE(ParsePropertyList(damaged, value));

    // Each seed with bytes changed, cut short or run twice: any answer will do but an abort.
    std::mt19937 next(57);
    for (const std::string& seed : {binary, xml, damaged}) {
        for (int round = 0; round < 3000; ++round) {
            std::string bytes = seed;
            for (int change = 1 + next() % 4; change > 0 && !bytes.empty(); --change) {
                const std::size_t at = next() % bytes.size();
                const unsigned how = next() % 4;
                if (how < 2)
                    bytes[at] = how == 0 ? static_cast<char>(next()) : '\0';
                else if (how == 2)
                    bytes.resize(at);
                else
                    bytes.insert(at, bytes.substr(at, next() % 16));
            }
            ParsePropertyList(bytes, value);
        }
    }
}

TEST(PropertyListFaultTest, TextsWithNulAreReadFailuresAndCannotBeWritten)
{
    const std::string lists[] = {
        BinaryWithNul("key", "aXb", false),          // in an ASCII value
        BinaryWithNul("kXy", "value", false),        // in a key
        BinaryWithNul("key", "\xC3\xA9Xb", true),    // in a UTF-16 value
        BinaryWithNul("key", std::string(40, 'a') + "X", false),  // in a value with a long length
        std::string("<plist version=\"1.0\"><string>a\0b</string></plist>", 48),
    };
    for (const std::string& bytes : lists) {
        PropertyValuePtr value;
        EXPECT_FALSE(ParsePropertyList(bytes, value));
        EXPECT_FALSE(value);
    }
    // The same lists without the NUL are read.
    PropertyValuePtr value;
    std::string bytes = BinaryWithNul("key", "aXb", false);
    bytes[bytes.find(std::string("a\0b", 3)) + 1] = 'X';
    ASSERT_TRUE(ParsePropertyList(bytes, value));
    EXPECT_EQ(value->Get("key")->StringValue(), "aXb");

    PropertyValuePtr withNul = PropertyValue::MakeDictionary();
    withNul->Set("key", PropertyValue::MakeString(std::string("a\0b", 3)));
    EXPECT_FALSE(SerializePropertyListXML(*withNul, bytes));
    PropertyValuePtr keyWithNul = PropertyValue::MakeDictionary();
    keyWithNul->Set(std::string("k\0y", 3), PropertyValue::MakeString("v"));
    EXPECT_FALSE(SerializePropertyListBinary(*keyWithNul, bytes));
}

TEST(PropertyListFaultTest, TextsThatAreNoUTF8AreReadFailuresAndCannotBeWritten)
{
    // In a key or a string of the XML form, in an ASCII string of the binary form (a byte above
    // 0x7F where the list says ASCII), and a stray continuation or a cut sequence.
    std::string binary = BinaryWithNul("key", "aXb", false);
    binary[binary.find(std::string("a\0b", 3)) + 1] = '\x96';
    const std::string lists[] = {
        "<plist version=\"1.0\"><dict><key>\x96</key><string>v</string></dict></plist>",
        "<plist version=\"1.0\"><dict><key>k</key><string>caf\xC3</string></dict></plist>",
        "<plist version=\"1.0\"><array><string>\xED\xA0\x80</string></array></plist>",
        binary,
    };
    for (const std::string& bytes : lists) {
        PropertyValuePtr value;
        EXPECT_FALSE(ParsePropertyList(bytes, value)) << bytes;
        EXPECT_FALSE(value);
    }

    // Made in memory, such texts are not written in either form.
    std::string written;
    PropertyValuePtr badValue = PropertyValue::MakeDictionary();
    badValue->Set("key", PropertyValue::MakeString("\x96"));
    EXPECT_FALSE(SerializePropertyListBinary(*badValue, written));
    EXPECT_FALSE(SerializePropertyListXML(*badValue, written));
    PropertyValuePtr badKey = PropertyValue::MakeDictionary();
    badKey->Set("\x96", PropertyValue::MakeString("v"));
    EXPECT_FALSE(SerializePropertyListBinary(*badKey, written));

    // UTF-8 beyond ASCII reads, and reads back the same from the binary form.
    PropertyValuePtr value;
    ASSERT_TRUE(ParsePropertyList("<plist version=\"1.0\"><dict><key>cl\xC3\xA9</key>"
                                  "<string>\xE2\x82\xAC \xF0\x9F\x98\x80</string></dict></plist>",
                                  value));
    ASSERT_TRUE(SerializePropertyListBinary(*value, written));
    PropertyValuePtr again;
    ASSERT_TRUE(ParsePropertyList(written, again));
    EXPECT_EQ(*again, *value);
    EXPECT_EQ(again->Get("cl\xC3\xA9")->StringValue(), "\xE2\x82\xAC \xF0\x9F\x98\x80");
}

TEST(PropertyListFaultTest, ListsNestedToTheBoundAreReadOneLevelMoreIsRefused)
{
    PropertyValuePtr value;
    std::string cause;
    for (const bool binary : {true, false}) {
        const auto list =
            binary ? tolktest::DeepBinaryList : [](int levels, int) { return tolktest::DeepXmlList(levels); };
        std::string written;
        EXPECT_TRUE(ParsePropertyList(list(512, 1), value, cause) && SerializePropertyListBinary(*value, written) &&
                    ParsePropertyList(written, value))
            << binary;
        EXPECT_FALSE(ParsePropertyList(list(513, 1), value, cause));
        EXPECT_EQ(cause, "the property list is nested deeper than 512 levels");
    }
    // Twenty arrays, each referring to the next twice, unfold into a million.
    EXPECT_FALSE(ParsePropertyList(tolktest::DeepBinaryList(20, 2), value, cause));
    EXPECT_EQ(cause, "the property list refers to its values more often than its size allows");
}
