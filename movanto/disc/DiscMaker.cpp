/*
 * Binds the disc-authoring library at run time and drives it through exports looked up by name at
 * each use. Loading hands it an init block and a table of numbered callbacks, then creates the
 * disc for the current project. File-level state holds the module, the edit tab window and the
 * modes; without a module the calls come to nothing. Entering the burn screen creates the tab once
 * and later shows it again with the movies put back on the disc. At exit the tab is closed, the
 * disc deleted and the component's exit export called before the library is freed.
 * RegisterDiscHostServices connects all this to the shell.
 */
#include "disc/DiscMaker.h"
#include "disc/DiscFileCommands.h"
#include "disc/DiscFillLevel.h"
#include "disc/DiscMenuAudio.h"
#include "disc/DiscMenus.h"

#include "disc/CdTrackPreview.h"
#include "disc/DiscBurner.h"
#include "disc/DiscSpanning.h"
#include "disc/DiscEncoderSettings.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscMediaCallbacks.h"

#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "core/ComponentLibrary.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "dialogs/DiscHostServices.h"
#include "disc/DiscChapterDialog.h"
#include "disc/DiscChapters.h"
#include "disc/DiscCommands.h"
#include "disc/DiscConversion.h"
#include "disc/DiscMakerEdit.h"
#include "disc/DiscProject.h"
#include "disc/DiscPreview.h"
#include "disc/DiscPreviewWindow.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscStills.h"
#include "disc/DiscTypes.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "project/MovieDiscLink.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/ProjectOpening.h"
#include "shell/IdleGate.h"
#include "shell/MainFrameApp.h"
#include "shell/MainFrameCommands.h"
#include "views/DocCommands.h"

#include "win32/shellfolders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Null means unbound. Set only by LoadDiscMakerComponent and cleared by UnloadDiscMakerComponent;
// export lookups test it, so it must not outlive the library.
HMODULE g_module = nullptr;       // GUI thread only
bool g_advancedMode = false;      // GUI thread only
int g_bufferBurn = 0;             // GUI thread only
// Read once, while the component is loaded; a later change does not alter the table already handed
// over.
int g_offerBuffered = 0;          // GUI thread only
// Created on the first entry into the screen and kept while the tab is merely hidden. Only
// CloseDiscEditTab(true) sets it back to null.
HWND g_editTab = nullptr;         // GUI thread only
int32_t g_chapterStepMode = 0;    // GUI thread only
// The init block carries the address of this table, so it has static lifetime and stays valid as
// long as the component is bound.
DiscMakerCallbackTable g_table{}; // GUI thread only
int g_idleBlocker = 0;            // GUI thread only

constexpr const char* kPrefix = "DiskMaker: ";

CLoggerRegistryItem& DiscLogItem() {
    // Created at the first log line and never deleted, so logging during the program's shutdown
    // does not meet a destroyed object.
    static auto* item = new CLoggerRegistryItem("Export: DiscMaker", 1);
    return *item;
}

// ---- Callbacks of the binding itself ----

int32_t CBSetChapterStepMode(const int32_t* record) {
    if (!record)
        return 3;
    // Value 0 switches a mode on, another value switches it off: kind 0 gives mode 1, kind 1 gives
    // mode 2. There is one variable for both, so kind 1 with value 0 and then kind 0 with value 5
    // ends at 0, not at 2. Other kinds change nothing and still give 0.
    const int32_t kind = record[1], value = record[2];
    if (kind == 0)
        g_chapterStepMode = value == 0 ? 1 : 0;
    else if (kind == 1)
        g_chapterStepMode = value == 0 ? 2 : 0;
    return 0;
}

const char* CBFormatErrorText(int32_t error) {
    // One buffer serves all calls, so the text is valid only until the next call.
    static char text[32];
    std::snprintf(text, sizeof text, "Error %ld", static_cast<long>(error));
    return text;
}

int32_t CBReturnOne() {
    return 1;
}
int32_t CBReturnZero() {
    return 0;
}

