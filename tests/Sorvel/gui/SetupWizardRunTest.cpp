// The built Setup in its default mode: the wizard on a medium laid out as a real one. Setup's own
// alerts are answered as a user would, by a toolkit module loaded into it.
#include "tests/support/Deadline.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempSystemRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace {

class SetupWizardRunTest : public tolktest::SystemRootTest {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        medium_ = sysroot_.Scratch() + "/medium";
        const std::filesystem::path program(SETUP_PROGRAM);
        const std::filesystem::path bundle = program.parent_path().parent_path().parent_path();
        tolktest::MakeFolders(medium_);
        std::filesystem::copy(bundle, medium_ + "/Setup.app", std::filesystem::copy_options::recursive);
        std::filesystem::copy(TOLK_SOURCE_DIR "/examples/payloads", medium_ + "/payloads",
                              std::filesystem::copy_options::recursive);
        tolktest::MakeFolders(medium_ + "/resources");
    }

    tolktest::ProgramResult Run(const std::vector<std::string>& arguments)
    {
        return tolktest::RunCapturingOutput(medium_ + "/Setup.app/Contents/MacOS/Setup", arguments);
    }

    // Setup started with -norespawn, its alerts answered by their default buttons and written down
    // (Answers).
    std::unique_ptr<tolktest::RunningProgram> StartAnsweringAlerts()
    {
        const std::string answers = answers_;
        return std::unique_ptr<tolktest::RunningProgram>(new tolktest::RunningProgram(
            medium_ + "/Setup.app/Contents/MacOS/Setup", {"-norespawn"}, "", "", [answers]() {
                setenv("GTK_MODULES", TOLK_GTK_ANSWER, 1);
                setenv("TOLK_GTK_ANSWERS", answers.c_str(), 1);
                return true;
            }));
    }
    std::string Answers() const
    {
        return std::filesystem::exists(answers_) ? tolktest::ReadTextFile(answers_) : std::string();
    }

    // The example's wizard and bootstrapper on the medium: the path of the wizard's script.
    std::string CopyTheExampleWizard()
    {
        for (const char* part : {"Bootstrapper.dmg", "resources"})
            std::filesystem::copy(
                std::string(TOLK_SOURCE_DIR "/examples/") + part, medium_ + "/" + part,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        return medium_ + "/resources/wizard.js";
    }

    // The example's wizard, whose pages each pass themselves as a user would pass them (the
    // licence accepted, Next clicked; the progress page waits for the run).
    void UseTheExampleWizard()
    {
        const std::string wizard = CopyTheExampleWizard();
        tolktest::WriteTextFile(wizard, tolktest::ReadTextFile(wizard) +
                                            "\nvar tolkShow = show;\n"
                                            "show = function (name) {\n"
                                            "    tolkShow(name);\n"
                                            "    setTimeout(function () {\n"
                                            "        if (name === 'licence')\n"
                                            "            document.getElementById('accept').click();\n"
                                            "        var outcome = document.getElementById('outcome');\n"
                                            "        if (outcome)\n"
                                            "            call('Log', 2, 'page ' + name + ': ' + outcome.textContent);\n"
                                            "        if (name !== 'progress')\n"
                                            "            next();\n"
                                            "    }, 0);\n"
                                            "};\n");
    }

    std::string medium_;
    std::string answers_ = sysroot_.Scratch() + "/answers.txt";
};

// The display's settings manager (XSETTINGS) while it lives, with one string setting: what a
// settings daemon of the user's desktop gives every program on the display.
class DisplaySettings {
public:
    DisplaySettings(const std::string& name, const std::string& value) : display_(XOpenDisplay(nullptr))
    {
        if (display_ == nullptr)
            return;
        std::string data;
        const auto card32 = [&data](std::uint32_t number) { data.append(reinterpret_cast<const char*>(&number), 4); };
        const auto padded = [&data](const std::string& text) {
            data += text;
            data.append((4 - text.size() % 4) % 4, '\0');
        };
        const std::uint16_t one = 1;
        data += static_cast<char>(*reinterpret_cast<const char*>(&one) == 1 ? LSBFirst : MSBFirst);
        data.append(3, '\0');
        card32(0);     // serial
        card32(1);     // settings
        data += '\1';  // a string
        data += '\0';
        const std::uint16_t length = static_cast<std::uint16_t>(name.size());
        data.append(reinterpret_cast<const char*>(&length), 2);
        padded(name);
        card32(0);  // last changed
        card32(static_cast<std::uint32_t>(value.size()));
        padded(value);
        const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        const Atom settings = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
        XChangeProperty(display_, window, settings, settings, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        const Atom selection =
            XInternAtom(display_, ("_XSETTINGS_S" + std::to_string(DefaultScreen(display_))).c_str(), False);
        XSetSelectionOwner(display_, selection, window, CurrentTime);
        XSync(display_, False);
        owned_ = XGetSelectionOwner(display_, selection) == window;
    }
    ~DisplaySettings()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    DisplaySettings(const DisplaySettings&) = delete;
    DisplaySettings& operator=(const DisplaySettings&) = delete;

    bool Owned() const { return owned_; }

private:
    Display* display_;
    bool owned_ = false;
};

// The page processes of the program: the web processes it started.
std::vector<pid_t> PageProcesses(pid_t program)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        // The name stands in parentheses and holds no blank here.
        if (stat >> pid >> comm >> state >> parent && parent == program && comm == "(WebKitWebProces)")
            found.push_back(static_cast<pid_t>(std::stol(pid)));
    }
    return found;
}

}  // namespace

