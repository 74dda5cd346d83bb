/*
 * Finds the style, effect and music folders, registers the styles found on disk in the
 * program-wide list of SampleBase and answers questions about them. A scan looks for "style.ini",
 * checks that the folder lies under the style folder and hands it to LoadVideoStyle unless it is
 * already listed. The lookups, the sorted listing and the length limits for effect files then read
 * that list, so they find nothing before a scan has filled it. Paths are compared as text,
 * ignoring case, which is why they are first brought to forward slashes. Separate helpers count
 * track objects and markers and maintain a shortcut to the style music.
 */
#include "wizards/StyleList.h"

#include "wizards/StyleProduction.h"

#include "audio/samples/SbGlobals.h"
#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/ShellLinks.h"
#include "core/TextHelpers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "titles/Transitions.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// An empty override means that the folder comes from the settings. A non-empty one wins without
// the settings being read.
std::string g_styleOverride, g_effectsOverride, g_musicOverride; // GUI thread only

constexpr UINT IDS_STYLE_MUSIC = 6415;

// "C:\Styles" becomes "C:/Styles/". The closing slash keeps a folder from matching a longer
// sibling such as "C:/Styles2". An empty path stays empty, because a lone slash would look like a
// real folder.
std::string WithSlash(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// The user's setting under "Paths" comes first, then the content folder. The result is either
// empty or ends with a slash, and the text comparisons in the other functions count on that.
std::string PathSetting(const char* key, const char* content) {
    std::string value = static_cast<const char*>(CAppServices::ReadSettingString("Paths", key, ""));
    if (value.empty()) {
        CString resolved;
        ResolveContentPath(resolved, content, 0);
        value = static_cast<const char*>(resolved);
    }
    return value.empty() ? std::string() : WithSlash(value);
}

// An empty part counts as not contained, so a folder that couldn't be resolved doesn't claim every
// path.
bool Contains(const std::string& path, const std::string& part) {
    return !part.empty() && FindStringNoCase(path.c_str(), part.c_str()) != nullptr;
}

std::string Normalised(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// The file name is compared without regard to case, and a directory called "style.ini" doesn't
// count. If the folder can't be opened, the error code variant gives an empty walk and so false.
bool HasStyleIni(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (lstrcmpiA(e.path().filename().string().c_str(), "style.ini") == 0 && e.is_regular_file(ec))
            return true;
    return false;
}

// Keeps the closing slash, so a file name can be appended directly. Only forward slashes are
// recognised, so callers must pass the path through Normalised first.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, tail) == 0;
}

int32_t RateOfArrangement(const ProjektInfo* arrangement) {
    // A missing arrangement or a rate of zero or less falls back to 44100, so length texts can
    // still be converted.
    return arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100;
}

} // namespace

std::string StyleFolder() {
    return g_styleOverride.empty() ? PathSetting("StyleDirectory", "VideoEffects/Styles/") : g_styleOverride;
}

std::string VideoEffectsFolder() {
    return g_effectsOverride.empty() ? PathSetting("IFXDirectory", "VideoEffects/") : g_effectsOverride;
}

std::string StyleMusicFolder() {
    if (!g_musicOverride.empty())
        return g_musicOverride;
    return PathSetting("AudioDirectoryForStyles", LoadResStringDefault(IDS_STYLE_MUSIC, "Reelvana Musique"));
}

void OverrideStyleFolders(const std::string& styles, const std::string& effects, const std::string& music) {
    g_styleOverride = styles.empty() ? styles : WithSlash(styles);
    g_effectsOverride = effects.empty() ? effects : WithSlash(effects);
    g_musicOverride = music.empty() ? music : WithSlash(music);
}

