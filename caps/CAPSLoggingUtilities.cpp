#include "CAPSLoggingUtilities.h"

#include "Common/source/xplat/LogAppender.h"

#include <boost/format.hpp>

namespace CAPSLoggingUtilities {

namespace {

void LogCodes(LogAppender& log, const char* heading, const CAPSQueryUtilities::OrvexCodeSet& codes)
{
    log.AppendToLog(LogAppender::kLogDebug, (boost::format(heading) % codes.size()).str());
    for (const std::string& code : codes)
        log.AppendToLog(LogAppender::kLogDebug, (boost::format("\t%1%") % code).str());
}

}  // namespace

std::string StatusMeaning(capsStatus status)
{
    switch (status) {
    case kCapsOK:
        return "no error";
    case kCapsFailure:
        return "a failure: the database is not open, has no folder, or a statement of it failed";
    case kCapsNoMemory:
        return "out of memory";
    case kCapsIOError:
        return "an I/O error: a file that cannot be read or written or is damaged, a full disk, a folder on the way "
               "that is no folder, or a backup copy that failed";
    case kCapsSchemaMissing:
        return "a database of an unknown version";
    case kCapsConstraint:
        return "the record is there already, or a rule of the database refused the change";
    case kCapsNotFound:
        return "no such record or file";
    case kCapsNoStore:
        return "no database is open";
    case kCapsBadArgument:
        return "a value that the database does not take";
    case kCapsAccessDenied:
        return "access denied";
    case kCapsDatabaseError:
        return "an error of the database";
    case kCapsSchemaTooNew:
        return "a database of a newer version";
    case kCapsBusy:
        return "another process holds the database";
    case kCapsInstallConflict:
        return "an installed payload is in the way";
    default:
        return std::string();
    }
}

std::string StatusText(capsStatus status)
{
    const std::string meaning = StatusMeaning(status);
    return "status " + std::to_string(status) + (meaning.empty() ? "" : " (" + meaning + ")");
}

void LogCAPSResult(LogAppender& log, const CAPSQueryUtilities::PackageManagementOperationResult& result)
{
    log.AppendToLog(LogAppender::kLogDebug, std::string("CAPS package manipulation result"));
    log.AppendToLog(LogAppender::kLogDebug, (boost::format("CAPS return code: %1%") % result.status).str());
    log.AppendToLog(LogAppender::kLogDebug, (boost::format("Session OrvexCode: %1%") % result.sessionCode).str());
    LogCodes(log, "Conflicts: %1%", result.conflicts);
    LogCodes(log, "Upgraded: %1%", result.upgraded);
    LogCodes(log, "Corrupted: %1%", result.corrupted);
}

}  // namespace CAPSLoggingUtilities
