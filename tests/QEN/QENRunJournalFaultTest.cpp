// A run whose journal cannot have space reserved ahead (the file size limit stands in for a full
// disk) records with writes instead, from the start or from where the reserved space ran out,
// and its journal is read and the run taken back all the same. A mode that a dead run replaced is
// given back only to the file it was read from, whatever another user put at its path since.
#include "QENRunJournalTestSupport.h"

#include "QEN/source/mac/QENChmodCommand.h"
#include "QEN/source/mac/QENCreateDirectoryCommand.h"
#include "QEN/source/mac/QENDeleteDirectoryCommand.h"

#include "Common/source/xplat/RunReport.h"

#include "platform/files/LockedFile.h"

#include "tests/support/OtherUser.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

using namespace qentest;

namespace {

using QENRunJournalFaultTest = RunJournalTest;

}  // namespace

TEST_F(QENRunJournalFaultTest, ARunWhoseJournalSpaceCannotBeReservedRecordsWithWrites)
{
    const std::size_t reserve = platform::LockedFile::kFirstReserve;
    // No space at all; and the first step reserved but not the second, after enough records to
    // fill the first.
    for (const rlim_t limit : {reserve / 16, reserve + reserve / 2}) {
        SCOPED_TRACE(limit);
        tolktest::WriteTextFile(S("chmodded"), "c");
        chmod(S("chmodded").c_str(), 0644);
        DeadRun(
            [&](QENRunJournal& journal) {
                journal.Intend(QENUndoStep(QENUndoStep::kRemoveFile, S("early")));
                tolktest::WriteTextFile(S("early"), "early");
                journal.PerformedAsIntended();
                const std::string filler = S(std::string(200, 'f'));
                for (std::size_t written = 0; limit > reserve && written <= reserve; written += filler.size())
                    journal.Intend(QENUndoStep(QENUndoStep::kRemoveFile, filler));
                chmod(S("chmodded").c_str(), 0600);
                journal.Performed(QENUndoStep(QENUndoStep::kSetMode, S("chmodded"), "", 0644));
                journal.Intend(QENUndoStep(QENUndoStep::kRemoveFile, S("late")));
                tolktest::WriteTextFile(S("late"), "late");
            },
            limit);
        // Written through, without space reserved ahead: no NUL, the last record whole.
        ASSERT_EQ(Journals().size(), 1u);
        const std::string text = tolktest::ReadTextFile(Journals().front());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 0);
        EXPECT_EQ(text.back(), '\n');

        RecoverInterruptedRuns();
        EXPECT_FALSE(std::filesystem::exists(S("early")));
        EXPECT_FALSE(std::filesystem::exists(S("late")));
        EXPECT_EQ(Mode(S("chmodded")), 0644u);
        EXPECT_TRUE(Journals().empty());
    }
}

