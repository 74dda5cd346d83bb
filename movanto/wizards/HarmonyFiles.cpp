// Harmony description files, the harmony table and the instrument lists of sound pools.
#include "wizards/HarmonyFiles.h"

#include "core/ProgramPaths.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "wizards/ObjectHarmony.h"
#include "wizards/SoundPoolInfo.h"

#include <windows.h>
#include <win32/shellfolders.h>
#include "win32/find_names.h"

#include <cstring>
#include <string>

namespace {

// Finds, reads and caches harmony descriptions and instrument lists held as INI keys. A lookup
// tries the per-user "soundpools.dat" first, under a section built from volume label and pool
// folder, then a "BPM.inf" near the source file; instrument lists can also fall back to a general
// section. Sample and scale texts land in the one table that HarmonyTable returns, and
// StoreHarmonyTable writes that same table out, so it must be loaded before it is stored. The text
// helpers at the end split lists and match names without touching the table.
constexpr int kMaxText = 259;

// The result keeps its '/', so a file name or "*" can be appended directly. A path without '/'
// gives an empty string, which callers take as failure.
CString FolderOf(const CString& path) {
    const int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash + 1);
}

// The name of the last folder of a folder path ('/' at its end).
CString LastFolder(CString folder) {
    while (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '/')
        folder.Truncate(folder.GetLength() - 1);
    // A folder needs a '/' before it to count: "D:/Pool/" gives "Pool", but "D:/" gives an empty
    // string.
    const int slash = folder.ReverseFind('/');
    return slash < 0 ? CString() : folder.Mid(slash + 1);
}

// The file of the folder whose name is "BPM.inf" in any case; that name when there is none.
CString FindBpmInf(const CString& folder) {
    win32::FoundName fd{};
    CString pattern(folder);
    pattern.Append("*");
    HANDLE h = win32::FindFirstName(pattern, &fd);
    CString found;
    if (h != INVALID_HANDLE_VALUE) {
        // The emptiness test comes first, so a match ends the search without stepping past it.
        do
            if (!fd.folder && CString(fd.name).CompareNoCase("BPM.inf") == 0)
                found = fd.name;
        while (found.IsEmpty() && win32::FindNextName(h, &fd));
        FindClose(h);
    }
    return folder + (found.IsEmpty() ? CString("BPM.inf") : found);
}

// The buffer needs room for at least 10 characters, or the marker would come back cut and a
// missing key would look present. A key with an empty value counts as found.
bool ReadKey(const char* file, const char* section, const char* key, char* buffer, DWORD size) {
    buffer[0] = 0;
    // A default no file holds tells a missing key from an empty value.
    static const char kMissing[] = "\x01missing\x01";
    GetPrivateProfileStringA(section, key, kMissing, buffer, size, file);
    if (std::strcmp(buffer, kMissing) == 0) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

CString CleanLabel(const char* label) {
    CString out;
    // Brackets would upset the INI section header: "Disc [2]" becomes "Disc 2". The unsigned cast
    // keeps accented characters, which are negative where char is signed.
    for (const char* c = label; c && *c; ++c)
        if (*c != '[' && *c != ']' && static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F)
            out.AppendChar(*c);
    return out;
}

} // namespace

THarmonyTable& HarmonyTable() {
    // Zeroed on first use, so each text starts empty. Callers share it by reference and see each
    // other's changes.
    static THarmonyTable table{};
    return table;
}

bool GetHarmonyFilePath(CString* out) {
    if (!out)
        return false;
    ResolveUserDataPath(*out, "soundpools.dat", RESOLVE_FILE);
    if (out->IsEmpty()) {
        // Before the settings are known: the user's application data folder, never the program's.
        char base[MAX_PATH] = {};
        if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base) == S_OK) {
            *out = NormalizePoolPath(base);
            if (!out->IsEmpty() && (*out)[out->GetLength() - 1] != '/')
                out->AppendChar('/');
            out->Append("soundpools.dat");
        }
    }
    return !out->IsEmpty();
}

CString GetShippedHarmonyFilePath() {
    CString path = GetProgramFolder();
    path.Append("soundpools.dat");
    return path;
}

