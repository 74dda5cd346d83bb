/*
 * Finds the installed styles by searching a folder tree for style.inf files and reading each into
 * a heap record. ScanStyleFolder recurses through Scan, which hands each file to ReadStyleInf and
 * collects the records that pass its checks. The caller owns the collected records and releases
 * them with FreeStyles. The language index chosen by StyleLanguageIndexOf selects the section from
 * which translated names are read.
 */
#include "wizards/composer/ComposerStyles.h"

#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "wizards/composer/ComposerRecords.h"

#include <windows.h>
#include <win32/find_names.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Values longer than 511 characters are cut. A missing key and an empty value both give an empty
// string; HasKey tells them apart.
std::string ReadText(const char* section, const char* key, const char* path) {
    char buffer[512] = {};
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, path);
    return buffer;
}

// Whether the key is in the file at all (an empty value counts as present).
bool HasKey(const char* section, const char* key, const char* path) {
    char buffer[8] = {};
    GetPrivateProfileStringA(section, key, "\x01", buffer, sizeof buffer, path);
    return !(buffer[0] == 1 && buffer[1] == 0);
}

// An empty folder gives the bare name, without a leading slash.
std::string Join(const char* folder, const std::string& name) {
    std::string out = folder;
    if (!out.empty() && out.back() != '/')
        out += '/';
    return out + name;
}

void Scan(const char* folder, int languageIndex, std::vector<SStyleInfo*>& styles, int depth) {
    // The starting folder is depth 0, so up to sixteen levels below it are searched.
    if (depth > 16)
        return;
    std::string pattern = Join(folder, "*.*");
    win32::FoundName found;
    HANDLE find = win32::FindFirstName(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // Without this the scan would enter the same folder and its parent again.
        if (!std::strcmp(found.name, ".") || !std::strcmp(found.name, ".."))
            continue;
        std::string lower = found.name;
        // The file name matches in any case. The cast to unsigned char is needed because tolower
        // is undefined for negative char values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string path = Join(folder, found.name);
        if (lower == "style.inf" && !found.folder) {
            // A file that ReadStyleInf rejects is passed over and the scan goes on.
            if (SStyleInfo* s = ReadStyleInf(folder, path.c_str(), languageIndex))
                styles.push_back(s);
        } else if (found.folder && !found.link) {
            Scan(path.c_str(), languageIndex, styles, depth + 1);
        }
    } while (win32::FindNextName(find, &found));
    FindClose(find);
}

} // namespace

// Counts up to the first empty base name, which fits ReadStyleInf filling the entries without
// gaps.
int SStyleInfo::EmotionCount() const {
    int n = 0;
    while (n < 6 && emotions[n].base[0])
        ++n;
    return n;
}

// Full Windows language identifiers are matched, region included, so an unlisted variant such as
// 3079 (German, Austria) gets 0. The results index the section table in StyleLanguageSection, and
// the two must stay in step.
int StyleLanguageIndexOf(unsigned languageId) {
    switch (languageId) {
    case 1031:
        return 1;
    case 1036:
        return 2;
    case 1043:
        return 3;
    case 1034:
    case 3082:
        return 4;
    case 1040:
        return 5;
    default:
        return 0;
    }
}

const char* StyleLanguageSection(int languageIndex) {
    static const char* const sections[] = {"Names", "Names_D", "Names_F", "Names_NL", "Names_ES", "Names_I"};
    return sections[languageIndex >= 0 && languageIndex <= 5 ? languageIndex : 0];
}

// Returns null if the tempo is not positive, if no style name is found, or if the VIPFile key is
// absent. Otherwise the caller owns the record.
SStyleInfo* ReadStyleInf(const char* folder, const char* path, int languageIndex) {
    SStyleInfo* s = new SStyleInfo;
    int errors = 0;
    // The API returns an unsigned value; going through int lets a negative BPM come out negative
    // and fail the check below.
    s->tempo = static_cast<float>(static_cast<int>(GetPrivateProfileIntA("Speed", "BPM", 0, path)));
    if (s->tempo <= 0)
        errors = 1;
    const char* language = StyleLanguageSection(languageIndex);
    std::string name = ReadText(language, "Style", path);
    if (name.empty()) {
        name = ReadText("Names", "Style", path);
        // From here the translated emotion names are read from Names as well, so the style does
        // not mix languages.
        language = "Names";
        if (name.empty())
            ++errors;
    }
    CopyField(s->name, name.c_str());
    int last = 0;
    for (int n = 1; n <= 6; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Emotion%d", n);
        std::string base = ReadText("Names", key, path);
        // The first gap ends the list: with Emotion1 and Emotion3 but no Emotion2, only the first
        // is kept and last stays 0.
        if (base.empty())
            break;
        CopyField(s->emotions[n - 1].base, base.c_str());
        last = n - 1;
    }
    for (int e = 0; e <= last; ++e) {
        char key[24];
        std::snprintf(key, sizeof key, "Emotion%d%s", e + 1, "_min");
        int minimum = static_cast<int>(GetPrivateProfileIntA("Names", key, 0, path));
        // A maximum is read only for an emotion that has a minimum; without one, both limits keep
        // their initial values.
        if (minimum == 0)
            continue;
        s->limits[e].minBeats = minimum;
        std::snprintf(key, sizeof key, "Emotion%d%s", e + 1, "_max");
        int maximum = static_cast<int>(GetPrivateProfileIntA("Names", key, 0, path));
        if (maximum != 0)
            s->limits[e].maxBeats = maximum;
    }
    for (int e = 0; e <= last; ++e) {
        char key[16];
        std::snprintf(key, sizeof key, "Emotion%d", e + 1);
        std::string local = ReadText(language, key, path);
        if (local.empty())
            break;
        CopyField(s->emotions[e].local, local.c_str());
    }
    if (!HasKey("Paths", "VIPFile", path))
        ++errors;
    else
        CopyField(s->vipPath, Join(folder, ReadText("Paths", "VIPFile", path)).c_str());
    for (int i = 1; i <= 6; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "Preview%d", i);
        if (HasKey("Paths", key, path) || i - 1 > last)
            CopyField(s->previews[i - 1], Join(folder, ReadText("Paths", key, path)).c_str());
    }
    if (errors > 0) {
        delete s;
        return nullptr;
    }
    return s;
}

// Appends to the list without clearing it, so several folders can be scanned into one.
void ScanStyleFolder(const char* folder, int languageIndex, std::vector<SStyleInfo*>& styles) {
    if (folder && *folder)
        Scan(folder, languageIndex, styles, 0);
}

void FreeStyles(std::vector<SStyleInfo*>& styles) {
    for (SStyleInfo* s : styles)
        delete s;
    styles.clear();
}

// The content folder is only the default; a stored setting takes precedence.
void GetComposerStyleRoot(char* buffer, int size) {
    CString content;
    ResolveContentPath(content, "Cadenzo Styles/", 0);
    CString value = CAppServices::ReadSettingString("Paths", "CadenZorStyles", content);
    // A negative size becomes 0, since converting it directly to size_t would give a huge length.
    CopyField(buffer, static_cast<size_t>(size > 0 ? size : 0), value);
}
