/*
 * Picks names, default settings and the first state for new movie arrangements, and has the
 * application create them. CreateNewArrangement is the main path: it completes a description,
 * passes it through two globals to the window-new command, then sets up the returned project and
 * finishes it with markers, listeners, layout and undo. The naming functions share one scheme, a
 * two-digit " - NN" suffix, and test candidates against files on disk, open arrangements and the
 * disc project's name. Disc, mixer and window work goes through a replaceable table of services,
 * where an empty entry means that the step is skipped or a fallback is used. The state is plain
 * globals without locking, so calls belong on the GUI thread.
 */
#include "model/NewProjects.h"

#include "model/MasterCleaning.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/InsertModeLog.h"
#include "model/MasterCleaning.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

// The hand-over of a new project's description to the document template: GUI thread only.
ProjektDescription* GlobalNewProjekt = nullptr;
// The arrangement made by the window-new command comes back here; it is null outside
// HandOverNewProjekt and when nothing was made.
ProjektInfo* GlobalNewProjektResult = nullptr;

namespace {

using namespace modelwalk;

// The new projects' services, remembered draw mode, option word and default texts: GUI thread
// only.
AppCommandHandler g_commandHandler = nullptr;
// Starts with empty entries, so code here tests each entry before calling it.
TNewProjectServices g_services{};
// Taken from the current arrangement when a new one is created, so a new window opens in the mode
// last worked in.
int32_t g_rememberedDrawMode = 1;
uint32_t g_optionWord = 0;
// The texts a default description points to.
char g_defaultFolder[MAX_PATH]; // GUI thread only
char g_defaultName[256];        // GUI thread only

// Preset 8, the default one, is the movie of the program's own track count.
constexpr int32_t kDefaultTrackCounts[16] = {1, 2, 8, 8,  1, 2, 4, 8, ARRANGEMENT_TRACK_LIMIT,
                                             4, 4, 6, 32, 0, 0, 0};

// Turns a null pointer into an empty string, so the helpers below need no null tests of their own.
CString Text(const char* s) {
    return CString(s ? s : "");
}

// The file name without its extension.
CString WithoutExtension(const char* name) {
    CString s = Text(name);
    const int dot = s.ReverseFind('.');
    const int sep = std::max(s.ReverseFind('/'), s.ReverseFind('\\'));
    // A dot counts only after the last separator: "v1.2/Film" stays whole, while "v1.2/Film.OVQ"
    // becomes "v1.2/Film". With neither dot nor separator both positions are -1 and the name is
    // returned unchanged.
    return dot > sep ? s.Left(dot) : s;
}

// Trailing separators are dropped first, so "/movies/Film/" and "/movies/Film" both give "Film".
// An empty path or one made of separators alone gives an empty string.
CString LastComponentOf(const CString& folder) {
    CString f = folder;
    while (!f.IsEmpty() && (f[f.GetLength() - 1] == '/' || f[f.GetLength() - 1] == '\\'))
        f = f.Left(f.GetLength() - 1);
    const int sep = std::max(f.ReverseFind('/'), f.ReverseFind('\\'));
    return sep >= 0 ? f.Mid(sep + 1) : f;
}

// The folder with its last component replaced by the name (the trailing separator kept).
CString ReplaceLastComponent(const CString& folder, const CString& name) {
    // Example: "/movies/Film/" with the name "Film - 02" gives "/movies/Film - 02/". However many
    // separators ended the folder, one "/" is put back.
    CString f = folder;
    bool trailing = false;
    while (!f.IsEmpty() && (f[f.GetLength() - 1] == '/' || f[f.GetLength() - 1] == '\\')) {
        f = f.Left(f.GetLength() - 1);
        trailing = true;
    }
    const int sep = std::max(f.ReverseFind('/'), f.ReverseFind('\\'));
    CString out = (sep >= 0 ? f.Left(sep + 1) : CString()) + name;
    if (trailing)
        out += "/";
    return out;
}

// An empty folder gives the bare name, not "/name", which would point to the root.
CString JoinPath(const CString& folder, const CString& name) {
    if (folder.IsEmpty())
        return name;
    const char last = folder[folder.GetLength() - 1];
    return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

bool ContainsNoCase(const char* text, const char* part) {
    CString t = Text(text), p = Text(part);
    t.MakeLower();
    p.MakeLower();
    // An empty part never matches; otherwise an empty base name would match every open
    // arrangement.
    return !p.IsEmpty() && t.Find(p) >= 0;
}

// The change count matters too: an arrangement whose objects were all deleted again still counts
// as having content.
bool HasContent(const ProjektInfo* a) {
    return CountArrangementObjects(const_cast<ProjektInfo*>(a)) > 0 || a->pi_ChangeCount != 0;
}

// The highest counter (at least 1) among open arrangements whose name contains the base.
int32_t HighestCounter(const CString& base, const ProjektInfo* except, bool visibleOnly) {
    // Starting at 1 makes the first numbered name "- 02", the unnumbered one being number one.
    // Matching by containment also counts "My Film - 07" for the base "Film"; that may leave gaps
    // in the numbering.
    int32_t highest = 1;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        if (a == except || (visibleOnly && !IsVisibleArrangement(a)))
            continue;
        const CString name = WithoutExtension(a->pi_FileName);
        if (!ContainsNoCase(name, base))
            continue;
        const int32_t c = ParseNameCounter(name);
        if (c > highest)
            highest = c;
    }
    return highest;
}

// An empty result stands for "no disc project name", whether the service is absent, reports
// failure or delivers an empty text. The callers rely on that single test.
CString DiscProjectName() {
    char buffer[MAX_PATH] = "";
    if (!g_services.discProjectFileName || !g_services.discProjectFileName(buffer, MAX_PATH))
        return CString();
    return Text(buffer);
}

} // namespace

