// SetupPatcher: copies the patch folder that matches the installed Setup's version, found
// beside this program, over the folder of the installed Setup.
#include "patcher/SetupPatcher.h"

#include "platform/ErrorLines.h"
#include "platform/StandardDescriptors.h"
#include "platform/SystemRoot.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace SetupPatcher;

int main(int argc, char* argv[])
{
    platform::HoldClosedStandardDescriptors();
    if (FindArg(argc, argv, "-v") != 0)
        bVerbose = true;

    // A root that cannot be used would be taken as "/": the real installed Setup would be patched.
    std::string rootProblem;
    if (!platform::SystemRoot::CheckEnvironment(rootProblem)) {
        platform::WriteErrorLine("SetupPatcher: ", rootProblem);
        return 1;
    }

    const std::string installed = platform::SystemRoot::Resolve(kInstalledSetupPath);
    const std::uint32_t version = GetBndleVersion(installed);
    Log("Version: %x\n", static_cast<unsigned>(version));
    if (version == 0) {
        std::puts("No ZR7 install setup found");
        return 1;
    }

    const char* patchFolder = nullptr;
    switch (version >> 16) {
    case 0x0100:
        patchFolder = kPatchFolder10;
        break;
    case 0x0101:
        patchFolder = kPatchFolder11;
        break;
    default:
        std::printf("No patch for Setup version %d.%d\n", static_cast<int>(version >> 24),
                    static_cast<int>((version >> 16) & 0xFF));
        return 2;
    }

    // The patch folders lie beside this program, as its own path names it.
    std::string source = (argc > 0 && argv[0] != nullptr) ? argv[0] : "";
    GetParentDir(source);
    AppendPath(source, patchFolder);
    std::string target = installed;
    GetParentDir(target);

    // The version file's path inside the folder copied over: "Setup.app/Contents/Info.plist".
    const std::string versionFile = installed.substr(target.size() + 1) + "/Contents/Info.plist";

    // Run as root, the copy must take nothing that another user can change, and not write through
    // what another user planted in the installed folder where others can write.
    std::string versionBytes;
    std::string refused = RefusedPatch(source, versionFile, versionBytes);
    if (refused.empty())
        refused = PlantedInTarget(source, target);
    if (!refused.empty()) {
        // The cause names what another user may have named: one line, escaped like the errors.
        std::fputs(platform::ErrorLine("", refused + ": nothing was copied").c_str(), stdout);
        return kExitRefused;
    }

    int exitCode = 0;
    ReplacedFiles replaced;
    const std::string unready = ReadyTarget(source, target, versionFile, replaced);
    if (!unready.empty()) {
        platform::WriteErrorLine("SetupPatcher: ", unready);
        exitCode = 1;
    }
    const PatchCopy copy = PlanPatchCopy(source, target, versionFile, bVerbose);
    for (const std::vector<std::string>& command : copy.commands) {
        if (exitCode != 0)
            break;
        Log("Executing command: %s\n", CommandText(command).c_str());
        exitCode = RunCommand(command);
    }
    // Also after a failed copy: what it did replace keeps its owners.
    const std::string unkept = KeepReplaced(replaced);
    if (!unkept.empty()) {
        platform::WriteErrorLine("SetupPatcher: ", unkept);
        if (exitCode == 0)
            exitCode = 1;
    }
    if (exitCode == 0 && !copy.versionFile.empty()) {
        std::string refusal;
        if (const int error = PutVersionFileInPlace(copy, versionBytes, refusal)) {
            if (refusal.empty())
                platform::WriteErrorLine("SetupPatcher: ",
                                         "cannot put \"" + copy.versionFile + "\" in place: " + std::strerror(error));
            else
                platform::WriteErrorLine("SetupPatcher: ", refusal);
            exitCode = 1;
        }
    }
    std::printf("Exit code: %d\n", exitCode);
    return exitCode;
}
