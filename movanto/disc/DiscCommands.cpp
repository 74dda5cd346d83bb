/*
 * Answers the disc-maker component's generic callback: CBCallFuncNr picks a service by function
 * number and returns a small code, 0 for done or yes, 1 for failed or no, 2 for an unknown number,
 * 3 for a bad argument and 4 for a cancelled run. Exceptions are caught here, so none crosses into
 * the component. Two words of state outlive a call: the encoding flag, raised by the start
 * function and lowered by the end function, and the record-state word, which the component clears.
 * Both are plain variables without a lock, so the calls belong on the GUI thread.
 */
#include "disc/DiscCommands.h"

#include "core/AppServices.h"
#include "core/Exceptions.h"
#include "core/ProgramPaths.h"
#include "core/ShellLinks.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "disc/DiscProjectFiles.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "project/MovieDiscLink.h"
#include "shell/MainFrame.h"
#include "disc/DiscBitrateFit.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSpace.h"
#include "disc/DiscTypes.h"
#include "shell/UsageCounters.h"

#include "Formate/ExportEngine.h"
#include "Formate/ExportInterfaces.h"
#include "discwright.h"

#include <win32/shellfolders.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool g_encoding = false;    // GUI thread only
uint64_t g_recordState = 0; // GUI thread only

// The name and extension of a path (either separator).
std::string NameOf(const std::string& path) {
    // Both separators are searched because paths may mix them: "C:\Films/Trip.ovq" gives
    // "Trip.ovq", and a path without a separator is returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

// Function 8: the main frame opens the path (message 1042) as a project or disc project.
int32_t OpenProjectFile(const char* path) {
    if (!path || !*path)
        return 3;
    // The message is sent, not posted, so the frame has finished with the path before the
    // component gets its string back. The frame's answer is not looked at: 0 means that the
    // message was delivered.
    HWND frame = GetMainFrameHwnd();
    if (!frame) {
        LogDiscMaker("%s: no main window to open %s", "CBCallFuncNr", path);
        return 1;
    }
    ::SendMessageA(frame, WM_MAINFRAME_OPEN_PATH, 0, reinterpret_cast<LPARAM>(path));
    return 0;
}

// Function 13: no photo-correction program comes with this system, so the component is given the
// stand-in "tvdummy.exe" of the program folder "Default".
int32_t PhotoProgramPath(TPathRequest* r) {
    if (!r || r->cbSize != sizeof(TPathRequest) || !r->buffer)
        return 3;
    char path[MAX_PATH] = {};
    // A false result alone is no failure: the path is given up only when nothing was written to it
    // either.
    if (!GetProgramFolderPath(path, "Default", "tvdummy.exe", false) && !*path)
        return 3;
    const size_t length = strnlen(path, sizeof path);
    // The terminator needs a place too: a buffer of 10 bytes takes a path of at most 9 characters.
    // A path that does not fit is refused, not cut.
    if (length == 0 || length >= r->size)
        return 3;
    std::memcpy(r->buffer, path, length + 1);
    return 0;
}

// Function 48: the desktop shortcut of a slide-show presentation, when the person wants it.
int32_t OfferSlideShowShortcut(const char* start) {
    // Only a missing start file is an error to the component. The shortcut is an extra, so a
    // refusal by the user, a missing desktop folder or a failed write still gives 0.
    if (!start || !*start)
        return 3;
    char text[512];
    // The first loaded text is itself the format and must hold exactly one %s, which takes the
    // second text; a translation with other placeholders would break the call.
    std::snprintf(text, sizeof text,
                  LoadResStringDefault(7953, "Un raccourci vers la présentation peut être placé sur le bureau : %s ?"),
                  LoadResStringDefault(7954, "Créer raccourci"));
    if (!reqdlg::AskQuestion(text, 7954, 7955, 0))
        return 0;
    if (!HasDiscProject())
        return 0;
    char desktop[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE) || !*desktop) {
        LogDiscMaker("%s: no desktop folder for the shortcut", "CBCallFuncNr");
        return 0;
    }
    std::string title = NameOf(GetDiscProjectFileName());
    const size_t dot = title.find_last_of('.');
    // Only the last extension goes: "Trip.2.dvp" becomes "Trip.2". A name whose only dot comes
    // first is kept, as cutting there would leave nothing.
    if (dot != std::string::npos && dot > 0)
        title.resize(dot);
    char clean[MAX_PATH] = {};
    // The title is cut to MAX_PATH - 1 characters first, so that it fits the buffer with its
    // terminator.
    SanitizeFileNameCopy(clean, title.substr(0, MAX_PATH - 1).c_str());
    title = clean;
    // An empty title would give a shortcut named just ".lnk".
    if (title.empty())
        title = "Presentation";
    const std::filesystem::path target(start);
    ShortcutData data;
    data.linkPath = (std::string(desktop) + "/" + title + ".lnk").c_str();
    data.targetPath = start;
    if (target.has_parent_path())
        data.workingFolder = target.parent_path().string().c_str();
    data.description = start;
    std::filesystem::path icon = target;
    // An icon file beside the target with the same name is preferred: "D:\show.exe" looks for
    // "D:\show.ico".
    icon.replace_extension(".ico");
    std::error_code ec;
    // The overload with an error code does not throw for a path that cannot be examined; such an
    // icon counts as absent.
    if (std::filesystem::exists(icon, ec)) {
        data.iconPath = icon.string().c_str();
        data.iconIndex = 0;
    } else {
        // The target's own first icon.
        data.iconPath = start;
        data.iconIndex = 0;
    }
    data.hotKey = 0;
    data.showCommand = 1;
    CShortcut shortcut;
    if (!shortcut.Assign(data))
        LogDiscMaker("%s: the shortcut %s could not be written", "CBCallFuncNr", data.linkPath.GetString());
    return 0;
}

