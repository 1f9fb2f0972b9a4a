// The built Setup stopped from outside in the middle of a silent install of the example suite,
// as a fleet tool's time-out (SIGTERM), Ctrl-C at the terminal (SIGINT) or a closed terminal
// (SIGHUP) stops it: the run is cancelled and taken back, and it ends through its end.
#include "SilentExampleFixture.h"

#include "tests/support/Deadline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using ::testing::HasSubstr;

namespace {

using namespace silenttest;

struct StopSignal {
    int number;
    const char* name;
};

class SilentSetupStopTest : public SilentExampleTest, public ::testing::WithParamInterface<StopSignal> {
protected:
    void SetUp() override
    {
        TOLK_SKIP_WITHOUT_TEST_HOOKS();
        SilentExampleTest::SetUp();
    }
    void TearDown() override
    {
        unsetenv("TOLK_PAUSE_AT");
        unsetenv("TOLK_PAUSE_PIPE");
    }
};

}  // namespace

TEST_P(SilentSetupStopTest, ASignalDuringTheCopyCancelsTheRunAndTakesItBack)
{
    const StopSignal stop = GetParam();
    // Held in the application's copy, after the payloads installed before it.
    const std::string pipe = sysroot_.Scratch() + "/pause";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    setenv("TOLK_PAUSE_AT", ("command3@" + kSketchbook).c_str(), 1);
    setenv("TOLK_PAUSE_PIPE", pipe.c_str(), 1);
    tolktest::RunningProgram setup(SETUP_PROGRAM, {"--mode=silent", "--installerParent=" + medium_});
    const int paused = setup.OpenWhenPaused(pipe);
    ASSERT_GE(paused, 0);
    setup.Signal(stop.number);
    // Let go once the running operation was told to cancel; a second signal meanwhile does not cut
    // the cancel short.
    const std::string plainLog = tolktest::SessionLogFolder(sysroot_) + "/Orvex Sketchbook 2.0.log";
    const std::string told = std::string("stopped by ") + stop.name + ": cancelling the running operation.";
    EXPECT_TRUE(
        tolktest::WaitUntil([&]() { return tolktest::ReadTextFile(plainLog).find(told) != std::string::npos; }));
    setup.Signal(stop.number);
    close(paused);
    const tolktest::ProgramResult result = setup.Wait();

    EXPECT_EQ(result.exitCode, 128 + stop.number) << result.output << result.errorOutput;
    EXPECT_THAT(result.output, HasSubstr("End Orvex Setup.  Exit code: " + std::to_string(128 + stop.number)));
    EXPECT_THAT(result.errorOutput, HasSubstr(std::string("Setup: stopped by ") + stop.name +
                                              ": the run was cancelled, and what it was doing was taken back\n"));
    EXPECT_THAT(result.errorOutput, HasSubstr("what this run installed was taken back."));
    ExpectNothingOfTheSuite();
    // No journal, no image attached, nothing in the root's temporary folder, the log finished.
    for (const fs::directory_entry& entry : fs::directory_iterator(Orvex("/caps")))
        EXPECT_TRUE(entry.path().extension() != ".journal" && entry.path().filename().string().rfind(".run-", 0) != 0)
            << entry.path();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sysroot_.Path("/private/tmp")))
        EXPECT_TRUE(entry.is_directory() && entry.path().filename().string().rfind(".tempdir", 0) != 0) << entry.path();
    EXPECT_FALSE(fs::exists(sysroot_.Path("/dev/disk1"))) << "an image is still attached";
    const std::string log = Log("Orvex Sketchbook 2.0.log");
    EXPECT_THAT(log, HasSubstr(told));
    EXPECT_THAT(log, HasSubstr(std::string("stopped by ") + stop.name + " again: the cancel goes on."));
}