// The cast drops the signature, and the compiler can no longer compare it with what the component
// passes. A callback's parameters must therefore be changed only together with the component's
// side.
template <typename F> DiscCallback Slot(F f) {
    return reinterpret_cast<DiscCallback>(f);
}

// The host's strings of the init block: they live for the call only, the component copies them.
struct TInitTexts {
    char title[1024] = {};
    char userFolder[MAX_PATH] = {};
    char tempFolder[MAX_PATH] = {};
    char videoFolder[MAX_PATH] = {};
    bool haveVideoFolder = false;
};

void FillInitTexts(TInitTexts* t, ProjektInfo* arrangement) {
    if (SampleBase)
        std::snprintf(t->title, sizeof t->title, "%s", SampleBase->sb_ProgName);
    // These are fetched for each load and not cached. Without SampleBase the title stays empty,
    // which the loader passes on as null.
    ResolveUserDirectoriesPathInto("", t->userFolder, sizeof t->userFolder, RESOLVE_FOLDER);
    GetConfiguredDirectory(CONFIGURED_DIR_TEMP, arrangement, t->tempFolder, sizeof t->tempFolder, 0);
    // The video folder falls back to a named folder below the documents folder. That path is only
    // put together, neither created nor looked for. If both queries fail, the flag stays false and
    // the component gets null instead of an empty text.
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_MYVIDEO, nullptr, 0, t->videoFolder)) &&
        t->videoFolder[0]) {
        t->haveVideoFolder = true;
    } else {
        char documents[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)) && documents[0]) {
            std::snprintf(t->videoFolder, sizeof t->videoFolder, "%s/%s", documents,
                          LoadResStringDefault(2610, "Mes vidéos"));
            t->haveVideoFolder = true;
        }
    }
}

void HandTempFolderToComponent(ProjektInfo* arrangement) {
    char folder[MAX_PATH] = {};
    // When the folder cannot be found out, the component keeps the one it has.
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_TEMP, arrangement, folder, sizeof folder, 0)))
        return;
    SetDiscTempDir(folder);
}

void SetComponentSkin(int skin) {
    if (auto setSkin = DiscMakerExport<PFN_SetSkin>("SetSkin"))
        setSkin(skin, "", "");
}

// The disc project's file name without folder, extension or characters a file name cannot hold.
void DiscNameOfProject(char* out, size_t size) {
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(GetDiscProjectFileName(), folder, name);
    // The extension is cut before the clean-up, so a dot that the clean-up might alter still marks
    // it. Only the last one goes: "Trip.v2.abc" gives "Trip.v2".
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    char clean[MAX_PATH] = {};
    SanitizeFileNameCopy(clean, name);
    std::snprintf(out, size, "%s", clean);
}

// The shown edit tab: ShowEditTabExtForMode with the info and flags of the caller.
int32_t CallShowEditTab(uint32_t flags, int32_t extra) {
    // Without the export the result is -1, which ShowDiscEditTabForMode treats like a failure of
    // the component itself.
    auto show = DiscMakerExport<PFN_ShowEditTabExtForMode>("ShowEditTabExtForMode");
    if (!show)
        return -1;
    TEditTabInfo info{GetDiscProjectHandle(GetDiscProjectInfo()), GetCurrentArrangement(), -1};
    return show(g_editTab, info.discHandle, 0, &info, flags, extra);
}

// Updates the disc name the component shows; true when GetVideoDiscProp answered.
bool RefreshDiscName(bool fillOnFailure) {
    auto getProp = DiscMakerExport<PFN_GetVideoDiscProp>("GetVideoDiscProp");
    if (!getProp)
        return false;
    DiscHostRecord record{};
    record.cbSize = sizeof record;
    const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
    // Any answer, even an error, makes the result true; only an export that cannot be found gives
    // false. ShowDiscEditTab counts its showings by this.
    if (getProp(handle, &record) != 0) {
        if (fillOnFailure)
            FillDiscHostRecord(&record);
        return true;
    }
    FillDiscHostRecord(&record);
    char name[MAX_PATH] = {};
    DiscNameOfProject(name, sizeof name);
    // Compared without regard to case, so "TRIP" and "Trip" count as the same name and the
    // component's spelling stays.
    if (strcasecmp(name, record.discName) != 0) {
        std::snprintf(record.discName, sizeof record.discName, "%s", name);
        if (auto setProp = DiscMakerExport<PFN_SetVideoDiscProp>("SetVideoDiscProp"))
            setProp(handle, &record, DISC_PROP_NAME);
    }
    return true;
}