// The counters take the entry before the group, the reverse of this helper's order. Without a
// counter object nothing is counted.
void Count(const char* group, const char* entry, int flags = 0) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(entry, group, flags, 1, 1);
}

// The report's texts are fixed-size fields that may be filled to the last byte without a
// terminator; reading stops at the field's size.
std::string Bounded(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

// Only a null report is refused. A kind that is not known here is ignored with 0, so counting does
// not disturb the component.
int32_t CountUse(const TUsageReport* r) {
    if (!r)
        return 3;
    switch (r->kind) {
    case 0: {
        const std::string recorder =
            Bounded(r->name, sizeof r->name) + " Version: " + Bounded(r->version, sizeof r->version);
        Count("DISCWRIGHT_RECORDER_NAMES", recorder.c_str());
        // The index is the bit number in the capabilities, so the order must stay and the null
        // holds the place of bit 7. Capabilities 0x11 have bits 0 and 4 set and count "CDR" and
        // "DVDROW".
        static const char* const types[] = {"CDR",      "CDRW",      "DVDR",  "DVDRW",     "DVDROW",
                                            "DVDPLUSR", "DVDPLUSRW", nullptr, "DVDPLUSRDL"};
        for (int bit = 0; bit < 9; ++bit)
            if (types[bit] && (r->capabilities & (1u << bit)))
                Count("DISCWRIGHT_RECORDER_TYPES", types[bit]);
        Count("MODULES", "UseDiscWrightZULFeature");
        break;
    }
    case 1: {
        // The three change flags mean something only when the report marks them as valid; the disc
        // kind below is counted either way.
        if (r->action.flagsValid) {
            if (r->action.mainMenuChanged)
                Count("DISCWRIGHT_KAV_ACTION", "MainMenuChanged");
            if (r->action.chapterMenuChanged)
                Count("DISCWRIGHT_KAV_ACTION", "ChptrMenuChanged");
            if (r->action.movieAdded)
                Count("DISCWRIGHT_KAV_ACTION", "MovieAdded");
        }
        // Indexed by the report's disc kind. Kind 7 has no name and is not counted, and the limit
        // of 10 in the test below must grow with the table.
        static const char* const kinds[] = {"UNKNOWN", "VCD",        "SVCD",        "MINIDVD",
                                            "DVD",     "AUDIODVD",   "WMVHD",       nullptr,
                                            "BluRay",  "WMVHD_SHOW", "WMVHD_WEBDVD"};
        // The surround variant of the WMV HD disc needs the encoder's format, which the module
        // does not report here: the plain entry is counted.
        if (r->action.discKind <= 10 && kinds[r->action.discKind])
            Count("DISCWRIGHT_DISC_TYPES", kinds[r->action.discKind]);
        break;
    }
    case 2:
        Count("DISCWRIGHT_TEMPLATE_NAMES", Bounded(r->name, sizeof r->name).c_str(), USAGE_FILE_TITLE);
        break;
    case 3:
        Count("MODULES", "UseDiscWrightZULFeature");
        break;
    case 4:
        Count("DISCWRIGHT_KAV_ACTION", "IconMoved");
        break;
    case 5:
        if (r->action.doubleLayer)
            Count("DISCWRIGHT_DISC_TYPES", "DLDVD");
        break;
    default:
        break;
    }
    return 0;
}

// Whether the movies may be rendered smartly for the disc's encoder, and whether their GOPs are
// copied. The edit tab shown for a mode takes smart rendering without asking.
void CheckSmartRendering() {
    // Both bits are cleared before anything can return or throw, so no answer from an earlier run
    // survives a failed check.
    DiscHostStateLow() &= ~DISC_HOST_SMART_POSSIBLE;
    DiscHostStateHigh() &= ~DISC_HOST_SMART_COPY;
    // This early return leaves the copy bit cleared: with the edit tab shown, smart rendering is
    // possible but no copying of GOPs is claimed.
    if (DiscHostStateLow() & DISC_HOST_EDIT_TAB_FOR_MODE) {
        DiscHostStateLow() |= DISC_HOST_SMART_POSSIBLE;
        return;
    }
    bool checked = false, copyMode = false;
    const HRESULT hr =
        CExportEngine::CheckProjectSmartRenderMode(nullptr, GetDiscEncoderModule(), &checked, &copyMode, true);
    // EncodingStarts catches this and turns the result into its answer to the component.
    if (FAILED(hr))
        throw CInfoException(hr, "CExportEngine::CheckProjectSmartRenderMode failed!");
    if (checked)
        DiscHostStateLow() |= DISC_HOST_SMART_POSSIBLE;
    if (copyMode)
        DiscHostStateHigh() |= DISC_HOST_SMART_COPY;
}

// Before an encoding run of the component: 0 go on, 1 an error, 4 the user cancelled.
int32_t EncodingStarts() {
    // Raised before the check, so IsDiscEncodingRunning already answers true while the projects
    // are being examined.
    g_encoding = true;
    try {
        CheckSmartRendering();
    } catch (const CInfoException& e) {
        // A refused run does not start: the component ends no run it never began.
        g_encoding = false;
        const HRESULT hr = LogDiscMakerException(e.GetResult(), e.GetInfo(), "CBCallFuncNr(9)");
        // These results count as the user's cancel and give 4; other failures give 1.
        return hr == OLE_E_NOCACHE || hr == E_ABORT || hr == OLE_E_STATIC || hr == static_cast<HRESULT>(0x8004000Cu)
                   ? 4
                   : 1;
    }
    SendVideoNormToDisc();
    return 0;
}

} // namespace

