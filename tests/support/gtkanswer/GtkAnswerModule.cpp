// A toolkit module for the tests that run the built Setup: it answers each message dialog of the
// process as a user who clicks its default button would, after writing its title, text and
// secondary text, one line each, into the file that TOLK_GTK_ANSWERS names.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char kAnswered[] = "tolk-answered";

void Note(const gchar* text, FILE* file)
{
    std::fputs(text != nullptr ? text : "", file);
    std::fputc('\n', file);
}

gboolean AnswerDialogs(gpointer)
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* dialog = GTK_WIDGET(item->data);
        if (!GTK_IS_MESSAGE_DIALOG(dialog) || !gtk_widget_get_mapped(dialog) ||
            g_object_get_data(G_OBJECT(dialog), kAnswered) != nullptr)
            continue;
        GtkWidget* button = gtk_window_get_default_widget(GTK_WINDOW(dialog));
        if (button == nullptr || !GTK_IS_BUTTON(button))
            continue;
        g_object_set_data(G_OBJECT(dialog), kAnswered, dialog);
        const char* path = std::getenv("TOLK_GTK_ANSWERS");
        if (FILE* file = path != nullptr ? std::fopen(path, "a") : nullptr) {
            gchar* text = nullptr;
            gchar* secondary = nullptr;
            g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
            Note(gtk_window_get_title(GTK_WINDOW(dialog)), file);
            Note(text, file);
            Note(secondary, file);
            g_free(text);
            g_free(secondary);
            std::fclose(file);
        }
        gtk_button_clicked(GTK_BUTTON(button));
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

}  // namespace

extern "C" void gtk_module_init(int*, char***)
{
    g_timeout_add(100, &AnswerDialogs, nullptr);
}
