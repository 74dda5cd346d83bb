#include "shell/TaskIniParser.h"

#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::atomic<CTaskIniParser::ProjectOpener> g_projectOpener{nullptr};

constexpr UINT kYesId = 1638; // "Oui"
constexpr UINT kNoId = 1940;  // "Non"
constexpr UINT kRegistryQuestionId = 16101;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// The folder globals that scripts may name and set.
struct FolderGlobal {
    const char* name;
    char* buffer;
};

std::vector<FolderGlobal> FolderGlobals() {
    TSaveSampleBase& s = SaveSampleBase;
    return {
        {"ssb_PlayListDirectory", ConfiguredDirectoryBuffer(CONFIGURED_DIR_PROJECTS)},
        {"ssb_HDDirectory", ConfiguredDirectoryBuffer(CONFIGURED_DIR_HD)},
        {"ssb_ExportDirectory", ConfiguredDirectoryBuffer(CONFIGURED_DIR_EXPORT)},
        {"ssb_TakeDirectory", ConfiguredDirectoryBuffer(CONFIGURED_DIR_TAKES)},
        {"ssb_CaptureDirectory", ConfiguredDirectoryBuffer(CONFIGURED_DIR_CAPTURE)},
        {"ssb_CustomImportDirectory0", s.ssb_CustomImportDirectory[0]},
        {"ssb_CustomImportDirectory1", s.ssb_CustomImportDirectory[1]},
        {"ssb_CustomImportDirectory2", s.ssb_CustomImportDirectory[2]},
        {"ssb_ImportDirectory0", s.ssb_ImportDirectory0},
        {"ssb_MixToFilePath", s.ssb_MixToFilePath},
    };
}

char* FindFolderGlobal(const std::string& name) {
    for (const FolderGlobal& g : FolderGlobals())
        if (Lower(g.name) == Lower(name))
            return g.buffer;
    return nullptr;
}

// "1.2.3" → comparable parts; missing parts count as 0.
std::vector<int> VersionParts(const std::string& text) {
    std::vector<int> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, '.'))
        parts.push_back(std::atoi(part.c_str()));
    return parts;
}

int CompareVersions(const std::string& a, const std::string& b) {
    std::vector<int> x = VersionParts(a), y = VersionParts(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        int p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

std::string ProgramFolderPath() {
    char buffer[MAX_PATH] = "";
    GetProgramFilePath(buffer, "", MAX_PATH);
    return buffer;
}

// The path made absolute with its links resolved as far as it exists.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return std::string();
    return p.lexically_normal().string();
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.empty())
        return false;
    const std::string f = folder.back() == '/' ? folder : folder + '/';
    return path == folder || path.compare(0, f.size(), f) == 0;
}

} // namespace

void CTaskIniParser::SetProjectOpener(ProjectOpener opener) {
    g_projectOpener.store(opener);
}

CTaskIniParser::CTaskIniParser() {
    // The program's own folders: the program folder and the trees of the configuration manager.
    std::string program = ProgramFolderPath();
    CString content, userData, userDirectories;
    ResolveContentPath(content, "", RESOLVE_FOLDER);
    ResolveUserDataPath(userData, "", RESOLVE_FOLDER);
    ResolveUserDirectoriesPath(userDirectories, "", RESOLVE_FOLDER);
    for (const std::string& f :
         {std::string(static_cast<const char*>(content)), std::string(static_cast<const char*>(userData)),
          std::string(static_cast<const char*>(userDirectories)), program})
        AddAllowedFolder(f.c_str());
    const std::string install = content.IsEmpty() ? program : std::string(static_cast<const char*>(content));
    SetVariable("installdir", install.c_str());
    SetVariable("programdir", program.c_str());
}

CTaskIniParser::~CTaskIniParser() = default;

void CTaskIniParser::AddAllowedFolder(const char* folder) {
    if (!folder || !*folder)
        return;
    std::string resolved = Resolved(Slashes(folder));
    if (resolved.size() > 1 && resolved.back() == '/')
        resolved.pop_back();
    if (!resolved.empty() && resolved != "/")
        m_allowed.push_back(resolved);
}

void CTaskIniParser::Add(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<Entry>& entries = m_script[Lower(section)];
    for (Entry& e : entries) {
        if (Lower(e.key) == Lower(key)) {
            e.value = value;
            return;
        }
    }
    entries.push_back({key, value});
}

const std::vector<CTaskIniParser::Entry>* CTaskIniParser::Section(const char* name) const {
    auto it = m_script.find(Lower(name ? name : ""));
    return it == m_script.end() ? nullptr : &it->second;
}

