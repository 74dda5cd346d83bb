// Title files and the text of title objects.
#include "titles/TitleFiles.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetCommands.h"
#include "project/VideoDescriptionFile.h"
#include "titles/TitleText.h"
#include "titles/TtlAddFileInfoDlg.h"

#include <win32/fileapi.h>
#include <win32/profile.h>
#include <win32/richedit.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Locates title templates on disk, reads their companion ini files, and reads or rewrites the text
// of title objects. The text functions share one pattern: they check that the object is a title,
// get its edit control from GetSharedTitleEdit, and work on it by moving the selection and sending
// rich edit messages. The edit is only a working copy, so a change reaches the title when
// StoreTitleText is called afterwards. Where the picture has to follow, the bitmap cache is
// invalidated after that. Line positions are counted in characters, while the strings are walked
// as UTF-8 bytes, so continuation bytes are skipped wherever the two meet.
const char kUnit[] = "Ttl";

std::string Folder(const char* path) {
    return GetFolderString(path).GetString();
}

// The file name without its extension.
std::string Stem(const char* path) {
    std::string name = GetFileNameOnlyString(path).GetString();
    // Only the last dot counts, so "a.b.tfx" gives "a.b". The result is also the section name
    // looked up in the ini files, so a change here changes which entries are found.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool Exists(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    // A directory of that name does not count as the file.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The first file of the pattern in the folder, "" when none.
std::string FirstMatch(const std::string& folder, const char* pattern) {
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA((folder + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::string out;
    do {
        // A folder can match the pattern as well, so directories are passed over until a real file
        // turns up. Which file comes first is the order the file system returns; nothing is sorted
        // here.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out = folder + found.cFileName;
            break;
        }
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return out;
}

// The buffer must hold MAX_PATH bytes. A path of MAX_PATH characters or more is refused rather
// than cut, because a shortened path would name another file; the buffer is then left as it was.
bool Copy(char* out, const std::string& path) {
    if (path.empty() || path.size() >= MAX_PATH)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
    // Starting with one line means the result is never empty, which ReplaceTitleText needs for its
    // "m - 1". "a\r\nb" gives two lines, and a break at the end gives an empty last line.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// Each line of the edit as (first character, length).
std::vector<std::pair<LONG, LONG>> EditLines(HWND edit) {
    std::vector<std::pair<LONG, LONG>> out;
    const LONG total = TitleEditLength(edit);
    LONG start = 0;
    // A UTF-8 character takes up to four bytes, so 10 characters need 40 bytes plus one for the
    // terminator.
    std::vector<char> buffer(static_cast<size_t>(total) * 4 + 1);
    TEXTRANGEA tr{CHARRANGE{0, total}, buffer.data()};
    SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
    // Counts characters, not bytes. For "ab\ré" the break is at index 2, giving (0, 2); the next
    // line starts at 3, the second byte of "é" is skipped, and the line comes out as (3, 1).
    LONG index = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.data()); *p; ++p) {
        if ((*p & 0xC0) == 0x80)
            continue; // inside a character
        if (*p == '\r' || *p == '\n') {
            out.emplace_back(start, index - start);
            start = index + 1;
        }
        ++index;
    }
    // The last line has no break behind it and is added here. An empty edit therefore gives the
    // single entry (0, 0), so callers can rely on at least one line.
    out.emplace_back(start, index - start);
    return out;
}

PlayListEntry* TitleOf(ProjektInfo* arrangement, PlayListEntry* object) {
    (void)arrangement;
    return modelwalk::IsKind(object, SI_TITLE) ? object : nullptr;
}

} // namespace

bool IsTitleTextFile(const char* path) {
    return HasExtension(path, ".ttl") || HasExtension(path, ".rtf");
}

int GetTitleFileKind(const char* path) {
    if (HasExtension(path, ".tpt"))
        return 1;
    // The conditional covers the whole "or", so both extensions give 2.
    return HasExtension(path, ".tfx") || HasExtension(path, ".cfx") ? 2 : 0;
}

void GetStandardTitleFolder(char* out, int size) {
    GetEffectPresetFolder(PresetFolder::Title, out, size);
}

int FindTitleFile(char* out, const char* name) {
    if (!out)
        return 0;
    *out = 0;
    char folderBuffer[MAX_PATH] = {};
    GetStandardTitleFolder(folderBuffer, MAX_PATH);
    std::string folder = folderBuffer;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    if (!folder.empty()) {
        if (name && *name && Exists(folder + name))
            return Copy(out, folder + name) ? 1 : 0;
        // The patterns are tried in order, so any ".tfx" in the folder is preferred to an ".rtf".
        // Once a file is found the dialog is not reached, even when the path is too long to copy
        // and the result is 0.
        for (const char* pattern : {"*.tfx", "*.rtf"}) {
            const std::string found = FirstMatch(folder, pattern);
            if (!found.empty())
                return Copy(out, found) ? 1 : 0;
        }
    }
    char chosen[MAX_PATH] = {};
    // The dialog writes the chosen folder and name back into both buffers (MAX_PATH each).
    char noName[MAX_PATH] = {};
    if (!RunFileDialogID(chosen, IDS_TITLE_OPEN_FILE, folderBuffer, noName, IDS_TITLE_FILE_FILTER, 6144))
        return 0;
    if (!HasExtension(chosen, ".tfx") && !HasExtension(chosen, ".rtf")) {
        ShowMessageByID(IDS_TITLE_BAD_EXTENSION, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return Copy(out, chosen) ? 1 : 0;
}

namespace {

// Deep enough for any template tree; a folder linked into itself ends here.
constexpr int kTemplateSearchDepth = 16;

// The folder itself is tried before its sub-folders, so a file nearer the top wins within a
// branch. Depth starts at 0 and grows by one with each level.
std::string FindTemplateIn(std::string folder, const char* name, int depth) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    if (Exists(folder + name))
        return folder + name;
    // A folder at depth 16 is still searched for the file itself, but its sub-folders are not
    // entered.
    if (depth >= kTemplateSearchDepth)
        return {};
    // The names are collected and the search handle closed before going deeper, so no handle stays
    // open during the recursion and the names can be sorted first.
    std::vector<std::string> subfolders;
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Skipping names that begin with a dot also keeps out "." and "..", which would lead
            // back into this folder or its parent.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != '.')
                subfolders.emplace_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& sub : subfolders) {
        std::string path = FindTemplateIn(folder + sub, name, depth + 1);
        if (!path.empty())
            return path;
    }
    return {};
}

} // namespace

CString FindTitleTemplateFile(const char* folder, const char* name) {
    if (!folder || !*folder || !name || !*name)
        return CString();
    return CString(FindTemplateIn(folder, name, 0).c_str());
}

int32_t GetDefaultTitleLength(const ProjektInfo* arrangement) {
    // A null arrangement and one whose rate is zero or negative both fall back to the current
    // rate. At 48000 the result is 240000 samples.
    const double rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : GetCurrentSampleRate();
    return static_cast<int32_t>(std::floor(5.0 * rate + 0.5));
}

int32_t GetTitleMinLength(const char* path) {
    if (!path || !*path)
        return -1;
    // The file name is appended directly, so Folder has to return the path with its closing
    // separator.
    const std::string ini = Folder(path) + "presetinfo.ini";
    char value[64] = {};
    GetPrivateProfileStringA(Stem(path).c_str(), "minlength", "", value, sizeof value, ini.c_str());
    if (!*value)
        return -1;
    // Seconds as a whole number; a negative one or one beyond 32 bits counts as absent instead of
    // wrapping into another length.
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    // Text without leading digits leaves end at value and counts as absent, while "12 s" is read
    // as 12. Where long has 32 bits an overflow shows as ERANGE; where it is wider, the comparison
    // with INT32_MAX catches it.
    if (end == value || errno == ERANGE || n < 0 || n > INT32_MAX)
        return -1;
    return static_cast<int32_t>(n);
}

CString GetTitleTranslation(const char* path, bool textKey, bool category) {
    if (!path || !*path)
        return CString();
    const std::string ini = Folder(path) + "translation.ini";
    char value[1024] = {};
    // The section is "category" or the template's stem, and the key is "text" or "name". A missing
    // file, section or key gives the empty default, and a value longer than 1023 bytes is cut.
    GetPrivateProfileStringA(category ? "category" : Stem(path).c_str(), textKey ? "text" : "name", "", value,
                             sizeof value, ini.c_str());
    return CString(value);
}

void ReplaceTitleText(HWND edit, const char* text, bool keepLineFormats) {
    if (!edit || !text)
        return;
    // Both formats are read over the whole old text before anything is replaced. Their masks then
    // show which attributes were the same throughout, and this is used at the end.
    SelectAllTitleText(edit);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    const std::vector<std::string> lines = SplitLines(text);
    if (keepLineFormats) {
        // From the last line up, so that the earlier positions stay where they are. With fewer
        // new lines the rest of the old text takes the last one; with more, the last old line
        // takes the rest.
        const std::vector<std::pair<LONG, LONG>> old = EditLines(edit);
        const size_t n = old.size(), m = lines.size();
        // The new text of a line gets the format of the line's first character.
        auto replace = [&](LONG from, LONG to, const std::string& with) {
            // The format is taken from one character before the replacement, since the old
            // characters are gone afterwards. It is then put on exactly the new characters,
            // counted without UTF-8 continuation bytes to match the edit's positions.
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(from), from + 1);
            const CHARFORMAT2A line = GetTitleCharFormat(edit, SCF_SELECTION);
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(from), to);
            SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(with.c_str()));
            LONG count = 0;
            for (unsigned char c : with)
                count += (c & 0xC0) != 0x80;
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(from), from + count);
            SetTitleCharFormat(edit, SCF_SELECTION, line);
        };
        // The index of the last old line that is replaced on its own terms. With old lines A, B, C
        // and new lines x, y it is 1: y replaces everything from B to the end, then x replaces A.
        // With old lines A, B and new lines x, y, z it is also 1: B becomes y and z joined by a
        // break, then A becomes x.
        size_t last;
        if (m < n) {
            last = m - 1;
            replace(old[last].first, TitleEditLength(edit), lines[last]);
        } else {
            last = n - 1;
            std::string rest;
            for (size_t k = last; k < m; ++k)
                rest += (k > last ? "\r" : "") + lines[k];
            replace(old[last].first, old[last].first + old[last].second, rest);
        }
        // The test comes before the decrement, so the unsigned index runs from last - 1 down to 0
        // and the loop is skipped when last is 0.
        for (size_t i = last; i-- > 0;)
            replace(old[i].first, old[i].first + old[i].second, lines[i]);
    } else {
        std::string whole;
        for (size_t k = 0; k < lines.size(); ++k)
            whole += (k ? "\r" : "") + lines[k];
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(whole.c_str()));
    }
    SelectAllTitleText(edit);
    cf.dwMask &= ~CFM_SIZE; // each line keeps its size
    // Done only for a whole replacement; after a line by line one it would overwrite the formats
    // just restored.
    if (!keepLineFormats)
        SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // Alignment is written back only if all the old paragraphs shared it. The mask is narrowed so
    // that indents, tabs and other paragraph settings are not written along with it.
    if (pf.dwMask & PFM_ALIGNMENT) {
        pf.dwMask = PFM_ALIGNMENT;
        SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    }
}