void SetAppCommandHandler(AppCommandHandler handler) {
    g_commandHandler = handler;
}

bool SendAppCommand(UINT command) {
    if (!g_commandHandler)
        return false;
    g_commandHandler(command);
    return true;
}

// Works as a call with a result through globals: the description is published, the command handler
// runs, and the result is picked up as soon as it returns. The handler must therefore create the
// project before returning. The description is only borrowed and has to live until then.
ProjektInfo* HandOverNewProjekt(ProjektDescription* description) {
    GlobalNewProjekt = description;
    // Cleared before the command, so that a handler that makes nothing yields null and not an
    // earlier project.
    GlobalNewProjektResult = nullptr;
    if (!SendAppCommand(ID_NELK_WINDOW_NEW))
        INSERT_LOG("HandOverNewProjekt ERROR no application takes the new-window command\n");
    ProjektInfo* made = GlobalNewProjektResult;
    // The description usually lives on the caller's stack, so the pointer must not outlast this
    // call.
    GlobalNewProjekt = nullptr;
    GlobalNewProjektResult = nullptr;
    return made;
}

int32_t GetRememberedDrawMode() {
    return g_rememberedDrawMode;
}
void SetRememberedDrawMode(int32_t drawMode) {
    g_rememberedDrawMode = drawMode;
}
uint32_t GetNewProjectOptionWord() {
    return g_optionWord;
}
void SetNewProjectOptionWord(uint32_t word) {
    g_optionWord = word;
}

void SetNewProjectServices(const TNewProjectServices* services) {
    NoteServiceSeam("SetNewProjectServices", services != nullptr);
    // The table is copied, so the caller's structure need not stay alive. Null puts back the empty
    // table and with it the built-in behaviour.
    g_services = services ? *services : TNewProjectServices{};
    NoteServiceTable("SetNewProjectServices", &g_services);
}
const TNewProjectServices& NewProjectServices() {
    return g_services;
}

// A registered owner puts the cleaning object in; else the model's own: S_FALSE without picture.
HRESULT PutMasterCleaningObject(ProjektInfo* arrangement) {
    if (!arrangement)
        return E_POINTER;
    if (g_services.ensureMasterCleaningObject)
        return g_services.ensureMasterCleaningObject(arrangement);
    return EnsureMasterCleaningObject(arrangement) ? S_OK : S_FALSE;
}

