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
