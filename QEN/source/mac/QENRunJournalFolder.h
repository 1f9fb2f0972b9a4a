// QENRunJournalFolder: the folder of the run journals (the installation database's folder) as the
// writer of a journal and the recovery of dead runs both see it: the names in it, its journals,
// and the marks in the installation database of runs whose journals are gone.
#pragma once

#include <string>
#include <vector>

namespace QENRunJournalFolder {

// The folder that holds the path ("/" for a name at the top).
std::string ParentOf(const std::string& path);
// The names in the folder; none when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder);
// The run journals in the folder, by name.
std::vector<std::string> JournalNamesIn(const std::string& folder);
// The names as the database's list of runs to keep takes them (the strings must outlive it).
std::vector<const char*> NullTerminated(const std::vector<std::string>& names);
// Drops from the installation database the marks of the runs whose journals are gone; a run
// still going, or one that waits to be recovered, keeps its own. What cannot be dropped now is
// dropped when a later run ends or Setup starts again.
void ForgetEndedRunMarks(const std::string& folder);

}  // namespace QENRunJournalFolder
