// The built Setup removing or upgrading the example suite, stopped right after any of its renames
// (a file or folder just moved aside, before anything else happens), then the power cut: of the
// run's journal only what was flushed stays. And a removal whose journal grows past its first
// reservation, killed as it grows. Each time the next run puts everything back as it was before,
// or finishes the run where its records were in: nothing lost, nothing left in a temporary folder.
#include "SilentExampleFixture.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

class SetupMoveAsideFaultTest : public silenttest::SilentExampleTest {
protected:
    void TearDown() override { std::system(("rm -rf '" + saved_ + "'").c_str()); }

    // A run of Setup under the step killer with the variables given.
    tolktest::ProgramResult Run(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& steps = {})
    {
        std::vector<std::string> all = {"--mode=silent"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return tolktest::RunCapturingOutput(SETUP_PROGRAM, all, "", "", [&steps] {
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
            bool set =
                setenv("LD_PRELOAD", TOLK_STEP_KILLER, 1) == 0 && setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
            for (const auto& variable : steps)
                set = set && setenv(variable.first.c_str(), variable.second.c_str(), 1) == 0;
            return set;
        });
    }
    tolktest::ProgramResult Install(const std::string& parent) { return Run({"--installerParent=" + parent}); }
    // The run that finishes or takes back what a killed one left, and does nothing else.
    tolktest::ProgramResult Recover()
    {
        const std::string nothing = sysroot_.Scratch() + "/nothing.xml";
        tolktest::WriteTextFile(nothing,
                                "<?xml version=\"1.0\" encoding=\"utf-8\"?><Deployment><Payloads/></Deployment>");
        return Run({"--installerParent=" + medium_, "--deploymentFile=" + nothing});
    }

    // Every path below the root but the logs, the database files and the root's temporary folder:
    // kind, mode, owner and contents; and the payloads recorded as installed.
    std::map<std::string, std::string> State()
    {
        std::map<std::string, std::string> found;
        const std::string root = sysroot_.Root();
        for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
            const std::string relative = it->path().lexically_relative(root).string();
            if (relative.rfind("Library/Logs", 0) == 0 || relative.rfind("private/tmp", 0) == 0 ||
                relative.find("Orvex/caps") != std::string::npos ||
                relative.find("Orvex/backup") != std::string::npos) {
                it.disable_recursion_pending();
                continue;
            }
            struct stat info;
            lstat(it->path().c_str(), &info);
            std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);
            if (S_ISREG(info.st_mode))
                what += " " + tolktest::ReadTextFile(it->path().string());
            found[relative] = what;
        }
        for (const std::string& row : InstalledPayloads())
            found["installed " + row] = "";
        return found;
    }
    // What a run left that the next one must have cleared: anything in the root's temporary
    // folder but folders, and journals.
    std::vector<std::string> LeftBehind()
    {
        std::vector<std::string> found;
        for (fs::recursive_directory_iterator it(sysroot_.Path("/private/tmp")), end; it != end; ++it) {
            if (!it->is_directory())
                found.push_back(it->path().string());
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(Orvex("/caps"))) {
            const std::string name = entry.path().filename().string();
            if (name.find("run-") != std::string::npos || name.rfind(".durable-", 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }

    void SaveRoot()
    {
        saved_ = sysroot_.Scratch() + "/saved";
        ASSERT_EQ(std::system(("rm -rf '" + saved_ + "' && cp -a '" + sysroot_.Root() + "' '" + saved_ + "'").c_str()),
                  0);
    }
    void RestoreRoot()
    {
        // A run killed while its payload image was mounted leaves the mount, which the next run
        // would eject: the root is thrown away instead.
        std::ifstream table("/proc/self/mountinfo");
        std::vector<std::string> points;
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string point;
            for (int field = 0; field < 5; ++field)
                fields >> point;
            if (point.rfind(sysroot_.Root() + "/", 0) == 0)
                points.push_back(point);
        }
        for (auto point = points.rbegin(); point != points.rend(); ++point)
            umount2(point->c_str(), MNT_DETACH);
        ASSERT_EQ(std::system(
                      ("rm -rf '" + sysroot_.Root() + "' && cp -a '" + saved_ + "' '" + sysroot_.Root() + "'").c_str()),
                  0);
    }

    // The steps of a traced run: "<number> <call> <path>" lines.
    static std::vector<std::string> Steps(const std::string& trace)
    {
        std::vector<std::string> lines;
        std::istringstream text(tolktest::ReadTextFile(trace));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // What a power cut leaves of the run journals: what the run had flushed (the step killer kept
    // a copy of that at each flush), or nothing.
    void LoseUnflushedJournals()
    {
        std::vector<fs::path> durable;
        for (const fs::directory_entry& entry : fs::directory_iterator(Orvex("/caps"))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".durable-", 0) == 0) {
                durable.push_back(entry.path());
            } else if (name.find("run-") != std::string::npos) {
                struct stat info;
                lstat(entry.path().c_str(), &info);
                const fs::path copy = entry.path().parent_path() / (".durable-" + std::to_string(info.st_ino));
                if (fs::exists(copy))
                    fs::copy_file(copy, entry.path(), fs::copy_options::overwrite_existing);
                else
                    std::ofstream(entry.path(), std::ios::trunc);
            }
        }
        for (const fs::path& path : durable)
            fs::remove(path);
    }

    // The payload that a path or record of the state belongs to: each payload run is taken back
    // or finished whole, whatever becomes of the others.
    static std::string PayloadOf(const std::string& key)
    {
        using namespace silenttest;
        const std::pair<std::string, std::string> owners[] = {{"Orvex Sketchbook", "sketchbook"},
                                                              {kSketchbook, "sketchbook"},
                                                              {kSketchbookOne, "sketchbook"},
                                                              {"Orvex/Brushes", "brushes"},
                                                              {kBrushes, "brushes"},
                                                              {kFontCheck, "font check"},
                                                              {kEarlierSuite, "earlier suite"},
                                                              {kSuite, "suite"}};
        // A record names the suite and the payload: the payload decides.
        for (const auto& owner : owners) {
            if (owner.second != "suite" && owner.second != "earlier suite" &&
                key.find(owner.first) != std::string::npos)
                return owner.second;
        }
        for (const auto& owner : owners) {
            if (key.find(owner.first) != std::string::npos)
                return owner.second;
        }
        return "other";
    }
    // The part of the state that belongs to the payload.
    static std::map<std::string, std::string> PartOf(const std::map<std::string, std::string>& state,
                                                     const std::string& payload)
    {
        std::map<std::string, std::string> part;
        for (const auto& entry : state) {
            if (PayloadOf(entry.first) == payload)
                part.insert(entry);
        }
        return part;
    }

    // Stops the run right after each of its renames from the first that touches a path holding
    // from, cuts the power, and lets the next run put things right: what each payload has then is
    // what it had before the run or what the run gave it, and nothing else.
    void SweepRenames(const std::vector<std::string>& command, const std::string& from)
    {
        SaveRoot();
        const std::map<std::string, std::string> before = State();
        const std::string trace = sysroot_.Scratch() + "/trace";
        const tolktest::ProgramResult whole = Run(command, {{"TOLK_STEP_TRACE", trace}});
        ASSERT_EQ(whole.exitCode, 0) << whole.output << whole.errorOutput;
        const std::map<std::string, std::string> after = State();
        ASSERT_NE(before, after);
        std::set<std::string> payloads;
        for (const auto* state : {&before, &after}) {
            for (const auto& entry : *state)
                payloads.insert(PayloadOf(entry.first));
        }

        std::vector<long> points;
        long base = -1;
        for (const std::string& line : Steps(trace)) {
            std::istringstream fields(line);
            long number = 0;
            std::string call;
            std::string path;
            fields >> number >> call;
            std::getline(fields, path);
            if (base < 0 && path.find(from) != std::string::npos)
                base = number - 1;
            if (base >= 0 && call.rfind("rename", 0) == 0)
                points.push_back(number - base);
        }
        ASSERT_GT(points.size(), 5u);
        for (const long point : points) {
            SCOPED_TRACE(point);
            RestoreRoot();
            const tolktest::ProgramResult killed = Run(command, {{"TOLK_STEP_KILL_FROM", from},
                                                                 {"TOLK_STEP_KILL_AT", std::to_string(point)},
                                                                 {"TOLK_STEP_KILL_AFTER", "1"},
                                                                 {"TOLK_STEP_DURABLE", "1"}});
            // The removals after a payload run go on beside the next one, so a run may count a step
            // or two fewer: then it ends before the point, as it should.
            ASSERT_TRUE(killed.exitCode == -1 || killed.exitCode == 0) << killed.output << killed.errorOutput;
            LoseUnflushedJournals();
            const tolktest::ProgramResult next = Recover();
            EXPECT_TRUE(next.exitCode == 21 || next.exitCode == 0) << next.output << next.errorOutput;
            EXPECT_THAT(next.errorOutput, ::testing::Not(::testing::HasSubstr("not taken back whole")));
            const std::map<std::string, std::string> state = State();
            for (const std::string& payload : payloads) {
                const std::map<std::string, std::string> part = PartOf(state, payload);
                const std::map<std::string, std::string> partBefore = PartOf(before, payload);
                const std::map<std::string, std::string> partAfter = PartOf(after, payload);
                EXPECT_TRUE(part == partBefore || part == partAfter)
                    << payload << " is neither as before the run nor as after it; against before:\n"
                    << Differences(part, partBefore) << "against after:\n"
                    << Differences(part, partAfter) << next.errorOutput;
            }
            ASSERT_THAT(LeftBehind(), IsEmpty());
        }
    }

    // The paths where one state differs from the other (a few).
    static std::string Differences(const std::map<std::string, std::string>& one,
                                   const std::map<std::string, std::string>& other)
    {
        std::string text;
        int shown = 0;
        for (const auto& entry : one) {
            const auto found = other.find(entry.first);
            if ((found == other.end() || found->second != entry.second) && shown++ < 6)
                text += "  " + entry.first +
                        (found == other.end()
                             ? " (only here)"
                             : " (differs: " + entry.second.substr(0, 60) + " | " + found->second.substr(0, 60) + ")") +
                        "\n";
        }
        for (const auto& entry : other) {
            if (one.count(entry.first) == 0 && shown++ < 12)
                text += "  " + entry.first + " (missing)\n";
        }
        return text;
    }

    std::string saved_;
};

}  // namespace

