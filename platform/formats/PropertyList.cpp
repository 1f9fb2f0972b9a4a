#include "platform/formats/PropertyList.h"

#include "platform/formats/UnicodeText.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// Owns a libplist node for the span of one conversion.
struct NodeHolder {
    plist_t node = nullptr;
    ~NodeHolder()
    {
        if (node != nullptr)
            plist_free(node);
    }
};

// The unsigned big-endian number of size bytes at offset; false when it does not fit.
bool ReadNumber(const std::string& bytes, std::uint64_t offset, std::uint64_t size, std::uint64_t& number)
{
    if (size == 0 || size > 8 || offset > bytes.size() || size > bytes.size() - offset)
        return false;
    number = 0;
    for (std::uint64_t i = 0; i < size; ++i)
        number = (number << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return true;
}

// Whether a string object of a binary property list holds a NUL: libplist cuts an ASCII one short
// there without a word, and keeps a UTF-16 one whole with a length that its text does not have.
// Walks the object table that the trailer names; where that does not add up, the scan gives up and
// the lengths that FromNode checks refuse what libplist still reads.
bool BinaryHoldsNulInString(const std::string& bytes)
{
    const std::size_t kTrailer = 32;
    if (bytes.size() < 8 + kTrailer)
        return false;
    const std::uint64_t trailer = bytes.size() - kTrailer;
    const std::uint64_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    std::uint64_t count = 0;
    std::uint64_t table = 0;
    if (!ReadNumber(bytes, trailer + 8, 8, count) || !ReadNumber(bytes, trailer + 24, 8, table) ||
        offsetSize == 0 || offsetSize > 8 || count > bytes.size())
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t offset = 0;
        if (!ReadNumber(bytes, table + i * offsetSize, offsetSize, offset) || offset >= trailer)
            return false;
        const unsigned char marker = static_cast<unsigned char>(bytes[offset]);
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)  // ASCII and UTF-16 strings
            continue;
        std::uint64_t length = marker & 0xF;
        std::uint64_t start = offset + 1;
        if (length == 0xF) {
            // The length follows as an integer object: marker 0x1N, then 2^N bytes.
            if (start >= trailer || (static_cast<unsigned char>(bytes[start]) >> 4) != 0x1)
                return false;
            const std::uint64_t size = std::uint64_t(1) << (static_cast<unsigned char>(bytes[start]) & 0xF);
            if (!ReadNumber(bytes, start + 1, size, length))
                return false;
            start += 1 + size;
        }
        const std::uint64_t unit = kind == 0x5 ? 1 : 2;
        if (length > trailer || start > trailer || length * unit > trailer - start)
            return false;
        for (std::uint64_t at = start; at < start + length * unit; at += unit) {
            if (bytes[at] == '\0' && (unit == 1 || bytes[at + 1] == '\0'))
                return true;
        }
    }
    return false;
}

// How deep a list may nest: its top value is the first level, each value in an array or
// dictionary one level below the container. libplist reads, converts and frees a list by
// recursion, so a deeper one is refused before libplist sees it.
const int kMaxLevels = 512;

// A list refused for its shape, before libplist reads it.
enum class Shape { kFits, kTooDeep, kTooManyValues, kDamaged };

// The number of size bytes at offset as libplist reads a number of that size (big-endian, the last
// eight bytes of a longer one); false when the bytes run past end.
bool ReadSized(const std::string& bytes, std::uint64_t offset, std::uint64_t size, std::uint64_t end,
               std::uint64_t& number)
{
    if (size == 0 || offset > end || size > end - offset)
        return false;
    const std::uint64_t skip = size > 8 ? size - 8 : 0;
    return ReadNumber(bytes, offset + skip, size - skip, number);
}

