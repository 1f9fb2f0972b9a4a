#include "platform/gui/GuiApplication.h"

#include "platform/Authorization.h"
#include "platform/ErrorLines.h"
#include "platform/HostInfo.h"
#include "platform/RunLoop.h"
#include "platform/gui/GuiWorkspace.h"

#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// The one option of the toolkit's that the program's arguments may give it.
const char kDisplayOption[] = "--display=";

// All of this state belongs to the main thread, the only one that touches the GUI.
struct ApplicationState {
    bool loadTried = false;
    bool loaded = false;
    bool terminating = false;
    GMainLoop* mainLoop = nullptr;  // set while Main serves events
    int nextObserverId = 1;
    std::vector<std::pair<int, std::pair<GuiApplication::Notification, GuiApplication::Observer> > > observers;
};

ApplicationState& State()
{
    static ApplicationState state;
    return state;
}

gboolean RunMainTasks(gpointer)
{
    RunLoop::Main().RunPending();
    return G_SOURCE_REMOVE;
}

gboolean MarkExpired(gpointer flag)
{
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

// The main thread's RunLoop::RunFor while the GUI is up: events keep being served. It is a
// sleep, so it lasts its time even while the application terminates.
void PumpEvents(double seconds)
{
    bool expired = false;
    g_timeout_add(static_cast<guint>(seconds * 1000.0), MarkExpired, &expired);
    while (!expired)
        g_main_context_iteration(nullptr, TRUE);
}

// The main display: the primary monitor, else the first one, in the desktop's own pixels.
bool GdkMainDisplaySize(std::uint32_t& width, std::uint32_t& height)
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr)
        return false;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    if (area.width <= 0 || area.height <= 0)
        return false;
    width = static_cast<std::uint32_t>(area.width);
    height = static_cast<std::uint32_t>(area.height);
    return true;
}

void Post(GuiApplication::Notification notification)
{
    // Observers may add or remove observers; those that were there at the start are told.
    const std::vector<std::pair<int, std::pair<GuiApplication::Notification, GuiApplication::Observer> > > observers =
        State().observers;
    for (const auto& entry : observers) {
        if (entry.second.first == notification && entry.second.second)
            entry.second.second();
    }
}

// Without a session bus the toolkit's settings (those the folder chooser saves, say) cannot reach
// their store: every save would try to start a bus and warn on the standard error. The wizard
// needs no settings kept, so they stay in memory then. A backend chosen by the environment stays.
void KeepSettingsInMemoryWithoutSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime != nullptr && *runtime != '\0' && stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
        S_ISSOCK(info.st_mode))
        return;
    setenv("GSETTINGS_BACKEND", "memory", 0);
}

// Setup's toolkit module that keeps out the modules that the display's settings and the settings
// files name (ToolkitGuardModule.cpp). It lies beside the code of this file: in Setup, the wizard's
// module in Contents/Frameworks.
const char kToolkitGuardName[] = "SetupToolkitGuard.so";
const char kToolkitGuardMark[] = "tolk-toolkit-guard";