// Program modes 2 and 3 fix the preset; otherwise the "TrackNumber" setting chooses it. An absent
// setting reads as 2 and gives preset 8, while 1 and unlisted values give preset 3.
int32_t GetDefaultPresetIndex() {
    const int32_t mode = SampleBase ? SampleBase->sb_ProgramMode : 0;
    if (mode == 2 || mode == 3)
        return 3;
    switch (CAppServices::ReadSettingInt("Project", "TrackNumber", 2)) {
    case 0:
        return 2;
    case 2:
        return 8;
    case 3:
        return 12;
    case 4:
        return 14;
    case 5:
        return 13;
    case 6:
        return 15;
    default:
        return 3;
    }
}

// Modes 2 and 4 override the preset with 8 tracks. An index outside 0 to 15 gives 0, as do presets
// 13 to 15 in the table.
int32_t GetDefaultTrackCount(int32_t presetIndex) {
    const int32_t mode = SampleBase ? SampleBase->sb_ProgramMode : 0;
    if (mode == 2 || mode == 4)
        return 8;
    // More tracks than the limit would make a movie that cannot be opened again.
    return presetIndex >= 0 && presetIndex < 16
               ? std::min(kDefaultTrackCounts[presetIndex], ARRANGEMENT_TRACK_LIMIT)
               : 0;
}

// ---- Names -------------------------------------------------------------------------------------

int32_t ParseNameCounter(const char* name) {
    // Returns the two digits of a trailing " - NN", or -1 without one: "Film - 07" gives 7, "Film
    // 07" gives -1. "Film - 00" gives 0, which callers must keep apart from -1, since there is a
    // suffix to replace.
    if (!name)
        return -1;
    const size_t n = std::strlen(name);
    if (n < 5 || std::strncmp(name + n - 5, " - ", 3) != 0)
        return -1;
    const char d1 = name[n - 2], d2 = name[n - 1];
    // The cast is needed because isdigit is undefined for negative values, which accented
    // characters have where char is signed.
    if (!std::isdigit(static_cast<unsigned char>(d1)) || !std::isdigit(static_cast<unsigned char>(d2)))
        return -1;
    // "Film - 070": the " - " does not begin five characters before the end.
    return (d1 - '0') * 10 + (d2 - '0');
}

// Without always, a lower counter is replaced and an equal or higher one kept: "Film - 02" with 7
// becomes "Film - 07", "Film - 09" with 7 stays. With always the suffix is appended regardless,
// giving "Film - 02 - 07". Numbers outside 1 to 99 return the name unchanged, because the suffix
// has exactly two digits.
CString MakeCountedName(const char* name, int32_t n, bool always) {
    CString s = Text(name);
    if (n < 1 || n > 99)
        return s;
    char number[8];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(n));
    if (!always) {
        const int32_t c = ParseNameCounter(s);
        if (c >= n)
            return s;
        if (c >= 0)
            return s.Left(s.GetLength() - 2) + number;
    }
    return s + " - " + number;
}

