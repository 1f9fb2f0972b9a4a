// The built Setup installing the example suite whose payload image holds the entries of real
// packages' trees (absolute links, extended attributes) and hostile ones (pipes, sockets,
// devices), in every form an image takes: the same image installs, or fails the same way,
// whether it is a folder mounted or copied, a tar, a compressed tar, a zip or an ISO file.
#include "SilentExampleFixture.h"

#include "platform/files/DiskImages.h"
#include "platform/files/ExtendedAttributes.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

const char kResources[] = "Assets/Orvex Sketchbook.app/Contents/Resources";

struct Form {
    const char* name;
    bool fileImage;
    platform::DiskImageFormat format;
    bool copied;      // a folder image laid out as a copy: the root does not mount images
    bool attributes;  // the form holds extended attributes
    bool devices;     // the form holds a pipe and a device (and a socket, unless a tar)
};

const Form kForms[] = {
    {"FolderMounted", false, platform::kDiskImageTar, false, true, true},
    {"FolderCopied", false, platform::kDiskImageTar, true, true, true},
    {"Tar", true, platform::kDiskImageTar, false, true, true},
    {"CompressedTar", true, platform::kDiskImageTarGzip, false, true, true},
    {"Zip", true, platform::kDiskImageZip, false, false, false},
    {"ISO", true, platform::kDiskImageISO, false, false, true},
};

void PrintTo(const Form& form, std::ostream* out)
{
    *out << form.name;
}

class SilentSetupImageFormsTest : public silenttest::SilentExampleTest, public ::testing::WithParamInterface<Form> {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root";
        SilentExampleTest::SetUp();
        image_ = medium_ + "/payloads/OrvexSketchbook/OrvexSketchbook.dmg";
    }

    std::string Resource(const std::string& name) const { return image_ + "/" + kResources + "/" + name; }

    // Makes the image the form's.
    void MakeForm()
    {
        const Form& form = GetParam();
        if (form.fileImage) {
            std::string error;
            ASSERT_TRUE(platform::WriteDiskImage(image_, image_ + ".file", form.format, "", error)) << error;
            fs::remove_all(image_);
            fs::rename(image_ + ".file", image_);
        }
        if (form.copied) {
            const std::string settings = sysroot_.Path("/.tolk/platform.plist");
            std::string text = tolktest::ReadTextFile(settings);
            text.replace(text.find("<dict>"), 6, "<dict><key>disk-image-mounts</key><false/>");
            tolktest::WriteTextFile(settings, text);
        }
    }

    // The cause line of a failed run, which was taken back.
    std::string Cause(const tolktest::ProgramResult& result)
    {
        EXPECT_EQ(result.exitCode, 22) << result.errorOutput;
        const std::string::size_type at = result.errorOutput.find("Setup: cause: ");
        EXPECT_NE(at, std::string::npos) << result.errorOutput;
        ExpectNothingOfTheSuite();
        return at == std::string::npos ? "" : result.errorOutput.substr(at, result.errorOutput.find('\n', at) - at);
    }

    std::string image_;
};

// As Debian's packages hold them ("localtime -> /etc/localtime"): the image installs, and its
// script finds the link with its text (and copies it as a link); the file it names, beside the
// image, is read by nothing and stays as it is.
TEST_P(SilentSetupImageFormsTest, AnAbsoluteLinkIsLaidOutWithItsText)
{
    const std::string elsewhere = sysroot_.Scratch() + "/elsewhere";
    tolktest::WriteTextFile(elsewhere, "not the image's");
    chmod(elsewhere.c_str(), 0600);
    fs::create_symlink(elsewhere, image_ + "/localtime");
    const std::string script = image_ + "/Instructions.js";
    tolktest::WriteTextFile(script, tolktest::ReadTextFile(script) +
                                        "\ncheck(QENCopySymlink(assets + '/../localtime', target + '/localtime'), "
                                        "'cannot copy the link');\n");
    MakeForm();

    const tolktest::ProgramResult result = Deploy("install");
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(fs::read_symlink(sysroot_.Path("/Applications/Orvex Sketchbook/localtime")), elsewhere);
    EXPECT_EQ(tolktest::ReadTextFile(elsewhere), "not the image's");
    EXPECT_EQ(Mode(elsewhere), 0600u);
}

// Climbing out by ".." stays refused in every form, also through another link whose text alone
// stays inside; an absolute link beside it does not stand in the way.
TEST_P(SilentSetupImageFormsTest, ALinkThatClimbsOutIsRefused)
{
    fs::create_symlink("/usr", Resource("system"));
    fs::create_symlink("../../..", Resource("assets"));
    fs::create_symlink("assets/../..", Resource("above"));
    MakeForm();
    EXPECT_THAT(Cause(Deploy("install")),
                HasSubstr(std::string("a link leads outside the image: ") + kResources + "/above -> assets/../.."));
}

// Nothing opens a pipe, socket or device of the image (a pipe opened would hold the run), and
// every form refuses the image, naming the entry.
TEST_P(SilentSetupImageFormsTest, AnEntryOfAnotherKindIsRefusedNamingIt)
{
    const Form& form = GetParam();
    if (!form.devices)
        GTEST_SKIP() << "the zip reader takes any entry but a folder or a link for a file";
    ASSERT_EQ(mkfifo(Resource("pipe").c_str(), 0644), 0) << std::strerror(errno);
    ASSERT_EQ(mknod(Resource("device").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << std::strerror(errno);
    if (!form.fileImage || form.format == platform::kDiskImageISO) {  // a tar holds no socket
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket, 0);
        const fs::path here = fs::current_path();
        fs::current_path(image_ + "/" + kResources);  // a socket's path must be short
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "socket");
        const int bound = bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        fs::current_path(here);
        close(socket);
        ASSERT_EQ(bound, 0) << std::strerror(errno);
    }
    MakeForm();
    const std::string refused = std::string("an entry is neither a file, a folder nor a link: ") + kResources + "/";
    EXPECT_THAT(Cause(Deploy("install")), ::testing::AnyOf(HasSubstr(refused + "pipe"), HasSubstr(refused + "device"),
                                                           HasSubstr(refused + "socket")));
}

// Finder information stays with the file in every form that holds extended attributes, as the
// mounted folder image shows it: the script's copy finds and keeps it.
TEST_P(SilentSetupImageFormsTest, FinderInformationStays)
{
    const Form& form = GetParam();
    if (!form.attributes)
        GTEST_SKIP() << form.name << " images hold no extended attributes";
    const std::string finderInfo = "TEXTOrvx" + std::string(24, '\0');
    if (setxattr(Resource("Welcome.txt").c_str(), platform::kFinderInfoAttribute, finderInfo.data(), finderInfo.size(),
                 0) != 0)
        GTEST_SKIP() << "the temporary folder holds no user attributes: " << std::strerror(errno);
    MakeForm();

    const tolktest::ProgramResult result = Deploy("install");
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    char value[64];
    const ssize_t size =
        getxattr(App("/Resources/Welcome.txt").c_str(), platform::kFinderInfoAttribute, value, sizeof(value));
    ASSERT_EQ(size, 32) << std::strerror(errno);
    EXPECT_EQ(std::string(value, 32), finderInfo);
}

INSTANTIATE_TEST_SUITE_P(Forms, SilentSetupImageFormsTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

}  // namespace