std::string ToolkitGuardPath()
{
    Dl_info info;
    std::string path;
    if (dladdr(reinterpret_cast<void*>(&ToolkitGuardPath), &info) != 0 && info.dli_fname != nullptr)
        path = info.dli_fname;
    if (path.empty() || path[0] != '/') {
        char buffer[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
        path = length > 0 && static_cast<std::size_t>(length) < sizeof(buffer) ? std::string(buffer, length) : "/";
    }
    return path.substr(0, path.rfind('/') + 1) + kToolkitGuardName;
}

// For a process that acts for another user on that user's display: the toolkit loads the modules
// that its environment names, and those that the display's settings and its settings files name.
// The environment loses the user's and names the toolkit guard instead, which keeps out the others,
// in this process and in those that it starts and that start the toolkit too (WebKit's web
// processes), which inherit the environment. This process opens the guard itself before the
// toolkit starts, so that it knows the guard is in place before the toolkit reads any setting. The
// guard's path is refused where the toolkit would read it as a list (":" parts it).
bool KeepOutModulesOfTheUser(std::string& guard)
{
    for (const char* name : {"GTK_MODULES", "GTK3_MODULES", "GTK_PATH", "GTK_EXE_PREFIX", "GTK_IM_MODULE_FILE"})
        unsetenv(name);
    guard = ToolkitGuardPath();
    if (guard.find(':') != std::string::npos || g_module_open(guard.c_str(), G_MODULE_BIND_LOCAL) == nullptr ||
        g_object_get_data(G_OBJECT(gdk_display_manager_get()), kToolkitGuardMark) == nullptr)
        return false;  // an opened module stays open for good, as the toolkit's own do
    setenv("GTK_MODULES", guard.c_str(), 1);
    return true;
}

// Without the guard a copy for another user shows no window: false, and the standard error says why.
bool MissingToolkitGuard(const std::string& guard)
{
    WriteErrorLine("Setup: ", "The toolkit guard \"" + guard +
                                  "\" could not be loaded; without it Setup shows no window as root for another user.");
    return false;
}

std::function<void()>& DisplayLostHandler()
{
    static std::function<void()> handler;  // main thread only
    return handler;
}

// The toolkit as if it had never been loaded: what waits serves RunLoop::Main() without it.
void LoseDisplay()
{
    static bool lost = false;
    if (lost)
        return;
    lost = true;
    ApplicationState& state = State();
    state.loaded = false;
    state.terminating = true;
    state.mainLoop = nullptr;
    RunLoop::Main().SetEventPump(nullptr);
    RunLoop::Main().SetWakeUpHandler(nullptr);
    if (DisplayLostHandler())
        DisplayLostHandler()();
    _exit(1);
}

// Xlib ends the process when this returns, and the toolkit's own handler ends it at once; the run
// must first be cancelled and ended, without the display.
int OnDisplayConnectionLost(Display*)
{
    // Another thread that met the loss lets the main thread end the run.
    if (!RunLoop::IsMainThread()) {
        RunLoop::Main().Post(LoseDisplay);
        for (;;)
            pause();
    }
    LoseDisplay();
    return 0;
}

// Called by Xlib after the handler above, which never returns on the main thread: a call that
// meets the lost connection again (while the run ends) fails instead of ending the process.
void KeepGoingAfterConnectionLost(Display*, void*) {}

void WatchDisplayConnection()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    XSetIOErrorHandler(OnDisplayConnectionLost);
    XSetIOErrorExitHandler(gdk_x11_display_get_xdisplay(display), KeepGoingAfterConnectionLost, nullptr);
}

}  // namespace

bool GuiApplication::Load(const std::vector<std::string>& arguments)
{
    ApplicationState& state = State();
    if (state.loadTried)
        return state.loaded;
    state.loadTried = true;
    KeepSettingsInMemoryWithoutSessionBus();

    // Of the arguments the toolkit is given the program's name and the display alone: it takes
    // every option of its own from them ("--gtk-module=" loads a library), and the arguments of a
    // wizard run as root are the user's. A process that acts for another user takes not even the
    // display from them: its display is the one it took and checked (SessionEnvironment).
    std::vector<std::string> copies(1, arguments.empty() ? std::string("Setup") : arguments.front());
    const bool forAnotherUser = InvokingUser() != geteuid();
    for (std::size_t i = 1; i < arguments.size() && !forAnotherUser; ++i) {
        if (arguments[i].compare(0, std::strlen(kDisplayOption), kDisplayOption) == 0)
            copies.push_back(arguments[i]);
    }
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(copies.size());
    char** argvPointer = argv.data();
    std::string guard;
    if (forAnotherUser && !KeepOutModulesOfTheUser(guard))
        return MissingToolkitGuard(guard);
    state.loaded = gtk_init_check(&argc, &argvPointer);
    if (!state.loaded)
        return false;
    WatchDisplayConnection();
    // The toolkit set the locale from the user's language, which its windows speak; numbers are
    // read and written as scripts and files have them, whatever the language ("1.5", never "1,5").
    setlocale(LC_NUMERIC, "C");

    // Tasks that other threads send the main thread run from the GLib loop; g_idle_add may be
    // called from any thread.
    RunLoop::Main().SetWakeUpHandler([]() { g_idle_add(RunMainTasks, nullptr); });
    RunLoop::Main().SetEventPump(PumpEvents);
    g_idle_add(RunMainTasks, nullptr);
    SetMainDisplaySizeSource(GdkMainDisplaySize);
    SetDesktopWorkspace(boost::shared_ptr<WorkspaceInterface>(new GuiWorkspace));
    return true;
}