int SetTitleText(ProjektInfo* arrangement, PlayListEntry* object, const char* text, bool keepLineFormats) {
    PlayListEntry* title = TitleOf(arrangement, object);
    if (!title || !text)
        return 0;
    std::string lines;
    for (const char* p = text; *p; ++p) {
        // The backslash and the n are two characters in the text and become one line break; a
        // backslash before anything else is kept. Looking at p[1] reaches the terminator at most.
        if (p[0] == '\\' && p[1] == 'n') {
            lines += '\n';
            ++p;
        } else {
            lines += *p;
        }
    }
    HWND edit = GetSharedTitleEdit(title);
    if (!edit)
        return 0;
    ReplaceTitleText(edit, lines.c_str(), keepLineFormats);
    const LRESULT stored = StoreTitleText(title, edit);
    InvalidatePLEBitmapCache(title, PLE_BITMAPS_ALL);
    return stored ? 1 : 0;
}

void SetTitleFileText(ProjektInfo* arrangement, PlayListEntry* object, const char* templatePath) {
    const TitleRecord* r = GetTitleRecord(object);
    // Titles flagged as made by the program keep their text, so a template's translation does not
    // replace it.
    if (!modelwalk::IsKind(object, SI_TITLE) || !r || (r->flags & TTL_MADE_BY_PROGRAM))
        return;
    const CString text = GetTitleTranslation(templatePath, true, false);
    if (!text.IsEmpty())
        SetTitleText(arrangement, object, text.GetString(), true);
}