void CreateEditTabWindow() {
    HWND parent = GetMainFrameHwnd();
    CDiscMakerEditLayoutWnd& tab = GetDiscMakerEditWindow();
    // If the window cannot be created the handle stays null, and the next entry into the screen
    // tries again.
    if (tab.CreateTab(parent ? CWnd::FromHandle(parent) : nullptr))
        g_editTab = tab.m_hWnd;
}

// ---- The shell's steps ----

TLifeCycleResult StartStep(CApplicationLifeCycle&) {
    // The result is not looked at: the program starts with or without the component.
    LoadDiscMakerComponent(GetCurrentArrangement());
    return LIFECYCLE_DONE;
}

TLifeCycleResult ExitStep(CApplicationLifeCycle&) {
    // Order matters: the exit calls need the exports, which are gone once the library is freed.
    ExitDiscMakerComponent();
    UnloadDiscMakerComponent();
    return LIFECYCLE_DONE;
}

void BurnTabCommand() {
    // The screen is switched only when the entry succeeded; a refusal, such as from the chapter
    // preparation, leaves the present one.
    if (EnterDiscScreen(0))
        ShowDiscScreen();
}

void AdvancedModeCommand() {
    SetAdvancedMode(!IsAdvancedMode());
}

} // namespace

void LogDiscMaker(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 2047 characters. The finished text is then passed as an argument
    // and not as a format, so a percent sign in it is printed as it stands.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    GlobalLogPrintf(DiscLogItem().GetLevel(), "%s%s", kPrefix, text);
}

HRESULT LogDiscMakerException(HRESULT code, const char* info, const char* text) {
    // A code that does not mean failure is replaced, so callers can return the result directly and
    // be sure that it reports an error: S_OK is logged and returned as E_FAIL, 0x80004005.
    if (code >= 0)
        code = E_FAIL;
    LogDiscMaker("%s (0x%08x%s%s)", text ? text : "", static_cast<unsigned>(code), info ? ": " : "",
                 info ? info : "");
    return code;
}

void* FindDiscMakerExport(const char* name) {
    // No component, no name and no such export all give null, so a caller needs a single test
    // before the call.
    if (!g_module || !name)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(g_module, name));
}

bool IsDiscMakerLoaded() {
    return g_module != nullptr;
}

int32_t GetChapterStepMode() {
    return g_chapterStepMode;
}

const DiscMakerCallbackTable& GetDiscMakerCallbackTable() {
    return g_table;
}