// For "D:/Pool/Drums/kick1.wav", level 0 gives the file in "D:/Pool/Drums/" and level 1 the one in
// "D:/Pool/".
bool GetBpmInfPath(const char* path, CString* out, int level) {
    if (!path || !*path || !out)
        return false;
    CString folder = FolderOf(NormalizePoolPath(path));
    if (folder.IsEmpty())
        return false;
    if (level == 1) {
        CString up(folder);
        // Without its final '/' the folder is cut at its parent. "D:/" becomes "D:", which has no
        // parent, so level 1 fails there.
        up.Truncate(up.GetLength() - 1);
        folder = FolderOf(up);
        if (folder.IsEmpty())
            return false;
    }
    *out = FindBpmInf(folder);
    return true;
}

// "D:/Pool/Drums/kick1.wav" with the label "DISC" gives "DISC\Pool". A null section just tests
// whether a name can be made.
bool MakeHarmonySectionName(const char* path, const char* label, CString* section, ProjektInfo* project) {
    CString name = label && *label ? CString(label) : GetCachedVolumeLabel(path);
    if (name.CompareNoCase("Audio CD") == 0)
        return false;
    // Side effect: a project with no volume name yet receives the label as it was before cleaning.
    // This happens even if the call fails later for want of a pool folder.
    if (project && !project->pi_VolumeName[0] && !name.IsEmpty()) {
        std::strncpy(project->pi_VolumeName, name, sizeof project->pi_VolumeName - 1);
        project->pi_VolumeName[sizeof project->pi_VolumeName - 1] = 0;
    }
    name = CleanLabel(name);
    CString directory = FolderOf(NormalizePoolPath(path));
    if (!directory.IsEmpty())
        directory.Truncate(directory.GetLength() - 1);
    const CString pool = LastFolder(FolderOf(directory));
    if (name.IsEmpty() || pool.IsEmpty())
        return false;
    if (section)
        section->Format("%s\\%s", name.GetString(), pool.GetString());
    return true;
}

// Succeeds when the scale or at least one sample text is found. Keys that are missing leave their
// entries in the shared table as they were.
bool LoadHarmonyTable(const char* file, const char* section) {
    if (!file || !section)
        return false;
    THarmonyTable& table = HarmonyTable();
    char buffer[100];
    bool anySample = false;
    for (int n = 1; n <= 7; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Sample%d", n);
        if (ReadKey(file, section, key, buffer, sizeof buffer)) {
            // "Sample1" goes to index 0. Longer texts are cut to 15 characters, and the last byte
            // is set because strncpy does not end a cut text.
            std::strncpy(table.sample[n - 1], buffer, 15);
            table.sample[n - 1][15] = 0;
            anySample = true;
        }
    }
    if (ReadKey(file, section, "Scale", buffer, sizeof buffer)) {
        std::strncpy(table.scale, buffer, 15);
        table.scale[15] = 0;
        return true;
    }
    return anySample;
}

bool StoreHarmonyTable(PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return false;
    CString section;
    const CString source = GetObjectSourceFileName(object);
    if (!MakeHarmonySectionName(source, object->ple_PI->pi_VolumeName, &section, object->ple_PI))
        return false;
    CString file;
    GetHarmonyFilePath(&file);
    const THarmonyTable& table = HarmonyTable();
    bool ok = true;
    for (int n = 1; n <= 7; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Sample%d", n);
        // The write stands before "&& ok", so one failed key does not keep the later ones from
        // being written.
        ok = WritePrivateProfileStringA(section, key, table.sample[n - 1], file) && ok;
    }
    return WritePrivateProfileStringA(section, "Scale", table.scale, file) && ok;
}

bool LoadHarmonyTableForObject(PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return false;
    const CString source = GetObjectSourceFileName(object);
    CString section, cache, bpm;
    GetHarmonyFilePath(&cache);
    // Without a section name the cache is skipped and the search goes on with "BPM.inf".
    if (MakeHarmonySectionName(source, object->ple_PI->pi_VolumeName, &section, object->ple_PI) &&
        LoadHarmonyTable(cache, section))
        return true;
    bool result = false;
    if (GetBpmInfPath(source, &bpm, 1)) {
        result = LoadHarmonyTable(bpm, "HarmonyTable");
        // A description from a CD is copied to the cache, so it can be found there next time. A
        // failed copy does not change the result, since the table is already loaded.
        if (result && GetPathDriveType(source) == DRIVE_CDROM) {
            StoreHarmonyTable(object);
            return true;
        }
    }
    // The file's own folder is tried after the folder above it has given nothing.
    if (!result && GetBpmInfPath(source, &bpm, 0))
        result = LoadHarmonyTable(bpm, "HarmonyTable");
    return result;
}

