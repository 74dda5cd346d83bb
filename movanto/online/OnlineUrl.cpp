/*
 * Builds and rewrites web addresses, starts the user's browser with them, and makes the folders
 * that downloads go into. An address reaches the browser only in the form NormaliseWebAddress
 * wrote; the shell gets it first, and the program registered for ".htm" is the second way. The
 * folder functions build on each other: GetDownloadSubfolder sets the download root, picks a base
 * and lets MakeSubFolder create both levels through EnsureDirectory. Failures come back as false,
 * 0 or an empty string, so callers must test the result.
 */
#include "online/OnlineUrl.h"

#include "core/ConfigPathText.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "shell/InstallationData.h"

#include <shellapi.h>
#include <windows.h>
#include "win32/registry.h"
#include "win32/shellfolders.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

constexpr char kReserved[] = "$&+,/:;=?@ <>#%{|}\\^~[]`";

bool IsUnreserved(unsigned char c) {
    return c >= 32 && c <= 126 && !std::strchr(kReserved, c);
}

// The unsigned char keeps the number to two digits: byte 0xC3 gives "%c3", which with the
// terminator fills the four bytes exactly.
void AppendEscaped(std::string& out, unsigned char c) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned>(c));
    out += hex;
}

// The characters an address may carry as they are (RFC 3986 unreserved, reserved and "%").
bool IsAddressChar(unsigned char c) {
    // strchr also finds the terminating zero, so a zero byte would pass here; the caller rejects
    // control bytes before asking.
    return std::isalnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c);
}

} // namespace

CString EscapeUrlText(const char* text) {
    std::string out;
    if (text)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            if (IsUnreserved(*p))
                out += static_cast<char>(*p);
            else
                AppendEscaped(out, *p);
        }
    return CString(out.c_str());
}

CString AppendUrlParameter(const char* address, const char* name, const char* value) {
    CString out(address ? address : "");
    out += out.Find('?') >= 0 ? "&" : "?";
    out += EscapeUrlText(name);
    out += "=";
    out += EscapeUrlText(value);
    return out;
}

bool NormaliseWebAddress(const char* address, std::string* out) {
    if (!address)
        return false;
    std::string text(address);
    const size_t colon = text.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return false;
    const std::string rest = text.substr(colon + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    std::string host = rest.substr(0, hostEnd);
    const std::string tail = hostEnd == std::string::npos ? std::string() : rest.substr(hostEnd);
    if (host.empty() || host.find('@') != std::string::npos)
        return false;
    // Colon and brackets pass so that ports and IPv6 hosts stay possible; a percent sign or a byte
    // above 127 in the host refuses the whole address.
    for (char& c : host) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || u == '.' || u == '-' || u == ':' || u == '[' || u == ']'))
            return false;
        c = static_cast<char>(std::tolower(u));
    }
    std::string written = scheme + "://" + host;
    for (unsigned char c : tail) {
        if (c < 32 || c == 127)
            return false;
        // "%" counts as an address character, so a tail that is already escaped is not escaped a
        // second time: "%20" stays "%20".
        if (IsAddressChar(c))
            written += static_cast<char>(c);
        else
            AppendEscaped(written, c);
    }
    if (written.size() == scheme.size() + 3 + host.size())
        written += '/';
    *out = written;
    return true;
}

CString BrowserCommandFromTemplate(const char* commandTemplate, const char* address) {
    std::string command(commandTemplate ? commandTemplate : "");
    // The quoted form is looked for first, since a cut at the bare one would leave an open quote
    // behind. What follows the placeholder is dropped too: browser -u "%1" -x becomes browser -u
    // and the address.
    size_t cut = command.find("\"%1\"");
    if (cut == std::string::npos)
        cut = command.find("%1");
    if (cut != std::string::npos)
        command.resize(cut);
    else
        command += ' ';
    // The cut leaves the blank in front of the placeholder; one blank joins the address.
    while (!command.empty() && command.back() == ' ')
        command.pop_back();
    command += ' ';
    command += address ? address : "";
    return CString(command.c_str());
}

