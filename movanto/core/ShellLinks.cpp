#include "core/ShellLinks.h"

#include "core/AppServices.h"

#include "win32/filereplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct ITEMIDLIST {
    std::string path;
};

namespace {

const char kGroup[] = "[Desktop Entry]";

std::string LinkFilePath(const CString& linkPath) {
    std::string path = linkPath.GetString();
    const size_t n = path.size();
    if (n >= 4 && strcasecmp(path.c_str() + n - 4, ".lnk") == 0)
        path.replace(n - 4, 4, ".desktop");
    return path;
}

// Desktop entry string values: \s \n \t \r \\ escapes.
std::string EscapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += value[i];
        }
    }
    return out;
}

// One argument of an Exec line: quoted, with the characters the quoting rules reserve escaped.
std::string QuoteExecArgument(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return out + "\"";
}

bool ReadEntry(const std::string& path, std::map<std::string, std::string>* keys) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == kGroup;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = eq + 1;
        while (start < line.size() && line[start] == ' ')
            ++start;
        (*keys)[key] = UnescapeValue(line.substr(start));
    }
    return inGroup || !keys->empty();
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FileUrl(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            url += char(c);
        else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

} // namespace

CShortcut::CShortcut() = default;

CShortcut::CShortcut(const char* linkPath, BOOL load) : m_linkPath(linkPath ? linkPath : "") {
    if (load)
        Load();
}

CShortcut::~CShortcut() = default;

BOOL CShortcut::Load() {
    std::map<std::string, std::string> keys;
    if (!ReadEntry(LinkFilePath(m_linkPath), &keys))
        return FALSE;
    auto take = [&](const char* key, const char* fallback, CString* field) {
        auto it = keys.find(key);
        if (it == keys.end() && fallback)
            it = keys.find(fallback);
        *field = it == keys.end() ? "" : it->second.c_str();
    };
    auto takeNumber = [&](const char* key) {
        auto it = keys.find(key);
        return it == keys.end() ? 0L : strtol(it->second.c_str(), nullptr, 10);
    };
    take("X-Movanto-Target", nullptr, &m_targetPath);
    if (m_targetPath.IsEmpty()) {
        // An entry written by another program: the target is its URL or its command.
        auto url = keys.find("URL");
        if (url != keys.end() && url->second.compare(0, 7, "file://") == 0)
            m_targetPath = url->second.c_str() + 7;
        else if (auto exec = keys.find("Exec"); exec != keys.end())
            m_targetPath = exec->second.substr(0, exec->second.find(' ')).c_str();
    }
    if (m_targetPath.IsEmpty())
        return FALSE;
    take("Path", nullptr, &m_workingFolder);
    take("Comment", nullptr, &m_description);
    take("X-Movanto-Arguments", nullptr, &m_arguments);
    m_hotKey = WORD(takeNumber("X-Movanto-HotKey"));
    m_showCommand = int32_t(takeNumber("X-Movanto-ShowCommand"));

    // The icon: a location is needed, and the file it names (the desktop draws it from there).
    take("Icon", nullptr, &m_iconPath);
    m_iconIndex = int32_t(takeNumber("X-Movanto-IconIndex"));
    if (m_iconPath.IsEmpty())
        return FALSE;
    return access(m_iconPath.GetString(), R_OK) == 0 ? TRUE : FALSE;
}

BOOL CShortcut::Assign(const ShortcutData& data) {
    m_linkPath = data.linkPath;
    m_targetPath = data.targetPath;
    m_workingFolder = data.workingFolder;
    m_description = data.description;
    m_iconPath = data.iconPath;
    m_arguments = data.arguments;
    m_iconIndex = data.iconIndex;
    m_hotKey = data.hotKey;
    m_showCommand = data.showCommand;
    m_modified = TRUE;
    return Save();
}

