/*
 * Turns a style folder's "style.ini" into a style record with its entries and appends it to the
 * list in SampleBase. LoadVideoStyle sets defaults, overrides them from the named sections, and
 * has LoadVideoStyleEffects read the numbered ones before the record joins the list. Every text
 * goes through ReadKey, which tells a missing key from an empty one, and file names must pass
 * IsConfinedStyleValue before they are stored. Lengths are converted to samples with the
 * arrangement's rate, so entries hold values for that rate only.
 */
#include "wizards/StyleFiles.h"

#include "wizards/StyleList.h"
#include "wizards/StyleProduction.h"

#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Passed as the default value, so a key that is present but empty can be told from one that is
// absent.
constexpr char kAbsent[] = "\x01";

// The value of the key, or false when the key is absent.
bool ReadKey(const char* file, const char* section, const char* key, char* out, DWORD size) {
    GetPrivateProfileStringA(section, key, kAbsent, out, size, file);
    if (std::strcmp(out, kAbsent) == 0) {
        // An absent key leaves an empty text; callers that ignore the result rely on this, as it
        // also wipes the value of the key read before.
        out[0] = 0;
        return false;
    }
    return true;
}

// The target must hold STYLE_TEXT_SIZE bytes. Longer text is cut to 255 characters, and null
// becomes empty.
void CopyText(char* out, const char* text) {
    std::snprintf(out, STYLE_TEXT_SIZE, "%s", text ? text : "");
}

int32_t RateOfArrangement(const ProjektInfo* arrangement) {
    return arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100;
}

} // namespace

