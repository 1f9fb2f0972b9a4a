// CAPSLoggingUtilities: writes the result of a package-management operation to a log, and says
// what a status of the installation database means.
#pragma once

#include "CAPSQueryUtilities.h"

class LogAppender;

namespace CAPSLoggingUtilities {

// Status, session code, then the conflicting, upgraded and corrupted codes, each list after its
// count; every line at the debug level.
void LogCAPSResult(LogAppender& log, const CAPSQueryUtilities::PackageManagementOperationResult& result);

// What a status means, for a message ("access denied"); empty for a status of no known meaning.
std::string StatusMeaning(capsStatus status);
// The status with its meaning: "status 11 (access denied)".
std::string StatusText(capsStatus status);

}  // namespace CAPSLoggingUtilities