TEST_F(SetupMoveAsideFaultTest, ARemovalStoppedRightAfterAnyRenameLosesNothingEvenInAPowerCut)
{
    ASSERT_EQ(Deploy("install").exitCode, 0);
    SweepRenames({"--installerParent=" + medium_, "--deploymentFile=" + medium_ + "/deployment/remove.xml"},
                 "/Applications/");
}

TEST_F(SetupMoveAsideFaultTest, AnUpgradeStoppedRightAfterAnyRenameLosesNothingEvenInAPowerCut)
{
    ASSERT_EQ(Install(medium_ + "/earlier").exitCode, 0);
    SweepRenames({"--installerParent=" + medium_}, "/Applications/");
}

TEST_F(SetupMoveAsideFaultTest, ARemovalKilledWhileItsJournalGrowsLosesNothing)
{
    // A payload of so many files that the removal's journal outgrows its first reservation.
    const std::string target = sysroot_.Path("/Applications/Orvex Many");
    tolktest::MakeExampleMedium(
        medium_ + "/many",
        "var target = '" + target +
            "';\n"
            "var asset = QENGetProperty('QEN_ASSETS') + '/Orvex Sketchbook.app/Contents/Info.plist';\n"
            "function check(done, what) { if (!done) throw new Error('Many: ' + what); }\n"
            "check(QENCreateDirectory(target, 493), 'folder');\n"
            "QENAddToUninstallScript('QENDeleteDirectory(\"' + target + '\");', '');\n"
            "for (var i = 0; i < 8000; i++) {\n"
            "  var file = target + '/file ' + i;\n"
            "  check(QENCopyFile(asset, file), 'copy ' + i);\n"
            "  QENAddToUninstallScript('QENDeleteFile(\"' + file + '\");', 'QENPathExists(\"' + file + '\")');\n"
            "}\n"
            "check(QENCAPSWritePayloadData(QENGetProperty('sessionID'), QENGetProperty('orvexCode'), 'Many',\n"
            "    'Orvex Many', '1.0', '20240611.1', QENGetProperty('installLanguage'), target, '', false, '', '',\n"
            "    ['sessionID'], [QENGetProperty('sessionID')], [], [], '', QENGetProperty('QEN_PAYLOAD'), 'install'),\n"
            "    'record');\n");
    medium_ += "/many";
    ASSERT_EQ(Install(medium_).exitCode, 0);
    // A file of the user's in the folder keeps it from going aside whole: the files go one by one.
    tolktest::WriteTextFile(target + "/the user's note", "mine");
    const std::vector<std::string> removal = {"--installerParent=" + medium_,
                                              "--deploymentFile=" + Deployment({silenttest::kSketchbook}, "remove")};
    SaveRoot();
    const std::map<std::string, std::string> before = State();
    const std::string trace = sysroot_.Scratch() + "/trace";
    ASSERT_EQ(Run(removal, {{"TOLK_STEP_TRACE", trace}}).exitCode, 0);
    ASSERT_THAT(Tree(target), ::testing::ElementsAre("the user's note"));
    // The journal's reservations, the first when it was made and then each as it grew.
    std::vector<std::string> growth;
    for (const std::string& line : Steps(trace)) {
        if (line.find("allocate") != std::string::npos && line.find("run-") != std::string::npos)
            growth.push_back(line.substr(0, line.find(' ')));
    }
    ASSERT_GE(growth.size(), 2u);
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "right after it grew" : "as it grows");
        RestoreRoot();
        std::map<std::string, std::string> steps = {{"TOLK_STEP_KILL_AT", growth[1]}};
        if (after)
            steps["TOLK_STEP_KILL_AFTER"] = "1";
        ASSERT_EQ(Run(removal, steps).exitCode, -1);
        const tolktest::ProgramResult next = Recover();
        EXPECT_EQ(next.exitCode, 21) << next.output << next.errorOutput;
        EXPECT_TRUE(State() == before);
        EXPECT_THAT(LeftBehind(), IsEmpty());
    }
}

