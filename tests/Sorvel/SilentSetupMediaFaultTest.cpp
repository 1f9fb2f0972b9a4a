// The built Setup installing the example suite with trees and images that a payload maker may
// hand it: a payload is installed as it is, or the run fails, names its cause and is taken back.
#include "SilentExampleFixture.h"

#include "platform/files/DiskImages.h"

#include <boost/crc.hpp>

#include <lzma.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

const char kResources[] = "/Assets/Orvex Sketchbook.app/Contents/Resources";

// Valid names of every odd kind, each file holding its own name.
const std::vector<std::string> kOddNames = {"a\001b\tc",    "q\"'uote",         "line\xE2\x80\xA8sep", "caf\xC3\xA9",
                                            "cafe\xCC\x81", "\xF0\x9F\x98\x80", std::string(255, 'n')};

void Write(const std::string& path, const std::string& bytes)
{
    tolktest::WriteTextFile(path, bytes);
}

// The folder image made into an image file of the format, at the same name.
void ToFileImage(const std::string& image, platform::DiskImageFormat format)
{
    std::string error;
    ASSERT_TRUE(platform::WriteDiskImage(image, image + ".file", format, "", error)) << error;
    fs::remove_all(image);
    fs::rename(image + ".file", image);
}

// Names beyond ASCII that an image stores as UTF-8 or UTF-16 (so that the image tool converts
// them), each file holding its own name. Composed: such names are laid out composed.
const std::vector<std::string> kUTF8Names = {"caf\xC3\xA9", "\xF0\x9F\x98\x80", "line\xE2\x80\xA8sep",
                                             "\xC3\xA9t\xC3\xA9 " + std::string(90, 'n')};

void OddNames(const std::string& image)
{
    for (const std::string& name : kOddNames)
        Write(image + kResources + "/" + name, name);
}

void UTF8Names(const std::string& image)
{
    for (const std::string& name : kUTF8Names)
        Write(image + kResources + "/" + name, name);
}

void UTF8NamesInAZip(const std::string& image)
{
    UTF8Names(image);
    ToFileImage(image, platform::kDiskImageZipUTF8);
}

void UTF8NamesInAJolietISO(const std::string& image)
{
    UTF8Names(image);
    ToFileImage(image, platform::kDiskImageISOJoliet);
}

// A link in the image that climbs out of it to a file of root's, beside it, that nobody else
// may read. (An absolute link is laid out as it is: see SilentSetupImageFormsTest.)
void LinkOut(const std::string& image)
{
    Write(image + ".secret", "secret");
    chmod((image + ".secret").c_str(), 0600);
    fs::create_symlink("../../../../../OrvexSketchbook.dmg.secret", image + kResources + "/vlink");
}

void NotUTF8(const std::string& image)
{
    Write(image + kResources + "/caf\xE9.txt", "Latin-1");
}

void PathTooLong(const std::string& image)
{
    std::string folder = image + kResources;
    for (int level = 0; level < 12; ++level)
        folder += "/" + std::string(90, 'd');
    tolktest::MakeFolders(folder);
    Write(folder + "/deep.txt", "deep");
}

void ManyZeros(const std::string& image)
{
    Write(image + kResources + "/Zeros", std::string(4 << 20, '\0'));
    ToFileImage(image, platform::kDiskImageZip);
}

// The checksum of Welcome.txt no longer matches its data, which is whole.
void DamagedZip(const std::string& image)
{
    boost::crc_32_type crc;
    const std::string welcome = tolktest::ReadTextFile(image + kResources + "/Welcome.txt");
    crc.process_bytes(welcome.data(), welcome.size());
    ToFileImage(image, platform::kDiskImageZip);
    std::string bytes = tolktest::ReadTextFile(image);
    const std::uint32_t sum = crc.checksum();
    const std::string stored = {char(sum), char(sum >> 8), char(sum >> 16), char(sum >> 24)};
    std::string wrong = stored;
    wrong[0] ^= 1;
    for (std::string::size_type at = bytes.find(stored); at != std::string::npos; at = bytes.find(stored, at + 4))
        bytes.replace(at, 4, wrong);
    Write(image, bytes);
}

void CutISO(const std::string& image)
{
    ToFileImage(image, platform::kDiskImageISO);
    fs::resize_file(image, 40000);
}