TEST_F(QENRunJournalFaultTest, ADeadRunsModeGoesBackOnlyToTheFileItWasReadFrom)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    // nobody's home, with a link of his to his folder that holds his own set-id file; once the run
    // died, he points it at his folder that holds root's file.
    for (const char* folder : {"home", "home/A", "home/B"}) {
        tolktest::MakeFolders(S(folder));
        ASSERT_EQ(chown(S(folder).c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    }
    tolktest::WriteTextFile(S("home/A/f"), "root's");
    ASSERT_EQ(chmod(S("home/A/f").c_str(), 0600), 0);
    tolktest::WriteTextFile(S("home/B/f"), "nobody's");
    ASSERT_EQ(chown(S("home/B/f").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    ASSERT_EQ(chmod(S("home/B/f").c_str(), 04777), 0);
    ASSERT_EQ(symlink("B", S("home/L").c_str()), 0);
    ASSERT_EQ(lchown(S("home/L").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    DeadRun([this](QENRunJournal& journal) {
        RecordingLog log;
        QENChmodCommand command(log, FileSystemPath(S("home/L/f")), 0640);
        QENUndoStep step;
        if (!command.UndoBeforePerform(step, QENUndoPlans()))
            _exit(3);
        journal.Intend(step);
        if (!command.Perform())
            _exit(3);
        journal.PerformedAsIntended();
    });
    ASSERT_EQ(Mode(S("home/B/f")), 0640u);
    ASSERT_EQ(unlink(S("home/L").c_str()), 0);
    ASSERT_EQ(symlink("A", S("home/L").c_str()), 0);
    ASSERT_EQ(lchown(S("home/L").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);

    RecoverInterruptedRuns();
    EXPECT_EQ(Mode(S("home/A/f")), 0600u);
    EXPECT_TRUE(Journals().empty()) << log_.Dump();
}

TEST_F(QENRunJournalFaultTest, ARecoveryFollowsNoLinkThatAnotherUserPutInPlaceOfWhatTheRunMade)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    // The dead run made a/b/x in nobody's home; nobody then moved a aside and put there a link to
    // a folder of root's outside.
    tolktest::MakeFolders(S("home"));
    ASSERT_EQ(chown(S("home").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    tolktest::MakeFolders(S("victim/b"));
    tolktest::WriteTextFile(S("victim/b/precious"), "root's");
    DeadRun([this](QENRunJournal& journal) {
        for (const char* made : {"home/a", "home/a/b", "home/a/b/x"}) {
            const std::string path = S(made);
            journal.Intend(
                QENUndoStep(path.back() == 'x' ? QENUndoStep::kRemoveFile : QENUndoStep::kRemoveDirectory, path));
            if (path.back() == 'x')
                tolktest::WriteTextFile(path, "made");
            else if (mkdir(path.c_str(), 0755) != 0)
                _exit(3);
            journal.PerformedAsIntended();
        }
    });
    ASSERT_EQ(rename(S("home/a").c_str(), S("home/aside").c_str()), 0);
    ASSERT_EQ(symlink(S("victim").c_str(), S("home/a").c_str()), 0);
    ASSERT_EQ(lchown(S("home/a").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);

    RunReport::Reset();
    RecoverInterruptedRuns();
    EXPECT_EQ(tolktest::ReadTextFile(S("victim/b/precious")), "root's");
    // What it could not judge stays, and the user is told.
    EXPECT_TRUE(std::filesystem::is_symlink(S("home/a")));
    EXPECT_TRUE(std::filesystem::exists(S("home/aside/b/x")));
    const std::vector<std::string> warnings = RunReport::Gathered().warnings;
    ASSERT_FALSE(warnings.empty()) << log_.Dump();
    EXPECT_THAT(warnings.front(), ::testing::HasSubstr("Refused to follow the symbolic link \"" + S("home/a") + "\""));
    EXPECT_TRUE(Journals().empty());
    RunReport::Reset();
}

TEST_F(QENRunJournalFaultTest, AnUpgradeThatDiedInItsNewFolderGivesTheOldOneBackWhole)
{
    // The dead run moved the old version's file aside, removed its folder, then made the folder
    // anew with the new version's files in it (those not journaled: they go with the folder).
    tolktest::MakeFolders(S("app"));
    chmod(S("app").c_str(), 0750);
    tolktest::WriteTextFile(S("app/f"), "old");
    DeadRun([this](QENRunJournal& journal) {
        std::rename(S("app/f").c_str(), S(".backup").c_str());
        journal.Performed(QENUndoStep(QENUndoStep::kRestoreFile, S("app/f"), S(".backup")));
        rmdir(S("app").c_str());
        journal.Performed(QENUndoStep(QENUndoStep::kRecreateDirectory, S("app"), "", 0750, getuid(), getgid()));
        journal.Intend(QENUndoStep(QENUndoStep::kRemoveDirectory, S("app")));
        mkdir(S("app").c_str(), 0755);
        journal.PerformedAsIntended();
        tolktest::WriteTextFile(S("app/f"), "new");
        tolktest::WriteTextFile(S("app/added"), "new");
    });

    RunReport::Reset();
    RecoverInterruptedRuns();
    EXPECT_EQ(tolktest::ReadTextFile(S("app/f")), "old") << log_.Dump();
    EXPECT_FALSE(std::filesystem::exists(S("app/added")));
    EXPECT_EQ(Mode(S("app")), 0750u);
    EXPECT_FALSE(std::filesystem::exists(S(".backup")));
    EXPECT_THAT(RunReport::Gathered().warnings, ::testing::IsEmpty());
    RunReport::Reset();
}

TEST_F(QENRunJournalFaultTest, ARecoveryTakesBackOnlyWhatTheRunMadeOrRemovedNotWhatWasPutInItsPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of another user need root";
    // nobody's home, with two private folders of root's that an earlier Setup left there, one
    // holding root's file; and a folder of his that the run is to remove.
    tolktest::MakeFolders(S("home/old"));
    tolktest::MakeFolders(S("home/old2"));
    tolktest::MakeFolders(S("home/his"));
    ASSERT_EQ(chown(S("home").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    ASSERT_EQ(chown(S("home/his").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    ASSERT_EQ(chmod(S("home/old").c_str(), 0700), 0);
    ASSERT_EQ(chmod(S("home/old2").c_str(), 0700), 0);
    tolktest::WriteTextFile(S("home/old/secret"), "root's");
    sleep(1);  // what the run makes is made after all of this
    // The dead run made a and b and removed his folder.
    DeadRun([this](QENRunJournal& journal) {
        RecordingLog log;
        std::vector<std::unique_ptr<QENCommand> > commands;
        commands.emplace_back(new QENCreateDirectoryCommand(log, FileSystemPath(S("home/a")), 0755));
        commands.emplace_back(new QENCreateDirectoryCommand(log, FileSystemPath(S("home/b")), 0755));
        commands.emplace_back(new QENDeleteDirectoryCommand(log, FileSystemPath(S("home/his"))));
        for (const std::unique_ptr<QENCommand>& command : commands) {
            QENUndoStep step;
            if (!command->UndoBeforePerform(step, QENUndoPlans()))
                _exit(3);
            journal.Intend(step);
            if (!command->Perform())
                _exit(3);
            if (command->UndoAfterPerform(step))
                journal.Performed(step);
            else
                journal.PerformedAsIntended();
        }
    });
    // Then nobody kept a file of his in a, and put root's old folders in the places of b and of his
    // folder.
    tolktest::WriteTextFile(S("home/a/mine"), "his");
    ASSERT_EQ(chown(S("home/a/mine").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    ASSERT_EQ(rename(S("home/b").c_str(), S("home/b.aside").c_str()), 0);
    ASSERT_EQ(rename(S("home/old").c_str(), S("home/b").c_str()), 0);
    ASSERT_EQ(rename(S("home/old2").c_str(), S("home/his").c_str()), 0);

    RunReport::Reset();
    RecoverInterruptedRuns();
    EXPECT_EQ(tolktest::ReadTextFile(S("home/b/secret")), "root's");
    EXPECT_EQ(tolktest::ReadTextFile(S("home/a/mine")), "his");
    const std::vector<std::string> warnings = RunReport::Gathered().warnings;
    EXPECT_THAT(warnings,
                ::testing::Contains(::testing::HasSubstr("\"" + S("home/a/mine") + "\", which the run did not make")))
        << log_.Dump();
    EXPECT_THAT(warnings, ::testing::Contains(::testing::HasSubstr("not to the folder that the run made")));
    // The removed folder's owner and mode are not given to root's folder in its place.
    struct stat status;
    ASSERT_EQ(lstat(S("home/his").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_THAT(warnings, ::testing::Contains(::testing::HasSubstr("not to a folder made again for it")));
    RunReport::Reset();
}