TEST_F(SetupWizardRunTest, TheWizardRunsItsPageAndEndsWithIt)
{
    // The page sizes, titles and shows its window, then ends the wizard; a page that did not run
    // to its end would leave Setup waiting.
    tolktest::WriteTextFile(
        medium_ + "/resources/main.html",
        "<html><body><script>function DQENOnLoad() {"
        "  var answers = [DQEN.UIResizeWindow('500', '300'), DQEN.UISetWindowTitle('Example'),"
        "                 DQEN.UIShowWindow('1'), DQEN.UIResizeWindow('x', '1')];"
        "  DQEN.UIExitDialog(answers.join('|')); }</script></body></html>");
    const tolktest::ProgramResult result = Run({"-norespawn"});
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    EXPECT_EQ(result.output, "Begin Orvex Setup\nUI mode: Full GUI\nEnd Orvex Setup.  Exit code: 0\n");
}

TEST_F(SetupWizardRunTest, WithoutADisplayTheWizardFails)
{
    tolktest::WriteTextFile(medium_ + "/resources/main.html", "<html></html>");
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    const tolktest::ProgramResult result = Run({"-norespawn"});
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.errorOutput.find("Unable to open a display for the wizard."), std::string::npos);
}

TEST_F(SetupWizardRunTest, WithoutItsModuleTheWizardFails)
{
    tolktest::WriteTextFile(medium_ + "/resources/main.html", "<html></html>");
    std::filesystem::remove(medium_ + "/Setup.app/Contents/Frameworks/SetupWizard.so");
    const tolktest::ProgramResult result = Run({"-norespawn"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.errorOutput.find("Unable to load the wizard from \"" + medium_ +
                                      "/Setup.app/Contents/Frameworks/SetupWizard.so\""),
              std::string::npos)
        << result.errorOutput;
}

TEST_F(SetupWizardRunTest, LinksAndManifestErrorPagesOpenAsTheDesktopOpensThem)
{
    // A desktop of the test's own: one application, which writes down what it is given, is the
    // default for web links and HTML files; nothing of the machine's own desktop is seen.
    const std::string desktop = sysroot_.Scratch() + "/desktop";
    const std::string record = desktop + "/opened.txt";
    for (const char* folder : {"/share/applications", "/share/mime", "/config"})
        tolktest::MakeFolders(desktop + folder);
    tolktest::WriteTextFile(desktop + "/record.sh", "printf '%s\\n' \"$1\" >> '" + record + "'\n");
    tolktest::WriteTextFile(desktop + "/share/applications/recorder.desktop",
                            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=/bin/sh " + desktop +
                                "/record.sh %u\nMimeType=text/html;x-scheme-handler/http;\n");
    tolktest::WriteTextFile(desktop + "/share/mime/globs2", "50:text/html:*.html\n");
    tolktest::WriteTextFile(desktop + "/config/mimeapps.list",
                            "[Default Applications]\ntext/html=recorder.desktop\nx-scheme-handler/http=recorder.desktop\n");
    const std::vector<std::pair<std::string, std::string> > environment = {
        {"XDG_DATA_HOME", desktop + "/share"}, {"XDG_DATA_DIRS", desktop + "/share"},
        {"XDG_CONFIG_HOME", desktop + "/config"}, {"XDG_CONFIG_DIRS", desktop + "/config"},
        {"GIO_USE_VFS", "local"}};

    // The payload has manifest errors. The page follows a link into a new window, then one to a
    // page of its own, and shows the errors, each time waiting until the application has what it
    // was given.
    const std::string proxy = medium_ + "/payloads/OrvexSketchbook/OrvexSketchbook.proxy.xml";
    std::string text = tolktest::ReadTextFile(proxy);
    text.insert(text.rfind("</PayloadInfo>"), "<ValidationResults>broken</ValidationResults>");
    tolktest::WriteTextFile(proxy, text);
    tolktest::WriteTextFile(
        medium_ + "/resources/main.html",
        "<html><body><a id='l' href='http://example.invalid/more' target='_blank'>more</a>"
        "<a id='own' href='more.html#part' target='_blank'>own</a><script>\n"
        "var tries = 0;\n"
        "function after(text, then) {\n"
        "  var opened = eval('(' + DQEN.LoadFile('" +
            record +
            "') + ')');\n"
            "  if (opened.data !== undefined && opened.data.indexOf(text) >= 0) { then(); return; }\n"
            "  if (++tries > 600) { DQEN.SetWorkflowExitCode('33'); DQEN.UIExitDialog(''); return; }\n"
            "  setTimeout(function () { after(text, then); }, 50);\n"
            "}\n"
            "function DQENOnLoad() {\n"
            "  document.getElementById('l').click();\n"
            "  after('http://example.invalid/more', function () {\n"
            "    document.getElementById('own').click();\n"
            "    after('more.html', function () {\n"
            "      var shown = DQEN.UIShowManifestErrors();\n"
            "      if (shown !== '{}') { DQEN.SetWorkflowExitCode('34'); DQEN.UIExitDialog(''); return; }\n"
            "      after('errors.html', function () { DQEN.UIExitDialog(''); });\n"
            "    });\n"
            "  });\n"
            "}</script></body></html>");
    tolktest::WriteTextFile(medium_ + "/resources/more.html", "<html><body>more</body></html>");
    std::vector<std::pair<std::string, const char*> > saved;
    for (const auto& variable : environment) {
        const char* value = std::getenv(variable.first.c_str());
        saved.push_back(std::make_pair(value != nullptr ? std::string(value) : std::string(), value));
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
    const tolktest::ProgramResult result = Run({"-norespawn"});
    for (std::size_t i = 0; i < environment.size(); ++i) {
        if (saved[i].second != nullptr)
            setenv(environment[i].first.c_str(), saved[i].first.c_str(), 1);
        else
            unsetenv(environment[i].first.c_str());
    }
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errorOutput;
    // A local file reaches the application as its path: a page of the medium's own too.
    EXPECT_EQ(tolktest::ReadTextFile(record), "http://example.invalid/more\n" + medium_ + "/resources/more.html\n" +
                                                  sysroot_.Home() + "/Desktop/Tolk Setup Errors/errors.html\n");
}

TEST_F(SetupWizardRunTest, AUserWithoutAdministratorRightsIsToldToRunSetupAsRoot)
{
    // The example's wizard, started by a user with -norespawn in a root where only root may
    // install: its page says that Setup needs administrator rights, and the run ends failed with
    // that cause.
    if (!tolktest::CanRunAsNobody())
        GTEST_SKIP() << "cannot run as another user here";
    // Each page is passed as a user would pass it; the outcome goes to the log.
    UseTheExampleWizard();
    ASSERT_TRUE(tolktest::LetOthersThrough(sysroot_.Base()));
    ASSERT_EQ(chown(sysroot_.Home().c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    // The display's cookie, as the user's own.
    std::string cookie;
    if (const char* authority = std::getenv("XAUTHORITY")) {
        cookie = sysroot_.Home() + "/.Xauthority";
        std::filesystem::copy_file(authority, cookie);
        ASSERT_EQ(chown(cookie.c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    }
    // A page that waits for a click it never gets ends by the timeout instead.
    const tolktest::ProgramResult result = tolktest::RunCapturingOutput(
        "/usr/bin/timeout", {"120", medium_ + "/Setup.app/Contents/MacOS/Setup", "-norespawn"}, "", "", [&cookie]() {
            if (!cookie.empty())
                setenv("XAUTHORITY", cookie.c_str(), 1);
            return tolktest::BecomeNobody();
        });
    EXPECT_EQ(result.exitCode, 22) << result.output << result.errorOutput;
    // Its install's first step is refused; or, where a Setup run as root holds the machine's lock
    // meanwhile (other tests), the lock is: either page says so.
    EXPECT_THAT(result.errorOutput, ::testing::HasSubstr("Setup needs administrator rights to install, repair or "
                                                         "remove payloads. Run Setup as root."));
    EXPECT_THAT(result.errorOutput, ::testing::HasSubstr("Setup runs without administrator rights (-norespawn)"));
}

TEST_F(SetupWizardRunTest, ACopyForAnotherUserLoadsNoModuleThatTheUserNames)
{
    // The copy that pkexec starts as root for another user, at the example wizard's first page (its
    // window shown and its page loaded), where the user names a toolkit module in the environment,
    // in a settings file and, when his settings manager runs, in the display's settings (which the
    // file's value yields to). Neither the copy nor WebKit's processes load one; the wizard run by
    // its own user loads each, and WebKit's web processes load those of the environment and the
    // display.
    if (!tolktest::CanRunAsNobody())
        GTEST_SKIP() << "needs root, as the copy has it";
    const std::string wizard = CopyTheExampleWizard();
    tolktest::WriteTextFile(wizard, tolktest::ReadTextFile(wizard) +
                                        "\nvar tolkShow = show;\n"
                                        "show = function (name) {\n"
                                        "    tolkShow(name);\n"
                                        "    if (name === 'welcome')\n"
                                        "        setTimeout(function () { call('UIExitDialog', ''); }, 0);\n"
                                        "};\n");
    const std::string config = sysroot_.Scratch() + "/config";
    tolktest::MakeFolders(config + "/gtk-3.0");
    tolktest::WriteTextFile(config + "/gtk-3.0/settings.ini", "[Settings]\ngtk-modules=" TOLK_GTK_PROBE_INI "\n");
    // The display's cookie as the user's own file, which the copy takes.
    const std::string user = sysroot_.Scratch() + "/user";
    tolktest::MakeFolders(user);
    ASSERT_EQ(chown(user.c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
    std::vector<std::string> handed = {"-DISPLAY", std::getenv("DISPLAY"), "-TOLK_SYSTEM_ROOT", sysroot_.Root()};
    if (const char* authority = std::getenv("XAUTHORITY")) {
        std::filesystem::copy_file(authority, user + "/.Xauthority");
        ASSERT_EQ(chown((user + "/.Xauthority").c_str(), tolktest::NobodyUser(), tolktest::NobodyGroup()), 0);
        handed.insert(handed.end(), {"-XAUTHORITY", user + "/.Xauthority"});
    }

    const std::string loaded = sysroot_.Scratch() + "/loaded";
    // Which probe each process loaded: "<probe> <program>".
    const auto loadedFor = [&](bool anotherUser, int exitCode = 0) {
        std::remove(loaded.c_str());
        std::vector<std::string> arguments = {"120", medium_ + "/Setup.app/Contents/MacOS/Setup"};
        if (anotherUser)
            arguments.insert(arguments.end(), handed.begin(), handed.end());
        else
            arguments.push_back("-norespawn");
        const tolktest::ProgramResult result =
            tolktest::RunCapturingOutput("/usr/bin/timeout", arguments, "", "", [&]() {
                setenv("TOLK_GTK_PROBE", loaded.c_str(), 1);
                setenv("GTK_MODULES", TOLK_GTK_PROBE_ENV, 1);
                setenv("XDG_CONFIG_HOME", config.c_str(), 1);
                if (anotherUser)
                    setenv("PKEXEC_UID", std::to_string(tolktest::NobodyUser()).c_str(), 1);
                return true;
            });
        // The first page ends the run.
        EXPECT_EQ(result.exitCode, exitCode) << result.output << result.errorOutput;
        std::set<std::string> lines;
        std::istringstream text(std::filesystem::exists(loaded) ? tolktest::ReadTextFile(loaded) : "");
        for (std::string line; std::getline(text, line);)
            lines.insert(line);
        return lines;
    };
    const std::set<std::string> none;
    EXPECT_EQ(loadedFor(true), none);
    // A web process reads no settings file unless the display's settings name modules.
    EXPECT_THAT(loadedFor(false), ::testing::IsSupersetOf({"env Setup", "env WebKitWebProcess", "ini Setup"}));
    DisplaySettings settings("Gtk/Modules", TOLK_GTK_PROBE_SETTINGS);
    ASSERT_TRUE(settings.Owned());
    EXPECT_EQ(loadedFor(true), none);
    EXPECT_THAT(loadedFor(false), ::testing::IsSupersetOf({"env Setup", "env WebKitWebProcess", "settings Setup",
                                                           "settings WebKitWebProcess"}));
    // Without the module of its own that keeps them out, the copy opens no window at all.
    std::filesystem::remove(medium_ + "/Setup.app/Contents/Frameworks/SetupToolkitGuard.so");
    EXPECT_EQ(loadedFor(true, 4), none);
}

// Whether a session log that is still being written says the text.
bool ALogSays(const std::string& folder, const std::string& text)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".gz" &&
            tolktest::ReadTextFile(entry.path().string()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(SetupWizardRunTest, APageThatDiesInAnInstallEndsTheRunSayingWhatStaysInstalled)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "installing needs root";
    UseTheExampleWizard();
    // The application's payload, the last, waits inside its install until the test opens the gate;
    // the bootstrapper and two payloads are in by then.
    const std::string gate = sysroot_.Scratch() + "/gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const std::string instructions = medium_ + "/payloads/OrvexSketchbook/OrvexSketchbook.dmg/Instructions.js";
    tolktest::WriteTextFile(instructions, "QENSpawn('/bin/sh', false, ['-c', 'cat \"" + gate + "\" > /dev/null']);\n" +
                                              tolktest::ReadTextFile(instructions));
    const std::unique_ptr<tolktest::RunningProgram> setup = StartAnsweringAlerts();
    int gateFd = -1;
    tolktest::WaitUntil(
        [&]() { return (gateFd = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0 || setup->HasEnded(); },
        120);
    ASSERT_GE(gateFd, 0) << setup->Wait().errorOutput;

    // The page's process dies (all of Setup's: which one is the wizard's cannot be told from here).
    const std::vector<pid_t> pages = PageProcesses(setup->Pid());
    ASSERT_FALSE(pages.empty());
    for (const pid_t page : pages)
        kill(page, SIGKILL);
    // Setup stops the install before the payload goes on.
    EXPECT_TRUE(tolktest::WaitUntil(
        [&]() { return ALogSays(sysroot_.Path("/Library/Logs/Orvex/Installers"), "page ended unexpectedly"); }));
    close(gateFd);
    ASSERT_TRUE(tolktest::WaitUntil([&]() { return setup->HasEnded(); }, 120)) << "Setup goes on without its page";
    const tolktest::ProgramResult result = setup->Wait();

    // The window said so, and so does the standard error, with what stays installed; the code says
    // neither success nor a user's cancel.
    EXPECT_EQ(result.exitCode, 24) << result.errorOutput;
    EXPECT_THAT(Answers(), ::testing::HasSubstr("Setup has stopped\nThe wizard's page ended unexpectedly"));
    const std::string stays = result.errorOutput.substr(result.errorOutput.find("Still installed:"));
    EXPECT_THAT(stays.substr(0, stays.find('\n')), ::testing::HasSubstr("Orvex Font Check"));
    EXPECT_THAT(stays.substr(0, stays.find('\n')), ::testing::HasSubstr("Orvex Sketchbook Brushes"));
    EXPECT_THAT(stays.substr(0, stays.find('\n')), ::testing::Not(::testing::HasSubstr("Orvex Sketchbook 2")));
    EXPECT_THAT(result.errorOutput, ::testing::HasSubstr("It stopped the operation in progress and took back"));
    EXPECT_THAT(result.errorOutput, ::testing::Not(::testing::HasSubstr("the user")));
    EXPECT_FALSE(std::filesystem::exists(sysroot_.Path("/Applications/Orvex Sketchbook")));
    EXPECT_TRUE(std::filesystem::exists(sysroot_.Path("/Library/Application Support/Orvex/Brushes/Pencil.brush")));
}

TEST_F(SetupWizardRunTest, APageThatCannotBeShownEndsTheRunSayingWhy)
{
    // An empty page, and one that is a link leading out of "resources", would leave the window
    // empty: Setup says why, in its alert and on the standard error, and ends with 4.
    const std::string page = medium_ + "/resources/main.html";
    const std::string elsewhere = sysroot_.Scratch() + "/main.html";
    tolktest::WriteTextFile(elsewhere, "<html><body>elsewhere</body></html>");
    for (const std::string& why :
         {std::string("it is empty"),
          "it leads out of the folder \"" + std::filesystem::canonical(medium_).string() + "/resources\""}) {
        std::filesystem::remove(page);
        if (why == "it is empty")
            tolktest::WriteTextFile(page, "");
        else
            std::filesystem::create_symlink(elsewhere, page);
        std::filesystem::remove(answers_);
        const std::unique_ptr<tolktest::RunningProgram> setup = StartAnsweringAlerts();
        ASSERT_TRUE(tolktest::WaitUntil([&]() { return setup->HasEnded(); })) << why << ": Setup never ends";
        const tolktest::ProgramResult result = setup->Wait();
        EXPECT_EQ(result.exitCode, 4) << why << result.errorOutput;
        const std::string said = "Not usable: " + page + ": " + why;
        EXPECT_THAT(Answers(), ::testing::HasSubstr("Startup error\nRequired resources are missing.\n\n" + said));
        EXPECT_THAT(result.errorOutput,
                    ::testing::HasSubstr("Setup: Startup error: Required resources are missing. " + said));
    }
}