void CTaskIniParser::LoadScriptLines(const char* lines) {
    m_script.clear();
    std::string section;
    for (const char* p = lines; p && *p; p += std::strlen(p) + 1) {
        std::string line = p;
        size_t first = line.find('|');
        if (first == std::string::npos)
            continue;
        size_t second = line.find('|', first + 1);
        if (second == std::string::npos)
            continue;
        if (first > 0)
            section = line.substr(0, first);
        if (section.empty())
            continue; // a continuation with no section before it
        Add(section, line.substr(first + 1, second - first - 1), line.substr(second + 1));
    }
}

bool CTaskIniParser::LoadTaskIni(const char* path) {
    m_script.clear();
    std::ifstream in(path ? Slashes(path) : std::string());
    if (!in) {
        Fail("cannot read the task script %s", path ? path : "");
        return false;
    }
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            size_t end = line.find(']');
            section = end == std::string::npos ? std::string() : Trim(line.substr(1, end - 1));
            continue;
        }
        size_t eq = line.find('=');
        if (section.empty() || eq == std::string::npos)
            continue;
        Add(section, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return true;
}

void CTaskIniParser::SetVariable(const char* name, const char* value) {
    if (name && *name)
        m_variables[Lower(name)] = value ? value : "";
}

CString CTaskIniParser::GetVariable(const char* name) const {
    auto it = m_variables.find(Lower(name ? name : ""));
    if (it != m_variables.end())
        return CString(it->second.c_str());
    if (name)
        if (const char* folder = FindFolderGlobal(name))
            return CString(folder);
    return CString();
}

CString CTaskIniParser::ExpandVariables(const char* text) const {
    std::string in = text ? text : "", out;
    for (size_t i = 0; i < in.size();) {
        size_t end = in[i] == '#' ? in.find('#', i + 1) : std::string::npos;
        if (end != std::string::npos) {
            std::string name = in.substr(i + 1, end - i - 1);
            const bool known = m_variables.count(Lower(name)) || FindFolderGlobal(name);
            if (known && !name.empty()) {
                out += static_cast<const char*>(GetVariable(name.c_str()));
                i = end + 1;
                continue;
            }
        }
        out += in[i++];
    }
    return CString(out.c_str());
}

bool CTaskIniParser::HasKey(const char* section, const char* key) const {
    if (const std::vector<Entry>* entries = Section(section))
        for (const Entry& e : *entries)
            if (Lower(e.key) == Lower(key ? key : ""))
                return true;
    return false;
}

CString CTaskIniParser::GetValue(const char* section, const char* key, const char* defaultValue) const {
    if (const std::vector<Entry>* entries = Section(section))
        for (const Entry& e : *entries)
            if (Lower(e.key) == Lower(key ? key : ""))
                return ExpandVariables(e.value.c_str());
    return CString(defaultValue ? defaultValue : "");
}

bool CTaskIniParser::Fail(const char* format, const char* detail) {
    char text[1024];
    std::snprintf(text, sizeof text, format, detail ? detail : "");
    m_LastError = text;
    GlobalLogPrintfOwnLevel("task script: %s", text);
    return false;
}

bool CTaskIniParser::IsApplicable(const CString& item) const {
    if (!Section(item))
        return false;
    std::string version =
        m_version.empty() ? std::string(static_cast<const char*>(GetProductVersionString())) : m_version;
    CString minimum = GetValue(item, "minversion", "");
    CString maximum = GetValue(item, "maxversion", "");
    if (!minimum.IsEmpty() && CompareVersions(version, static_cast<const char*>(minimum)) < 0)
        return false;
    if (!maximum.IsEmpty() && CompareVersions(version, static_cast<const char*>(maximum)) > 0)
        return false;
    return true;
}

bool CTaskIniParser::Parse() {
    if (m_origin == TASK_ORIGIN_UNKNOWN)
        return Fail("a script of unknown origin is not run%s", "");
    const int items = std::atoi(GetValue("start", "count", "0"));
    for (int i = 1; i <= items; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "item%d", i);
        CString product = GetValue("start", key, "");
        if (product.IsEmpty() || !IsApplicable(product))
            continue;
        const int tasks = std::atoi(GetValue(product, "count", "0"));
        m_nCurrentTask = 0;
        while (m_nCurrentTask < tasks) {
            std::snprintf(key, sizeof key, "task%d", m_nCurrentTask + 1);
            m_CurrentTaskSection = GetValue(product, key, "");
            if (!RunTask())
                return false;
        }
        return true;
    }
    return Fail("no applicable item in the start section%s", "");
}

bool CTaskIniParser::RunTask() {
    const CString section = m_CurrentTaskSection;
    const CString task = GetValue(section, "task", "");
    ++m_nCurrentTask;
    if (section.IsEmpty() || !Section(section))
        return Fail("missing task section %s", section);
    return RunTaskSection(section, task);
}