// Registers a folder that holds "style.ini", or looks for one further down. Level 0 enters each
// subfolder; from level 1 on only subfolders whose names end in ".ini" are entered. Starting at
// "Styles", the scan reaches "Styles/Retro" but not "Styles/Retro/Music". Linked directories
// aren't followed, which also rules out endless loops.
int ScanVideoStyleFolder(ProjektInfo* arrangement, const char* folder, int level) {
    if (!folder || !*folder)
        return 0;
    const std::string base = WithSlash(Normalised(folder));
    int result = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = e.path().filename().string();
        std::error_code kindError;
        if (e.is_directory(kindError) && !e.is_symlink(kindError)) {
            if (level == 0 || EndsWithNoCase(name, ".ini"))
                result = ScanVideoStyleFolder(arrangement, (base + name).c_str(), 1);
        } else if (lstrcmpiA(name.c_str(), "style.ini") == 0) {
            RegisterVideoStyleFolder(arrangement, base.c_str());
            // One "style.ini" makes the whole folder a style, so the rest of its contents isn't
            // looked at.
            return 1;
        }
    }
    return result;
}

int RegisterVideoStyleFolder(ProjektInfo* arrangement, const char* folder) {
    if (!folder || !SampleBase)
        return 0;
    const std::string path = Normalised(folder);
    // Style folders outside the configured style folder are refused even if they hold a
    // "style.ini".
    if (!Contains(path, StyleFolder()) || !HasStyleIni(path))
        return 0;
    // A folder that is already listed counts as success and isn't loaded again, so repeated scans
    // don't produce duplicates.
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s))
        if (lstrcmpiA(s->vs_Folder, path.c_str()) == 0)
            return 1;
    LoadVideoStyle(arrangement, path.c_str());
    return 1;
}

// Lists styles with a sort number first, in ascending order, then those with -1 by name. Results
// are appended to the caller's vector without clearing it. If names is given, records stays
// untouched. currentName is written only when a style carries the current flag, so the caller can
// preset a default.
void ListVideoStyles(std::vector<std::string>* names, std::string* currentName,
                     std::vector<VideoStyleListEntry*>* records) {
    if (!SampleBase)
        return;
    std::vector<VideoStyleListEntry*> ordered;
    std::vector<std::string> alphabetical;
    std::map<std::string, VideoStyleListEntry*> byName;
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s)) {
        if (currentName && (s->vs_Flags & STYLE_FLAG_CURRENT))
            *currentName = s->vs_Name;
        if (s->vs_Sort == -1) {
            alphabetical.push_back(s->vs_Name);
            byName[s->vs_Name] = s;
        } else {
            // Inserting before the first larger number keeps equal numbers in list order: 20, 10,
            // 20 becomes 10, 20, 20 with the two 20s in their original sequence.
            auto at = std::find_if(ordered.begin(), ordered.end(),
                                   [&](const VideoStyleListEntry* o) { return o->vs_Sort > s->vs_Sort; });
            ordered.insert(at, s);
        }
    }
    std::stable_sort(
        alphabetical.begin(), alphabetical.end(),
        [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    if (names) {
        for (auto* s : ordered)
            names->push_back(s->vs_Name);
        names->insert(names->end(), alphabetical.begin(), alphabetical.end());
    } else if (records) {
        records->insert(records->end(), ordered.begin(), ordered.end());
        for (const std::string& n : alphabetical)
            records->push_back(byName[n]);
    }
}

VideoStyleListEntry* FindVideoStyle(const char* name) {
    if (!name || !SampleBase)
        return nullptr;
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s))
        if (lstrcmpiA(s->vs_Name, name) == 0)
            return s;
    return nullptr;
}

VideoStyleListEntry* FindVideoStyleOfFolder(const char* folder) {
    if (!folder || !SampleBase)
        return nullptr;
    // Both sides get the same slashes and ending, so "C:\Styles\Retro" finds a style stored as
    // "C:/Styles/Retro/".
    const std::string wanted = WithSlash(Normalised(folder));
    for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s;
         s = CountedListNext(s))
        if (lstrcmpiA(WithSlash(Normalised(s->vs_Folder)).c_str(), wanted.c_str()) == 0)
            return s;
    return nullptr;
}

int VideoStyleExists(const char* name) {
    return FindVideoStyle(name) ? 1 : 0;
}