bool GuiApplication::IsLoaded()
{
    return State().loaded;
}

int GuiApplication::Main(const std::vector<std::string>& arguments, const std::function<void()>& loadMainInterface)
{
    // Without a display the caller reports the failure (once, with the run's other errors).
    if (!Load(arguments))
        return 1;
    if (loadMainInterface)
        loadMainInterface();
    if (!State().terminating)
        Post(kDidFinishLaunching);
    if (!State().terminating) {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        State().mainLoop = loop;
        g_main_loop_run(loop);
        State().mainLoop = nullptr;
        g_main_loop_unref(loop);
    }
    return 0;
}

void GuiApplication::Terminate()
{
    ApplicationState& state = State();
    if (!state.terminating) {
        state.terminating = true;
        Post(kWillTerminate);
    }
    if (state.mainLoop != nullptr)
        g_main_loop_quit(state.mainLoop);
    WakeUp();
}

bool GuiApplication::IsTerminating()
{
    return State().terminating;
}

int GuiApplication::AddObserver(Notification notification, Observer observer)
{
    ApplicationState& state = State();
    const int id = state.nextObserverId++;
    state.observers.push_back(std::make_pair(id, std::make_pair(notification, std::move(observer))));
    return id;
}

void GuiApplication::RemoveObserver(int id)
{
    auto& observers = State().observers;
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [id](const auto& entry) { return entry.first == id; }),
                    observers.end());
}

bool GuiApplication::RunUntil(const std::function<bool()>& condition, double timeoutSeconds)
{
    if (!State().loaded) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (condition())
                return true;
            double slice = 0.05;
            if (timeoutSeconds >= 0) {
                const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (spent >= timeoutSeconds)
                    return false;
                slice = std::min(slice, timeoutSeconds - spent);
            }
            RunLoop::Main().RunFor(slice);
        }
    }

    bool expired = false;
    guint timer = 0;
    if (timeoutSeconds >= 0)
        timer = g_timeout_add(static_cast<guint>(timeoutSeconds * 1000.0), MarkExpired, &expired);
    bool held = false;
    for (;;) {
        if (condition()) {
            held = true;
            break;
        }
        if (expired || State().terminating)
            break;
        g_main_context_iteration(nullptr, TRUE);
    }
    if (timer != 0 && !expired)
        g_source_remove(timer);
    return held;
}

void GuiApplication::WakeUp()
{
    if (State().loaded)
        g_main_context_wakeup(nullptr);
    else
        RunLoop::Main().Post([]() {});
}

void GuiApplication::PerformAfter(double seconds, const std::function<void()>& task)
{
    if (!State().loaded)
        return;
    typedef std::function<void()> Task;
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max(0.0, seconds) * 1000.0),
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Task(task), [](gpointer data) { delete static_cast<Task*>(data); });
}

void GuiApplication::ActivateIgnoringOtherApps()
{
    if (!State().loaded)
        return;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL)
            gtk_window_present(window);
    }
    g_list_free(windows);
}

bool GuiApplication::SetApplicationIconFromFile(const std::string& path)
{
    if (!State().loaded)
        return false;
    GError* error = nullptr;
    const gboolean set = gtk_window_set_default_icon_from_file(path.c_str(), &error);
    if (error != nullptr)
        g_error_free(error);
    return set;
}

void GuiApplication::SetDisplayLostHandler(const std::function<void()>& handler)
{
    DisplayLostHandler() = handler;
}

void GuiApplication::ResetForTesting()
{
    ApplicationState& state = State();
    state.terminating = false;
    state.observers.clear();
}

}  // namespace platform