void FillDiscMakerCallbackTable(DiscMakerCallbackTable* table, int bufferBurn) {
    // Slots that are not set below stay null, and cbSize tells the component how long the table
    // is.
    std::memset(table, 0, sizeof *table);
    table->cbSize = sizeof *table;
    // Callback numbers count from 1 and the array from 0, so number 2 goes to slots[1]. The
    // numbers are the agreement with the component: a changed one makes it call another function
    // with the wrong parameters. The order of the lines has no meaning.
    auto set = [table](int index, DiscCallback f) { table->slots[index - 1] = f; };
    set(2, Slot(&CBConvertMovie));
    set(5, Slot(&CBShowEncoderSettings));
    set(6, Slot(&CBShowFrame));
    set(7, Slot(&CBStartRangePreview));
    set(8, Slot(&CBStopPreview));
    set(9, Slot(&CBSetChapterStepMode));
    set(10, Slot(&CBSetChapterInfo));
    set(11, Slot(&CBGetChapterInfoText));
    set(12, Slot(&CBGetChapterData));
    set(15, Slot(&CBFormatErrorText));
    set(17, Slot(&CBEncodeStillImage));
    set(16, Slot(&CBCallFuncNr));
    set(20, Slot(&CBReturnOne));
    set(27, Slot(&CBConvertVideofile));
    set(33, Slot(&CBReturnZero));
    set(34, Slot(&CBLoadDiscEncoderSettings));
    set(35, Slot(&CBDiscTypeChanged));
    set(1, Slot(&CBGetMovieInfo));
    set(3, Slot(&CBGetProjectPath));
    set(4, Slot(&CBLoadProjectForDisc));
    set(18, Slot(&CBChooseTempFolder));
    set(22, Slot(&CBGetVideofileInfo));
    set(23, Slot(&CBGetVideofileFrame));
    set(25, Slot(&CBGetAudiofileInfo));
    set(45, Slot(&CBGetPictureInfo));
    set(46, Slot(&CBLoadPicture));
    set(64, Slot(&CBUploadPicturesToAlbum));
    set(19, Slot(&CBBurnDisc));
    set(24, Slot(&CBDiscSpaceNotice));
    set(26, Slot(&CBRequestProjectBackup));
    set(29, Slot(&CBGetFileFilter));
    set(30, Slot(&CBSaveDiscProject));
    set(31, Slot(&CBStartOnDiscEditing));
    set(32, Slot(&CBEndOnDiscEditing));
    set(37, Slot(&CBBurnProjects));
    set(69, Slot(&CBShowTextFile));
    set(49, Slot(&CBNewMenuArrangement));
    set(50, Slot(&CBLoadMenuTemplate));
    set(51, Slot(&CBCloseMenuArrangement));
    set(52, Slot(&CBMenuLoop));
    set(53, Slot(&CBClearMenuContentTracks));
    set(44, Slot(&CBConvertAudiofile));
    set(54, Slot(&CBMenuCommon));
    set(55, Slot(&CBInsertMenuVisual));
    set(56, Slot(&CBAddMenuAudio));
    set(57, Slot(&CBCopyMenuOverlayTracks));
    set(58, Slot(&CBClearMenuLayerTracks));
    set(59, Slot(&CBMenuUnsupported));
    set(60, Slot(&CBClearMenuOverlayTracks));
    set(61, Slot(&CBRenderMenuBitmaps));
    set(62, Slot(&CBEncodeMenu));
    set(63, Slot(&CBMenuEditInfo));
    for (int index : {41, 42, 43})
        set(index, Slot(&CBNotSupported));
    // Number 48 is offered only with buffered conversion on; otherwise its slot is null.
    if (bufferBurn > 0)
        set(48, Slot(&CBConvertMovieBuf));
}

void OfferBufferedConversion(int on) {
    // Has to be called before LoadDiscMakerComponent, which reads it while building the table.
    g_offerBuffered = on;
}