int IsInVideoStyleFolder(const char* path) {
    if (!path)
        return 0;
    const std::string p = Normalised(path);
    if (Contains(p, StyleFolder()))
        return 1;
    // Outside the style folder, a file still belongs to a style if it lies under the effects
    // folder and has a "style.ini" right beside it. The text test runs first and spares the
    // directory walk for unrelated paths.
    return Contains(p, VideoEffectsFolder()) && HasStyleIni(FolderOf(p)) ? 1 : 0;
}

int IsVideoStyleEffectFile(const char* path, int kinds) {
    if (!path)
        return 0;
    const std::string p = path;
    // Bit 1 of kinds accepts ".cfx" and bit 2 accepts ".tfx"; 3 accepts both and 0 accepts
    // nothing. The cheap extension test precedes the folder test, which may read the disk.
    const bool kind =
        ((kinds & 1) && EndsWithNoCase(p, ".cfx")) || ((kinds & 2) && EndsWithNoCase(p, ".tfx"));
    return kind && IsInVideoStyleFolder(path) ? 1 : 0;
}

// Fits an object to the length limits of the effect file it came from. Files under the style
// folder take them from the matching style entry, others from a "translation.ini" beside the file.
// The object is left alone if no entry or section is found, or if its length is already within the
// limits.
void ApplyEffectFileLengthLimits(ProjektInfo* arrangement, PlayListEntry* object, const char* path) {
    if (!arrangement || !object || !path || !SampleBase)
        return;
    // Video objects keep their length. An object without a sample passes this test and can be
    // adjusted.
    if (object->ple_Sample && (object->ple_Sample->si_Flags & SI_VIDEO))
        return;
    const std::string p = Normalised(path);
    const std::string name = NameOf(p);
    const int32_t length = object->ple_EndZeit - object->ple_StartZeit;
    int32_t minLength = -1, maxLength = -1;
    // The first listed style whose folder occurs in the path is used, and its entries are compared
    // by file name alone, so the subfolder written in an entry doesn't matter.
    if (Contains(p, StyleFolder())) {
        VideoStyleListEntry* style = nullptr;
        for (auto* s = CountedListFirst<VideoStyleListEntry>(SampleBase->sb_VideoStyleList); s && !style;
             s = CountedListNext(s))
            if (Contains(p, Normalised(s->vs_Folder)))
                style = s;
        if (!style)
            return;
        bool found = false;
        for (auto* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e && !found;
             e = CountedListNext(e))
            for (int k = 0; k < e->ve_FileCount && !found; ++k)
                if (lstrcmpiA(NameOf(Normalised(e->ve_Files[k])).c_str(), name.c_str()) == 0) {
                    minLength = e->ve_MinLength;
                    maxLength = e->ve_MaxLength;
                    found = true;
                }
        if (!found)
            return;
    } else {
        const std::string ini = FolderOf(p) + "translation.ini";
        std::error_code ec;
        if (!std::filesystem::exists(ini, ec))
            return;
        // The section is the file's name with its extension, as the explorer reads its names.
        const char* section = name.c_str();
        char value[64];
        GetPrivateProfileStringA(section, "name", "", value, sizeof value, ini.c_str());
        // The "name" key shows whether the file has a section of its own. If it is missing or
        // empty, the limits aren't read at all.
        if (!value[0])
            return;
        const int32_t rate = RateOfArrangement(arrangement);
        GetPrivateProfileStringA(section, "minlength", "-1", value, 50, ini.c_str());
        minLength = StyleLengthOfText(value, 0, rate);
        GetPrivateProfileStringA(section, "maxlength", "-1", value, 50, ini.c_str());
        maxLength = StyleLengthOfText(value, 0, rate);
    }
    // -1 stands for "no limit" on either side, and the minimum is tested first. With limits of
    // 88200 and 220500, a length of 44100 becomes 88200, 300000 becomes 220500 and 100000 stays.
    int32_t wanted = length;
    if (minLength != -1 && length < minLength)
        wanted = minLength;
    else if (maxLength != -1 && length > maxLength)
        wanted = maxLength;
    if (wanted != length)
        transitions::ChangePLELength(arrangement, object, wanted, true, false);
}