bool IsProjectNameInUse(const char* name, bool includeHidden) {
    if (!name)
        return false;
    const int32_t visible = CountVisibleArrangements();
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        if (!includeHidden) {
            if (!IsVisibleArrangement(a))
                continue;
            // The sole visible arrangement, still empty, does not block its name, so a new project
            // may take it.
            if (visible <= 1 && !HasContent(a))
                continue;
        }
        // The open file's extension is removed before comparing, so the name passed in must come
        // without one.
        if (WithoutExtension(a->pi_FileName).CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

// Counts up until folder/name+extension does not exist. Without a folder nothing can be checked
// and the name comes back as given. The count ends at 99, so the last candidate may still exist.
CString MakeUniqueFileName(const char* name, bool renameFolder, CString* folder, const char* extension) {
    CString result = Text(name);
    if (!folder || folder->IsEmpty())
        return result;
    CString dir = *folder;
    int32_t c = ParseNameCounter(name);
    while (c < 99 && CoreFileExists(JoinPath(dir, result + Text(extension)))) {
        // A missing suffix (-1), 00 and 01 all continue at 2; "Film - 04" continues at 5.
        c = c < 1 ? 2 : c + 1;
        // Built from the original name each time, so suffixes do not pile up.
        result = MakeCountedName(name, c, false);
        // The folder follows the name, so the next round looks in the renamed folder: after
        // "Film/Film.OVQ" comes "Film - 02/Film - 02.OVQ".
        if (renameFolder)
            dir = ReplaceLastComponent(dir, result);
    }
    *folder = dir;
    return result;
}

CString MakeUniqueMovieName(const char* name, bool checkOpen, bool includeHidden, CString* folder) {
    // Decided before any renaming: only a folder that already bears the movie's name is renamed
    // along with it.
    const bool folderNamedLikeMovie = folder && LastComponentOf(*folder).CompareNoCase(Text(name)) == 0;
    CString result = MakeUniqueFileName(name, folderNamedLikeMovie, folder, ".OVQ");
    if (checkOpen && IsProjectNameInUse(result, !includeHidden)) {
        CString stripped = Text(name);
        // The five characters are the " - NN" suffix. Removing it lets the search below find all
        // relatives of the name: with "Film" and "Film - 04" open, the next one is "Film - 05".
        if (ParseNameCounter(stripped) >= 0)
            stripped = stripped.Left(stripped.GetLength() - 5);
        const int32_t highest = HighestCounter(stripped, nullptr, false);
        result = MakeCountedName(stripped, highest + 1, false);
        if (folderNamedLikeMovie && folder)
            *folder = ReplaceLastComponent(*folder, result);
        // The new name was chosen against open arrangements only, so it has to be checked against
        // the disk again.
        result = MakeUniqueFileName(result, folderNamedLikeMovie, folder, ".OVQ");
    }
    return result;
}

CString MakeUniqueDiscProjectName(const char* name, CString* folder) {
    const bool folderNamedLikeDisc = folder && LastComponentOf(*folder).CompareNoCase(Text(name)) == 0;
    CString result = MakeUniqueFileName(name, folderNamedLikeDisc, folder, ".MFI");
    const CString disc = WithoutExtension(LastComponentOf(DiscProjectName()));
    if (disc.IsEmpty())
        return result;
    // With no visible arrangement the disc name counts as occupied at once; otherwise some visible
    // arrangement must have content. A disc project holding only empty movies does not force a new
    // number.
    bool anyWithContent = CountVisibleArrangements() == 0;
    for (ProjektInfo* a = FirstArrangement(); a && !anyWithContent; a = NextProjekt(a))
        anyWithContent = IsVisibleArrangement(a) && HasContent(a);
    if (anyWithContent && ContainsNoCase(disc, result)) {
        int32_t c = ParseNameCounter(disc);
        // The number follows the current disc name: "Holiday" leads to "Holiday - 02", "Holiday -
        // 04" to "Holiday - 05". After 99 the value 100 is refused by MakeCountedName and the bare
        // name remains.
        c = c < 1 ? 2 : c + 1;
        CString stripped = result;
        if (ParseNameCounter(stripped) >= 0)
            stripped = stripped.Left(stripped.GetLength() - 5);
        result = MakeCountedName(stripped, c, false);
        if (folderNamedLikeDisc && folder)
            *folder = ReplaceLastComponent(*folder, result);
        result = MakeUniqueFileName(result, folderNamedLikeDisc, folder, ".MFI");
    }
    return result;
}

// An empty or null text is replaced by today's date in the resource's format, so the name is the
// disc word, a space and the text or date.
CString MakeDefaultDiscName(const char* text, CString* folder) {
    CString tail = Text(text);
    if (tail.IsEmpty()) {
        char date[64] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(date, sizeof date, LoadResStringDefault(IDS_DATE_FORMAT, "%Y-%m-%d"), &local);
        tail = date;
    }
    const CString name = CString(LoadResStringDefault(IDS_DISC_WORD, "Disque")) + " " + tail;
    return MakeUniqueDiscProjectName(name, folder);
}

void MakeUniqueArrangementFileName(const char* folder, char* name, int32_t nameSize,
                                   const ProjektInfo* except) {
    if (!name || nameSize <= 0)
        return;
    // The base stays fixed while name is rewritten in place. For "Film - 05.OVQ" MakeCountedName
    // returns the same name for counters 2 to 5, so the first real change is "Film - 06.OVQ" at
    // counter 6.
    const CString base = WithoutExtension(name);
    for (int32_t counter = 2; counter <= 99; ++counter) {
        bool taken = false;
        // A clash needs the same file name and the same folder, both compared without case. Menu
        // arrangements and the excepted project do not count. Only open projects are looked at,
        // not the disk.
        for (ProjektInfo* a = FirstArrangement(); a && !taken; a = NextProjekt(a))
            taken = a != except && !(a->pi_Flags2 & PI2_MENU_ARRANGEMENT) &&
                    strcasecmp(a->pi_FileName, name) == 0 &&
                    strcasecmp(a->pi_DirName, folder ? folder : "") == 0;
        if (!taken)
            return;
        const CString next = MakeCountedName(base, counter, false) + ".OVQ";
        std::snprintf(name, static_cast<size_t>(nameSize), "%s", static_cast<const char*>(next));
    }
}

CString MakeMovieNameFromDisc(const ProjektInfo* except) {
    const CString disc = DiscProjectName();
    if (disc.IsEmpty()) {
        // Without a disc project the program's default movie name comes first, then the
        // "Project"/"Name" setting, which may be empty.
        if (SampleBase && SampleBase->sb_DefaultMovieName[0])
            return Text(SampleBase->sb_DefaultMovieName);
        return CAppServices::ReadSettingString("Project", "Name", "");
    }
    char base[MAX_PATH];
    SanitizeFileNameCopy(base, LastComponentOf(disc));
    bool taken = false;
    int32_t highest = 1;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        if (a == except || !IsVisibleArrangement(a))
            continue;
        const CString name = WithoutExtension(a->pi_FileName);
        if (name.CompareNoCase(base) == 0)
            taken = true;
        if (ContainsNoCase(name, base)) {
            const int32_t c = ParseNameCounter(name);
            if (c > highest)
                highest = c;
        }
    }
    // The suffix is forced here because a base that itself ends in a counter is part of the disc's
    // name: "Trip - 02", when taken, becomes "Trip - 02 - 03".
    return taken ? MakeCountedName(base, highest + 1, true) : Text(base);
}

void MakeDefaultProjectName(ProjektDescription* description, char* buffer, int32_t size) {
    (void)description;
    if (!buffer || size <= 0)
        return;
    std::snprintf(buffer, static_cast<size_t>(size), "%s",
                  static_cast<const char*>(MakeMovieNameFromDisc(nullptr)));
}

void SetDiscProjectNameFromArrangement(ProjektInfo* discProject, ProjektInfo* a) {
    (void)discProject;
    // An existing disc name is only replaced, never created, and only while exactly one
    // arrangement is visible; with several it would be unclear which one names the disc.
    if (!a || !g_services.setDiscProjectFileName || DiscProjectName().IsEmpty())
        return;
    if (g_services.discProjectOwnProject && g_services.discProjectOwnProject())
        return;
    if (!IsVisibleArrangement(a) || CountVisibleArrangements() != 1)
        return;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", a->pi_FileName);
    if (SetExtensionMFI(name, true))
        g_services.setDiscProjectFileName(name);
}

void MakeMovieFileNameForDisc(ProjektInfo* a, char* name, int32_t nameSize, char* folder,
                              int32_t folderSize) {
    // Both name and folder are input and output, and stay untouched on each early return. Only
    // arrangements flagged PI2_MENU_PENDING are handled.
    if (!a || !name || !folder || nameSize <= 0 || folderSize <= 0 || !(a->pi_Flags2 & PI2_MENU_PENDING))
        return;
    if (g_services.hasDiscProject && g_services.hasDiscProject(a))
        return;
    const CString disc = DiscProjectName();
    if (disc.IsEmpty())
        return;
    CString dir = Text(folder);
    char discFolder[MAX_PATH] = "";
    if (g_services.discProjectFolder && g_services.discProjectFolder(discFolder, MAX_PATH) && discFolder[0]) {
        dir = discFolder;
        if (dir[dir.GetLength() - 1] != '/' && dir[dir.GetLength() - 1] != '\\')
            dir += "/";
    }
    // Example: disc "Holiday.MFI" and movie "Film.OVQ" give "Holiday Film", to which the extension
    // is added after the uniqueness check.
    const CString wanted = WithoutExtension(LastComponentOf(disc)) + " " + WithoutExtension(name);
    const CString unique = MakeUniqueMovieName(wanted, true, true, &dir) + ".OVQ";
    std::snprintf(name, static_cast<size_t>(nameSize), "%s", static_cast<const char*>(unique));
    std::snprintf(folder, static_cast<size_t>(folderSize), "%s", static_cast<const char*>(dir));
}

// ---- Descriptions and the first state -----------------------------------------------------------

bool FillDefaultNewProjektDescription(ProjektDescription* d, ProjektInfo* project) {
    if (!d)
        return false;
    g_defaultFolder[0] = '\0';
    GetConfiguredDirectory(1, project, g_defaultFolder, MAX_PATH, 0);
    MakeDefaultProjectName(d, g_defaultName, sizeof g_defaultName);
    // The extension is added only if its four characters and the terminating zero still fit.
    if (std::strlen(g_defaultName) + 4 < sizeof g_defaultName)
        SetExtensionOVQ(g_defaultName, true);
    // These point to the file's static buffers, so the next call changes the texts of earlier
    // default descriptions as well.
    d->pd_Folder = g_defaultFolder;
    d->pd_FileName = g_defaultName;
    d->pd_Reserved1 = 1;
    d->pd_PresetIndex = GetDefaultPresetIndex();
    d->pd_TrackCount = GetDefaultTrackCount(d->pd_PresetIndex);
    d->pd_Sample.sd_Bits = 16;
    d->pd_Sample.sd_Flags = SI_CONTAINER;
    d->pd_SampleRate = CAppServices::ReadSettingInt("Project", "SampleRate", 48000);
    // Eight seconds of samples: 384000 at 48000 Hz.
    d->pd_Sample.sd_Length = 8 * d->pd_SampleRate;
    return true;
}

bool DescribeProjekt(ProjektDescription* d, ProjektInfo* p) {
    if (!d || !p)
        return false;
    SampleInfo* first = FirstTrack(p);
    d->pd_Sample.sd_Length = p->pi_Size;
    d->pd_Sample.sd_Bits = first ? first->si_Bits : 16;
    d->pd_Sample.sd_Flags = SI_CONTAINER;
    d->pd_Sample.sd_Path[0] = '\0';
    d->pd_TrackCount = p->pi_SampleInfoList.count;
    // Name and folder are borrowed from the project, so the description must not be used after the
    // project is closed.
    d->pd_FileName = p->pi_FileName;
    d->pd_Folder = p->pi_DirName;
    d->pd_Type = p->pi_Type;
    d->pd_CreationFlags = 0;
    d->pd_Reserved1 = IsVisibleArrangement(p) ? 1 : 0;
    d->pd_SampleRate = p->pi_Periods;
    d->pd_PresetIndex = p->pi_PresetIndex;
    d->pd_Tempo = p->pi_BPM;
    d->pd_Reserved2 = p->pi_TicksPerBeat;
    // For a wave project the first track's data replace the general values set above, including
    // length, flags and file path. SI_NOFILE is masked out of the copied flags.
    if (p->pi_Type == PI_TYPE_WAVE && first) {
        d->pd_Sample.sd_Length = static_cast<int32_t>(first->si_Size);
        d->pd_Sample.sd_Flags = first->si_Flags & ~SI_NOFILE;
        if (first->si_Extension) {
            std::snprintf(d->pd_Sample.sd_Path, sizeof d->pd_Sample.sd_Path, "%s",
                          first->si_Extension->fsi_Name);
            d->pd_Sample.sd_NoFileValues[0] = first->si_Extension->fsi_NoFileValues[0];
            d->pd_Sample.sd_NoFileValues[1] = first->si_Extension->fsi_NoFileValues[1];
        }
        if (first->si_Flags & SI_MIDI)
            d->pd_CreationFlags |= PD_CREATE_UNLISTED;
    }
    return true;
}

void CopyVideoFormat(ProjektInfo* p, const ProjektInfo* from) {
    if (!p || !from)
        return;
    p->pi_Res[0] = from->pi_Res[0];
    p->pi_Res[1] = from->pi_Res[1];
    p->pi_AspectRatio = from->pi_AspectRatio;
    p->pi_FrameRate = from->pi_FrameRate;
    p->pi_Preset = from->pi_Preset;
    p->pi_PresetIndex = from->pi_PresetIndex;
    std::memcpy(p->pi_VideoDefaults, from->pi_VideoDefaults, sizeof p->pi_VideoDefaults);
    p->pi_ViewFlags = (p->pi_ViewFlags & ~0x08u) | (from->pi_ViewFlags & 0x08u);
    // These three bits are the auto-save bits CreateNewArrangement sets, so the auto-save choice
    // travels with the video format. Each masked assignment keeps the target's other bits.
    p->pi_Flags = (p->pi_Flags & ~0x1C000000u) | (from->pi_Flags & 0x1C000000u);
    p->pi_Flags2 = (p->pi_Flags2 & ~0x100u) | (from->pi_Flags2 & 0x100u);
}

void ApplyNewProjectOptions(ProjektInfo* a) {
    if (!a)
        return;
    const uint32_t w = g_optionWord;
    if (w & 0x40)
        a->pi_TempoValid = 1;
    if (w & 0x200)
        a->pi_Flags |= 0x40;
    a->pi_SettingWordA = (w & 0x80) ? 1 : 0;
    if (w & 0x100) {
        a->pi_RasterOn = 1;
        a->pi_RasterKind = 1;
    } else {
        a->pi_RasterOn = 0;
    }
    if (w & 0x400)
        a->pi_Flags |= 0x80;
    // The lowest set bit wins: a word with 0x4 and 0x10 gives 12. With none of the five bits set
    // the format is 1.
    const int32_t format = (w & 0x2)    ? 2
                           : (w & 0x4)  ? 12
                           : (w & 0x8)  ? 13
                           : (w & 0x10) ? 16
                           : (w & 0x20) ? 6
                                        : 1;
    if (g_services.setTimeFormat)
        g_services.setTimeFormat(a, format);
}

void MarkTracksForPresetType(ProjektInfo* a) {
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    const int32_t i = a->pi_PresetIndex;
    const bool all = i == 1 || i == 2 || i == 3 || i == 8 || i == 12 || i == 13;
    for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t)) {
        t->si_Flags |= SI_PRESET_MARKED_TRACK;
        // For other presets just the first track is marked. Marks are only added here, never
        // removed.
        if (!all)
            break;
    }
}

