// TrustedPath::Walking: what a walk carries from one name to the next, shared by the walk's
// steps (TrustedPath.cpp) and the judgement of the links it follows (TrustedPathJudgement.cpp).
#pragma once

#include "platform/files/TrustedPath.h"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// What a walk carries from one name to the next.
struct TrustedPath::Walking {
    // The links of another user followed in that user's own folder, innermost last: each must
    // lead to what the same user owns, looked at as soon as the names of its text are walked
    // (when no more names are pending than before them): the folder or last name reached then,
    // or, for a text without names ("/", "."), the folder that it leads to.
    struct Lead {
        std::size_t pendingBefore;
        uid_t owner;
        std::string link;
    };

    // A name of the path itself, taken in a folder, which a ".." of the path that follows takes
    // back: by the path's text, that ".." climbs back into the folder the name was taken in. Where
    // links of another user, followed for the name, made it climb elsewhere, it may climb only into
    // what such a user owns.
    struct PathName {
        dev_t folderDevice;
        ino_t folderInode;
        std::vector<uid_t> linkOwners;
        std::string link;  // the first of those links
    };

    std::vector<std::string> pending;  // the names still to walk, the next one at the back
    std::size_t pathPending = 0;       // how many of them, at the front, are the path's own
    bool pathClimbs = false;           // whether the path holds a ".." (else pathNames stays empty)
    int links = 0;                     // followed so far
    std::vector<Lead> leads;
    std::vector<PathName> pathNames;
};

}  // namespace platform