bool CTaskIniParser::RunTaskSection(const CString& section, const CString& task) {
    const std::string name = Lower(static_cast<const char*>(task));
    if (name == "deflate")
        return TaskDeflate(section);
    if (name == "copy")
        return TaskCopy(section);
    if (name == "delete")
        return TaskDelete(section);
    if (name == "mkdir")
        return TaskMakeFolder(section);
    if (name == "ini")
        return TaskIni(section);
    if (name == "registry")
        return TaskRegistry(section);
    if (name == "run")
        return TaskRun(section);
    if (name == "question")
        return TaskQuestion(section);
    if (name == "setvar")
        return TaskSetVariable(section);
    if (name == "openproject")
        return TaskOpenProject(section);
    return Fail("unknown task \"%s\"", task);
}

std::string CTaskIniParser::NativePath(const CString& scriptPath) const {
    std::string p = Slashes(static_cast<const char*>(scriptPath));
    if (p.empty())
        return p;
    if (p[0] != '/')
        p = Slashes(static_cast<const char*>(GetVariable("installdir"))) + "/" + p;
    return p;
}

bool CTaskIniParser::IsWritablePath(const std::string& path) const {
    const std::string resolved = Resolved(path);
    for (const std::string& folder : m_allowed)
        if (IsInside(resolved, folder))
            return true;
    return false;
}

bool CTaskIniParser::TaskDeflate(const CString& section) {
    const std::string archive = NativePath(GetValue(section, "archive", GetVariable("mtpname")));
    const CString source = GetValue(section, "source", "");
    std::string target = NativePath(GetValue(section, "target", GetVariable("installdir")));
    if (archive.empty() || target.empty())
        return Fail("deflate needs an archive and a target (%s)", section);
    if (!IsWritablePath(target))
        return Fail("deflate target outside the program's folders: %s", target.c_str());
    std::error_code ec;
    fs::create_directories(target, ec);
    CTaskIniInfoZip zip;
    if (!zip.LoadUnzipDll())
        return Fail("the unzip library is not available%s", "");
    // The library refuses entries that would leave the target folder.
    BOOL ok = source.IsEmpty() || source == "*"
                  ? zip.UnzipAll(archive.c_str(), target.c_str())
                  : zip.UnzipFile(archive.c_str(), Slashes(static_cast<const char*>(source)).c_str(),
                                  target.c_str());
    zip.UnloadUnzipDll();
    return ok ? true : Fail("could not extract from %s", archive.c_str());
}

bool CTaskIniParser::TaskCopy(const CString& section) {
    const std::string source = NativePath(GetValue(section, "source", ""));
    const std::string target = NativePath(GetValue(section, "target", ""));
    if (source.empty() || target.empty())
        return Fail("copy needs a source and a target (%s)", section);
    if (!IsWritablePath(target))
        return Fail("copy target outside the program's folders: %s", target.c_str());
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    return ec ? Fail("copy failed: %s", ec.message().c_str()) : true;
}

bool CTaskIniParser::TaskDelete(const CString& section) {
    const std::string target = NativePath(GetValue(section, "target", ""));
    if (target.empty())
        return Fail("delete needs a target (%s)", section);
    if (!IsWritablePath(target))
        return Fail("delete outside the program's folders refused: %s", target.c_str());
    for (const std::string& folder : m_allowed)
        if (Resolved(target) == folder)
            return Fail("a program folder itself is never deleted: %s", target.c_str());
    std::error_code ec;
    fs::remove_all(target, ec);
    return ec ? Fail("delete failed: %s", ec.message().c_str()) : true;
}

bool CTaskIniParser::TaskMakeFolder(const CString& section) {
    const std::string target = NativePath(GetValue(section, "target", ""));
    if (target.empty() || !IsWritablePath(target))
        return Fail("folder outside the program's folders refused: %s", target.c_str());
    std::error_code ec;
    fs::create_directories(target, ec);
    return ec ? Fail("mkdir failed: %s", ec.message().c_str()) : true;
}

bool CTaskIniParser::TaskIni(const CString& section) {
    const std::string file = NativePath(GetValue(section, "file", ""));
    const CString iniSection = GetValue(section, "section", "");
    const CString key = GetValue(section, "key", "");
    if (file.empty() || iniSection.IsEmpty() || key.IsEmpty())
        return Fail("ini needs a file, a section and a key (%s)", section);
    if (!IsWritablePath(file))
        return Fail("ini file outside the program's folders: %s", file.c_str());
    // Without a value the key is removed.
    const CString value = GetValue(section, "value", "");
    const char* text = HasKey(section, "value") ? static_cast<const char*>(value) : nullptr;
    if (!WritePrivateProfileStringA(iniSection, key, text, file.c_str()))
        return Fail("could not write %s", file.c_str());
    return true;
}