// The shape of a binary list: the objects reachable from its top, walked without recursion as
// libplist's reader walks them. libplist reads an object once for every reference to it, so the
// values it would make are counted by references, and a list that unfolds into far more values
// than its bytes could hold one by one is refused too. What libplist would refuse anyway (a
// reference or an offset out of range, a cycle) is damage, so that no part of the list is left
// unwalked.
Shape BinaryShape(const std::string& bytes)
{
    const std::size_t kTrailer = 32;
    if (bytes.size() < 8 + kTrailer)
        return Shape::kDamaged;
    const std::uint64_t trailer = bytes.size() - kTrailer;
    const std::uint64_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::uint64_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
    std::uint64_t count = 0;
    std::uint64_t top = 0;
    std::uint64_t table = 0;
    if (!ReadNumber(bytes, trailer + 8, 8, count) || !ReadNumber(bytes, trailer + 16, 8, top) ||
        !ReadNumber(bytes, trailer + 24, 8, table) || count == 0 || offsetSize == 0 || refSize == 0 || top >= count ||
        table < 8 || table >= trailer || count > (trailer - table) / offsetSize)
        return Shape::kDamaged;

    const std::uint64_t maxValues = bytes.size() + 65536;
    enum : std::uint8_t { kUnseen, kOnPath, kDone };
    std::vector<std::uint8_t> state(count, kUnseen);
    std::vector<std::uint16_t> height(count, 0);
    std::vector<std::uint64_t> values(count, 0);
    // The path from the top: an object, where its references start, how many it has, the next.
    struct Step {
        std::uint64_t object;
        std::uint64_t refs;
        std::uint64_t refCount;
        std::uint64_t next;
    };
    std::vector<Step> path;
    // Puts an object on the path, or finishes a leaf at once; false for damage.
    const auto enter = [&](std::uint64_t object) {
        std::uint64_t offset = 0;
        if (!ReadSized(bytes, table + object * offsetSize, offsetSize, trailer, offset) || offset < 8 ||
            offset >= table)
            return false;
        const unsigned char marker = static_cast<unsigned char>(bytes[offset]);
        const unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) {  // arrays, sets and dictionaries hold others
            state[object] = kDone;
            height[object] = 1;
            values[object] = 1;
            return true;
        }
        std::uint64_t items = marker & 0xF;
        std::uint64_t start = offset + 1;
        if (items == 0xF) {
            // The count follows as an integer object: marker 0x1N, then 2^N bytes.
            if (start >= table || (static_cast<unsigned char>(bytes[start]) >> 4) != 0x1)
                return false;
            const std::uint64_t size = std::uint64_t(1) << (static_cast<unsigned char>(bytes[start]) & 0xF);
            if (!ReadSized(bytes, start + 1, size, table, items))
                return false;
            start += 1 + size;
        }
        const std::uint64_t refCount = kind == 0xD ? 2 * items : items;
        if (kind == 0xD && items > std::numeric_limits<std::uint64_t>::max() / 2)
            return false;
        if (start > table || refCount > (table - start) / refSize)
            return false;
        state[object] = kOnPath;
        height[object] = 1;
        values[object] = 1;
        path.push_back(Step{object, start, refCount, 0});
        return true;
    };
    if (!enter(top))
        return Shape::kDamaged;
    while (!path.empty()) {
        if (path.size() > static_cast<std::size_t>(kMaxLevels))
            return Shape::kTooDeep;
        Step& step = path.back();
        if (step.next == step.refCount) {
            const std::uint64_t done = step.object;
            state[done] = kDone;
            path.pop_back();
            if (!path.empty()) {
                const std::uint64_t parent = path.back().object;
                height[parent] = std::max<std::uint16_t>(height[parent], height[done] + 1);
                values[parent] += values[done];
                if (height[parent] > kMaxLevels)
                    return Shape::kTooDeep;
                if (values[parent] > maxValues)
                    return Shape::kTooManyValues;
            }
            continue;
        }
        std::uint64_t child = 0;
        if (!ReadSized(bytes, step.refs + step.next * refSize, refSize, table, child) || child >= count)
            return Shape::kDamaged;
        ++step.next;
        if (state[child] == kOnPath)
            return Shape::kDamaged;  // a list that holds itself
        const std::uint64_t parent = step.object;
        if (state[child] == kUnseen) {
            if (!enter(child))
                return Shape::kDamaged;
            if (state[child] != kDone)
                continue;  // a container, walked now
        }
        height[parent] = std::max<std::uint16_t>(height[parent], height[child] + 1);
        values[parent] += values[child];
        if (height[parent] > kMaxLevels)
            return Shape::kTooDeep;
        if (values[parent] > maxValues)
            return Shape::kTooManyValues;
    }
    return Shape::kFits;
}