// Result 1 stands for a bound component and also for a library that could not be loaded;
// IsDiscMakerLoaded tells the two apart. Result 0 means that the library was loaded but failed its
// initialisation or was too old, and has been released again.
int LoadDiscMakerComponent(ProjektInfo* arrangement) {
    if (g_module)
        return 1;
    // The record comes first because the file name and folder set next belong to the disc project,
    // and the disc's name is taken from that file name further down.
    DiscProjectInfo* disc = RegisterDiscProjectRecord();
    if (SampleBase && SampleBase->sb_DefaultProjectName[0])
        SetDiscProjectFileName(SampleBase->sb_DefaultProjectName);
    char projectFolder[MAX_PATH] = {};
    if (SUCCEEDED(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, arrangement, projectFolder,
                                         sizeof projectFolder, 4)))
        SetDiscProjectFolder(projectFolder);

    TInitTexts texts;
    FillInitTexts(&texts, arrangement);
    g_bufferBurn = CNelk4App::ReadSettingInt("Special", "UseDp4BufferBurn", 0);
    // A negative setting counts as off, and the program's own offer overrides the setting: -1
    // becomes 0, and with the offer on the value is 1 whatever was read.
    if (g_bufferBurn < 0)
        g_bufferBurn = 0;
    if (g_offerBuffered)
        g_bufferBurn = 1;
    // Filled before the initialisation, since the component receives only the table's address and
    // may call back from then on.
    FillDiscMakerCallbackTable(&g_table, g_bufferBurn);

    TDiscMakerInit init{};
    init.cbSize = sizeof init;
    init.callbacks = &g_table;
    init.programTitle = texts.title[0] ? texts.title : nullptr;
    init.productText = "ORVEL disc maker";
    init.hostFlags = DISCWRIGHT_HOST_FLAGS;
    init.hostId = DISCWRIGHT_HOST_ID;
    init.userFolder = texts.userFolder;
    init.tempFolder = texts.tempFolder;
    init.videoFolder = texts.haveVideoFolder ? texts.videoFolder : nullptr;
    init.options |= 3;

    // Only the component folder: a module of that name elsewhere is not ours.
    g_module = LoadComponentLibrary("discwright.dll");
    if (!g_module)
        return 1;
    auto initDll = DiscMakerExport<PFN_InitDMDLL>("InitDMDLL");
    // A failed start releases the library at once, without the exit export. Unloading also takes
    // the disc project away, so the record registered above is no longer in use.
    if (!initDll || initDll(&init) != 0) {
        LogDiscMaker("InitDMDLL %s", initDll ? "failed" : "missing");
        UnloadDiscMakerComponent();
        return 0;
    }
    bool refused = false;
    // A library without the version export passes this test. An old one is only noted here, and
    // the release follows after the disc has been set up.
    if (auto version = DiscMakerExport<PFN_GetDllVersionNr>("GetDllVersionNr");
        version && version() < DISCWRIGHT_MIN_VERSION) {
        ::MessageBoxA(GetMainFrameHwnd(), "Wrong version of DiscWright.dll", texts.title, MB_OK);
        refused = true;
    }
    HandTempFolderToComponent(arrangement);
    char name[MAX_PATH] = {};
    DiscNameOfProject(name, sizeof name);
    // CreateDiscForProject stores the handle itself only when it was given an arrangement; this
    // covers the call without one. Handle 0 means that no disc was created and is not stored.
    if (const uint32_t handle = CreateDiscForProject(arrangement, name))
        SetDiscProjectHandle(disc, handle);
    // Reset last, so changes counted while the disc was set up do not remain on the fresh project.
    disc->pi_ChangeCount = 0;
    if (refused) {
        UnloadDiscMakerComponent();
        return 0;
    }
    return 1;
}

uint32_t CreateDiscForProject(ProjektInfo* arrangement, const char* name) {
    auto create = DiscMakerExport<PFN_CreateVideoDisc>("CreateVideoDisc");
    if (!create)
        return 0;
    DiscHostRecord record = MakeDiscHostRecord();
    char shortName[64] = {};
    // Cut to 63 characters before the clean-up, which keeps the text handed to it short.
    std::snprintf(shortName, sizeof shortName, "%s", name ? name : "");
    SanitizeFileNameCopy(record.discName, shortName);
    const uint32_t handle = create(&record);
    // The handle is stored in the project before the movie is added. With no arrangement the
    // caller has to store it.
    if (handle && arrangement) {
        SetDiscProjectHandle(GetDiscProjectInfo(), handle);
        AddArrangementToDisc(handle, arrangement);
    }
    ApplyDiscType(LoadLastDiscType(), 1, 1);
    SendVideoNormToDisc();
    return handle;
}

void ExitDiscMakerComponent() {
    if (!g_module)
        return;
    // The tab is closed while the component can still answer, because hiding goes through one of
    // its exports and may report a last change.
    CloseDiscEditTab(true);
    DiscProjectInfo* disc = GetDiscProjectInfo();
    const uint32_t handle = GetDiscProjectHandle(disc);
    // The handle is cleared only if the component really deleted the disc. The exit export comes
    // after that, since no disc call may follow it.
    if (DeleteComponentDisc(handle))
        SetDiscProjectHandle(disc, 0);
    if (auto exitDll = DiscMakerExport<PFN_ExitDMDLL>("ExitDMDLL"))
        exitDll();
}

