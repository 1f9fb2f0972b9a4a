// scripts/check-paths, as scripts/test runs it: the checkout changes the file system by a path
// name only in platform/files/, and each such call planted in a copy elsewhere fails it, naming
// the file and line, while the same call in platform/files/ or on the allow list does not.
#include "tests/support/ProgramRun.h"
#include "tests/support/TempSystemRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PathCheckTest : public tolktest::SystemRootTest {
protected:
    tolktest::ProgramResult Check(const std::string& root)
    {
        return tolktest::RunCapturingOutput("/usr/bin/env",
                                            {"bash", TOLK_SOURCE_DIR "/scripts/check-paths", "--root", root});
    }

    static void Write(const std::string& path, const std::string& text)
    {
        tolktest::MakeFolders(path.substr(0, path.rfind('/')));
        tolktest::WriteTextFile(path, text);
    }
};

}  // namespace

TEST_F(PathCheckTest, TheCheckoutChangesFilesOnlyThroughTheTrustedLayer)
{
    const tolktest::ProgramResult result = Check(TOLK_SOURCE_DIR);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
}

TEST_F(PathCheckTest, EachCallByNameOutsideTheTrustedLayerFailsTheCheck)
{
    const std::string root = sysroot_.Scratch() + "/checkout";
    // The same calls where they belong, in tests, and in ways that change nothing by a name.
    const std::string calls =
        "void F(const char* p, const char* q, int fd) {\n"
        "    ::unlink(p);\n"
        "    rename(p, q);\n"
        "    mkdir(p, 0755);\n"
        "    chown(p, 0, 0);\n"
        "    fopen(p, \"w\");\n"
        "    std::filesystem::remove_all(p);\n"
        "    sqlite3_open_v2(p, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);\n"
        "}\n";
    Write(root + "/platform/files/Changes.cpp", calls);
    Write(root + "/tests/caps/CapsTest.cpp", calls);
    Write(root + "/caps/Reads.cpp",
          "void G(const char* p, int fd) {\n"
          "    fopen(p, \"rb\");\n"
          "    open(p, O_RDONLY | O_CLOEXEC);\n"
          "    unlinkat(fd, \"x\", 0);\n"
          "    sqlite3_open_v2(p, &db, SQLITE_OPEN_READONLY, nullptr);\n"
          "    // unlink(p) in a comment\n"
          "    std::remove(v.begin(), v.end(), 1);\n"
          "}\n");
    tolktest::ProgramResult result = Check(root);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.errorOutput;

    Write(root + "/QEN/source/mac/QENEngine.cpp", calls);
    Write(root + "/Common/source/xplat/Log.cpp", "void H(int fd) { fchmodat(AT_FDCWD, p, 0600, 0); }\n");
    result = Check(root);
    EXPECT_EQ(result.exitCode, 1);
    for (const char* planted :
         {"QENEngine.cpp:2: unlink", "QENEngine.cpp:3: rename", "QENEngine.cpp:4: mkdir", "QENEngine.cpp:5: chown",
          "QENEngine.cpp:6: fopen", "QENEngine.cpp:7: filesystem::remove_all", "QENEngine.cpp:8: sqlite3_open_v2",
          "Common/source/xplat/Log.cpp:1: fchmodat"})
        EXPECT_THAT(result.output, HasSubstr(planted));
    EXPECT_THAT(result.output, Not(HasSubstr("Reads.cpp")));
    EXPECT_THAT(result.output, Not(HasSubstr("CapsTest.cpp")));
    EXPECT_THAT(result.output, Not(HasSubstr("Changes.cpp")));

    // An allowed call passes with its reason; one more of it, or an entry left over, does not.
    Write(root + "/scripts/check-paths.allow", "Common/source/xplat/Log.cpp fchmodat 1 the log's own private folder\n");
    Write(root + "/QEN/source/mac/QENEngine.cpp", "\n");
    result = Check(root);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    Write(root + "/Common/source/xplat/Log.cpp", "\n");
    result = Check(root);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.output, HasSubstr("lower the count"));
}

TEST_F(PathCheckTest, ProgramsStatementsAndTheTrustedLayersCallsByNameFailTheCheckToo)
{
    const std::string root = sysroot_.Scratch() + "/checkout";
    const std::string calls =
        "#include \"platform/files/TrustedChanges.h\"\n"
        "#include \"platform/files/DiskNames.h\"\n"
        "void F(const char* p, const char* q, char* const* argv) {\n"
        "    system(\"rm -rf /var/tmp/x\");\n"
        "    popen(command.c_str(), \"r\");\n"
        "    execl(\"/bin/sh\", \"sh\", \"-c\", \"cd /x && mv a b\", nullptr);\n"
        "    posix_spawnp(&pid, \"cp\", nullptr, nullptr, argv, environ);\n"
        "    const char* const kCopy = \"/usr/bin/rsync\";\n"
        "    sqlite3_exec(db, \"ATTACH DATABASE ? AS other\", 0, 0, 0);\n"
        "    sqlite3_exec(db, \"vacuum main into 'copy.db'\", 0, 0, 0);\n"
        "    archive_read_extract(archive, entry, 0);\n"
        "    g_mkdir_with_parents(p, 0755);\n"
        "    g_file_trash(file, nullptr, &error);\n"
        "    platform::RenameNoReplace(p, q);\n"
        "    RemoveFile(p, refusal);\n"
        "    held->MoveIn(p, \"x\");\n"
        "}\n";
    Write(root + "/platform/files/Changes.cpp", calls);
    Write(root + "/tests/caps/CapsTest.cpp", calls);
    // Programs that change nothing or cannot be judged, hdiutil's verb, and changes through descriptors
    // or by a RemoveFile that is not the trusted layer's.
    Write(root + "/caps/Reads.cpp",
          "void G(int fd) {\n"
          "    popen(\"/bin/ls -l\", \"r\");\n"
          "    execv(program, argv);\n"
          "    args.push_back(\"attach\");\n"
          "    g_file_copy_finish(file, result, &error);\n"
          "    platform::WriteFinderInfo(fd, info);\n"
          "    RemoveFile(p, refusal);\n"
          "    held->MoveIn(fd, \"a\", p, \"x\");\n"
          "}\n");
    tolktest::ProgramResult result = Check(root);
    ASSERT_EQ(result.exitCode, 0) << result.output << result.errorOutput;

    Write(root + "/Sorvel/source/mac/Runs.cpp", calls);
    result = Check(root);
    EXPECT_EQ(result.exitCode, 1);
    int line = 4;
    for (const char* call : {"system", "popen", "execl", "posix_spawnp", "run:/usr/bin/rsync", "sql:ATTACH",
                             "sql:VACUUM-INTO", "archive_read_extract", "g_mkdir_with_parents", "g_file_trash",
                             "platform::RenameNoReplace", "platform::RemoveFile", "HeldFolder::MoveIn"})
        EXPECT_THAT(result.output,
                    HasSubstr("Sorvel/source/mac/Runs.cpp:" + std::to_string(line++) + ": " + call + " "));
    EXPECT_THAT(result.output, Not(HasSubstr("Reads.cpp")));
    EXPECT_THAT(result.output, Not(HasSubstr("CapsTest.cpp")));
    EXPECT_THAT(result.output, Not(HasSubstr("Changes.cpp")));
}