TEST_F(SetupMoveAsideFaultTest, AFolderThatCannotGoAsideWholeFailsItsRemovalWhichIsTakenBack)
{
    // The application's folder of resources goes aside whole with its file, in one rename: when
    // that rename fails, the removal fails and is taken back whole, and the next one finishes.
    ASSERT_EQ(Deploy("install").exitCode, 0);
    const std::map<std::string, std::string> before = State();
    const std::vector<std::string> removal = {"--installerParent=" + medium_,
                                              "--deploymentFile=" + Deployment({silenttest::kSketchbook}, "remove")};
    const tolktest::ProgramResult failed = Run(removal, {{"TOLK_STEP_FAIL", "renameat2:Contents/Resources"}});
    EXPECT_EQ(failed.exitCode, 22) << failed.output << failed.errorOutput;
    EXPECT_THAT(failed.errorOutput, ::testing::HasSubstr("aside with its files"));
    EXPECT_TRUE(State() == before) << Differences(State(), before);
    EXPECT_THAT(LeftBehind(), IsEmpty());
    // Each file's command still logged its own removal and its own rollback.
    const std::string log = Log("Orvex Sketchbook 2.0.log");
    EXPECT_THAT(log, ::testing::HasSubstr("Contents/Resources/Welcome.txt\" to temporary location"));
    EXPECT_THAT(log, ::testing::HasSubstr("Restoring file at \"" + App("/Resources/Welcome.txt")));

    const tolktest::ProgramResult next = Run(removal);
    EXPECT_EQ(next.exitCode, 0) << next.output << next.errorOutput;
    EXPECT_FALSE(fs::exists(App("")));
    EXPECT_THAT(LeftBehind(), IsEmpty());
}
