// The built Setup on a tree of three levels (folders 0755, 0750 and 0700, a file in each) that the
// driver payload's script removes innermost first, as a stored uninstall script does: a removal
// that then fails, an upgrade that puts a new tree in its place and then fails, and such an upgrade
// killed before each of its commands, and a removal killed before each call that changes a file,
// its rollback's included, taken back by the next run. Each time the tree comes back
// as it was, every folder with its mode and owner and every file in it, and nothing stays aside
// in the temporary folder.
#include "ExampleMedium.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempSystemRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

const std::string kSketchbook = "{EAA9F4CF-E360-4950-BA50-519B03622F12}";

class SetupTreeRollbackFaultTest : public tolktest::SystemRootTest {
protected:
    void SetUp() override
    {
        tolktest::MakeFolders(sysroot_.Path("/Library/Application Support/Orvex/caps"));
        Entry("", 0755, 0);
        Entry("/one.txt", 0644, 0);
        Entry("/a", 0750, 1);
        Entry("/a/two.txt", 0600, 1);
        Entry("/a/b", 0700, 2);
        Entry("/a/b/three.txt", 0640, 2);
        before_ = Snapshot();
    }
    void TearDown() override { unsetenv("TOLK_KILL_AT"); }

    // A folder (a name without a dot) or a file of the tree, of the owner where the test is root.
    void Entry(const std::string& name, mode_t mode, uid_t owner)
    {
        const std::string path = tree_ + name;
        if (name.find('.') == std::string::npos) {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        } else {
            tolktest::WriteTextFile(path, "the text of " + name);
        }
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
        }
    }
    // Every entry of the tree: its mode, owner and group, and a file's text.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> entries;
        if (!fs::exists(tree_))
            return entries;
        std::vector<std::string> paths = {tree_};
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree_))
            paths.push_back(entry.path().string());
        for (const std::string& path : paths) {
            struct stat info;
            lstat(path.c_str(), &info);
            std::string text = std::to_string(info.st_mode & 07777) + " " + std::to_string(info.st_uid) + ":" +
                               std::to_string(info.st_gid);
            if (S_ISREG(info.st_mode))
                text += " " + tolktest::ReadTextFile(path);
            entries[path.substr(tree_.size())] = text;
        }
        return entries;
    }
    // What lies aside in the root's temporary folder: any entry but a folder.
    std::vector<std::string> LeftAside() const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sysroot_.Path("/private/tmp"))) {
            if (!entry.is_directory())
                files.push_back(entry.path().string());
        }
        return files;
    }

    // The script: the tree removed innermost first, then for an upgrade a new tree in its place,
    // then the failure.
    void Medium(bool upgrade)
    {
        std::string script = "var t = '" + tree_ +
                             "';\n"
                             "function check(done, what) { if (!done) throw new Error('Tree: ' + what); }\n"
                             "check(QENDeleteFile(t + '/a/b/three.txt'), 'three');\n"
                             "check(QENDeleteDirectory(t + '/a/b'), 'b');\n"
                             "check(QENDeleteFile(t + '/a/two.txt'), 'two');\n"
                             "check(QENDeleteDirectory(t + '/a'), 'a');\n"
                             "check(QENDeleteFile(t + '/one.txt'), 'one');\n"
                             "check(QENDeleteDirectory(t), 'tree');\n";
        if (upgrade)
            script +=
                "var assets = QENGetProperty('QEN_ASSETS') + '/Orvex Sketchbook.app/Contents';\n"
                "check(QENCreateDirectory(t, 493), 'new tree');\n"
                "check(QENCreateDirectory(t + '/a', 493), 'new a');\n"
                "check(QENCreateDirectory(t + '/a/b', 493), 'new b');\n"
                "check(QENCopyFile(assets + '/Info.plist', t + '/a/b/three.txt'), 'new three');\n"
                "check(QENChmodCommand(t + '/a/b/three.txt', 384), 'mode of three');\n"
                "check(QENCreateDirectory(t + '/c', 493), 'new c');\n";
        script += "throw new Error('Tree: the run fails');\n";
        tolktest::MakeExampleMedium(medium_, script);
    }
    // A run of the medium; with steps, under the step killer with those of its variables.
    tolktest::ProgramResult Run(const std::vector<std::string>& more = {},
                                const std::map<std::string, std::string>& steps = {})
    {
        std::vector<std::string> arguments = {"--mode=silent", "--installerParent=" + medium_};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return tolktest::RunCapturingOutput(SETUP_PROGRAM, arguments, "", "", [&steps] {
            if (steps.empty())
                return true;
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
            bool set =
                setenv("LD_PRELOAD", TOLK_STEP_KILLER, 1) == 0 && setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
            for (const auto& variable : steps)
                set = set && setenv(variable.first.c_str(), variable.second.c_str(), 1) == 0;
            return set;
        });
    }
    // The run that takes back what a killed one left, and does nothing else.
    tolktest::ProgramResult Recover(const std::map<std::string, std::string>& steps = {})
    {
        const std::string nothing = sysroot_.Scratch() + "/nothing.xml";
        tolktest::WriteTextFile(nothing,
                                "<?xml version=\"1.0\" encoding=\"utf-8\"?><Deployment><Payloads/></Deployment>");
        return Run({"--deploymentFile=" + nothing}, steps);
    }

    const std::string tree_ = sysroot_.Path("/Applications/Orvex Tree");
    const std::string medium_ = sysroot_.Scratch() + "/medium";
    std::map<std::string, std::string> before_;
};

}  // namespace