HRESULT FinishNewArrangement(ProjektInfo* a, uint32_t flags) {
    if (!a)
        return E_POINTER;
    // Unless suppressed, start and end markers are set at 0 and at the project's size, and the
    // range spans the whole project. The size must therefore be final before this call.
    if (!(flags & NEWARR_NO_MARKERS)) {
        MarkerDescriptor start{0, 0, 0x7FFF, -0x8000, nullptr};
        MarkerDescriptor end{a->pi_Size, 0, 0x7FFF, -0x8000, nullptr};
        if (MarkerListEntry* m = NewCursorEntry(a, MT_START, &start, nullptr))
            m->mle_Flags |= 0x200;
        if (MarkerListEntry* m = NewCursorEntry(a, MT_END, &end, nullptr))
            m->mle_Flags |= 0x200;
        a->RangeInfo.ri_Left = 0;
        a->RangeInfo.ri_Right = a->pi_Size;
    }
    NotifyProjectListeners(a, nullptr, PE_PROJECT_NEW_FINISHED, 0);
    const int32_t visible = CountVisibleArrangements();
    // With no visible arrangement there is no window work, and the undo state and cleaning object
    // are left out too; listeners have already been told.
    if (visible == 0)
        return S_OK;
    if (visible >= 2 && g_services.tileWindows)
        g_services.tileWindows();
    if (g_services.refreshLayout)
        g_services.refreshLayout();
    if (g_services.initialViewUpdate)
        g_services.initialViewUpdate(a);
    if ((flags & NEWARR_ADD_TO_DISC) && g_services.addToDiscProject)
        g_services.addToDiscProject(a);
    if (g_services.mixerTakeMaster)
        g_services.mixerTakeMaster(a);
    // Comes after the disc and mixer steps, so the undo entry is pushed for an arrangement that
    // has been through them.
    PushUndoProjekt(a);
    return PutMasterCleaningObject(a);
}