bool IsDiscEncodingRunning() {
    return g_encoding;
}

uint64_t GetDiscRecordStateWord() {
    return g_recordState;
}

void SetDiscRecordStateWord(uint64_t word) {
    g_recordState = word;
}

// Only file names are compared, not folders: "D:\Copy\trip.ovq" belongs to the project if it lists
// "C:\Films\TRIP.OVQ". The name must end in .OVQ and a disc project must be open.
bool IsMovieFileOfDiscProject(const char* path) {
    if (!path)
        return false;
    const std::string name = NameOf(path);
    const size_t dot = name.find_last_of('.');
    if (!HasDiscProject() || dot == std::string::npos || _stricmp(name.c_str() + dot, ".OVQ") != 0)
        return false;
    char file[MAX_PATH * 2] = {};
    CombinePath(file, GetDiscProjectFolder(), GetDiscProjectFileName());
    // The listing lies beside the project file under the same name, with the extension .DIP.
    std::filesystem::path dip(file);
    dip.replace_extension(".DIP");
    std::error_code ec;
    if (std::filesystem::exists(dip, ec))
        for (const std::string& movie : ReadDiscProjectMovieFiles(dip.string().c_str(), false))
            if (SameName(NameOf(movie), name))
                return true;
    // A missing listing, or one without the movie, does not decide it: the visible open
    // arrangements are searched as well.
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (IsVisibleArrangement(a) && SameName(NameOf(a->pi_FileName), name))
            return true;
    return false;
}

int32_t CBCallFuncNr(int32_t function, void* argument) {
    try {
        switch (function) {
        case DISC_FN_ENCODING_STARTS:
            return EncodingStarts();
        case DISC_FN_ENCODING_ENDED:
            g_encoding = false;
            return 0;
        case DISC_FN_COUNT_USE:
            return CountUse(static_cast<const TUsageReport*>(argument));
        case DISC_FN_ADAPT_BITRATE:
        case DISC_FN_ADAPT_BITRATE_VARIANT:
            return CallFuncAdaptBitrate(function, argument);
        case DISC_FN_NOTHING:
            return 0;
        case DISC_FN_SHUT_DOWN:
            // The program does not switch the computer off: the component is told it stays on.
            LogDiscMaker("%s: shutting the computer down is not available", "CBCallFuncNr");
            return 1;
        case DISC_FN_OPEN_PROJECT:
            return OpenProjectFile(static_cast<const char*>(argument));
        case DISC_FN_CATALOGUE_SUGGESTION:
            // The online catalogue is not reached from this program: nothing is opened.
            if (!argument)
                return 3;
            LogDiscMaker("%s: the catalogue suggestion page is not available", "CBCallFuncNr");
            return 1;
        case DISC_FN_PHOTO_PROGRAM_PATH:
            return PhotoProgramPath(static_cast<TPathRequest*>(argument));
        case DISC_FN_CLEAR_RECORD_STATE:
            g_recordState = 0;
            return 0;
        case DISC_FN_SLIDESHOW_SHORTCUT:
            return OfferSlideShowShortcut(static_cast<const char*>(argument));
        case DISC_FN_MOVIE_ON_DISC: {
            const char* path = static_cast<const char*>(argument);
            if (!path || !*path)
                return 3;
            // A result code, not a truth value: 0 says that the movie belongs to the disc, 1 that
            // it does not.
            return IsMovieFileOfDiscProject(path) ? 0 : 1;
        }
        default:
            // The answer 2 is given only here, so the component can tell an unknown function from
            // one that failed.
            LogDiscMaker("%s CBCallFuncNr(0x%.8x) failed! ID not supported!", "",
                         static_cast<unsigned>(function));
            return 2;
        }
    } catch (const CInfoException& e) {
        LogDiscMakerException(e.GetResult(), e.GetInfo(), "CBCallFuncNr");
        return 1;
    } catch (...) {
        LogDiscMaker("CBCallFuncNr(%d) failed", function);
        return 1;
    }
}
