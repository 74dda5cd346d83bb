// The style wizard's hooks for the rest of the program.
#include "wizards/StyleHooks.h"

#include "wizards/StyleList.h"
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "dialogs/TimeFormatting.h"
#include "model/PlayListEntry.h"
#include "model/RangeListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/ModelWalk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// An empty folder string means "not set". ContainsNoCase refuses an empty search text, so the
// tests built on these strings answer no until a folder has been given.
std::string g_slideFolder;            // GUI thread only
std::string g_imageFxFolder;          // GUI thread only
std::string g_otherFxFolder;          // GUI thread only
IStyleWizardView* g_wizard = nullptr; // GUI thread only
StyleWizardPreviewRecord g_preview;   // GUI thread only

// Brings a path to one comparable form, lower case with forward slashes: "Styles\Pop.CFX" becomes
// "styles/pop.cfx". A null text gives an empty string. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string Lowered(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '\\')
            c = '/';
    }
    return out;
}

bool ContainsNoCase(const char* text, const std::string& part) {
    // std::string::find reports an empty text as found at position 0, so without this test an
    // unset folder would match every path.
    if (part.empty())
        return false;
    return Lowered(text).find(Lowered(part.c_str())) != std::string::npos;
}

// Looks on disk for the other half of a pair by swapping the extension and keeping the folder:
// "C:/S/a.cfx" with ".woxv" asks for "C:/S/a.woxv". The length is checked first because the parts
// go into buffers of MAX_PATH characters.
bool TwinExists(const char* path, const char* twinExtension) {
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {}, twin[MAX_PATH] = {};
    if (std::strlen(path) >= MAX_PATH)
        return false;
    SplitPathFolderFile(path, folder, name);
    if (!SetFileExtension(name, twinExtension, true))
        return false;
    CombinePath(twin, folder, name);
    return IsExistingFile(twin);
}

} // namespace

void SetStyleSlideFolder(const char* folder) {
    g_slideFolder = folder ? folder : "";
}

const char* GetStyleSlideFolder() {
    return g_slideFolder.c_str();
}

void SetUserClipEffectFolders(const char* imageEffects, const char* other) {
    g_imageFxFolder = imageEffects ? imageEffects : "";
    g_otherFxFolder = other ? other : "";
}

bool FolderLiesIn(const char* path, const char* folder) {
    if (!path || !folder || !*folder || std::strlen(path) >= MAX_PATH)
        return false;
    char folderPart[MAX_PATH] = {};
    // Only the folder part is searched, so a file whose own name happens to contain the folder's
    // text doesn't count.
    SplitPathFolderFile(path, folderPart, nullptr);
    return ContainsNoCase(folderPart, folder);
}

BOOL IsStyleFolderFile(const char* path, BOOL clipEffect) {
    if (!path || !FolderLiesIn(path, g_slideFolder.c_str()))
        return FALSE;
    const char* expected = clipEffect ? ".cfx" : ".woxv";
    const char* twin = clipEffect ? ".woxv" : ".cfx";
    return HasExtension(path, expected) && TwinExists(path, twin) ? TRUE : FALSE;
}

BOOL FolderHasStyleTemplates(const char* folder) {
    // The text test comes before the directory search, so folders outside the slide folder cost no
    // disk access.
    if (!folder || !*folder || !ContainsNoCase(folder, g_slideFolder))
        return FALSE;
    WIN32_FIND_DATAA found{};
    char pattern[MAX_PATH] = {};
    CombinePath(pattern, folder, "*.cfx");
    HANDLE h = ::FindFirstFileA(pattern, &found);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL any = FALSE;
    do {
        char path[MAX_PATH] = {};
        CombinePath(path, folder, found.cFileName);
        // Each hit goes through the full pair rule, since a ".cfx" without its ".woxv" is no
        // template. The loop stops at the first complete pair, and the search handle is closed on
        // either way out.
        any = IsStyleFolderFile(path, TRUE);
    } while (!any && ::FindNextFileA(h, &found));
    ::FindClose(h);
    return any;
}

