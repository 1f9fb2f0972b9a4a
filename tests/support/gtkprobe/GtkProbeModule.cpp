// A toolkit module for the tests: as soon as it is loaded, it writes its own name and that of the
// program that loaded it into the file that TOLK_GTK_PROBE names, so that a test sees which
// processes loaded it.
#include <errno.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void NoteLoaded()
{
    const char* mark = std::getenv("TOLK_GTK_PROBE");
    if (mark == nullptr)
        return;
    if (FILE* file = std::fopen(mark, "a")) {
        std::fprintf(file, "%s %s\n", TOLK_GTK_PROBE_NAME, program_invocation_short_name);
        std::fclose(file);
    }
}

}  // namespace

extern "C" void gtk_module_init(int*, char***) {}