int32_t CountTrackObjectsInRange(SampleInfo* track, int32_t start, int32_t end, int32_t kindMask) {
    if (!track || start >= end)
        return 0;
    int32_t n = 0;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
        const uint32_t kind = o->ple_Sample ? o->ple_Sample->si_Flags : 0u;
        // A mask of -1 counts each object. With other masks an object without a sample has kind 0
        // and is left out.
        if (kindMask != -1 && !(kind & static_cast<uint32_t>(kindMask)))
            continue;
        const int32_t s = o->ple_StartZeit, e = o->ple_EndZeit;
        // The three cases are: starts inside, ends inside, covers the whole range. For 100 to 200,
        // objects at 150-250, 50-150 and 50-250 count, while 0-100 and 200-300 only touch the
        // borders and don't.
        if ((start <= s && s < end) || (start < e && e <= end) || (s < start && end < e))
            ++n;
    }
    return n;
}

int32_t CountMarkersOfType(ProjektInfo* project, int32_t type) {
    if (!project)
        return 0;
    int32_t n = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == type)
            ++n;
    return n;
}

// Keeps a link to the style music folder in the user's data folder. It does nothing unless both
// folders exist. A missing or unreadable link is built from scratch; a readable one keeps its
// target and gets at most a new icon.
void UpdateStyleMusicShortcut() {
    CString userData;
    ResolveUserDataPath(userData, "", 0);
    const std::string data = static_cast<const char*>(userData);
    const std::string music = StyleMusicFolder();
    std::error_code ec;
    if (data.empty() || music.empty() || !std::filesystem::is_directory(data, ec) ||
        !std::filesystem::is_directory(music, ec))
        return;
    const std::string link =
        WithSlash(data) + LoadResStringDefault(IDS_STYLE_MUSIC, "Reelvana Musique") + std::string(".lnk");
    std::string target = music;
    // The closing slash is dropped before the path is used as link target and for the parent
    // lookup. The size test keeps a bare "/" from becoming empty.
    if (target.size() > 1 && target.back() == '/')
        target.pop_back();
    char parent[MAX_PATH] = "";
    const std::string working = GetParentFolder(target.c_str(), parent, 1) && parent[0] ? parent : target;
    SHFILEINFOA info{};
    // The icon location is needed in both branches below, so without it no link is written or
    // changed.
    if (!SHGetFileInfoA(target.c_str(), 0, &info, sizeof info, SHGFI_ICONLOCATION))
        return;
    CShortcut shortcut(link.c_str(), FALSE);
    if (CoreFileExists(link.c_str()) && shortcut.Load()) {
        // If the link's icon path is already its target, nothing is changed. Otherwise the present
        // fields are copied one by one, because Assign receives a whole record and a field left
        // out would go in with its default value.
        if (lstrcmpiA(shortcut.GetTarget(), shortcut.GetIconPath()) != 0) {
            ShortcutData d;
            d.linkPath = shortcut.GetLinkPath();
            d.targetPath = shortcut.GetTarget();
            d.workingFolder = shortcut.GetWorkingFolder();
            d.description = shortcut.GetDescription();
            d.iconPath = info.szDisplayName;
            d.iconIndex = info.iIcon;
            d.arguments = shortcut.GetArguments();
            d.hotKey = shortcut.GetHotKey();
            d.showCommand = shortcut.GetShowCommand();
            shortcut.Assign(d);
        }
        return;
    }
    ShortcutData d;
    d.linkPath = link.c_str();
    d.targetPath = target.c_str();
    d.workingFolder = working.c_str();
    d.description = target.c_str();
    d.iconPath = info.szDisplayName;
    d.iconIndex = info.iIcon;
    d.showCommand = 1;
    shortcut.Assign(d);
}