// The shape of an XML list, by a light scan of its markup: every element, whatever its name,
// counts as a level (the list's own "plist" element aside), and end tags must match, so that no
// nesting that libplist would read can hide from the count. Comments, processing instructions,
// character data sections and the document type declaration are skipped.
Shape XmlShape(const std::string& text)
{
    std::vector<std::string> open;
    std::string::size_type at = 0;
    const auto skipPast = [&](const char* end) {
        const std::string::size_type found = text.find(end, at);
        if (found == std::string::npos)
            return false;
        at = found + std::strlen(end);
        return true;
    };
    while ((at = text.find('<', at)) != std::string::npos) {
        if (text.compare(at, 4, "<!--") == 0) {
            if (!skipPast("-->"))
                return Shape::kDamaged;
            continue;
        }
        if (text.compare(at, 9, "<![CDATA[") == 0) {
            if (!skipPast("]]>"))
                return Shape::kDamaged;
            continue;
        }
        if (text.compare(at, 2, "<?") == 0) {
            if (!skipPast("?>"))
                return Shape::kDamaged;
            continue;
        }
        // A tag, or a declaration (its internal subset in brackets): up to the '>' outside quotes.
        const bool declaration = text.compare(at, 2, "<!") == 0;
        char quote = 0;
        int brackets = 0;
        std::string::size_type end = at + 1;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (declaration && c == '[') {
                ++brackets;
            } else if (declaration && c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                break;
            }
        }
        if (end >= text.size())
            return Shape::kDamaged;
        if (!declaration) {
            const bool closing = text[at + 1] == '/';
            const std::string::size_type nameStart = at + (closing ? 2 : 1);
            std::string::size_type nameEnd = nameStart;
            while (nameEnd < end && std::strchr(" \t\r\n/", text[nameEnd]) == nullptr)
                ++nameEnd;
            const std::string name = text.substr(nameStart, nameEnd - nameStart);
            if (closing) {
                if (open.empty() || open.back() != name)
                    return Shape::kDamaged;
                open.pop_back();
            } else if (text[end - 1] != '/') {
                open.push_back(name);
                if (open.size() > static_cast<std::size_t>(kMaxLevels) + 1)
                    return Shape::kTooDeep;
            }
        }
        at = end + 1;
    }
    return Shape::kFits;
}

// Whether a key or string is strict UTF-8 without a NUL: only such text is read back whole from
// both forms (the binary form keeps other text as UTF-16 that no reader decodes again).
bool IsPlainText(const std::string& text)
{
    UnicodeText decoded;
    return UnicodeText::FromUTF8(text, decoded);
}

// The text of a string node, by its stored length: false where that length is not the length of
// its text (a UTF-16 text of a damaged binary list that holds a NUL), on which libplist's copying
// getter would abort.
bool StringText(plist_t node, std::string& text)
{
    std::uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (value == nullptr || std::strlen(value) != length)
        return false;
    text.assign(value, length);
    return true;
}

// The same for a dictionary's key, which libplist hands out only by a getter that aborts on such
// a length: the key's XML form is written with its stored length, so a NUL in it is a length
// that its text does not have. Only a key found whole is read.
bool KeyText(plist_t key, std::string& text)
{
    if (key == nullptr || plist_get_node_type(key) != PLIST_KEY)
        return false;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(key, &xml, &length);
    if (xml == nullptr)
        return false;
    const bool whole = std::memchr(xml, '\0', length) == nullptr;
    plist_to_xml_free(xml);
    if (!whole)
        return false;
    char* value = nullptr;
    plist_get_key_val(key, &value);
    if (value == nullptr)
        return false;
    text = value;
    std::free(value);
    return true;
}

