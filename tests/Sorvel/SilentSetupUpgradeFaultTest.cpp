// The built Setup in silent mode when an upgrade cannot delete what the upgraded version stored
// for its removal once the upgrade's records are in.
#include "SilentExampleFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <string>

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

using namespace silenttest;

class SilentSetupUpgradeFaultTest : public SilentExampleTest {};

}  // namespace

TEST_F(SilentSetupUpgradeFaultTest, AnUninstallScriptLeftAfterTheCommitIsToldAndDeletedByTheNextRun)
{
    ASSERT_EQ(Run(medium_ + "/earlier").exitCode, 0);
    const std::string script = Orvex("/Uninstall/" + kSketchbookOne + ".js");
    ASSERT_TRUE(fs::exists(script));

    // The earlier version's script is a mount point in the upgrade's world: it cannot be deleted.
    const auto busy = [script]() {
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(script.c_str(), script.c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    const tolktest::ProgramResult upgrade =
        tolktest::RunCapturingOutput(SETUP_PROGRAM, {"--mode=silent", "--installerParent=" + medium_}, "", "", busy);
    if (upgrade.exitCode == tolktest::RunningProgram::kChildSetUpFailed)
        GTEST_SKIP() << "cannot make a mount here";
    // The upgrade is done (its records are in): it says what it left, and leaves its journal.
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.errorOutput;
    EXPECT_THAT(upgrade.errorOutput, HasSubstr("Setup: the run's records are in, but \"" + script +
                                               "\" could not be deleted (Device or resource busy): the next run of "
                                               "Setup deletes it\n"));
    EXPECT_TRUE(fs::exists(script));

    // The next run finishes it.
    const tolktest::ProgramResult repair = Deploy("repair");
    EXPECT_EQ(repair.exitCode, 0) << repair.errorOutput;
    EXPECT_EQ(repair.errorOutput, "");
    EXPECT_THAT(Tree(Orvex("/Uninstall")), UnorderedElementsAre(kSketchbook + ".js", kBrushes + ".js", kSuite + ".js"));
}
