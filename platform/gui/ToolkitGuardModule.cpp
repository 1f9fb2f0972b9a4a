// SetupToolkitGuard.so: a toolkit module of Setup's own, which a copy of Setup that runs as root
// for another user names in GTK_MODULES, for itself and for the processes that it starts and
// that start the toolkit too (WebKit's web processes). It keeps the toolkit from loading the
// modules that the display's settings (XSETTINGS "Gtk/Modules", which the user's settings manager
// gives) or a settings file ("gtk-modules" in a settings.ini) name.
#include <gtk/gtk.h>

#include <cstring>

namespace {

void (*gGetSetting)(GObject*, guint, GValue*, GParamSpec*) = nullptr;

// Every settings object, of every screen, answers no modules, whatever gave the setting a value:
// the toolkit reads it when it makes the object and whenever it is told that the value changed.
void GetSettingButModules(GObject* settings, guint id, GValue* value, GParamSpec* setting)
{
    if (std::strcmp(setting->name, "gtk-modules") == 0) {
        g_value_set_string(value, nullptr);
        return;
    }
    gGetSetting(settings, id, value, setting);
}

// Takes away every handler of the display manager's "display-opened", this one's too.
void ForgetDisplayWatchers(GdkDisplayManager* manager)
{
    const guint opened = g_signal_lookup("display-opened", GDK_TYPE_DISPLAY_MANAGER);
    while (const gulong handler =
               g_signal_handler_find(manager, G_SIGNAL_MATCH_ID, opened, 0, nullptr, nullptr, nullptr))
        g_signal_handler_disconnect(manager, handler);
}

}  // namespace

// Called as soon as the toolkit has opened the module, while it reads its arguments, before it
// opens a display (it calls the module's gtk_module_init only once a display is open).
extern "C" G_MODULE_EXPORT const gchar* g_module_check_init(GModule*)
{
    // When a display is opened, the toolkit reads that display's setting itself and loads what it
    // names; nothing else of its own watches for displays. Where the environment names this module
    // the toolkit watches already, and loses its watcher now; where the process opens this module
    // before the toolkit starts, this module's watcher comes first and takes the toolkit's away.
    GdkDisplayManager* manager = gdk_display_manager_get();
    ForgetDisplayWatchers(manager);
    g_signal_connect(manager, "display-opened",
                     G_CALLBACK(+[](GdkDisplayManager* opener, GdkDisplay*) { ForgetDisplayWatchers(opener); }),
                     nullptr);
    GObjectClass* settings = G_OBJECT_CLASS(g_type_class_ref(GTK_TYPE_SETTINGS));  // kept for good
    if (settings->get_property != GetSettingButModules) {
        gGetSetting = settings->get_property;
        settings->get_property = GetSettingButModules;
    }
    // For the process that named this module: it refuses to go on unless the guard is in place.
    g_object_set_data(G_OBJECT(manager), "tolk-toolkit-guard", GINT_TO_POINTER(1));
    return nullptr;
}

// What makes this a toolkit module.
extern "C" G_MODULE_EXPORT void gtk_module_init(int*, char***) {}
