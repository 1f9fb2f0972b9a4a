// QENUninstallEntries: the entries of an uninstall script that a run records, held until it saves
// them, compactly: a payload records one or two per file, each naming its file's full path (in its
// command, and often in its condition too), and the next entry's differ only near their ends.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QENUninstallEntries {
public:
    // An entry as the stored script holds it: "command\n", or with a condition (not empty)
    // "if (condition)\t{\n\tcommand\n}\n".
    void Add(const std::string& command, const std::string& condition);
    std::size_t Count() const { return count_; }
    // Hands the text of each entry to write, the last recorded first; stops at the first that
    // write refuses, and answers whether none was.
    bool WriteLastFirst(const std::function<bool(const char*, std::size_t)>& write) const;
    // Forgets every entry and lets its memory go.
    void Clear();

private:
    // Each entry's condition and command are stored as the length they share with those of the
    // entry before and the rest of their bytes; the first entry of every group of kGroup shares
    // nothing, so that a group reads on its own, and the groups are read last first.
    static const std::size_t kGroup = 256;
    std::string bytes_;
    std::vector<std::size_t> groups_;  // where each group begins in bytes_
    std::size_t count_ = 0;
    std::string lastCommand_;
    std::string lastCondition_;
};
