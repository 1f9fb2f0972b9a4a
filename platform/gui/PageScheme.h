// PageScheme: the pages of a view's page folder, served under an origin of their own
// ("tolk-page://pages/..."), so that the frames of one page folder are one origin and reach each
// other as the pages of one site do, while a file URL (each file an origin of its own) reaches
// nothing of theirs. The scheme serves nothing but the files of the page folder of the view that
// asks, and nothing that leads out of it.
#pragma once

#include <string>

namespace platform {

// Serves the scheme for the views of the context (a WebKitWebContext*); once per context.
void RegisterPageScheme(void* context);

// Gives the view (a WebKitWebView*) its page folder (absolute and lexically normal, with a trailing
// separator), whose files the scheme serves it; empty for none.
void SetSchemePageFolder(void* view, const std::string& folder);

// Whether the scheme serves the file at the path relative to the folder (absolute and lexically
// normal, with a trailing separator): a plain file that lies inside the folder as the system reaches
// it now, whatever links on the way lead to. Its size; otherwise false with why ("it leads out of
// the folder ...").
bool PageSchemeServes(const std::string& folder, const std::string& relative, long long& size, std::string& why);

// Whether the URL is one of the scheme, whether or not it names a file.
bool IsPageSchemeURL(const std::string& url);

// The URL of a file of the page folder, by its path relative to the folder.
std::string PageSchemeURL(const std::string& relative);
// The path relative to the page folder of a URL of the scheme (query and fragment left out),
// lexically normal and inside the folder; false for any other URL.
bool PageSchemeRelativePath(const std::string& url, std::string& relative);

}  // namespace platform