BOOL CShortcut::Save() {
    if (!m_modified)
        return TRUE;
    const std::string path = LinkFilePath(m_linkPath);
    if (path.empty() || m_targetPath.IsEmpty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string target = m_targetPath.GetString();
    std::ostringstream entry;
    entry << kGroup << "\n";
    entry << "Version=1.0\n";
    std::string name =
        m_description.IsEmpty() ? target.substr(target.find_last_of('/') + 1) : m_description.GetString();
    if (name.empty())
        name = target;
    if (IsExecutableFile(target)) {
        entry << "Type=Application\n";
        std::string exec = QuoteExecArgument(target);
        if (!m_arguments.IsEmpty())
            exec += " " + std::string(m_arguments.GetString());
        entry << "Exec=" << EscapeValue(exec) << "\n";
    } else {
        entry << "Type=Link\n";
        entry << "URL=" << EscapeValue(FileUrl(target)) << "\n";
    }
    entry << "Name=" << EscapeValue(name) << "\n";
    if (!m_description.IsEmpty())
        entry << "Comment=" << EscapeValue(m_description.GetString()) << "\n";
    if (!m_workingFolder.IsEmpty())
        entry << "Path=" << EscapeValue(m_workingFolder.GetString()) << "\n";
    if (!m_iconPath.IsEmpty())
        entry << "Icon=" << EscapeValue(m_iconPath.GetString()) << "\n";
    entry << "X-Movanto-Target=" << EscapeValue(target) << "\n";
    entry << "X-Movanto-Arguments=" << EscapeValue(m_arguments.GetString()) << "\n";
    entry << "X-Movanto-IconIndex=" << m_iconIndex << "\n";
    entry << "X-Movanto-HotKey=" << m_hotKey << "\n";
    entry << "X-Movanto-ShowCommand=" << m_showCommand << "\n";

    // Desktops launch only entries marked executable: a new entry is made so, an existing one
    // keeps its rights with the owner's execute bit added.
    const std::string text = entry.str();
    if (!win32::ReplaceFileContent(
            path,
            [&](win32::FileReplacement& out) {
                struct stat st {};
                if (fstat(out.Descriptor(), &st) == 0 && !(st.st_mode & S_IXUSR))
                    (void)fchmod(out.Descriptor(), (st.st_mode & 07777) | S_IXUSR);
                return out.Write(text.data(), text.size());
            },
            0755))
        return FALSE;
    m_modified = FALSE;
    return TRUE;
}

CShellFolderHelper::CShellFolderHelper() = default;
CShellFolderHelper::~CShellFolderHelper() {
    Release();
}
void CShellFolderHelper::Release() {}

LPITEMIDLIST CShellFolderHelper::PathToIDList(const char* path, HWND) {
    if (!path || !*path || strlen(path) > MAX_PATH)
        return nullptr;
    char resolved[PATH_MAX];
    if (!realpath(path, resolved))
        return nullptr;
    return new ITEMIDLIST{resolved};
}

void CShellFolderHelper::FreeIDList(LPITEMIDLIST list) {
    delete list;
}

CString DescribeItemProperties(const LPITEMIDLIST item) {
    if (!item)
        return CString();
    struct stat st;
    if (stat(item->path.c_str(), &st) != 0)
        return CString();
    const std::string& path = item->path;
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    auto date = [](time_t t) {
        char text[64];
        struct tm local;
        localtime_r(&t, &local);
        strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
        return std::string(text);
    };
    std::ostringstream text;
    text << "Nom : " << name << "\n";
    text << "Emplacement : " << folder << "\n";
    text << "Type : " << (S_ISDIR(st.st_mode) ? "Dossier" : "Fichier") << "\n";
    if (!S_ISDIR(st.st_mode))
        text << "Taille : " << static_cast<long long>(st.st_size) << " octets\n";
    text << "Modifié le : " << date(st.st_mtime) << "\n";
    text << "Dernier accès : " << date(st.st_atime) << "\n";
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    text << "Droits : " << mode << (access(path.c_str(), W_OK) == 0 ? "" : " (lecture seule)") << "\n";
    return CString(text.str().c_str());
}

void CShellFolderHelper::ShowProperties(const char* path, HWND hwnd) {
    LPITEMIDLIST item = PathToIDList(path, hwnd);
    if (!item) {
        MessageBoxA(hwnd, "Error converting items to an ITEMIDLIST\n", "", MB_OK);
        return;
    }
    SkinnedMessageBox(DescribeItemProperties(item).GetString(), MB_OK | MB_ICONINFORMATION);
    FreeIDList(item);
}
