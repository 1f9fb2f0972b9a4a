#include "platform/gui/PageScheme.h"

#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

const char kScheme[] = "tolk-page";
const char kPrefix[] = "tolk-page://pages/";
const char kFolderKey[] = "tolk-page-folder";
// A page folder holds pages, scripts, styles and pictures, never more than this a file.
const off_t kLargestFile = 64 * 1024 * 1024;

void Fail(WebKitURISchemeRequest* request, const char* why)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Opens the file at the path relative to the folder when it is one inside the folder as the system
// reaches it now (whatever links on the way led to): never a file elsewhere, however it is named.
// The descriptor, or -1 with why.
int OpenInside(const std::string& folder, const std::string& relative, struct stat& status, std::string& why)
{
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        why = "the folder \"" + folder + "\" cannot be reached";
        return -1;
    }
    const std::string inside = std::string(real) + "/";
    std::free(real);
    const int fd = open((folder + relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = errno == ENOENT ? "it does not exist, or is a link that leads nowhere" : std::strerror(errno);
        return -1;
    }
    char opened[PATH_MAX];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), opened, sizeof(opened) - 1);
    if (length <= 0 || std::string(opened, static_cast<std::size_t>(length)).compare(0, inside.size(), inside) != 0)
        why = "it leads out of the folder \"" + inside.substr(0, inside.size() - 1) + "\"";
    else if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        why = "it is not a plain file";
    else if (status.st_size > kLargestFile)
        why = "it is larger than " + std::to_string(kLargestFile / (1024 * 1024)) + " MB";
    else
        return fd;
    close(fd);
    return -1;
}

// The file's bytes, when it is one that the scheme serves (OpenInside).
bool ReadInside(const std::string& folder, const std::string& relative, std::string& bytes)
{
    struct stat status;
    std::string why;
    const int fd = OpenInside(folder, relative, status, why);
    if (fd < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, &bytes[done], bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    close(fd);
    return true;
}

void Serve(WebKitURISchemeRequest* request, gpointer)
{
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const char* folder =
        view != nullptr ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), kFolderKey)) : nullptr;
    std::string relative;
    std::string bytes;
    if (folder == nullptr || !PageSchemeRelativePath(webkit_uri_scheme_request_get_uri(request), relative) ||
        !ReadInside(folder, relative, bytes)) {
        Fail(request, "not a file of the page folder");
        return;
    }
    gboolean uncertain = FALSE;
    gchar* type =
        g_content_type_guess(relative.c_str(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &uncertain);
    gchar* mime = type != nullptr ? g_content_type_get_mime_type(type) : nullptr;
    const std::size_t size = bytes.size();
    GBytes* data = g_bytes_new(bytes.data(), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                     mime != nullptr ? mime : "application/octet-stream");
    g_object_unref(stream);
    g_bytes_unref(data);
    g_free(mime);
    g_free(type);
}

}  // namespace

void RegisterPageScheme(void* context)
{
    WebKitWebContext* webContext = WEBKIT_WEB_CONTEXT(context);
    webkit_web_context_register_uri_scheme(webContext, kScheme, &Serve, nullptr, nullptr);
    // Its pages read their own files by request, as pages of a site do. It is no local scheme: the
    // pages of one are each an origin of their own, as file pages are, and none of its pages shows
    // or reads a local file.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(webContext),
                                                                kScheme);
}

void SetSchemePageFolder(void* view, const std::string& folder)
{
    g_object_set_data_full(G_OBJECT(view), kFolderKey, folder.empty() ? nullptr : g_strdup(folder.c_str()), g_free);
}

bool PageSchemeServes(const std::string& folder, const std::string& relative, long long& size, std::string& why)
{
    struct stat status;
    const int fd = OpenInside(folder, relative, status, why);
    if (fd < 0)
        return false;
    size = static_cast<long long>(status.st_size);
    close(fd);
    return true;
}

bool IsPageSchemeURL(const std::string& url)
{
    const std::string scheme = std::string(kScheme) + ":";
    return url.size() >= scheme.size() && g_ascii_strncasecmp(url.c_str(), scheme.c_str(), scheme.size()) == 0;
}

std::string PageSchemeURL(const std::string& relative)
{
    gchar* escaped = g_uri_escape_string(relative.c_str(), "/", FALSE);
    const std::string url = std::string(kPrefix) + escaped;
    g_free(escaped);
    return url;
}

bool PageSchemeRelativePath(const std::string& url, std::string& relative)
{
    const std::string prefix = kPrefix;
    if (url.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string escaped = url.substr(prefix.size(), url.find_first_of("?#") - prefix.size());
    gchar* unescaped = g_uri_unescape_string(escaped.c_str(), nullptr);
    if (unescaped == nullptr)
        return false;
    const std::filesystem::path path = std::filesystem::path(unescaped).lexically_normal();
    g_free(unescaped);
    relative = path.string();
    return !path.empty() && !path.is_absolute() && *path.begin() != ".." && relative != ".";
}

}  // namespace platform