BOOL IsUserClipEffectFile(const char* path) {
    if (!path || !HasExtension(path, ".cfx"))
        return FALSE;
    if (!ContainsNoCase(path, g_imageFxFolder) && !ContainsNoCase(path, g_otherFxFolder))
        return FALSE;
    // 3 asks about both effect extensions, but only ".cfx" paths get this far. A file that belongs
    // to a style is refused even when it lies in one of the user folders.
    return IsVideoStyleEffectFile(path, 3) ? FALSE : TRUE;
}

void SetStyleWizardView(IStyleWizardView* wizard) {
    g_wizard = wizard;
}

IStyleWizardView* GetStyleWizardView() {
    return g_wizard;
}

BOOL IsVideoStyleWizardVisible() {
    if (!g_wizard)
        return FALSE;
    HWND window = g_wizard->WizardWindow();
    return window && ::IsWindowVisible(window) ? TRUE : FALSE;
}

BOOL IsStyleWizardTransitionTarget(const PlayListEntry* object) {
    // This test comes before the null test, so a hidden wizard gives TRUE even for a null object.
    if (!IsVideoStyleWizardVisible())
        return TRUE;
    if (!object)
        return FALSE;
    return (object->ple_WizardFlags & (WIZ_MATERIAL | WIZ_COMBI)) ? TRUE : FALSE;
}

void ShowStyleWizardPosition(int32_t position) {
    if (!IsVideoStyleWizardVisible() || position < 0)
        return;
    ProjektInfo* arrangement = g_wizard->WizardArrangement();
    if (!arrangement || !g_wizard->HasPreviewDisplay() || g_wizard->TransportBusy())
        return;
    int32_t h = 0, m = 0, s = 0, f = 0;
    SplitVipTimecode(arrangement, position, &h, &m, &s, &f);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h, m, s, f);
    g_wizard->SetTimeDisplayText(text);
    int32_t start = 0, end = 0;
    g_wizard->PreviewRange(&start, &end);
    // The time text follows any valid position, the slider only positions inside the half-open
    // preview range. With a range of 1000 to 5000, position 4999 moves the slider and 5000 changes
    // the text alone.
    if (position >= start && position < end)
        g_wizard->SetPreviewFaderPosition(position);
}

StyleWizardPreviewRecord& StyleWizardPreview() {
    return g_preview;
}

BOOL SetStyleWizardPreviewRect(StyleWizardPreviewRecord* record, ProjektInfo*, int32_t left, int32_t top,
                               int32_t right, int32_t bottom) {
    if (!record)
        return FALSE;
    record->rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL IsRangeNameUsed(ProjektInfo* arrangement, const char* name) {
    if (!arrangement || !name)
        return FALSE;
    // lstrcmpiA ignores case, so "Intro" and "intro" count as the same name. A null arrangement
    // has no used names, which makes MakeRangeNameUnique accept any name for it.
    for (auto* r = CountedListFirst<RangeListEntry>(arrangement->pi_RangeList); r; r = CountedListNext(r))
        if (::lstrcmpiA(r->ble_Name, name) == 0)
            return TRUE;
    return FALSE;
}

BOOL MakeRangeNameUnique(ProjektInfo* arrangement, char* name) {
    if (!name || !IsRangeNameUsed(arrangement, name))
        return TRUE;
    // The stem ends at the first character that isn't a letter, so an old number is replaced
    // rather than extended: a taken "Range 7" is tried as "Range 2", then "Range 3".
    std::string stem;
    for (const char* c = name; *c && std::isalpha(static_cast<unsigned char>(*c)); ++c)
        stem += *c;
    // 240 letters, a space, two digits and the terminator make 244 characters, which fit both the
    // candidate and the caller's 256-character buffer.
    stem.resize(std::min<size_t>(stem.size(), 240));
    char candidate[256];
    for (int n = 2; n <= 99; ++n) {
        std::snprintf(candidate, sizeof candidate, "%s %d", stem.c_str(), n);
        if (!IsRangeNameUsed(arrangement, candidate)) {
            std::strcpy(name, candidate);
            return TRUE;
        }
    }
    return FALSE;
}