bool CTaskIniParser::TaskRegistry(const CString& section) {
    std::string key = Slashes(static_cast<const char*>(GetValue(section, "key", "")));
    const CString name = GetValue(section, "name", "");
    const CString value = GetValue(section, "value", "");
    const std::string type = Lower(static_cast<const char*>(GetValue(section, "type", "string")));
    HKEY root = nullptr;
    for (auto [prefix, hive] :
         {std::pair{"hkey_current_user/", HKEY_CURRENT_USER}, std::pair{"hkcu/", HKEY_CURRENT_USER},
          std::pair{"hkey_local_machine/", HKEY_LOCAL_MACHINE}, std::pair{"hklm/", HKEY_LOCAL_MACHINE}}) {
        if (Lower(key).compare(0, std::strlen(prefix), prefix) == 0) {
            root = hive;
            key = key.substr(std::strlen(prefix));
            break;
        }
    }
    if (!root || key.empty())
        return Fail("registry key not understood (%s)", section);
    for (char& c : key)
        if (c == '/')
            c = '\\';
    // The registry lies outside the program's folders: the user decides.
    const std::string change =
        key + "\\" + static_cast<const char*>(name) + " = " + static_cast<const char*>(value);
    char question[2048];
    std::snprintf(question, sizeof question, LoadResStringDefault(kRegistryQuestionId, "%s"), change.c_str());
    if (AskQuestion(question, kYesId, kNoId, MB_ICONQUESTION) != 1)
        return Fail("registry change declined: %s", key.c_str());
    HKEY handle = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS)
        return Fail("could not open the registry key %s", key.c_str());
    LONG result;
    if (type == "dword") {
        const DWORD number = static_cast<DWORD>(std::strtoul(value, nullptr, 0));
        BYTE data[4] = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
        result = RegSetValueExA(handle, name, 0, REG_DWORD, data, 4);
    } else {
        result = RegSetValueExA(handle, name, 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(static_cast<const char*>(value)),
                                static_cast<DWORD>(value.GetLength() + 1));
    }
    RegCloseKey(handle);
    return result == ERROR_SUCCESS ? true : Fail("could not write the registry value %s", name);
}

bool CTaskIniParser::TaskRun(const CString& section) {
    const std::string program = Slashes(static_cast<const char*>(GetValue(section, "program", "")));
    const CString arguments = GetValue(section, "arguments", "");
    const bool wait = std::atoi(GetValue(section, "wait", "1")) != 0;
    // Only programs of the program folder, named from it: no search path, no way out.
    const std::string folder = Resolved(ProgramFolderPath());
    const std::string full = Resolved(folder + "/" + program);
    if (program.empty() || program[0] == '/' || !IsInside(full, folder) || full == folder)
        return Fail("only programs of the program folder are started: %s", program.c_str());
    if (access(full.c_str(), X_OK) != 0)
        return Fail("program not found: %s", full.c_str());
    std::vector<std::string> words = {full};
    std::stringstream in(static_cast<const char*>(arguments));
    for (std::string w; in >> w;)
        words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, full.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return Fail("could not start %s", full.c_str());
    if (!wait)
        return true;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail("%s failed", full.c_str());
    return true;
}

bool CTaskIniParser::TaskQuestion(const CString& section) {
    const CString text = GetValue(section, "text", "");
    const CString variable = GetValue(section, "variable", "");
    const bool yes = AskQuestion(text, kYesId, kNoId, MB_ICONQUESTION) == 1;
    if (!variable.IsEmpty()) {
        SetVariable(variable, yes ? "1" : "");
        return true;
    }
    // Without a variable a "no" ends the product: nothing after it runs.
    return yes ? true : Fail("declined: %s", text);
}

bool CTaskIniParser::TaskSetVariable(const CString& section) {
    const CString name = GetValue(section, "name", "");
    const CString value = GetValue(section, "value", "");
    if (name.IsEmpty())
        return Fail("setvar needs a name (%s)", section);
    if (char* folder = FindFolderGlobal(static_cast<const char*>(name))) {
        std::string path = Slashes(static_cast<const char*>(value));
        if (!path.empty() && path.back() != '/')
            path += '/';
        if (path.size() >= SSB_FOLDER_SIZE)
            return Fail("folder too long for %s", name);
        std::memcpy(folder, path.c_str(), path.size() + 1);
        return true;
    }
    SetVariable(name, value);
    return true;
}

bool CTaskIniParser::TaskOpenProject(const CString& section) {
    const std::string file = NativePath(GetValue(section, "file", ""));
    ProjectOpener opener = g_projectOpener.load();
    if (!opener)
        return Fail("no project can be opened now (%s)", section);
    if (file.empty() || !opener(file.c_str()))
        return Fail("could not open the project %s", file.c_str());
    m_bProjectOpened = true;
    return true;
}