// Returns null when the application made no project; the "about to create" notice has then been
// sent all the same. A given description is used whole, without filling gaps from the defaults.
ProjektInfo* CreateNewArrangement(ProjektInfo* folderProject, uint32_t flags,
                                  const ProjektDescription* description) {
    ProjektInfo* current = GetCurrentArrangement();
    ProjektDescription d;
    InitNewProjektDescription(&d);
    if (description)
        d = *description;
    else
        FillDefaultNewProjektDescription(&d, folderProject);
    NotifyProjectListeners(current, nullptr, PE_PROJECT_NEW_ABOUT, 0);
    if (SampleBase) {
        const CString path = JoinPath(Text(d.pd_Folder), Text(d.pd_FileName));
        // A path of MAX_PATH characters or more is not stored cut off; the field keeps its former
        // content.
        if (path.GetLength() < MAX_PATH)
            std::snprintf(SampleBase->sb_CreatingProjektPath, sizeof SampleBase->sb_CreatingProjektPath, "%s",
                          static_cast<const char*>(path));
    }
    ProcessMonitorStep("theApp.OnCreateNewProjekt", "NewProjects", __LINE__, 33);
    ProjektInfo* a = HandOverNewProjekt(&d);
    if (a) {
        const bool autoSave = CAppServices::ReadSettingInt("Project", "AutoSaveActive", 1) != 0;
        if (autoSave) {
            a->pi_Flags |= 0x4000000u;
            // Exactly one of the two bits joins the auto-save bit, depending on whether saving
            // overwrites.
            a->pi_Flags |=
                CAppServices::ReadSettingInt("Project", "AutoSaveOverwrite", 0) ? 0x8000000u : 0x10000000u;
        }
        // The pointer dates from before the hand-over, which may have closed that arrangement, so
        // it is checked again before being read.
        if (current && IsOpenArrangement(current))
            g_rememberedDrawMode = current->pi_DrawMode;
        a->pi_DrawMode = g_rememberedDrawMode;
        uint32_t word = GetViewStateWord();
        if (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD)
            word |= VIEWSTATE_STORYBOARD;
        else
            word &= ~VIEWSTATE_STORYBOARD;
        // The storyboard bit of the global view state has to agree with the draw mode just given
        // to the arrangement.
        SetViewStateWord(word);
        a->pi_ViewCount = 1;
        a->pi_TempoValid = 1;
        a->pi_CurrentView = 0;
        if (g_services.setHasDiscProject)
            g_services.setHasDiscProject(a, 0);
        a->pi_RasterOn = 1;
        a->pi_RasterKind = 2;
        a->pi_ShiftBits = 0;
        // Sixteen grid steps over the project: a size of 384000 gives 24000.
        a->pi_GridStep = static_cast<double>(a->pi_Size / 16);
        ProcessMonitorStep("SetViews*", "NewProjects", __LINE__, 33);
        MarkTracksForPresetType(a);
        SetCurrentViewOfTracks(a);
        if (g_services.resetArrangementViews)
            g_services.resetArrangementViews(a);
        // Comes last, because it tells listeners that the project is finished and pushes the undo
        // entry; fields set later would miss both.
        FinishNewArrangement(a, flags);
    }
    if (GetMainFrameHwnd() && g_services.removeMainMenu)
        g_services.removeMainMenu();
    return a;
}
