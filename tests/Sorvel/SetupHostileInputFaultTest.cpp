// The built Setup given what another user or a wrong setting can plant: property lists nested
// too deep, a lock's half-made semaphore set stamped in the future, a HOME that names no folder.
#include "ExampleMedium.h"

#include "Common/source/xplat/NamedLock.h"
#include "platform/Semaphore.h"
#include "tests/support/DeepLists.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempSystemRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/sem.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

const std::string kDeeper = "\": the property list is nested deeper than 512 levels";

class SetupHostileInputFaultTest : public tolktest::SystemRootTest {
protected:
    void TearDown() override { unsetenv("TOLK_CLOCK_BEHIND"); }

    tolktest::ProgramResult RunSilent(const std::string& instructions, const std::string& deployment = "install")
    {
        tolktest::MakeExampleMedium(medium_, instructions);
        return tolktest::RunCapturingOutput(
            SETUP_PROGRAM, {"--mode=silent", "--installerParent=" + medium_,
                            "--deploymentFile=" TOLK_SOURCE_DIR "/examples/deployment/" + deployment + ".xml"});
    }

    const std::string lists_[2] = {tolktest::DeepBinaryList(100000), tolktest::DeepXmlList(1000000)};
    std::string medium_ = sysroot_.Scratch() + "/medium";
};

}  // namespace

TEST_F(SetupHostileInputFaultTest, ADeepInfoListOfTheMediumsSetupIsReadAsDamaged)
{
    const std::string bundle = sysroot_.Scratch() + "/Setup.app";
    fs::copy(fs::path(SETUP_PROGRAM).parent_path().parent_path().parent_path(), bundle,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const std::string& list : lists_) {
        tolktest::WriteTextFile(bundle + "/Contents/Info.plist", list);
        const tolktest::ProgramResult result =
            tolktest::RunCapturingOutput(bundle + "/Contents/MacOS/Setup", {"--mode=terminal"});
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_THAT(result.errorOutput, HasSubstr(bundle + "/Contents/Info.plist" + kDeeper));
    }
}

TEST_F(SetupHostileInputFaultTest, APayloadsCheckOfADeepVersionListFindsNoVersion)
{
    // Lists another user placed in the shared folder.
    const std::string shared = sysroot_.Path("/Users/Shared/");
    std::string instructions;
    for (int i = 0; i < 2; ++i) {
        tolktest::WriteTextFile(shared + std::to_string(i), lists_[i]);
        instructions += "if (QENGetVersionPlistVersion('" + shared + std::to_string(i) + "') !== undefined) throw 1;\n";
    }
    const tolktest::ProgramResult result = RunSilent(instructions);
    if (geteuid() == 0) {
        EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    }
    EXPECT_THAT(result.errorOutput, HasSubstr(shared + "0" + kDeeper));
    EXPECT_THAT(result.errorOutput, HasSubstr(shared + "1" + kDeeper));
}

TEST_F(SetupHostileInputFaultTest, AHalfMadeLockSetStampedInTheFutureIsTakenOver)
{
    // A Setup died between making the lock's set and giving its value; then the clock went back.
    TOLK_SKIP_WITHOUT_TEST_HOOKS();
    key_t key;
    ASSERT_TRUE(
        platform::MakeIPCKey(sysroot_.Path("/tmp"), static_cast<int>(NamedLock::NameChecksum("TolkSetupLock")), key));
    platform::RemoveSemaphoreSet(platform::OpenSemaphoreSet(key, 0600));
    const int set = semget(key, 2, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(set, 0);
    setenv("TOLK_CLOCK_BEHIND", "3600", 1);
    const tolktest::ProgramResult result = RunSilent("true;\n", "remove");
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    platform::RemoveSemaphoreSet(set);
}

TEST_F(SetupHostileInputFaultTest, AHomeThatDoesNotExistIsNotMade)
{
    setenv("HOME", (sysroot_.Scratch() + "/gone/home").c_str(), 1);
    const tolktest::ProgramResult result = RunSilent("true;\n");
    if (geteuid() == 0) {
        EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    }
    EXPECT_FALSE(fs::exists(sysroot_.Scratch() + "/gone"));
}