bool ReadInstrumentList(const char* path, const char* label, CStringArray* list, const char* key) {
    if (!list)
        return false;
    char value[1024];
    CString cache, section, bpm;
    GetHarmonyFilePath(&cache);
    // The null project means that no volume name is recorded here.
    const bool haveSection = MakeHarmonySectionName(path, label, &section, nullptr);
    bool found = haveSection && ReadKey(cache, section, key, value, sizeof value);
    if (!found && GetBpmInfPath(path, &bpm, 1) && ReadKey(bpm, "HarmonyTable", key, value, sizeof value)) {
        found = true;
        if (haveSection)
            WritePrivateProfileStringA(section, key, value,
                                       cache); // an unwritable cache only costs a re-read
    }
    // The general section is the last resort, with the user's file ahead of the shipped one.
    if (!found)
        found = ReadKey(cache, "AllSoundPools", key, value, sizeof value) ||
                ReadKey(GetShippedHarmonyFilePath(), "AllSoundPools", key, value, sizeof value);
    // Cleared before the result is tested, so a failed read leaves no entries from an earlier
    // call.
    list->RemoveAll();
    if (!found)
        return false;
    if (SplitList(value, ';', list))
        return true;
    list->RemoveAll();
    return false;
}

bool ReadInstrumentsWithHarmonies(const char* path, const char* label, CStringArray* list) {
    return ReadInstrumentList(path, label, list, "InstrumentsWithHarmonies");
}

bool ReadInstrumentsWithoutHarmonies(const char* path, const char* label, CStringArray* list) {
    return ReadInstrumentList(path, label, list, "InstrumentsWithoutHarmonies");
}

bool SplitList(const char* text, char separator, CStringArray* list) {
    if (!text || !*text || !list)
        return false;
    bool any = false;
    const char* start = text;
    for (const char* c = text;; ++c) {
        // The end of the text also closes an element, so the last one needs no separator: "a;;b"
        // adds "a" and "b".
        if (*c == separator || *c == 0) {
            if (c > start) {
                list->Add(CString(start, int(c - start)));
                any = true;
            }
            if (*c == 0)
                break;
            start = c + 1;
        }
    }
    return any;
}

void CollapseRepeats(char* text, char character) {
    if (!text)
        return;
    if (std::strlen(text) > size_t(kMaxText))
        text[kMaxText] = 0;
    char* out = text;
    // Works in place, as the write position never passes the read position. Comparing with the
    // last character written turns "a***b" into "a*b".
    for (const char* in = text; *in; ++in)
        if (!(*in == character && out > text && out[-1] == character))
            *out++ = *in;
    *out = 0;
}

// Accented letters stay as they are, so a match that ignores case still tells their cases apart.
void ToLowerAscii(char* text) {
    for (; text && *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = char(*text - 'A' + 'a');
}

namespace {
// Glob with '*' only, over the whole name.
bool Glob(const char* p, const char* n) {
    // The last '*' seen and the name position from which the text after it is being tried. Going
    // back to the last '*' is enough, so no recursion is needed.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == *n) {
            ++p;
            ++n;
        } else if (star) {
            // On a mismatch the '*' takes in one more character. "*ab" on "aab" fails at the
            // second 'a', restarts there and then matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // A '*' left over stands for an empty run, so "kick*" matches "kick".
    while (*p == '*')
        ++p;
    return *p == 0;
}
} // namespace

bool WildcardMatch(const char* pattern, const char* name, bool caseSensitive) {
    if (!pattern || !name)
        return false;
    if (std::strcmp(pattern, "*") == 0)
        return true;
    char p[kMaxText + 1], n[kMaxText + 1];
    // Works on copies, because collapsing and lowering change the text.
    std::strncpy(p, pattern, kMaxText);
    p[kMaxText] = 0;
    std::strncpy(n, name, kMaxText);
    n[kMaxText] = 0;
    CollapseRepeats(p, '*');
    if (!caseSensitive) {
        ToLowerAscii(p);
        ToLowerAscii(n);
    }
    // Compares the beginning alone: "Drum" matches "Drums", and an empty pattern matches any name.
    if (!std::strchr(p, '*'))
        return std::strncmp(n, p, std::strlen(p)) == 0;
    return Glob(p, n);
}
