// DatabaseFiles: the SQLite databases that this process keeps, opened where other users may have
// planted links. SQLite opens a database, and the journals it keeps beside it, by their names: it
// is given the name in the folder that the trusted walk reached, spelled as the system reaches
// that folder held open, so that no link on the way is followed by SQLite. Whether the database
// and its folder may be used at all (CheckKeptFileInOwnFolder) is the caller's to judge first.
#pragma once

#include <string>

struct sqlite3;

namespace platform {

// Opens the database at the path with the flags of sqlite3_open_v2 (SQLITE_OPEN_READWRITE,
// perhaps SQLITE_OPEN_CREATE, or SQLITE_OPEN_READONLY), walked as TrustedPath walks to a name and
// opened with SQLITE_OPEN_NOFOLLOW. SQLITE_OK with database set; else the SQLite result code, with
// database null: SQLITE_PERM where the walk is refused (the refusal reported), SQLITE_CANTOPEN
// where the folder cannot be reached.
int OpenDatabase(const std::string& path, int flags, sqlite3*& database);

}  // namespace platform