std::string CommandProgram(const char* command) {
    std::string text(command ? command : "");
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    if (text[start] == '"') {
        // A quoted program may hold blanks; a quote that is never closed gives an empty program,
        // which OpenUrlInBrowser takes as a failure.
        const size_t end = text.find('"', start + 1);
        return end == std::string::npos ? std::string() : text.substr(start + 1, end - start - 1);
    }
    const size_t end = text.find(' ', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

LONG ReadRegistryDefault(HKEY root, const char* key, CString& out) {
    HKEY opened = nullptr;
    const LONG error = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &opened);
    if (error != ERROR_SUCCESS)
        return error;
    char value[261] = {};
    // One byte less than the buffer, so the last byte stays zero and the value is terminated even
    // when the stored text is not.
    DWORD size = 260;
    DWORD type = 0;
    if (RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
        ERROR_SUCCESS)
        out = value;
    RegCloseKey(opened);
    // An opened key counts as success even if its default value could not be read; the output then
    // keeps its old content, which is why callers start with an empty string and test for it.
    return 0;
}

bool OpenUrlInBrowser(const char* address) {
    std::string url;
    if (!NormaliseWebAddress(address, &url))
        return false;
    // ShellExecuteA reports success by a value above 32; anything up to 32 is an error code and
    // leads on to the registry.
    const HINSTANCE result = ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
    if (reinterpret_cast<INT_PTR>(result) > 32)
        return true;
    CString className;
    CString command;
    // Two lookups: the default value of ".htm" names a class, and that class's open command names
    // the program.
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, ".htm", className) != 0 || className.IsEmpty())
        return false;
    if (ReadRegistryDefault(HKEY_CLASSES_ROOT, className + "\\shell\\open\\command", command) != 0)
        return false;
    const std::string program = CommandProgram(command);
    if (program.empty())
        return false;
    // The address is one argument of the program; no shell reads the command.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    return posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) == 0;
}

CString BuildAlbumProductPath() {
    CString path("/video/lurek/std");
    CString mandant;
    CString partner;
    GetRedirectUrl(mandant, "web", "oxu_mandant", "", 1);
    GetRedirectUrl(partner, "web", "oxu_partner", "", 1);
    if (!mandant.IsEmpty())
        path += "*" + mandant;
    // With "a" and "b" set the path reads "/video/lurek/std*a#b"; an unset part is left out
    // together with its mark.
    if (!partner.IsEmpty())
        path += "#" + partner;
    return path;
}

int EnsureDirectory(const char* path) {
    if (!path)
        return 0;
    char folder[MAX_PATH + 2] = {};
    std::snprintf(folder, sizeof folder, "%s", path);
    AppendBackslash(folder);
    if (configPath::IsDirectory(folder))
        return 1;
    // CreateDirectoryA makes one level only, so a missing parent folder ends in 0.
    return CreateDirectoryA(folder, nullptr) ? 1 : 0;
}

CString MakeSubFolder(const char* base, const char* name) {
    if (!base || !name)
        return CString();
    char folder[MAX_PATH + 2] = {};
    std::snprintf(folder, sizeof folder, "%s", base);
    AppendBackslash(folder);
    // The base must exist before the subfolder can be made, hence two calls in this order.
    if (!EnsureDirectory(folder))
        return CString();
    CString sub;
    sub.Format("%s%s", folder, name);
    char subFolder[MAX_PATH + 2] = {};
    std::snprintf(subFolder, sizeof subFolder, "%s", static_cast<const char*>(sub));
    AppendBackslash(subFolder);
    if (!EnsureDirectory(subFolder))
        return CString();
    return CString(subFolder);
}

void EnsureDownloadRoot() {
    CString documents;
    GetShellFolderPath(documents, CSIDL_PERSONAL);
    // Without a documents folder, or when the root cannot be made, the download directory stays as
    // it was.
    if (documents.IsEmpty())
        return;
    const CString root = MakeSubFolder(documents, LoadResString(6358));
    if (!root.IsEmpty())
        SetDownloadDirectory(root);
}

CString GetDownloadSubfolder(DownloadKind kind) {
    EnsureDownloadRoot();
    const char* last = GetLastDownloadDirectory();
    // The last used directory wins over the download directory; an empty one counts as not set.
    const char* base = last && *last ? last : GetDownloadDirectory();
    UINT id = 6356;
    switch (kind) {
    case DownloadKind::PicturesAndVideos:
        id = 6356;
        break;
    case DownloadKind::Backups:
        id = 6355;
        break;
    case DownloadKind::Stories:
        id = 7398;
        break;
    case DownloadKind::Music:
        id = 6357;
        break;
    case DownloadKind::Texts:
        id = 8094;
        break;
    case DownloadKind::OnlineAlbum:
        id = 6435;
        break;
    }
    if (!base || !*base)
        return CString();
    return MakeSubFolder(base, LoadResString(id));
}