TEST_F(SetupTreeRollbackFaultTest, AFailedRemovalOrUpgradeGivesBackEveryFolderOfTheTree)
{
    for (const bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade ? "upgrade" : "removal");
        Medium(upgrade);
        const tolktest::ProgramResult result = Run();
        EXPECT_EQ(result.exitCode, 22) << result.output << result.errorOutput;
        EXPECT_THAT(result.errorOutput, HasSubstr("Tree: the run fails"));
        EXPECT_EQ(Snapshot(), before_);
        EXPECT_THAT(LeftAside(), IsEmpty());
        EXPECT_THAT(result.errorOutput, ::testing::Not(HasSubstr("Refused")));
        fs::remove_all(medium_);
    }
}

TEST_F(SetupTreeRollbackFaultTest, AnUpgradeKilledBeforeAnyOfItsCommandsIsTakenBackWhole)
{
    TOLK_SKIP_WITHOUT_TEST_HOOKS();
    Medium(true);
    for (int command = 2; command <= 10; ++command) {
        SCOPED_TRACE(command);
        setenv("TOLK_KILL_AT", ("command" + std::to_string(command) + "@" + kSketchbook).c_str(), 1);
        const tolktest::ProgramResult killed = Run();
        ASSERT_EQ(killed.exitCode, -1) << killed.output << killed.errorOutput;
        unsetenv("TOLK_KILL_AT");
        const tolktest::ProgramResult next = Recover();
        EXPECT_EQ(next.exitCode, 21) << next.output << next.errorOutput;  // "There is nothing to do."
        EXPECT_EQ(Snapshot(), before_);
        EXPECT_THAT(LeftAside(), IsEmpty());
    }
}

TEST_F(SetupTreeRollbackFaultTest, ARemovalKilledAtAnyStepOfItsOwnOrOfItsRollbackIsTakenBackWhole)
{
    // Every call that changes a file from the first that changes the tree to the removal of the
    // run's journal: the removal's, and those of the rollback after its failure, counted from the
    // first (what the run does before moves with the database and the logs).
    Medium(false);
    const std::string trace = sysroot_.Scratch() + "/steps";
    ASSERT_EQ(Run({}, {{"TOLK_STEP_TRACE", trace}}).exitCode, 22);
    ASSERT_EQ(Snapshot(), before_);
    int steps = 0;
    std::istringstream lines(tolktest::ReadTextFile(trace));
    for (std::string line; std::getline(lines, line);) {
        if (steps == 0 && line.find(tree_) == std::string::npos)
            continue;
        ++steps;
        if (line.find(" unlink") != std::string::npos && line.find("/caps/run-") != std::string::npos)
            break;
    }
    ASSERT_GT(steps, 20);
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE(step);
        const tolktest::ProgramResult killed =
            Run({}, {{"TOLK_STEP_KILL_FROM", tree_}, {"TOLK_STEP_KILL_AT", std::to_string(step)}});
        ASSERT_EQ(killed.exitCode, -1) << killed.output << killed.errorOutput;
        const tolktest::ProgramResult next = Recover();
        EXPECT_EQ(next.exitCode, 21) << next.output << next.errorOutput;
        EXPECT_THAT(next.errorOutput, ::testing::Not(HasSubstr("Refused")));
        ASSERT_EQ(Snapshot(), before_);
        ASSERT_THAT(LeftAside(), IsEmpty());
    }
}

TEST_F(SetupTreeRollbackFaultTest, ARecoveryKilledAtAnyStepIsFinishedByTheNextWithoutAWordOfFailure)
{
    TOLK_SKIP_WITHOUT_TEST_HOOKS();
    // The upgrade killed before its last command, so that its recovery has all the rest to take
    // back; that recovery killed before each of its calls that change the tree.
    Medium(true);
    for (int step = 1; step < 60; ++step) {
        SCOPED_TRACE(step);
        setenv("TOLK_KILL_AT", ("command12@" + kSketchbook).c_str(), 1);
        const tolktest::ProgramResult run = Run();
        ASSERT_EQ(run.exitCode, -1) << run.errorOutput;
        unsetenv("TOLK_KILL_AT");
        const tolktest::ProgramResult killed =
            Recover({{"TOLK_STEP_KILL_FROM", tree_}, {"TOLK_STEP_KILL_AT", std::to_string(step)}});
        const tolktest::ProgramResult next = Recover();
        EXPECT_EQ(next.exitCode, 21) << next.output << next.errorOutput;
        EXPECT_THAT(next.errorOutput, ::testing::Not(HasSubstr("not taken back whole")));
        ASSERT_EQ(Snapshot(), before_);
        ASSERT_THAT(LeftAside(), IsEmpty());
        if (killed.exitCode != -1)
            break;  // the recovery ran to its end
    }
}
