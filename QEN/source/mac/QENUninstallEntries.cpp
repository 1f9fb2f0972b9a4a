#include "QENUninstallEntries.h"

#include <algorithm>

namespace {

void PutLength(std::string& bytes, std::size_t length)
{
    while (length >= 0x80) {
        bytes += static_cast<char>(0x80 | (length & 0x7F));
        length >>= 7;
    }
    bytes += static_cast<char>(length);
}

std::size_t GetLength(const std::string& bytes, std::size_t& at)
{
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return length;
    }
}

// Stores text as the length it shares with last and the rest; last becomes text.
void PutShared(std::string& bytes, const std::string& text, std::string& last)
{
    const std::size_t most = std::min(text.size(), last.size());
    const std::size_t shared =
        static_cast<std::size_t>(std::mismatch(text.begin(), text.begin() + most, last.begin()).first - text.begin());
    PutLength(bytes, shared);
    PutLength(bytes, text.size() - shared);
    bytes.append(text, shared, std::string::npos);
    last = text;
}

// The inverse of PutShared: text is the one before, and becomes the one stored at at.
void GetShared(const std::string& bytes, std::size_t& at, std::string& text)
{
    const std::size_t shared = GetLength(bytes, at);
    const std::size_t rest = GetLength(bytes, at);
    text.resize(shared);
    text.append(bytes, at, rest);
    at += rest;
}

}  // namespace

void QENUninstallEntries::Add(const std::string& command, const std::string& condition)
{
    if (count_ % kGroup == 0) {
        groups_.push_back(bytes_.size());
        lastCommand_.clear();
        lastCondition_.clear();
    }
    PutShared(bytes_, condition, lastCondition_);
    PutShared(bytes_, command, lastCommand_);
    ++count_;
}

bool QENUninstallEntries::WriteLastFirst(const std::function<bool(const char*, std::size_t)>& write) const
{
    std::string command;
    std::string condition;
    std::string texts;  // a group's entries, in the order recorded
    std::vector<std::size_t> ends;
    for (std::size_t group = groups_.size(); group-- > 0;) {
        const std::size_t end = group + 1 < groups_.size() ? groups_[group + 1] : bytes_.size();
        texts.clear();
        ends.clear();
        command.clear();
        condition.clear();
        for (std::size_t at = groups_[group]; at < end;) {
            GetShared(bytes_, at, condition);
            GetShared(bytes_, at, command);
            if (condition.empty()) {
                texts += command;
                texts += '\n';
            } else {
                texts += "if (";
                texts += condition;
                texts += ")\t{\n\t";
                texts += command;
                texts += "\n}\n";
            }
            ends.push_back(texts.size());
        }
        for (std::size_t i = ends.size(); i-- > 0;) {
            const std::size_t begin = i == 0 ? 0 : ends[i - 1];
            if (!write(texts.data() + begin, ends[i] - begin))
                return false;
        }
    }
    return true;
}

void QENUninstallEntries::Clear()
{
    std::string().swap(bytes_);
    std::vector<std::size_t>().swap(groups_);
    std::string().swap(lastCommand_);
    std::string().swap(lastCondition_);
    count_ = 0;
}