int TTL_GetAlignment(PlayListEntry* object) {
    if (!modelwalk::IsKind(object, SI_TITLE))
        return 0;
    HWND edit = GetSharedTitleEdit(object);
    if (!edit)
        return 0;
    int result = 0;
    LONG number = 0;
    for (const auto& [first, length] : EditLines(edit)) {
        ++number;
        // Empty lines have no say in the result but are still counted, so the number in the log is
        // the line's zero-based position.
        if (length <= 0)
            continue;
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(first), first + length);
        PARAFORMAT2 pf{};
        pf.cbSize = sizeof pf;
        SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        if (!(pf.dwMask & PFM_ALIGNMENT)) {
            TraceLog("%s(%ld) TTL_GetAlignment:  ERROR - failed to get alignment for line %ld\n", kUnit,
                     static_cast<int32_t>(6335), static_cast<int32_t>(number - 1));
            continue;
        }
        // Left outranks the others, so the search can stop here. Right has to wait for a later
        // left line, and centre does not replace right: centre, right, centre gives 3, then 2,
        // then stays 2.
        if (pf.wAlignment == PFA_LEFT)
            return 1;
        if (pf.wAlignment == PFA_RIGHT)
            result = 2;
        else if (pf.wAlignment == PFA_CENTER && result != 2)
            result = 3;
    }
    return result;
}

