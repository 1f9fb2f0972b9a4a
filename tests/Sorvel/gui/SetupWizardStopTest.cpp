// The built Setup's wizard on a display of its own (an Xvfb of the test), installing the example
// suite, stopped in the middle of the copy: its display goes away, as it does when the user logs
// out or a remote display drops, or it gets SIGTERM, as from a time-out. The run is cancelled and
// taken back, and Setup ends through its end.
#include "tests/support/Deadline.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempSystemRoot.h"

#include "tests/caps/CapsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

const std::string kBrushes = "{3C1B6E2A-5D47-4F0E-9A61-7B2E8C4D9F10}";
const char kXvfb[] = "/usr/bin/Xvfb";

// How the wizard is stopped, the exit code and the reason it then gives.
struct Stop {
    const char* name;
    int exitCode;
    const char* reason;
};

class SetupWizardStopTest : public tolktest::SystemRootTest, public ::testing::WithParamInterface<Stop> {
protected:
    void SetUp() override
    {
        TOLK_SKIP_WITHOUT_TEST_HOOKS();
        if (access(kXvfb, X_OK) != 0)
            GTEST_SKIP() << "no " << kXvfb;
        medium_ = sysroot_.Scratch() + "/medium";
        tolktest::MakeFolders(medium_);
        for (const char* part : {"Bootstrapper.dmg", "payloads", "resources"})
            fs::copy(std::string(TOLK_SOURCE_DIR "/examples/") + part, medium_ + "/" + part,
                     fs::copy_options::recursive);
        // A user who goes through the pages to the install with what they propose.
        const std::string page = medium_ + "/resources/main.html";
        std::string html = tolktest::ReadTextFile(page);
        html.insert(html.rfind("</body>"),
                    "<script>setInterval(function () {"
                    "  var page = document.body.getAttribute('data-page'), next = document.getElementById('next');"
                    "  if (page === 'licence') document.getElementById('accept').click();"
                    "  if (['welcome', 'licence', 'destination', 'summary'].indexOf(page) >= 0 && !next.disabled)"
                    "    next.click();"
                    "}, 300);</script>");
        tolktest::WriteTextFile(page, html);
        // As an administrator would, so that a user who is not root may install too.
        tolktest::MakeFolders(Orvex("/caps"));
        tolktest::MakeFolders(Orvex("/backup"));
    }
    void TearDown() override
    {
        unsetenv("TOLK_PAUSE_AT");
        unsetenv("TOLK_PAUSE_PIPE");
        if (display_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display_.c_str(), 1);
    }

    // An X server of the test's own, on the first free display, which it names.
    std::unique_ptr<tolktest::RunningProgram> StartDisplay(std::string& name)
    {
        int numbers[2];
        if (pipe(numbers) != 0)
            return nullptr;
        std::unique_ptr<tolktest::RunningProgram> server(
            new tolktest::RunningProgram(kXvfb, {"-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                                         "", "", [&numbers]() { return dup2(numbers[1], 3) == 3; }));
        close(numbers[1]);
        char digits[16] = {};
        const ssize_t got = read(numbers[0], digits, sizeof(digits) - 1);
        close(numbers[0]);
        if (got <= 0)
            return nullptr;
        name = ":" + std::string(digits, static_cast<std::size_t>(got));
        name.erase(name.find_last_not_of('\n') + 1);
        return server;
    }

    std::string Orvex(const std::string& path) const
    {
        return sysroot_.Path("/Library/Application Support/Orvex") + path;
    }

    std::string medium_;
    const std::string display_ = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
};

}  // namespace

TEST_P(SetupWizardStopTest, StoppedDuringTheCopyTheInstallIsCancelledAndEnds)
{
    const Stop stop = GetParam();
    std::string display;
    std::unique_ptr<tolktest::RunningProgram> server = StartDisplay(display);
    ASSERT_TRUE(server) << "Xvfb did not start";
    setenv("DISPLAY", display.c_str(), 1);
    // Held in the copy of the brushes, the first payload after the bootstrapper.
    const std::string pipe = sysroot_.Scratch() + "/pause";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    setenv("TOLK_PAUSE_AT", ("command3@" + kBrushes).c_str(), 1);
    setenv("TOLK_PAUSE_PIPE", pipe.c_str(), 1);
    tolktest::RunningProgram setup(SETUP_PROGRAM, {"--installerParent=" + medium_, "-norespawn"});
    const int paused = setup.OpenWhenPaused(pipe);
    ASSERT_GE(paused, 0) << setup.Wait().errorOutput;

    if (stop.exitCode == 128 + SIGTERM) {
        setup.Signal(SIGTERM);
    } else {
        server->Signal(SIGKILL);
        server->Wait();
    }
    // Let go once the running operation was told to cancel.
    const std::string plainLog = (geteuid() == 0 ? sysroot_.Path("/Library") : sysroot_.Home() + "/Library") +
                                 "/Logs/Orvex/Installers/Orvex Sketchbook 2.0.log";
    const std::string told = std::string(stop.reason) + ": cancelling the running operation.";
    EXPECT_TRUE(
        tolktest::WaitUntil([&]() { return tolktest::ReadTextFile(plainLog).find(told) != std::string::npos; }));
    close(paused);
    const tolktest::ProgramResult result = setup.Wait();

    EXPECT_EQ(result.exitCode, stop.exitCode) << result.output << result.errorOutput;
    EXPECT_THAT(result.output, HasSubstr("End Orvex Setup.  Exit code: " + std::to_string(stop.exitCode) + "\n"));
    EXPECT_THAT(result.errorOutput, HasSubstr(std::string("Setup: ") + stop.reason +
                                              ": the run was cancelled, and what it was doing was taken back\n"));
    // Nothing of the suite, no journal, no image attached, the log finished.
    EXPECT_FALSE(fs::exists(Orvex("/Brushes")));
    EXPECT_FALSE(fs::exists(plainLog));
    capstest::RawDatabase database(Orvex("/caps/caps.db"));
    EXPECT_THAT(database.Rows("SELECT payloadID FROM tolk_collection_payload UNION ALL "
                              "SELECT collectionID FROM tolk_collection"),
                IsEmpty());
    for (const fs::directory_entry& entry : fs::directory_iterator(Orvex("/caps")))
        EXPECT_TRUE(entry.path().extension() != ".journal" && entry.path().filename().string().rfind(".run-", 0) != 0)
            << entry.path();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sysroot_.Path("/private/tmp")))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    EXPECT_TRUE(fs::exists(plainLog + ".gz"));
}

INSTANTIATE_TEST_SUITE_P(Stops, SetupWizardStopTest,
                         ::testing::Values(Stop{"DisplayLost", 14, "the display was lost"},
                                           Stop{"SIGTERM", 128 + SIGTERM, "stopped by SIGTERM"}),
                         [](const ::testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });
