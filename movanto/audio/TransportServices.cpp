/*
 * Holds two tables of functions through which the transport reaches the shell and its neighbouring
 * subsystems, so that callers can call an entry without testing it for null. Both start out with
 * defaults, most of which do nothing or answer "none", while a few forward to the model or the
 * main frame. The shell table is replaced through a setter that fills gaps with the defaults and
 * is read through a const reference. The neighbours table is handed out by mutable reference and
 * changed in place, so whoever writes to it must not store null. Both are plain globals without a
 * lock.
 */
#include "audio/TransportServices.h"

#include "core/AppServices.h"
#include "model/AddFileToArrangement.h"
#include "core/ServiceSeams.h"

namespace {

int NoSkin() {
    return 0;
}
void PathUnchanged(CString&) {}
const char* DefaultFont() {
    return "Arial";
}
void CountNothing(const char*, const char*, int, int, int) {}
// Kind 0 answers 3 and every other kind 1, until the shell supplies its own function.
int32_t DefaultPreviewParameter(int kind) {
    return kind == 0 ? 3 : 1;
}
uint32_t NoBasicFlags() {
    return 0;
}
CString NoShortcutText(UINT) {
    return CString();
}
BOOL NoPopupMenu(UINT, const RECT&, int) {
    return FALSE;
}
CWOX_ToolTip* NoToolTip() {
    return nullptr;
}
// Fills the toolTipsSuppressed entry, so false here means that tips are shown.
bool ToolTipsShown() {
    return false;
}

// Filled by the shell's registration: set at start-up.
TTransportShellServices g_shell{
    NoSkin,       PathUnchanged,  DefaultFont, CountNothing, DefaultPreviewParameter,
    NoBasicFlags, NoShortcutText, NoPopupMenu, NoToolTip,    SetMainFrameInfoText,
    ToolTipsShown};

// The answers of absent subsystems.
ProjektInfo* NoProject() {
    return nullptr;
}
HWND NoWindow() {
    return nullptr;
}
bool No() {
    return false;
}
void Nothing() {}
uint32_t NoTime() {
    return 0;
}
void IgnoreTime(uint32_t) {}
int32_t NoPoint(ProjektInfo*, int32_t) {
    return 0;
}
int32_t NoPointRead(ProjektInfo*) {
    return 0;
}
void IgnorePoint(ProjektInfo*, int32_t) {}
bool NoFrame(ProjektInfo*, int32_t, int) {
    return false;
}
ISmartPreview* NoSmartPreview() {
    return nullptr;
}
void IgnorePosition(int32_t) {}
void IgnoreProjectPosition(ProjektInfo*, int32_t) {}
bool NoTrack(const char*) {
    return false;
}
bool NoDigitalTrack(HWND, const char*, int) {
    return false;
}
void* NoRecorder() {
    return nullptr;
}
// Writes 0 although it fails, so a caller that ignores the answer still reads a defined length.
bool NoLength(int32_t* length) {
    if (length)
        *length = 0;
    return false;
}
void IgnoreProgress(int32_t) {}
void IgnoreText(const char*) {}
// An empty path stands for no selection. The size test keeps the terminator from being written
// into a buffer without room.
void NoSelection(char* path, int size) {
    if (path && size > 0)
        path[0] = 0;
}
int Zero() {
    return 0;
}
bool NoVfxFiles(const char*) {
    return false;
}
void NoWavePreview(const char*) {}
// An empty string and not null, so the result can be used as text straight away.
const char* NoFolder() {
    return "";
}
// True for every project and false only for null; unlike most entries here it is a real answer and
// not a stand-by.
bool CursorReturns(ProjektInfo* project) {
    return project != nullptr;
}
// The arranger's insert-mode object is the model's.
int ModelInsertMode() {
    return GetInsertMode();
}
// The default behind insertFileRange, which TakePreviewIntoArrangement calls when the replace
// target does not take the range. Without a current insert object or a path it answers false and
// inserts nothing. Modifier bits other than Shift, Ctrl and Alt are masked off before the call.
bool ModelInsert(const char* path, int32_t start, int32_t end, uint32_t modifiers) {
    IAddFileToArrangement* object = GetCurrentAddFileObject();
    if (!object || !path)
        return false;
    AddFileRange range;
    range.path = path;
    range.startSample = start;
    range.endSample = end;
    return SUCCEEDED(object->Add(range, modifiers & (ADDF_SHIFT | ADDF_CTRL | ADDF_ALT)));
}

// The entries are matched to the members of TTransportNeighbours by position alone. Many share a
// signature, so two swapped entries would still compile; a new member needs its default at the
// same place in this list.
constexpr TTransportNeighbours kAbsent{NoProject,
                                       NoProject,
                                       NoWindow,
                                       No,
                                       No,
                                       Nothing,
                                       NoTime,
                                       NoTime,
                                       IgnoreTime,
                                       NoPoint,
                                       NoPoint,
                                       NoPointRead,
                                       NoPointRead,
                                       IgnorePoint,
                                       NoPointRead,
                                       NoFrame,
                                       No,
                                       NoSmartPreview,
                                       NoSmartPreview,
                                       IgnorePosition,
                                       IgnoreProjectPosition,
                                       Nothing,
                                       NoTrack,
                                       NoDigitalTrack,
                                       Nothing,
                                       Nothing,
                                       NoRecorder,
                                       NoLength,
                                       No,
                                       IgnoreProgress,
                                       IgnoreText,
                                       NoSelection,
                                       Zero,
                                       Nothing,
                                       Nothing,
                                       NoVfxFiles,
                                       NoWavePreview,
                                       Nothing,
                                       NoFolder,
                                       Zero,
                                       CursorReturns,
                                       ModelInsertMode,
                                       ModelInsert};

// A copy of the defaults, which stay constant, so ResetTransportNeighbours can restore them at any
// time.
TTransportNeighbours g_neighbours = kAbsent; // set at start-up

} // namespace

// The transport's flag words, kept by its commands: GUI thread only.
uint32_t TutorialFlagWord = 0;
uint32_t DisplayFlagWord = 0;
uint8_t ProgramOptionByte = 0;

// Each call starts again from the defaults and then takes over the entries that are not null. A
// second registration therefore does not inherit entries from the first, and null puts all the
// defaults back.
void SetTransportShellServices(const TTransportShellServices* services) {
    NoteServiceSeam("SetTransportShellServices", services != nullptr);
    // What the shell gave, for the seams' check: the entries it left empty keep the defaults.
    static TTransportShellServices given{};
    // Static because NoteServiceTable gets its address; a local copy would be gone after the
    // return. It keeps the null entries, which g_shell no longer shows once the defaults are
    // filled in.
    given = services ? *services : TTransportShellServices{};
    NoteServiceTable("SetTransportShellServices", &given);
    g_shell = TTransportShellServices{
        NoSkin,       PathUnchanged,  DefaultFont, CountNothing, DefaultPreviewParameter,
        NoBasicFlags, NoShortcutText, NoPopupMenu, NoToolTip,    SetMainFrameInfoText,
        ToolTipsShown};
    // Leaves after the reset above and not before it, which is what makes null restore the
    // defaults.
    if (!services)
        return;
    if (services->activeSkinNumber)
        g_shell.activeSkinNumber = services->activeSkinNumber;
    if (services->applySkinToFileName)
        g_shell.applySkinToFileName = services->applySkinToFileName;
    if (services->programFontName)
        g_shell.programFontName = services->programFontName;
    if (services->countUsage)
        g_shell.countUsage = services->countUsage;
    if (services->previewParameter)
        g_shell.previewParameter = services->previewParameter;
    if (services->basicSettingFlags)
        g_shell.basicSettingFlags = services->basicSettingFlags;
    if (services->shortcutText)
        g_shell.shortcutText = services->shortcutText;
    if (services->showMainFramePopupMenu)
        g_shell.showMainFramePopupMenu = services->showMainFramePopupMenu;
    if (services->mainFrameToolTip)
        g_shell.mainFrameToolTip = services->mainFrameToolTip;
    if (services->setMainFrameInfoText)
        g_shell.setMainFrameInfoText = services->setMainFrameInfoText;
    if (services->toolTipsSuppressed)
        g_shell.toolTipsSuppressed = services->toolTipsSuppressed;
}

const TTransportShellServices& TransportShell() {
    return g_shell;
}

// Returns the live table: an entry assigned through this reference takes effect at the next call
// for every user of the table.
TTransportNeighbours& TransportNeighbours() {
    return g_neighbours;
}

// Drops all entries assigned so far at once. References obtained earlier stay valid, because the
// table is overwritten in place.
void ResetTransportNeighbours() {
    g_neighbours = kAbsent;
}