bool IsConfinedStyleValue(const char* value) {
    if (!value || !*value || value[0] == '/' || value[0] == '\\')
        return false;
    if (std::strchr(value, ':'))
        return false; // a drive or a scheme
    const char* p = value;
    while (*p) {
        const char* e = p;
        while (*e && *e != '/' && *e != '\\')
            ++e;
        // Only a component that is exactly ".." is refused: "a/../b" fails, while "..a" and "a..b"
        // pass.
        if (e - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        // At the end of the text p stays on the terminator, which ends the loop; otherwise it
        // steps over one separator.
        p = *e ? e + 1 : e;
    }
    return true;
}

bool JoinStyleValue(char* out, size_t size, const char* folder, const char* value) {
    if (!out || size == 0)
        return false;
    // The output is emptied before the inputs are read, so folder and value must not point into
    // it.
    out[0] = 0;
    if (!folder || !IsConfinedStyleValue(value))
        return false;
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += value;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // The terminator counts: a size of 260 takes at most 259 characters. A path that is too long
    // is refused, never cut.
    if (path.size() + 1 > size)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

int32_t StyleBeatAlignOfText(const char* text, int32_t otherwise) {
    if (!text)
        return otherwise;
    if (lstrcmpiA(text, "left") == 0)
        return 1;
    if (lstrcmpiA(text, "center") == 0)
        return 3;
    if (lstrcmpiA(text, "right") == 0)
        return 2;
    return otherwise;
}

int32_t StyleLengthOfText(const char* text, int32_t type, int32_t rate) {
    if (!text || !*text)
        return -1;
    // Text without a leading number reads as 0 and so gives a length of 0, not -1.
    const double value = std::atof(text);
    if (!std::isfinite(value) || value < 0.0)
        return -1;
    const bool count =
        type == STYLE_TYPE_DELETE || type == STYLE_TYPE_BAR_CUT || type == STYLE_TYPE_BAR_PICTURES;
    // Fractions are dropped after scaling: "1.5" at 44100 gives 66150, and "3.7" for a count type
    // gives 3.
    const double stored = count ? std::trunc(value) : std::trunc(value * static_cast<double>(rate));
    // The range is checked before the cast, which would be undefined for a larger value. At 44100,
    // 48695 seconds still fit and 48696 give -1.
    if (stored > 2147483647.0)
        return -1;
    return static_cast<int32_t>(stored);
}

void LoadVideoStyleEffects(ProjektInfo* arrangement, VideoStyleListEntry* style) {
    if (!style)
        return;
    // Reading again replaces the entries read before.
    if (style->vs_Entries.list.head)
        FreeStyleEffects(style);
    CountedListInit(&style->vs_Entries, 0);
    char file[STYLE_PATH_SIZE + 16];
    if (!JoinStyleValue(file, sizeof file, style->vs_Folder, "style.ini"))
        return;
    const int32_t rate = RateOfArrangement(arrangement);
    char value[STYLE_TEXT_SIZE];
    for (int n = 1;; ++n) {
        char section[16];
        std::snprintf(section, sizeof section, "%d", n);
        // Numbering has to be without gaps: if section 3 has no name, section 4 is never read.
        if (!ReadKey(file, section, "name", value, sizeof value))
            break;
        auto* e = static_cast<VideoStyleEffect*>(CoreAlloc(sizeof(VideoStyleEffect), STYLE_MEMTYPE));
        // A failed allocation loses only this section; reading goes on with the next number.
        if (!e)
            continue;
        std::memset(e, 0, sizeof *e);
        CopyText(e->ve_Name, value);
        // The type has to be known before the lengths below, since it decides whether they are
        // counts or seconds.
        e->ve_Type = static_cast<int32_t>(GetPrivateProfileIntA(section, "type", 0, file));
        e->ve_MinVal = static_cast<int32_t>(GetPrivateProfileIntA(section, "minval", 0, file));
        e->ve_MaxVal = static_cast<int32_t>(GetPrivateProfileIntA(section, "maxval", 100, file));
        e->ve_Frequency = static_cast<int32_t>(GetPrivateProfileIntA(section, "frequency", 1, file));
        // Run state starts in the first pass and ready, so the entry can be chosen at once.
        e->ve_Pass = 1;
        e->ve_Reuse = STYLE_REUSE_READY;
        char number[50];
        e->ve_MinLength = ReadKey(file, section, "minlength", number, sizeof number)
                              ? StyleLengthOfText(number, e->ve_Type, rate)
                              : -1;
        e->ve_MaxLength = ReadKey(file, section, "maxlength", number, sizeof number)
                              ? StyleLengthOfText(number, e->ve_Type, rate)
                              : -1;
        e->ve_MinPos = static_cast<int32_t>(GetPrivateProfileIntA(section, "minpos", -1, file));
        e->ve_MaxPos = static_cast<int32_t>(GetPrivateProfileIntA(section, "maxpos", -1, file));
        if (e->ve_MinPos != -1 || e->ve_MaxPos != -1)
            e->ve_Flags |= STYLE_ENTRY_POSITIONED;
        for (int k = 1; k <= STYLE_FILE_SLOTS; ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "file%d", k);
            // Missing or refused values take no slot: with only file1 and file3 given, they land
            // in slots 0 and 1.
            if (!ReadKey(file, section, key, value, sizeof value) || !IsConfinedStyleValue(value))
                continue;
            CopyText(e->ve_Files[e->ve_FileCount++], value);
            // The test is case-sensitive and covers the whole value, subfolders included. Within
            // one value "first" wins over "last", but two files of an entry can set both flags.
            if (std::strstr(value, "first"))
                e->ve_Flags |= STYLE_ENTRY_FIRST;
            else if (std::strstr(value, "last"))
                e->ve_Flags |= STYLE_ENTRY_LAST;
        }
        ReadKey(file, section, "text", e->ve_Text, sizeof e->ve_Text);
        ReadKey(file, section, "beatalign", value, sizeof value);
        e->ve_BeatAlign = StyleBeatAlignOfText(value, 0);
        ReadKey(file, section, "transition_in", value, sizeof value);
        // A refused value is not copied, so the field stays empty from the memset.
        if (!value[0] || IsConfinedStyleValue(value))
            CopyText(e->ve_TransitionIn, value);
        ReadKey(file, section, "transition_out", value, sizeof value);
        if (!value[0] || IsConfinedStyleValue(value))
            CopyText(e->ve_TransitionOut, value);
        ListAddTail(&style->vs_Entries.list, &e->ve_Node, &style->vs_Entries.count, 0);
    }
}

// Does nothing without SampleBase. The style is appended even if "style.ini" gives nothing, then
// with the defaults below and no entries; an already listed folder is not checked for.
void LoadVideoStyle(ProjektInfo* arrangement, const char* folder) {
    if (!folder || !SampleBase)
        return;
    auto* s = static_cast<VideoStyleListEntry*>(CoreAlloc(sizeof(VideoStyleListEntry), STYLE_MEMTYPE));
    if (!s)
        return;
    std::memset(s, 0, sizeof *s);
    s->vs_Intensity = 50;
    s->vs_EffectFactor = 1.0;
    s->vs_BeatAlign = 3;
    s->vs_Sort = -1;
    CopyText(s->vs_Folder, folder);
    char file[STYLE_PATH_SIZE + 16];
    char value[STYLE_TEXT_SIZE];
    if (JoinStyleValue(file, sizeof file, s->vs_Folder, "style.ini")) {
        ReadKey(file, "Style", "name", s->vs_Name, sizeof s->vs_Name);
        if (ReadKey(file, "Thumbavi", "file", value, sizeof value) && IsConfinedStyleValue(value))
            CopyText(s->vs_Preview, value);
        const std::string music = StyleMusicFolder();
        // A single "file" key takes precedence: when it is present, the numbered keys are not
        // read, even if its value is refused. Music is joined to the music folder, not to the
        // style's own.
        if (ReadKey(file, "Sound", "file", value, sizeof value)) {
            if (JoinStyleValue(s->vs_Music[0], STYLE_PATH_SIZE, music.c_str(), value))
                s->vs_MusicCount = 1;
        } else {
            for (int n = 1; n <= STYLE_FILE_SLOTS; ++n) {
                char key[16];
                std::snprintf(key, sizeof key, "file%d", n);
                // The count moves on only after a successful join, so a slot emptied by a refused
                // value is filled by the next good one.
                if (ReadKey(file, "Sound", key, value, sizeof value) &&
                    JoinStyleValue(s->vs_Music[s->vs_MusicCount], STYLE_PATH_SIZE, music.c_str(), value))
                    ++s->vs_MusicCount;
            }
        }
        s->vs_Crossfade = static_cast<int32_t>(GetPrivateProfileIntA("Sound", "crossfade", 0, file));
        s->vs_Mute = static_cast<int32_t>(GetPrivateProfileIntA("Style", "mute", 0, file));
        s->vs_Intensity = static_cast<int32_t>(GetPrivateProfileIntA("Style", "intensity", 50, file));
        ReadKey(file, "Transition", "beatalign", value, sizeof value);
        s->vs_BeatAlign = StyleBeatAlignOfText(value, 3);
        s->vs_Sort = static_cast<int32_t>(GetPrivateProfileIntA("Style", "sort", -1, file));
        if (GetPrivateProfileIntA("Style", "DisableVideoProcessing", 0, file) != 0)
            s->vs_Flags |= STYLE_FLAG_NO_VIDEO_PROCESSING;
    }
    // The entries are read first, so the style is complete by the time it appears in the list.
    LoadVideoStyleEffects(arrangement, s);
    ListAddTail(&SampleBase->sb_VideoStyleList.list, &s->vs_Node, &SampleBase->sb_VideoStyleList.count, 0);
}
