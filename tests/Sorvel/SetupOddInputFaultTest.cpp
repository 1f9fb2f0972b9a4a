// The built Setup given odd or hostile input: names and texts that would forge or flood the lines
// that scripts read on its standard error, a product name too long for a log's name, and a fresh
// system root whose folders are not Setup's own.
#include "ExampleMedium.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempSystemRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace {

namespace fs = std::filesystem;

class SetupOddInputFaultTest : public tolktest::SystemRootTest {
protected:
    tolktest::ProgramResult Run(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> arguments = {"--mode=silent", "--installerParent=" + medium_};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return tolktest::RunCapturingOutput(SETUP_PROGRAM, arguments);
    }

    // The lines of the standard error; each must be one of Setup's own.
    static std::vector<std::string> ErrorLines(const tolktest::ProgramResult& result)
    {
        std::vector<std::string> lines;
        std::istringstream in(result.errorOutput);
        for (std::string line; std::getline(in, line);) {
            EXPECT_THAT(line, StartsWith("Setup: "));
            EXPECT_LE(line.size(), 4096u);
            lines.push_back(line);
        }
        return lines;
    }

    std::string medium_ = sysroot_.Scratch() + "/medium";
};

}  // namespace

TEST_F(SetupOddInputFaultTest, NoTextMakesALineOfItsOwnOrALineWithoutEnd)
{
    tolktest::MakeExampleMedium(medium_, "true;\n");
    // A name with a line break and a backslash: the cause names it on one line, readable back.
    const std::string named = sysroot_.Scratch() + "/deploy\nSetup: session log: /forged\\";
    const tolktest::ProgramResult forged = Run({"--deploymentFile=" + named});
    EXPECT_EQ(forged.exitCode, 21) << forged.errorOutput;
    const std::vector<std::string> lines = ErrorLines(forged);
    ASSERT_THAT(lines, SizeIs(3)) << forged.errorOutput;
    EXPECT_EQ(lines[1], "Setup: cause: The deployment file \"" + sysroot_.Scratch() +
                            "/deploy\\nSetup: session log: /forged\\\\\" does not exist.");

    // A script's error of 200 KB, of two-byte characters: cut, and said to be, between characters.
    std::string huge;
    for (int i = 0; i < 100 * 1024; ++i)
        huge += "\xC3\xA9";
    tolktest::WriteTextFile(medium_ + "/payloads/OrvexSketchbook/OrvexSketchbook.dmg/Instructions.js",
                            "throw new Error('" + huge + "');\n");
    const tolktest::ProgramResult flooded = Run();
    EXPECT_EQ(flooded.exitCode, 22) << flooded.errorOutput.substr(0, 2000);
    std::string cause;
    for (const std::string& line : ErrorLines(flooded)) {
        if (line.find("Setup: cause: ") == 0)
            cause = line;
    }
    const std::string::size_type start = cause.find("Error: ") + 7;
    const std::string::size_type end = cause.find("... [cut: ");
    ASSERT_NE(end, std::string::npos) << cause.substr(0, 200);
    ASSERT_GT(end, start + 1000);
    EXPECT_EQ(cause.substr(start, end - start), huge.substr(0, end - start));
    EXPECT_EQ((end - start) % 2, 0u);
    EXPECT_THAT(cause, EndsWith(" more bytes]"));
}

TEST_F(SetupOddInputFaultTest, ALongProductNameStillGivesAFinishedLog)
{
    tolktest::MakeExampleMedium(medium_, "true;\n");
    const std::string proxy = medium_ + "/payloads/OrvexSketchbook/OrvexSketchbook.proxy.xml";
    std::string text = tolktest::ReadTextFile(proxy);
    const std::string name = ">Orvex Sketchbook<";
    for (std::string::size_type at = text.find(name); at != std::string::npos; at = text.find(name, at))
        text.replace(at, name.size(), ">" + std::string(260, 'S') + "<");
    tolktest::WriteTextFile(proxy, text);

    const tolktest::ProgramResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    std::vector<std::string> logs;
    for (const fs::directory_entry& entry : fs::directory_iterator(tolktest::SessionLogFolder(sysroot_)))
        logs.push_back(entry.path().filename().string());
    ASSERT_THAT(logs, SizeIs(1));
    EXPECT_THAT(logs[0], StartsWith("SSSS"));
    EXPECT_THAT(logs[0], EndsWith(".log.gz"));
}

TEST_F(SetupOddInputFaultTest, TheFirstRunOnARootChangesNoFolderItDidNotMake)
{
    const std::string support = sysroot_.Path("/Library/Application Support");
    ASSERT_EQ(0, chmod(support.c_str(), 0755));
    tolktest::MakeExampleMedium(medium_, "true;\n");
    const tolktest::ProgramResult result = Run();
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    struct stat info;
    ASSERT_EQ(0, stat(support.c_str(), &info));
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}