// The name in the header of the tar image's last member changed: its checksum fails.
void DamagedTarHeader(const std::string& image)
{
    ToFileImage(image, platform::kDiskImageTar);
    std::string bytes = tolktest::ReadTextFile(image);
    const std::string::size_type magic = bytes.rfind("ustar");
    ASSERT_NE(magic, std::string::npos);
    bytes[magic - 257] ^= 1;
    Write(image, bytes);
}

// The compressed tar's data is whole, but the checksum that closes its stream is not.
void DamagedGzipStream(const std::string& image)
{
    ToFileImage(image, platform::kDiskImageTarGzip);
    std::string bytes = tolktest::ReadTextFile(image);
    bytes[bytes.size() - 8] ^= 1;
    Write(image, bytes);
}

// The image as a tar compressed by xz on two threads in blocks of 64 KiB, so that it decodes in
// several blocks at once; a file of 1 MiB gives it blocks enough.
void XzBlocks(const std::string& image)
{
    OddNames(image);
    Write(image + kResources + "/Blocks", std::string(1 << 20, 'x') + "end");
    ToFileImage(image, platform::kDiskImageTar);
    const std::string tar = tolktest::ReadTextFile(image);
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_mt options = {};
    options.threads = 2;
    options.block_size = 64 << 10;
    options.preset = 1;
    options.check = LZMA_CHECK_CRC64;
    ASSERT_EQ(lzma_stream_encoder_mt(&stream, &options), LZMA_OK);
    std::string xz(lzma_stream_buffer_bound(tar.size()), '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(tar.data());
    stream.avail_in = tar.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(&xz[0]);
    stream.avail_out = xz.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    xz.resize(xz.size() - stream.avail_out);
    lzma_end(&stream);
    ASSERT_EQ(result, LZMA_STREAM_END);
    Write(image, xz);
}

// The same, its data whole but the end of its stream cut off.
void CutXzStream(const std::string& image)
{
    XzBlocks(image);
    fs::resize_file(image, fs::file_size(image) - 12);
}

// Cut before the volume descriptor that says how long the image is.
void ISOCutEarly(const std::string& image)
{
    ToFileImage(image, platform::kDiskImageISO);
    fs::resize_file(image, 30000);
}

// A UDF volume (its recognition sequence and nothing else): no name the image tool reads.
void UDFOnly(const std::string& image)
{
    fs::remove_all(image);
    std::string bytes(40 * 2048, '\0');
    const char* sequence[] = {"BEA01", "NSR03", "TEA01"};
    for (int i = 0; i < 3; ++i)
        bytes.replace((16 + i) * 2048 + 1, 5, sequence[i]);
    Write(image, bytes);
}

struct Medium {
    const char* name;
    void (*make)(const std::string& image);  // changes the Sketchbook payload's image
    bool copied;                             // the root lays images out as copies
    const char* smallFolder;                 // a folder of the root that holds 1 MB, or null
    bool longInstallFolder;                  // an install folder name of 300 bytes
    std::vector<std::string> cause;          // what the cause line says; empty: the suite installs
    const std::vector<std::string>* names = &kOddNames;  // the files it installs, each holding its name
};

const Medium kMedia[] = {
    {"OddButValidNames", OddNames, true, nullptr, false, {}},
    {"UTF8NamesInAZip", UTF8NamesInAZip, false, nullptr, false, {}, &kUTF8Names},
    {"UTF8NamesInAJolietISO", UTF8NamesInAJolietISO, false, nullptr, false, {}, &kUTF8Names},
    {"LinkOutOfTheImageMounted",
     LinkOut,
     false,
     nullptr,
     false,
     {"a link leads outside the image: Assets/Orvex Sketchbook.app/Contents/Resources/vlink -> ../../../../../"}},
    {"LinkOutOfTheImageCopied",
     LinkOut,
     true,
     nullptr,
     false,
     {"a link leads outside the image: Assets/Orvex Sketchbook.app/Contents/Resources/vlink -> ../../../../../"}},
    // The cause shows the stray byte as \xE9, whose backslash the standard error doubles.
    {"NotUTF8Mounted",
     NotUTF8,
     false,
     nullptr,
     false,
     {"QENGetPathChildren: the name \"caf\\\\xE9.txt\" in the folder \"", kResources, "\" is not UTF-8 text"}},
    {"NotUTF8Copied",
     NotUTF8,
     true,
     nullptr,
     false,
     {"QENGetPathChildren: the name \"caf\\\\xE9.txt\" in the folder \"", kResources, "\" is not UTF-8 text"}},
    {"PathTooLong",
     PathTooLong,
     false,
     nullptr,
     false,
     {"QENGetPathChildren: the path \"", "dd\" is longer than 1024 bytes"}},
    {"NameTooLong", nullptr, false, nullptr, true, {"the name \"nnnn", "\" is longer than 255 bytes"}},
    {"FullTemporaryFolder",
     ManyZeros,
     false,
     "/private/tmp",
     false,
     {"Unable to mount the payload image", "cannot copy Assets/Orvex Sketchbook.app/Contents/Resources/Zeros into ",
      "No space left on device"}},
    {"FullInstallFolder",
     ManyZeros,
     false,
     "/Applications",
     false,
     {"Unable to copy \"", "/Resources/Zeros\" to \"", "No space left on device"}},
    {"DamagedZip",
     DamagedZip,
     false,
     nullptr,
     false,
     {"cannot copy Assets/Orvex Sketchbook.app/Contents/Resources/Welcome.txt from ", "ZIP bad CRC"}},
    {"CutImage", CutISO, false, nullptr, false, {"OrvexSketchbook.dmg is cut short: it holds 40000 of its "}},
    {"ImageCutBeforeItSaysItsLength", ISOCutEarly, false, nullptr, false, {"OrvexSketchbook.dmg holds no entries"}},
    {"UDFNamesOnly", UDFOnly, false, nullptr, false, {"OrvexSketchbook.dmg names its files in UDF only"}},
    {"DamagedTarHeader", DamagedTarHeader, false, nullptr, false, {"cannot read ", "OrvexSketchbook.dmg"}},
    {"DamagedGzipStream", DamagedGzipStream, false, nullptr, false, {"OrvexSketchbook.dmg is damaged"}},
    {"XzInBlocks", XzBlocks, false, nullptr, false, {}},
    {"CutXzStream", CutXzStream, false, nullptr, false, {"OrvexSketchbook.dmg is damaged"}},
};

void PrintTo(const Medium& medium, std::ostream* out)
{
    *out << medium.name;
}

class SilentSetupMediaFaultTest : public silenttest::SilentExampleTest, public ::testing::WithParamInterface<Medium> {};

TEST_P(SilentSetupMediaFaultTest, InstallsThePayloadAsItIsOrNamesTheCause)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const Medium& medium = GetParam();
    const std::string image = medium_ + "/payloads/OrvexSketchbook/OrvexSketchbook.dmg";
    if (medium.make != nullptr)
        medium.make(image);
    if (medium.copied) {
        const std::string settings = sysroot_.Path("/.tolk/platform.plist");
        std::string text = tolktest::ReadTextFile(settings);
        text.replace(text.find("<dict>"), 6, "<dict><key>disk-image-mounts</key><false/>");
        Write(settings, text);
    }
    std::vector<std::string> arguments = {"--mode=silent", "--installerParent=" + medium_,
                                          "--deploymentFile=" + medium_ + "/deployment/install.xml"};
    if (medium.longInstallFolder)
        arguments.push_back("--INSTALLDIR=" + sysroot_.Path("/Applications/") + std::string(300, 'n'));
    std::function<bool()> inChild;
    if (medium.smallFolder != nullptr) {
        const std::string small = sysroot_.Path(medium.smallFolder);
        inChild = [small]() {
            return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m,mode=1777") == 0;
        };
    }
    const tolktest::ProgramResult result = tolktest::RunCapturingOutput(SETUP_PROGRAM, arguments, "", "", inChild);
    if (result.exitCode == tolktest::RunningProgram::kChildSetUpFailed)
        GTEST_SKIP() << "cannot mount a small temporary folder here";

    if (medium.cause.empty()) {
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        for (const std::string& name : *medium.names)
            EXPECT_EQ(tolktest::ReadTextFile(App("/Resources/" + name)), name);
        return;
    }
    EXPECT_EQ(result.exitCode, 22) << result.errorOutput;
    const std::string::size_type at = result.errorOutput.find("Setup: cause: ");
    ASSERT_NE(at, std::string::npos) << result.errorOutput;
    const std::string cause = result.errorOutput.substr(at, result.errorOutput.find('\n', at) - at);
    for (const std::string& part : medium.cause)
        EXPECT_THAT(cause, HasSubstr(part));
    ExpectNothingOfTheSuite();
}

INSTANTIATE_TEST_SUITE_P(Media, SilentSetupMediaFaultTest, ::testing::ValuesIn(kMedia),
                         [](const ::testing::TestParamInfo<Medium>& info) { return std::string(info.param.name); });

}  // namespace