TEST_P(SilentSetupStopTest, ASignalAfterTheLastCommitFindsTheRunDoneAndSaysSo)
{
    // Held once the last payload's run is committed: nothing is left to cancel, and nothing done
    // is undone; the run ends as finished, saying when the signal came.
    const StopSignal stop = GetParam();
    const std::string pipe = sysroot_.Scratch() + "/pause";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    setenv("TOLK_PAUSE_AT", ("committed@" + kSketchbook).c_str(), 1);
    setenv("TOLK_PAUSE_PIPE", pipe.c_str(), 1);
    tolktest::RunningProgram setup(SETUP_PROGRAM, {"--mode=silent", "--installerParent=" + medium_});
    const int paused = setup.OpenWhenPaused(pipe);
    ASSERT_GE(paused, 0);
    setup.Signal(stop.number);
    close(paused);
    const tolktest::ProgramResult result = setup.Wait();

    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    EXPECT_THAT(result.errorOutput, HasSubstr(std::string("Setup: stopped by ") + stop.name +
                                              " when the run's work was done: it finished, and nothing was "
                                              "taken back\n"));
    EXPECT_THAT(InstalledPayloads(), ::testing::Contains(::testing::HasSubstr(kSketchbook)));
}

INSTANTIATE_TEST_SUITE_P(Signals, SilentSetupStopTest,
                         ::testing::Values(StopSignal{SIGTERM, "SIGTERM"}, StopSignal{SIGINT, "SIGINT"},
                                           StopSignal{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<StopSignal>& info) { return std::string(info.param.name); });

namespace {

class SilentSetupInterruptedAttachTest : public SilentExampleTest {};

}  // namespace

TEST_F(SilentSetupInterruptedAttachTest, CtrlCDuringAnAttachLeavesNothingOfIt)
{
    // The disk-image tool, wrapped: once its first attach is done, and before it has answered,
    // Ctrl-C reaches the terminal's process group, that of Setup (as the test starts it). The real
    // tool lies in a root of its own, where it keeps its records and device entries.
    const std::string tool = sysroot_.Path("/usr/bin/hdiutil");
    const std::string realRoot = sysroot_.Path("/.real");
    const std::string marker = sysroot_.Scratch() + "/interrupted";
    fs::create_directories(realRoot + "/usr/bin");
    fs::copy_file(tool, realRoot + "/usr/bin/hdiutil");
    fs::remove(tool);
    tolktest::WriteTextFile(tool,
                            "#!/bin/sh\n"
                            "\"" +
                                realRoot +
                                "/usr/bin/hdiutil\" \"$@\"\n"
                                "status=$?\n"
                                "if [ \"$1\" = attach ] && [ ! -e \"" +
                                marker +
                                "\" ]; then\n"
                                "    : > \"" +
                                marker +
                                "\"\n"
                                "    read -r stat < /proc/$PPID/stat\n"
                                "    set -- $stat\n"
                                "    kill -INT -\"$5\"\n"
                                "fi\n"
                                "exit $status\n");
    fs::permissions(tool, fs::perms(0755));

    const tolktest::ProgramResult result =
        tolktest::RunningProgram(SETUP_PROGRAM, {"--mode=silent", "--installerParent=" + medium_}, "", "", []() {
            return setpgid(0, 0) == 0;
        }).Wait();

    ASSERT_TRUE(fs::exists(marker));
    EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.output << result.errorOutput;
    EXPECT_THAT(result.errorOutput, HasSubstr("Setup: stopped by SIGINT: "));
    EXPECT_THAT(InstalledPayloads(), ::testing::IsEmpty());
    // No record of an attached image, no device entry, no copy in the mount point.
    EXPECT_THAT(Tree(realRoot + "/.tolk/hdiutil"), ::testing::IsEmpty());
    EXPECT_THAT(Tree(realRoot + "/dev"), ::testing::IsEmpty());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sysroot_.Path("/private/tmp")))
        EXPECT_TRUE(entry.is_directory() && entry.path().filename().string().rfind(".tempdir", 0) != 0) << entry.path();
}