// The disc project goes even when no library is loaded; the result says only whether one was
// freed.
int UnloadDiscMakerComponent() {
    // Unbound, the program has no disc project.
    SetDiscProjectInfo(nullptr);
    if (!g_module)
        return 0;
    ::FreeLibrary(g_module);
    // Cleared so that later lookups give null and do not search a library that is no longer
    // mapped.
    g_module = nullptr;
    return 1;
}

bool IsDiscMakerWorking() {
    // Registered as an idle blocker, so it is asked repeatedly and must stay cheap. Without the
    // component it answers false and holds nothing up.
    auto state = DiscMakerExport<PFN_GetWorkState>("GetWorkState");
    return state && state() == 1;
}

HWND GetDiscEditTabWindow() {
    return g_editTab;
}

void ShowDiscEditTab(int skin) {
    // Tells the plain showing from the one for a mode, which sets the same bit. It changes before
    // the project is tested, so a call that then gives up has changed it as well.
    DiscHostStateLow() &= ~DISC_HOST_EDIT_TAB_FOR_MODE;
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscProjectInfo(disc))
        return;
    SetComponentSkin(skin);
    HandTempFolderToComponent(GetCurrentArrangement());
    if (RefreshDiscName(false))
        ++disc->dpi_ShowCounter;
    // The movies go back on the disc and marked ones are flushed before the tab appears, so that
    // it is drawn from the present state.
    ReAddArrangementsToDisc();
    FlushMarkedArrangements();
    ProjektInfo* current = GetCurrentArrangement();
    uint32_t flags = 0;
    if (current && (current->pi_Flags & 0x40))
        flags |= 0x40000;
    // The component learns of the advanced mode only through this bit at each showing;
    // SetAdvancedMode relies on that.
    if (g_advancedMode)
        flags |= 0x4000000;
    CallShowEditTab(flags, 0);
    // The movies were put on the disc again: its fill level follows.
    UpdateDiscFillLevel();
}

HRESULT ShowDiscEditTabForMode(int skin, uint32_t mode, int32_t extra) {
    DiscHostStateLow() |= DISC_HOST_EDIT_TAB_FOR_MODE;
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!IsDiscProjectInfo(disc))
        return E_FAIL;
    SetComponentSkin(skin);
    HandTempFolderToComponent(GetCurrentArrangement());
    RefreshDiscName(true);
    ReAddArrangementsToDisc();
    FlushMarkedArrangements();
    // Bits 4 to 7 of the mode are for the host and are taken out: 0x1F5 goes on as 0x105, and as
    // 0x4000105 in advanced mode.
    uint32_t flags = mode & ~0xF0u;
    if (g_advancedMode)
        flags |= 0x4000000;
    return CallShowEditTab(flags, extra) == 0 ? S_OK : E_FAIL;
}

namespace {

int EnterScreen(ProjektInfo*, int flag, bool forMode, uint32_t mode, int32_t extra) {
    if (!g_module)
        return 0;
    // Chapters are put in order first, and a refusal there ends the entry before a window is made.
    // Bit 0x100 of the mode is passed on to this step; a plain entry passes false.
    if (!PrepareChaptersOfAllArrangements(forMode ? (mode & 0x100) != 0 : false))
        return 0;
    // With the flag set the call only checks and prepares: 1 means the screen may be entered, and
    // no tab is created or shown.
    if (flag)
        return 1;
    if (!g_editTab) {
        CreateEditTabWindow();
        // The movie opened after the binding (from the command line or a recent file) is the
        // disc's first movie; the component keeps each movie once.
        if (ProjektInfo* current = GetCurrentArrangement(); current && IsOpenArrangement(current))
            AddArrangementToDisc(GetDiscProjectHandle(GetDiscProjectInfo()), current);
        return 1;
    }
    if (!forMode) {
        ShowDiscEditTab(0);
        return 1;
    }
    return SUCCEEDED(ShowDiscEditTabForMode(0, mode, extra)) ? 1 : 0;
}

} // namespace