void ApplyTitleAlignment(PlayListEntry* object) {
    if (!modelwalk::IsKind(object, SI_TITLE) || !(object->ple_TitleMotion & PLE_TITLE_MOVES_X))
        return;
    HWND edit = GetSharedTitleEdit(object);
    if (!edit)
        return;
    SetTitleAlignment(edit, PFA_LEFT);
    StoreTitleText(object, edit);
}

void ScaleOldTitleFontSizes(PlayListEntry* object) {
    if (!modelwalk::IsKind(object, SI_TITLE) || !GetTitleRecord(object))
        return;
    HWND edit = GetSharedTitleEdit(object);
    if (!edit)
        return;
    HDC dc = GetDC(edit);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(edit, dc);
    const int r = dpi <= 96 ? 180 : 216;
    const LONG total = TitleEditLength(edit);
    // Goes character by character because sizes may differ within the text, and one height for a
    // longer selection would level them.
    for (LONG i = 0; i < total; ++i) {
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(i), i + 1);
        CHARFORMAT2A cf = GetTitleCharFormat(edit, SCF_SELECTION);
        cf.dwMask = CFM_SIZE;
        // At 96 dpi a height of 480 becomes 480 * 180 / 216 = 400; above 96 dpi it stays the same.
        // The factor is applied to the present height, so a second call would shrink the text
        // again, to 333.
        cf.yHeight = cf.yHeight * r / 216;
        SetTitleCharFormat(edit, SCF_SELECTION, cf);
    }
    StoreTitleText(object, edit);
    InvalidatePLEBitmapCache(object, PLE_BITMAPS_ALL);
}

int GetTitleDescription(PlayListEntry* object, TitleDescription* out) {
    const TitleRecord* r = modelwalk::IsKind(object, SI_TITLE) ? GetTitleRecord(object) : nullptr;
    HWND edit = r && out ? GetSharedTitleEdit(object) : nullptr;
    if (!edit)
        return 0;
    // Filled locally and moved to the caller only at the end, so the earlier return leaves the
    // caller's structure untouched.
    TitleDescription d;
    const int length = GetWindowTextLengthA(edit);
    std::vector<char> text(static_cast<size_t>(std::max(0, length)) + 1);
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    d.text = text.data();
    SelectAllTitleText(edit);
    const CHARFORMAT2A cf = GetTitleCharFormat(edit, SCF_SELECTION);
    d.fontName = cf.szFaceName;
    d.fontSize = cf.yHeight / 10;
    // The numeric weight decides when the format carries one; otherwise the bold effect bit does.
    const bool bold = (cf.dwMask & CFM_WEIGHT) ? cf.wWeight >= FW_BOLD : (cf.dwEffects & CFE_BOLD) != 0;
    d.weight = bold ? "BOLD" : "NORMAL";
    d.shadow = (r->flags & TTL_SHADOW) ? "TRUE" : "FALSE";
    d.textColour = cf.crTextColor;
    d.shadowColour = r->shadowColour;
    d.shadowX = r->shadowX;
    d.shadowY = r->shadowY;
    d.outlineColour = r->outlineColour;
    d.outlineFilled = r->outlineFilled;
    d.outlineWidth = r->outlineWidth;
    d.colour3D = r->colour3D;
    d.depth3DX = r->depth3DX;
    d.depth3DY = r->depth3DY;
    *out = std::move(d);
    return 1;
}

bool HasProgrammeInfo(const PlayListEntry* object) {
    // Pictures and titles are ruled out separately, because an object can carry the video kind
    // along with one of those.
    if (!object || !modelwalk::IsKind(object, SI_VIDEO) || modelwalk::IsKind(object, SI_PICTURE | SI_TITLE) ||
        !object->ple_PI)
        return false;
    const ProgrammeGuideRecord* guide = ProjectProgrammeGuide(object->ple_PI, false);
    return guide && std::any_of(std::begin(guide->pgr_Event.eei_Texts), std::end(guide->pgr_Event.eei_Texts),
                                [](const std::string& text) { return !text.empty(); });
}

bool IsProgrammeInfoCandidate(ProjektInfo* arrangement, PlayListEntry* title, PlayListEntry* object, bool overlap) {
    return HasProgrammeInfo(object) && ttl::IsInfoSourcePlace(arrangement, title, object, overlap);
}

PlayListEntry* FindFileInfoSource(ProjektInfo* arrangement, PlayListEntry* title) {
    const std::vector<PlayListEntry*> candidates = ttl::FindFileInfoCandidates(arrangement, title);
    return candidates.empty() ? nullptr : candidates.front();
}