PropertyValuePtr FromNode(plist_t node, int depth)
{
    if (node == nullptr || depth >= kMaxLevels)
        return PropertyValuePtr();
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyValue::MakeBoolean(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer in 64 unsigned bits; negative numbers come back through
        // the two's-complement reading.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyValue::MakeInteger(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyValue::MakeReal(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::string text;
        const bool read = plist_get_node_type(node) == PLIST_STRING ? StringText(node, text) : KeyText(node, text);
        if (!read || !IsPlainText(text))
            return PropertyValuePtr();
        return PropertyValue::MakeString(text);
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return PropertyValue::MakeDate(seconds + microseconds / 1e6);
    }
    case PLIST_DATA: {
        char* value = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        std::vector<std::uint8_t> bytes(value, value + length);
        std::free(value);
        return PropertyValue::MakeData(bytes);
    }
    case PLIST_ARRAY: {
        PropertyValuePtr result = PropertyValue::MakeArray();
        const std::uint32_t count = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < count; ++i) {
            PropertyValuePtr item = FromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return PropertyValuePtr();
            result->ArrayItems().push_back(item);
        }
        return result;
    }
    case PLIST_DICT: {
        PropertyValuePtr result = PropertyValue::MakeDictionary();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        if (iterator == nullptr)
            return result;
        bool whole = true;
        for (std::uint32_t count = plist_dict_get_size(node); whole && count > 0; --count) {
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, nullptr, &item);
            std::string name;
            PropertyValuePtr value = FromNode(item, depth + 1);
            whole = value && KeyText(plist_dict_item_get_key(item), name) && IsPlainText(name);
            if (whole)
                result->DictionaryItems()[name] = value;
        }
        // A key left without a value: libplist's XML reader keeps one (its keys are whole, unlike
        // a binary list's, whose reader never leaves one).
        char* dangling = nullptr;
        if (whole)
            plist_dict_next_item(node, iterator, &dangling, nullptr);
        std::free(iterator);
        if (!whole || dangling != nullptr) {
            std::free(dangling);
            return PropertyValuePtr();
        }
        return result;
    }
    default:
        return PropertyValuePtr();
    }
}

plist_t ToNode(const PropertyValue& value, int depth)
{
    if (depth >= kMaxLevels)
        return nullptr;
    switch (value.GetType()) {
    case PropertyValue::kString:
        // A NUL would cut the value short without a word, and bytes that are no UTF-8 would be
        // written as text that cannot be read back: such a value cannot be written.
        if (!IsPlainText(value.StringValue()))
            return nullptr;
        return plist_new_string(value.StringValue().c_str());
    case PropertyValue::kInteger:
        return plist_new_uint(static_cast<std::uint64_t>(value.IntegerValue()));
    case PropertyValue::kReal:
        return plist_new_real(value.RealValue());
    case PropertyValue::kBoolean:
        return plist_new_bool(value.BooleanValue() ? 1 : 0);
    case PropertyValue::kDate: {
        const double seconds = value.DateValue();
        if (!(seconds > std::numeric_limits<std::int32_t>::min() && seconds < std::numeric_limits<std::int32_t>::max()))
            return nullptr;
        const auto whole = static_cast<std::int32_t>(seconds);
        const auto micro = static_cast<std::int32_t>((seconds - whole) * 1e6);
        return plist_new_date(whole, micro);
    }
    case PropertyValue::kData: {
        const std::vector<std::uint8_t>& bytes = value.DataValue();
        return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case PropertyValue::kArray: {
        plist_t array = plist_new_array();
        for (const PropertyValuePtr& item : value.ArrayItems()) {
            plist_t node = item ? ToNode(*item, depth + 1) : nullptr;
            if (node == nullptr) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, node);
        }
        return array;
    }
    case PropertyValue::kDictionary: {
        plist_t dictionary = plist_new_dict();
        for (const auto& entry : value.DictionaryItems()) {
            plist_t node = entry.second && IsPlainText(entry.first) ? ToNode(*entry.second, depth + 1) : nullptr;
            if (node == nullptr) {
                plist_free(dictionary);
                return nullptr;
            }
            plist_dict_set_item(dictionary, entry.first.c_str(), node);
        }
        return dictionary;
    }
    }
    return nullptr;
}

}  // namespace

PropertyValuePtr PropertyValue::MakeString(const std::string& value)
{
    PropertyValuePtr result(new PropertyValue(kString));
    result->string_ = value;
    return result;
}

PropertyValuePtr PropertyValue::MakeInteger(std::int64_t value)
{
    PropertyValuePtr result(new PropertyValue(kInteger));
    result->integer_ = value;
    return result;
}

PropertyValuePtr PropertyValue::MakeReal(double value)
{
    PropertyValuePtr result(new PropertyValue(kReal));
    result->real_ = value;
    return result;
}

PropertyValuePtr PropertyValue::MakeBoolean(bool value)
{
    PropertyValuePtr result(new PropertyValue(kBoolean));
    result->integer_ = value ? 1 : 0;
    return result;
}

PropertyValuePtr PropertyValue::MakeDate(double secondsSince2001)
{
    PropertyValuePtr result(new PropertyValue(kDate));
    result->real_ = secondsSince2001;
    return result;
}

PropertyValuePtr PropertyValue::MakeData(const std::vector<std::uint8_t>& value)
{
    PropertyValuePtr result(new PropertyValue(kData));
    result->data_ = value;
    return result;
}