int EnterDiscScreen(int flag) {
    // EnterScreen returns 1 after its attempt to create the window even if that failed, which is
    // why the handle is tested again before drawing.
    const int entered = EnterScreen(GetCurrentArrangement(), flag, false, 0, 0);
    // The first entry creates the tab: the component draws into it now.
    if (entered && !flag && g_editTab)
        ShowDiscEditTab(0);
    return entered;
}

int EnterDiscScreenForMode(ProjektInfo* arrangement, int flag, uint32_t mode, int32_t extra) {
    return EnterScreen(arrangement, flag, true, mode, extra);
}

int HideDiscEditTab() {
    auto hide = DiscMakerExport<PFN_HideEditTab>("HideEditTab");
    if (!hide)
        return 0;
    // The preview window goes before the tab is hidden. Without the export the function returns
    // earlier and leaves it alone.
    DestroyDiscPreviewWindow();
    TDiscHideInfo info{};
    info.cbSize = sizeof info;
    hide(&info);
    // The component reports through the info record whether the user changed something on the tab,
    // and the change is counted on the disc project. The project is tested because hiding can also
    // happen without a valid one.
    if (info.changed && IsDiscProjectInfo(GetDiscProjectInfo()))
        ++GetDiscProjectInfo()->pi_ChangeCount;
    return 0;
}

namespace {

bool (*g_burnScreenQuery)() = nullptr; // GUI thread only
int g_editTabAway = 0;                 // the depth of the DiscEditTabAway in force; GUI thread only

} // namespace

bool IsBurnScreenShown() {
    // The installed query takes precedence; without one the main screen's mode decides.
    return g_burnScreenQuery ? g_burnScreenQuery() : GetMainScreenMode() == 2;
}

void SetBurnScreenQuery(bool (*query)()) {
    g_burnScreenQuery = query;
}

// Objects may be nested, and only the outermost hides the tab. The depth goes up as the first part
// of the condition, whatever the rest gives, to match the unconditional decrement at the end. An
// outer object takes it from 0 to 1 and hides; an inner one takes it to 2, keeps m_hidden false
// and later shows nothing.
DiscEditTabAway::DiscEditTabAway() {
    // Before the first entry into the burn screen there is no tab to hide (nor to show again).
    if (g_editTabAway++ == 0 && g_module && g_editTab && ::IsWindow(g_editTab) && IsBurnScreenShown()) {
        HideDiscEditTab();
        m_hidden = true;
    }
}

DiscEditTabAway::~DiscEditTabAway() {
    --g_editTabAway;
    // The module is tested again because the component can be unloaded while the object lives; the
    // window is likewise checked afresh.
    if (!m_hidden || !g_module)
        return;
    ShowDiscEditTab(0);
    if (g_editTab && ::IsWindow(g_editTab))
        ::ShowWindow(g_editTab, SW_SHOW);
}

void CloseDiscEditTab(bool destroy) {
    if (!g_module || !g_editTab)
        return;
    // The component lets go of the tab first, while its window still exists. Without destroy the
    // window is only hidden and its handle kept for the next entry.
    HideDiscEditTab();
    ::ShowWindow(g_editTab, SW_HIDE);
    if (destroy) {
        // Taken out of the layout before it is destroyed, so the layout does not keep a window
        // that is gone. The null handle makes the next entry create a new one.
        GetDiscMakerEditWindow().UnregisterLayoutWindow();
        GetDiscMakerEditWindow().DestroyWindow();
        g_editTab = nullptr;
    }
}

void NotifyDiscMakerWindowMoved(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    // Moves before the first entry into the screen are dropped, since no tab exists that could
    // follow them.
    if (!g_module || !g_editTab)
        return;
    auto notify = DiscMakerExport<PFN_DMDLLNotification>("DMDLLNotification");
    if (!notify)
        return;
    TWindowMoveInfo info{};
    info.cbSize = sizeof info;
    info.x = x;
    info.y = y;
    info.dx = dx;
    info.dy = dy;
    notify(1, &info);
}

