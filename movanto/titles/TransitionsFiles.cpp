// The transition files of the transition folders: one list per kind for the program's run, the
// ".vfx" and ".TRP" files searched afresh, the display names of "translation.ini".
#include "titles/Transitions.h"
#include "titles/TransitionsInternal.h"

#include "shell/AppObject.h"
#include "core/ConfigPathText.h"
#include "core/PathsFolderSetting.h"
#include "core/ProgramPaths.h"
#include "core/ServiceSeams.h"

#include <windows.h>
#include <win32/changenotify.h>
#include <win32/find_names.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <strings.h>

namespace {

TransitionHostHooks g_hooks; // set at start-up
std::string g_transitionsOverride, g_seriesOverride; // GUI thread only

bool ValidFolder(const std::string& folder) {
    return folder.size() >= 2 && folder.size() <= 259;
}

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

std::string ConfiguredFolder(const std::string& override, const char* key, const char* fallback) {
    const std::string folder =
        override.empty() ? ReadPathsFolderSetting(
                               key, std::string(static_cast<const char*>(GetProgramFolder())) + fallback)
                         : WithSeparator(override);
    return ValidFolder(folder) ? folder : std::string();
}

std::string SplitFolder(const std::string& path, std::string* file) {
    const size_t slash = path.find_last_of("/\\");
    if (file)
        *file = slash == std::string::npos ? path : path.substr(slash + 1);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether the folder has its "translation.ini", what the folder holds and the display names of
// its entries: asked once per folder within one round of names (a menu being built), else every
// time. Between rounds they are kept while a watch on the transition folders sees nothing below
// them created, deleted, renamed or written that a reading kept takes (a folder, a
// "translation.ini", a name one of the kept searches matches): a round then finds what a fresh
// reading would find. Menus, lists and the style production read them: GUI thread only.
uint32_t g_nameRound = 0;
std::map<std::string, bool> g_translationFiles;
std::map<std::string, std::vector<win32::FoundName>> g_listings;
std::map<std::string, std::vector<uint32_t>> g_matches; // folder, then the mask: the listing's entries that match
// The mask of a search for the sub-folders alone: its entries are the folder's sub-folders,
// whichever files come and go beside them.
constexpr const char* kSubFolders = "/";
std::unordered_map<std::string, std::string> g_displayNames; // GUI thread only

// The two roots whose trees are watched (the transitions folder, the 3D series folder).
struct WatchedRoot {
    std::string folder;
    HANDLE watch = INVALID_HANDLE_VALUE;
};
WatchedRoot g_watchedRoots[2]; // GUI thread only

// Whether a change below a root can alter what was kept: a folder made, removed or renamed (the
// groups are folders), a "translation.ini", or a name that a search kept for its folder takes.
// Any other name in a folder whose reading is kept (a temporary file beside the transitions, say)
// leaves every reading as it was.
bool ChangeMatters(const win32::FolderChange& change) {
    if (change.isFolder || strcasecmp(change.name.c_str(), "translation.ini") == 0)
        return true;
    std::string prefix = WithSeparator(change.folder);
    // A folder no reading was kept of is not told apart by its name: taken as changed.
    if (!g_listings.count(prefix))
        return true;
    prefix += '\n';
    for (auto it = g_matches.lower_bound(prefix);
         it != g_matches.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        const char* mask = it->first.c_str() + prefix.size();
        if (std::strcmp(mask, kSubFolders) != 0 && win32::MatchFileNamePattern(mask, change.name.c_str()))
            return true;
    }
    return false;
}

// Whether anything below the root may have changed what was read of it since the last look; the
// watch is armed again (or made for a root not watched yet) before the folders are read, so a
// change made while they are read is seen at the next look.
bool RootChanged(WatchedRoot& root, const std::string& folder) {
    if (root.folder != folder || root.watch == INVALID_HANDLE_VALUE) {
        if (root.watch != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(root.watch);
        root.folder = folder;
        root.watch = folder.empty() ? INVALID_HANDLE_VALUE
                                    : FindFirstChangeNotificationA(folder.c_str(), TRUE,
                                                                   FILE_NOTIFY_CHANGE_FILE_NAME |
                                                                       FILE_NOTIFY_CHANGE_DIR_NAME |
                                                                       FILE_NOTIFY_CHANGE_LAST_WRITE);
        return true;
    }
    if (WaitForSingleObject(root.watch, 0) != WAIT_OBJECT_0)
        return false;
    std::vector<win32::FolderChange> changes;
    bool complete = false;
    if (!win32::TakeFolderChanges(root.watch, &changes, &complete) || !complete) {
        FindNextChangeNotification(root.watch);
        return true;
    }
    return std::any_of(changes.begin(), changes.end(), ChangeMatters);
}

void ForgetKeptFolders() {
    g_translationFiles.clear();
    g_listings.clear();
    g_matches.clear();
    g_displayNames.clear();
}

// Whether the path lies below a root whose tree is watched: only what is found there outlives its round.
bool UnderWatchedRoot(const std::string& path) {
    for (const WatchedRoot& root : g_watchedRoots)
        if (root.watch != INVALID_HANDLE_VALUE && !root.folder.empty() &&
            path.compare(0, root.folder.size(), root.folder) == 0)
            return true;
    return false;
}

template <typename Map> void ForgetUnwatched(Map& map) {
    for (auto it = map.begin(); it != map.end();)
        it = UnderWatchedRoot(it->first) ? std::next(it) : map.erase(it);
}

bool TransitionFoldersChanged() {
    // Both roots are looked at (and armed) every time.
    const bool transitionsChanged = RootChanged(g_watchedRoots[0], transitions::TransitionsFolder());
    const bool seriesChanged = RootChanged(g_watchedRoots[1], transitions::SeriesFolder());
    return transitionsChanged || seriesChanged;
}

// The names of a folder's search with whether each is a folder, as the folder records them (no
// look at each file of a large folder where only the names and kinds count). Within a round the
// folder is read once and each search takes its names from that reading, in its order.
template <typename F> void WalkFolder(const std::string& folder, const char* mask, F&& each) {
    const bool subFolders = std::strcmp(mask, kSubFolders) == 0;
    if (subFolders)
        mask = "*";
    const auto search = [](const std::string& pattern, auto&& take) {
        win32::FoundName found{};
        HANDLE find = win32::FindFirstName(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do {
            take(found);
        } while (win32::FindNextName(find, &found));
        FindClose(find);
    };
    const std::string base = WithSeparator(folder);
    if (g_nameRound == 0) {
        search(base + mask, each);
        return;
    }
    auto listed = g_listings.find(base);
    if (listed == g_listings.end()) {
        std::vector<win32::FoundName> names;
        search(base + "*", [&](const win32::FoundName& f) { names.push_back(f); });
        listed = g_listings.emplace(base, std::move(names)).first;
    }
    const std::vector<win32::FoundName>& names = listed->second;
    std::string key = base;
    key += '\n';
    key += subFolders ? kSubFolders : mask;
    auto matched = g_matches.find(key);
    if (matched == g_matches.end()) {
        std::vector<uint32_t> found;
        for (size_t i = 0; i < names.size(); ++i)
            if (subFolders ? names[i].folder : win32::MatchFileNamePattern(mask, names[i].name))
                found.push_back(static_cast<uint32_t>(i));
        matched = g_matches.emplace(std::move(key), std::move(found)).first;
    }
    for (const uint32_t i : matched->second)
        each(names[i]);
}

bool TranslationFileExists(const std::string& ini) {
    if (g_nameRound == 0)
        return GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
    const auto seen = g_translationFiles.find(ini);
    if (seen != g_translationFiles.end())
        return seen->second;
    return g_translationFiles.emplace(ini, GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES).first->second;
}

} // namespace

namespace transitions {

DisplayNameRound::DisplayNameRound() : m_foldersChanged(TransitionFoldersChanged()) {
    if (m_foldersChanged)
        ForgetKeptFolders();
    if (++g_nameRound == 0)
        ++g_nameRound;
}

DisplayNameRound::~DisplayNameRound() {
    g_nameRound = 0;
    ForgetUnwatched(g_translationFiles);
    ForgetUnwatched(g_listings);
    ForgetUnwatched(g_matches);
    ForgetUnwatched(g_displayNames);
}

} // namespace transitions

void SetTransitionHostHooks(const TransitionHostHooks* hooks) {
    NoteServiceSeam("SetTransitionHostHooks", hooks != nullptr);
    g_hooks = hooks ? *hooks : TransitionHostHooks{};
    NoteServiceTable("SetTransitionHostHooks", &g_hooks);
}

const TransitionHostHooks& GetTransitionHostHooks() {
    return g_hooks;
}

// ---- The lists ----

bool CTransitionFilesList::ScanFolder(const std::string& folder, const std::string& groupName,
                                      int32_t groupIndex) {
    if (!ValidFolder(folder))
        return false;
    const std::string base = WithSeparator(folder);
    int32_t inGroup = 0;
    for (const std::string& mask : m_masks)
        WalkFolder(base, ("*" + mask).c_str(), [&](const win32::FoundName& d) {
            if (d.folder)
                return;
            if (base.size() + std::strlen(d.name) >= TRANSITION_PATH_SIZE)
                return;
            m_entries.push_back({base + d.name, groupIndex, groupName, inGroup++, d.name, {}, -1});
        });
    return inGroup > 0;
}

bool C3DSeriesFilesList::ScanFolder(const std::string& folder, const std::string& groupName, int32_t groupIndex) {
    if (groupName.empty())
        return false;
    return CTransitionFilesList::ScanFolder(folder, groupName, groupIndex);
}

void CTransitionFilesList::ForgetMenuTexts() {
    for (const TransitionFileEntry& e : m_entries)
        e.menuTextHyphens = -1;
}

void CTransitionFilesList::Clear() {
    m_entries.clear();
    m_group = m_item = 0;
}

bool CTransitionFilesList::Load() {
    if (m_loaded)
        return true;
    Clear();
    const std::string root = transitions::TransitionsFolder();
    if (root.empty())
        return false;
    m_loaded = true;
    bool any = false;
    int32_t next = 0;
    if (ScanFolder(root, "", 0)) {
        any = true;
        next = 1;
    }
    const auto subFolders = [&](const std::string& folder) {
        if (folder.empty())
            return;
        std::vector<std::string> names;
        WalkFolder(folder, kSubFolders, [&](const win32::FoundName& d) {
            if (d.folder && std::strcmp(d.name, ".") != 0 && std::strcmp(d.name, "..") != 0)
                names.emplace_back(d.name);
        });
        for (const std::string& name : names)
            if (ScanFolder(folder + name, name, next)) {
                any = true;
                ++next;
            }
    };
    subFolders(root);
    subFolders(transitions::SeriesFolder());
    return any;
}

bool CTransitionFilesList::FirstGroup(std::string* name) {
    m_group = 0;
    if (m_entries.empty())
        return false;
    if (name)
        *name = m_entries[0].groupName;
    return true;
}

bool CTransitionFilesList::NextGroup(std::string* name) {
    if (m_group >= m_entries.size())
        return false;
    const int32_t current = m_entries[m_group].groupIndex;
    while (m_group < m_entries.size() && m_entries[m_group].groupIndex == current)
        ++m_group;
    if (m_group >= m_entries.size())
        return false;
    if (name)
        *name = m_entries[m_group].groupName;
    return true;
}

int32_t CTransitionFilesList::CurrentGroupIndex() const {
    return m_group < m_entries.size() ? m_entries[m_group].groupIndex : -1;
}

bool CTransitionFilesList::FirstInGroup(int32_t groupIndex, std::string* fileName) {
    for (m_item = 0; m_item < m_entries.size(); ++m_item)
        if (m_entries[m_item].groupIndex == groupIndex) {
            if (fileName)
                *fileName = m_entries[m_item].fileName;
            return true;
        }
    return false;
}

bool CTransitionFilesList::NextInGroup(int32_t groupIndex, std::string* fileName) {
    if (m_item >= m_entries.size())
        return false;
    ++m_item;
    if (m_item >= m_entries.size() || m_entries[m_item].groupIndex != groupIndex)
        return false;
    if (fileName)
        *fileName = m_entries[m_item].fileName;
    return true;
}

bool CTransitionFilesList::GetGroupFolder(std::string* out) const {
    if (m_group >= m_entries.size())
        return false;
    *out = SplitFolder(m_entries[m_group].path, nullptr);
    return !out->empty();
}

const TransitionFileEntry* CTransitionFilesList::At(int32_t position) const {
    return position >= 0 && position < Count() ? &m_entries[static_cast<size_t>(position)] : nullptr;
}

int32_t CTransitionFilesList::PositionOf(const std::string& path) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (strcasecmp(m_entries[i].path.c_str(), path.c_str()) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

namespace transitions {

CAlphaFilesList& AlphaList() {
    static CAlphaFilesList list;
    return list;
}
C3DTransFilesList& ThreeDList() {
    static C3DTransFilesList list;
    return list;
}
C3DSeriesFilesList& SeriesList() {
    static C3DSeriesFilesList list;
    return list;
}
CExternPluginTransFilesList& PluginList() {
    static CExternPluginTransFilesList list;
    return list;
}

void LoadTransitionFileLists() {
    AlphaList().Load();
    ThreeDList().Load();
    SeriesList().Load();
    PluginList().Load();
}

void ClearTransitionFileLists() {
    for (CTransitionFilesList* l : {static_cast<CTransitionFilesList*>(&AlphaList()),
                                    static_cast<CTransitionFilesList*>(&ThreeDList()),
                                    static_cast<CTransitionFilesList*>(&SeriesList()),
                                    static_cast<CTransitionFilesList*>(&PluginList())}) {
        l->Clear();
        l->ForgetLoaded();
    }
}

std::string TransitionsFolder() {
    return ConfiguredFolder(g_transitionsOverride, "SlideDirectory", "Plugins/");
}

std::string SeriesFolder() {
    return ConfiguredFolder(g_seriesOverride, "3DTransitionSeriesDirectory", "Plugins/3dSeries/");
}

void OverrideTransitionFolders(const std::string& transitionsFolder, const std::string& series) {
    g_transitionsOverride = transitionsFolder;
    g_seriesOverride = series;
}

std::string StandardPluginFolder() {
    if (g_hooks.standardPluginFolder) {
        const std::string folder = g_hooks.standardPluginFolder();
        if (!folder.empty() && configPath::IsDirectory(folder.c_str()))
            return WithSeparator(folder);
    }
    return TransitionsFolder();
}

std::vector<std::string> FindFiles(const std::string& folder, const char* extension) {
    std::vector<std::string> out;
    if (folder.empty())
        return out;
    const std::string mask = std::string("*") + (extension && *extension ? extension : ".*");
    WalkFolder(folder, mask.c_str(), [&](const win32::FoundName& d) {
        if (!d.folder)
            out.emplace_back(d.name);
    });
    return out;
}

std::vector<std::string> VfxFiles() {
    std::vector<std::string> files = FindFiles(StandardPluginFolder(), ".vfx");
    if (files.empty())
        files = FindFiles(TransitionsFolder(), ".vfx");
    return files;
}

int32_t CountVfxFiles() {
    return static_cast<int32_t>(VfxFiles().size());
}

std::vector<std::string> TrpFiles() {
    return FindFiles(TransitionsFolder(), ".TRP");
}

int32_t CountTrpFiles() {
    return static_cast<int32_t>(TrpFiles().size());
}

std::string BuildStandardPluginPath(const std::string& name) {
    const std::string standard = StandardPluginFolder() + name;
    if (GetFileAttributesA(standard.c_str()) != INVALID_FILE_ATTRIBUTES)
        return standard;
    return TransitionsFolder() + name;
}

// The display name as the folder's "translation.ini" gives it (the file's stem without one).
static bool LookUpTransitionDisplayName(const std::string& path, std::string* out, bool isFolder,
                                        const CTransitionInfo* info) {
    std::string file;
    std::string folder = SplitFolder(path, &file);
    std::string section;
    if (!isFolder) {
        if (folder.empty())
            folder = TransitionsFolder();
        section = transitions::Stem(file);
    } else {
        std::string trimmed = path;
        while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\'))
            trimmed.pop_back();
        folder = SplitFolder(trimmed, &section);
        if (folder.empty())
            folder = TransitionsFolder();
    }
    const std::string ini = folder + "translation.ini";
    const bool haveIni = TranslationFileExists(ini);
    const auto lookUp = [&](const std::string& name, char* buffer, DWORD size) {
        // Without the file every section is missing: the name stands for itself.
        if (haveIni)
            GetPrivateProfileStringA(name.c_str(), "name", name.c_str(), buffer, size, ini.c_str());
        else
            std::snprintf(buffer, size, "%s", name.c_str());
    };
    char buffer[TRANSITION_PATH_SIZE] = {};
    lookUp(section, buffer, sizeof buffer);
    if (!buffer[0] && info && !info->path.empty()) {
        std::string infoFile;
        SplitFolder(info->path, &infoFile);
        lookUp(transitions::Stem(infoFile), buffer, sizeof buffer);
    }
    if (!buffer[0])
        return false;
    *out = buffer;
    return true;
}

bool GetTransitionDisplayName(const std::string& path, std::string* out, bool isFolder, const CTransitionInfo* info) {
    if (g_nameRound == 0)
        return LookUpTransitionDisplayName(path, out, isFolder, info);
    thread_local std::string key;
    key.assign(path);
    key += isFolder ? "\n1" : "\n0";
    if (info)
        key += info->path;
    auto kept = g_displayNames.find(key);
    if (kept == g_displayNames.end()) {
        std::string name;
        if (!LookUpTransitionDisplayName(path, &name, isFolder, info))
            name.clear();
        kept = g_displayNames.emplace(key, std::move(name)).first;
    }
    if (kept->second.empty())
        return false;
    *out = kept->second;
    return true;
}

void RemoveHyphenBlanks(std::string* text) {
    for (size_t i = 0; i + 1 < text->size(); ++i)
        if ((*text)[i] == '-' && (*text)[i + 1] == ' ')
            text->erase(i, 2);
}

std::string Capitalised(const std::string& name) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(out[i]))
                                          : std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

bool PluginsFolderHasVfxFiles(const std::string& path) {
    if (path.empty())
        return false;
    std::string folder = SplitFolder(path, nullptr);
    while (!folder.empty()) {
        std::string trimmed = folder;
        while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\'))
            trimmed.pop_back();
        if (trimmed.empty())
            return false;
        std::string last;
        const std::string parent = SplitFolder(trimmed, &last);
        if (strcasecmp(last.c_str(), "Plugins") == 0)
            return configPath::IsDirectory(trimmed.c_str()) && !FindFiles(trimmed, ".vfx").empty();
        folder = parent;
    }
    return false;
}

} // namespace transitions