PropertyValuePtr PropertyValue::MakeArray()
{
    return PropertyValuePtr(new PropertyValue(kArray));
}

PropertyValuePtr PropertyValue::MakeDictionary()
{
    return PropertyValuePtr(new PropertyValue(kDictionary));
}

ConstPropertyValuePtr PropertyValue::Get(const std::string& key) const
{
    if (type_ != kDictionary)
        return ConstPropertyValuePtr();
    Dictionary::const_iterator found = dictionary_.find(key);
    if (found == dictionary_.end())
        return ConstPropertyValuePtr();
    return found->second;
}

bool PropertyValue::GetString(const std::string& key, std::string& value) const
{
    ConstPropertyValuePtr item = Get(key);
    if (!item || item->GetType() != kString)
        return false;
    value = item->StringValue();
    return true;
}

void PropertyValue::Set(const std::string& key, const PropertyValuePtr& value)
{
    if (type_ == kDictionary)
        dictionary_[key] = value;
}

PropertyValuePtr PropertyValue::Clone() const
{
    PropertyValuePtr copy(new PropertyValue(*this));
    for (PropertyValuePtr& item : copy->array_)
        item = item ? item->Clone() : item;
    for (auto& entry : copy->dictionary_)
        entry.second = entry.second ? entry.second->Clone() : entry.second;
    return copy;
}

bool PropertyValue::operator==(const PropertyValue& other) const
{
    if (type_ != other.type_ || string_ != other.string_ || integer_ != other.integer_ || real_ != other.real_ ||
        data_ != other.data_ || array_.size() != other.array_.size() ||
        dictionary_.size() != other.dictionary_.size())
        return false;
    for (std::size_t i = 0; i < array_.size(); ++i) {
        if (!array_[i] || !other.array_[i] || *array_[i] != *other.array_[i])
            return false;
    }
    Dictionary::const_iterator left = dictionary_.begin();
    Dictionary::const_iterator right = other.dictionary_.begin();
    for (; left != dictionary_.end(); ++left, ++right) {
        if (left->first != right->first || !left->second || !right->second || *left->second != *right->second)
            return false;
    }
    return true;
}

bool ParsePropertyList(const std::string& bytes, PropertyValuePtr& value)
{
    std::string cause;
    return ParsePropertyList(bytes, value, cause);
}

bool ParsePropertyList(const std::string& bytes, PropertyValuePtr& value, std::string& cause)
{
    cause.clear();
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    NodeHolder holder;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    const bool binary = plist_is_binary(bytes.data(), length);
    // A string with a NUL in it cannot be read whole; XML allows no NUL at all.
    if (binary ? BinaryHoldsNulInString(bytes)
               : bytes.find("<plist") == std::string::npos || bytes.find('\0') != std::string::npos)
        return false;
    switch (binary ? BinaryShape(bytes) : XmlShape(bytes)) {
    case Shape::kFits:
        break;
    case Shape::kTooDeep:
        cause = "the property list is nested deeper than " + std::to_string(kMaxLevels) + " levels";
        return false;
    case Shape::kTooManyValues:
        cause = "the property list refers to its values more often than its size allows";
        return false;
    case Shape::kDamaged:
        return false;
    }
    if (binary)
        plist_from_bin(bytes.data(), length, &holder.node);
    else
        plist_from_xml(bytes.data(), length, &holder.node);
    if (holder.node == nullptr)
        return false;
    PropertyValuePtr result = FromNode(holder.node, 0);
    if (!result)
        return false;
    value = result;
    return true;
}

bool SerializePropertyListXML(const PropertyValue& value, std::string& bytes)
{
    NodeHolder holder;
    holder.node = ToNode(value, 0);
    if (holder.node == nullptr)
        return false;
    char* text = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(holder.node, &text, &length);
    if (text == nullptr)
        return false;
    bytes.assign(text, length);
    plist_to_xml_free(text);
    return true;
}

bool SerializePropertyListBinary(const PropertyValue& value, std::string& bytes)
{
    NodeHolder holder;
    holder.node = ToNode(value, 0);
    if (holder.node == nullptr)
        return false;
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(holder.node, &data, &length);
    if (data == nullptr)
        return false;
    bytes.assign(data, length);
    plist_to_bin_free(data);
    return true;
}

}  // namespace platform