void SetAdvancedMode(bool on) {
    // Set before the tab is shown again, because ShowDiscEditTab reads it for its flags. A hidden
    // tab is left alone and takes the mode over at its next showing.
    g_advancedMode = on;
    if (g_editTab && ::IsWindowVisible(g_editTab)) {
        HideDiscEditTab();
        ShowDiscEditTab(0);
    }
}

bool IsAdvancedMode() {
    return g_advancedMode;
}

void RegisterDiscHostServices() {
    CApplicationLifeCycle::SetStepFunction("Disc-maker component", &StartStep);
    CApplicationLifeCycle::SetStepFunction("Disc host", &ExitStep);
    // A second registration does not add another blocker; the other connections are simply set
    // again.
    if (!g_idleBlocker)
        g_idleBlocker = AddIdleBlocker(&IsDiscMakerWorking);
    SetMainFrameCommandHandler(ID_MAINFRAME_BURN_TAB, &BurnTabCommand);
    SetMainFrameCommandHandler(ID_MAINFRAME_ADVANCED, &AdvancedModeCommand);
    SetMainFrameCommandCheck(ID_MAINFRAME_ADVANCED, &IsAdvancedMode);
    ConnectDiscToNewProjects(true);
    ConnectDiscToCleaner(true);
    ConnectDiscToProjectFiles(true);
    ConnectDiscToChapters(true);
    ConnectDiscToBurner(true);
    ConnectDiscToSpanning(true);
    ConnectDiscToCdTracks(true);
    ConnectDiscToMonitorPlay(true);
    ConnectDiscFileCommands(true);
    ConnectDiscFillLevel(true);
    CApplicationLifeCycle::SetFileOpener(&OpenStartUpFile);
    {
        // Read, changed in one member and written back, so the services that others entered there
        // stay in place.
        DocumentNeighbours n = GetDocumentNeighbours();
        n.generateChapterMarkers = &GenerateChapterMarkersWithDialog;
        SetDocumentNeighbourServices(&n);
    }
    // Static because its address is handed over and has to remain valid after this function
    // returns.
    static const TDiscTypeServices types{
        [](UINT id) { return SelectDiscTypeById(id); },
        [](UINT* id, bool useCurrent) { return GetDiscTypeId(id, useCurrent); }};
    SetDiscTypeServices(&types);
}

// Undoes the registration but does not unload the component. That is the work of the exit step
// removed here, so the step has to run first.
void UnregisterDiscHostServices() {
    CApplicationLifeCycle::SetStepFunction("Disc-maker component", nullptr);
    CApplicationLifeCycle::SetStepFunction("Disc host", nullptr);
    RemoveIdleBlocker(g_idleBlocker);
    // The zero lets a later registration add the blocker again.
    g_idleBlocker = 0;
    SetMainFrameCommandHandler(ID_MAINFRAME_BURN_TAB, nullptr);
    SetMainFrameCommandHandler(ID_MAINFRAME_ADVANCED, nullptr);
    SetMainFrameCommandCheck(ID_MAINFRAME_ADVANCED, nullptr);
    ConnectDiscToNewProjects(false);
    ConnectDiscToCleaner(false);
    ConnectDiscToProjectFiles(false);
    ConnectDiscToChapters(false);
    ConnectDiscToSpanning(false);
    ConnectDiscToBurner(false);
    ConnectDiscToCdTracks(false);
    ConnectDiscToMonitorPlay(false);
    ConnectDiscFileCommands(false);
    ConnectDiscFillLevel(false);
    // The opener is not emptied but replaced by the plain project opener, so start-up files can
    // still be opened without the disc part.
    CApplicationLifeCycle::SetFileOpener(&OpenProjectFileForStartUp);
    {
        DocumentNeighbours n = GetDocumentNeighbours();
        n.generateChapterMarkers = nullptr;
        SetDocumentNeighbourServices(&n);
    }
    SetDiscTypeServices(nullptr);
}
