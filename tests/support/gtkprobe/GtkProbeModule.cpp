// A toolkit module for the tests: as soon as it is loaded, it writes its own name into the file
// that TOLK_GTK_PROBE names, so that a test sees which process loaded it.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void NoteLoaded()
{
    const char* mark = std::getenv("TOLK_GTK_PROBE");
    if (mark == nullptr)
        return;
    if (FILE* file = std::fopen(mark, "a")) {
        std::fputs(TOLK_GTK_PROBE_NAME "\n", file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" void gtk_module_init(int*, char***) {}
