/*
 * Answers the requests that audio effects make of the program they run in, from playback, windows
 * and menus to folders, names and access objects. What needs the rest of the program goes through
 * a table of services installed with SetAudioHostServices; if a function is missing there, the
 * call sets ERR_NO_SERVICE and returns 0. Several calls that touch windows or playback are refused
 * or queued when they do not come from the GUI thread. One static host serves the program; it
 * creates its access objects on request and deletes them itself. Other hosts can be entered in a
 * handle table, in which that host has the handle 1.
 */
#include "AudioEffects/AudioHost.h"

#include "AudioEffects/AccessObjects.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/ProjectAccess.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "model/ProjektConstruction.h"
#include "core/ServiceSeams.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The global switch's bit of the program setting "Flags4".
constexpr uint32_t kGlobalSsbSwitchBit = 0x400u;

CGlobalSsbInterface g_globalSsb;
std::mutex g_servicesMutex;
TAudioHostServices g_services{}; // set at start-up
// Shared by all hosts, not kept per host. The switches are atomic because effects may set and read
// them from different threads.
std::atomic<bool> g_hostSwitches[4];

void CopyText(char* buffer, size_t size, const std::string& text) {
    if (!buffer || size == 0)
        return;
    // One byte is kept for the ending zero, so a longer text is cut and the buffer still ends
    // properly: "abcdef" in a buffer of 4 becomes "abc".
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

std::string WithBackslash(std::string folder) {
    // An empty folder stays empty; a lone backslash would turn the relative path appended later
    // into one from the root of the drive.
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}
} // namespace

// ---- The global switch -------------------------------------------------------------------------

void SetAudioHostServices(const TAudioHostServices& services) {
    NoteServiceSeam("SetAudioHostServices", true);
    std::lock_guard<std::mutex> lock(g_servicesMutex);
    g_services = services;
    NoteServiceTable("SetAudioHostServices", &g_services);
}

const TAudioHostServices& GetAudioHostServices() {
    // The caller gets the table itself, without the lock that the setter takes. The services
    // therefore have to be installed before other threads use the host.
    return g_services;
}

intptr_t CGlobalSsbInterface::GetGlobalSwitch(int32_t kind, int32_t id) {
    // The pointer leads to the program's own settings word, so a change made through the setter is
    // seen by the program at once. Only kind 6 with id 2048 is known; other requests read as 0.
    uint32_t* flags = GetAudioHostServices().flags4;
    if (kind == 6 && id == 2048 && flags)
        return (*flags & kGlobalSsbSwitchBit) ? 1 : 0;
    return 0;
}

void CGlobalSsbInterface::SetGlobalSwitch(int32_t kind, int32_t id, int32_t on) {
    uint32_t* flags = GetAudioHostServices().flags4;
    if (kind != 6 || id != 2048 || !flags)
        return;
    // Only exactly 1 switches on. Other values, including 2 or -1, switch off.
    if (on == 1)
        *flags |= kGlobalSsbSwitchBit;
    else
        *flags &= ~kGlobalSsbSwitchBit;
}

CGlobalSsbInterface* GetGlobalSsbInterface() {
    return &g_globalSsb;
}

bool GetAudioHostSwitch(int32_t kind) {
    // The range test must come first, as it guards the access to the array.
    return kind >= 0 && kind < 4 && g_hostSwitches[kind].load();
}

int32_t HostLanguageCode(WORD languageId) {
    // The whole Windows language identifier is compared, not only the primary language. German as
    // 1031 gives 1, but another regional variant such as 2055 falls to 0. Spanish is listed with
    // both of its sort orders.
    switch (languageId) {
    case 1031:
        return 1;
    case 1036:
        return 2;
    case 1040:
        return 3;
    case 1034:
    case 3082:
        return 4;
    case 1041:
        return 5;
    case 1043:
        return 6;
    case 1053:
        return 7;
    case 1033:
        return 8;
    case 1045:
        return 9;
    default:
        return 0;
    }
}

// ---- The host ------------------------------------------------------------------------------------

CAudioHost::CAudioHost() {
    m_access[1] = new CSampleAccess;
    // The pointer is stored as the interface and not as the class, because void loses the type:
    // whoever takes the entry out must get the address of the IProjectAccess part.
    m_access[2] = static_cast<IProjectAccess*>(new CProjectAccess(this));
}

CAudioHost::~CAudioHost() {
    // Entry 0 is the static global switch: only forgotten.
    delete static_cast<CSampleAccess*>(m_access[1]);
    // Goes back through the interface first, the exact type under which the pointer was stored,
    // and only then to the class. A direct cast from void could give a wrong address.
    delete static_cast<CProjectAccess*>(static_cast<IProjectAccess*>(m_access[2]));
    // The entries from here on exist only if they were requested; deleting a null entry does
    // nothing. A new kind of entry in GetAccessInterface needs its own delete here, with its real
    // type.
    delete static_cast<CWorkSimpleAccess*>(m_access[3]);
    delete static_cast<CSideChainSettings*>(m_access[4]);
    delete static_cast<CFxVisuDialog*>(m_access[5]);
    delete static_cast<CBeatMarkerAccess*>(m_access[9]);
    delete static_cast<CAudioObjectAccess*>(m_access[10]);
    delete static_cast<CTimeStretchAccess*>(m_access[7]);
    delete static_cast<CMultiSelectAccess*>(m_access[11]);
}

// Returns true when the call has to stop, after setting the error. Callers test it before they
// touch a window or a service.
bool CAudioHost::RefuseOffGuiThread(const char* operation) {
    if (::IsGuiThread())
        return false;
    // The GUI thread may be waiting for the calling effect's lock: touching windows or playback
    // from here could wait on it in turn.
    SetError(ERR_OFF_GUI_THREAD);
    TraceLog("%s(%ld) audio host: '%s' refused off the GUI thread\n", __FILE__,
             static_cast<int32_t>(__LINE__), operation);
    return true;
}

intptr_t CAudioHost::TogglePlay() {
    if (RefuseOffGuiThread("TogglePlay"))
        return 0;
    auto toggle = GetAudioHostServices().togglePlayback;
    if (!toggle) {
        SetError(ERR_NO_SERVICE);
        return 0;
    }
    return toggle(GetCurrentVIP(), 0);
}

intptr_t CAudioHost::StopPlay() {
    if (RefuseOffGuiThread("StopPlay"))
        return 0;
    StopPlayback();
    // The 1 says that the stop was requested; StopPlayback gives no result that is looked at.
    return 1;
}

int32_t CAudioHost::GetBlockSize() {
    return DefaultFillBufferFrames();
}

// The requesters answer with their default button off the GUI thread.
intptr_t CAudioHost::AddEffectDialogSystemMenu(intptr_t, intptr_t, intptr_t) {
    ShowMessage("'AddEffectDialogSystemMenu' not available!", MB_OK);
    return 0;
}
intptr_t CAudioHost::HandleEffectDialogSystemMenu(intptr_t, intptr_t, intptr_t, intptr_t) {
    ShowMessage("'HandleEffectDialogSystemMenu' not available!", MB_OK);
    return 0;
}
intptr_t CAudioHost::OpenDestructEffectOptions(intptr_t) {
    return ShowMessage("'OpenDestructEffectOptions' not available!", MB_OK);
}
bool CAudioHost::ControlLimiterFromAudioFXMultibandDialog(intptr_t, intptr_t, intptr_t, intptr_t) {
    ShowMessage("'ControlLimiterFromAudioFXMultibandDialog' not available!", MB_OK);
    return false;
}

intptr_t CAudioHost::SetEffectDialogTitle(HWND dialog, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    if (!dialog) {
        SetError(ERR_NULL_ARGUMENT);
        return 0;
    }
    auto title = GetAudioHostServices().setEffectDialogTitle;
    if (!title) {
        SetError(ERR_NO_SERVICE);
        return 0;
    }
    return title(dialog, a, b, c, d);
}

// As the message may be queued, wParam and lParam must not point to data that ends with the
// caller, such as a local buffer.
intptr_t CAudioHost::SendMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND frame = GetMainFrameHwnd();
    if (!frame)
        return 0;
    // Off the GUI thread the message is queued instead of sent: a send would wait for the GUI
    // thread, which may itself wait for the calling effect.
    if (!::IsGuiThread())
        return PostMessageA(frame, message, wParam, lParam) ? 1 : 0;
    // Only this path returns the window's own answer. A queued message returns 1 as soon as it is
    // in the queue, before the window has handled it.
    return SendMessageA(frame, message, wParam, lParam);
}

intptr_t CAudioHost::ShowHelp() {
    // Works from any thread, because the call above queues the command when it does not come from
    // the GUI thread.
    return SendMainWindowMessage(WM_COMMAND, 57670, 0);
}

bool CAudioHost::IsHostFeatureAvailable(int32_t kind) {
    return kind == 0 || kind == 4 || kind == 5 || kind == 6 || kind == 8;
}

intptr_t CAudioHost::ClearProjectMarks() {
    ClearAllProjectMarks();
    return 0;
}

intptr_t CAudioHost::WriteEffectLog(const char* text, intptr_t) {
    if (!text)
        return 0;
    std::string line = text;
    // Bare line feeds become CR LF, so "a\nb" is logged as "a\r\nb". A text that holds a carriage
    // return anywhere is taken to have its line ends in order and stays as it is.
    if (line.find('\n') != std::string::npos && line.find('\r') == std::string::npos) {
        std::string crlf;
        for (char ch : line) {
            if (ch == '\n')
                crlf += '\r';
            crlf += ch;
        }
        line.swap(crlf);
    }
    // The text goes in as an argument and not as the format, so percent signs in it are printed
    // and not interpreted.
    GlobalLogPrintfOwnLevel("%s", line.c_str());
    return 1;
}

intptr_t CAudioHost::SetHostSwitch(int32_t kind, const int64_t* value, intptr_t, intptr_t, intptr_t) {
    // The value comes through a 64-bit pointer, and anything other than 0 switches on. Null or a
    // kind outside 0 to 3 changes nothing and returns 0.
    if (!value || kind < 0 || kind > 3)
        return 0;
    g_hostSwitches[kind] = *value != 0;
    return 1;
}

intptr_t CAudioHost::GetHostSwitch(int32_t kind) {
    return GetAudioHostSwitch(kind) ? 1 : 0;
}

intptr_t CAudioHost::UpdateTrackEffectDisplay(void*, int32_t, intptr_t) {
    if (RefuseOffGuiThread("UpdateTrackEffectDisplay"))
        return 0;
    // The track lookup of the mixer strips finds no track in this program, and the strip refresh
    // needs one: there is nothing to refresh.
    return 0;
}

double CAudioHost::GetEffectObjectPeak(IAudioEffect* effect) {
    if (!effect) {
        SetError(ERR_NULL_ARGUMENT);
        return -200.0;
    }
    if (!GetCurrentArrangement()) {
        SetError(ERR_NO_ARRANGEMENT);
        return -200.0;
    }
    // The lookup of the object holding an effect is not available yet: no level to measure.
    SetError(ERR_NO_ARRANGEMENT);
    return -200.0;
}

int32_t CAudioHost::IsGuiThread() {
    return ::IsGuiThread() ? 1 : 0;
}
// In this group a negative kind asks about the calling thread, while 0 or more is judged as a kind
// itself: 0 is a worker, 1 the GUI thread, and larger numbers are others.
bool CAudioHost::IsThreadKindWorker(int32_t kind) {
    return kind < 0 ? !::IsGuiThread() : kind == 0;
}
bool CAudioHost::IsThreadKindGui(int32_t kind) {
    return kind < 0 ? ::IsGuiThread() : kind == 1;
}
bool CAudioHost::IsThreadKindOther(int32_t kind) {
    // The calling thread is either the GUI thread or a worker here, so for a negative kind the
    // answer is false.
    return kind < 0 ? false : kind > 1;
}
bool CAudioHost::IsThreadKindNotWorker(int32_t kind) {
    return kind < 0 ? ::IsGuiThread() : kind > 0;
}

// The buffer's length is not passed, so the caller must provide MAX_PATH bytes.
intptr_t CAudioHost::GetContentFolder(char* buffer, const char* subFolder, intptr_t) {
    if (!buffer) {
        SetError(ERR_NULL_ARGUMENT);
        return 0;
    }
    CConfigurationManager* manager = GetConfigurationManager();
    // Without a configuration manager the folder is empty, and a subfolder "Fx" then gives the
    // relative path "Fx\".
    std::string folder = manager ? std::string(static_cast<const char*>(manager->GetContentFolder())) : "";
    folder = WithBackslash(folder);
    if (subFolder && *subFolder)
        folder = WithBackslash(folder + subFolder);
    CopyText(buffer, MAX_PATH, folder);
    return reinterpret_cast<intptr_t>(buffer);
}

intptr_t CAudioHost::GetProgramPath(char* buffer, intptr_t, int32_t kind) {
    // Other kinds return kind - 1 and leave the buffer alone, so 2 gives 1. This comes before the
    // buffer test, and a null buffer is no error for them.
    if (kind != 0 && kind != 1)
        return kind - 1;
    if (!buffer) {
        SetError(ERR_NULL_ARGUMENT);
        return 0;
    }
    std::string folder = WithBackslash(std::string(static_cast<const char*>(GetProgramFolder())));
    if (kind == 0) {
        CopyText(buffer, MAX_PATH, folder + "DspDll\\");
    } else {
        // For kind 1 the buffer is input and output: on entry it holds a path relative to the
        // program folder. It is copied out first, since the result overwrites it, and the length
        // is limited in case no ending zero is found within MAX_PATH.
        std::string relative(buffer, strnlen(buffer, MAX_PATH));
        CopyText(buffer, MAX_PATH, folder + relative);
    }
    return reinterpret_cast<intptr_t>(buffer);
}

intptr_t CAudioHost::GetFontName(char* buffer, int32_t length, int32_t variant) {
    if (!buffer || length < 1) {
        SetError(ERR_NO_FONT_BUFFER);
        return 0;
    }
    auto fontName = GetAudioHostServices().programFontName;
    const char* name = fontName ? fontName(variant) : nullptr;
    // The buffer gets an empty text when no name is known, so it can be used as a string even
    // after an error return.
    CopyText(buffer, static_cast<size_t>(length), name ? name : "");
    if (!name) {
        SetError(ERR_NO_SERVICE);
        return 0;
    }
    return 1;
}

int32_t CAudioHost::GetLanguageCode() {
    return HostLanguageCode(GetVersionLanguageId());
}

intptr_t CAudioHost::GetHostInfo(THostInfo* record) {
    if (!record) {
        SetError(ERR_NULL_ARGUMENT);
        return 0;
    }
    // Words that are not set below stay 0. The language in words[7] is only the primary part of
    // the identifier, so 1031 gives 7 and 3082 gives 10, unlike GetLanguageCode, which looks at
    // the whole identifier.
    std::memset(record, 0, sizeof *record);
    record->words[0] = 2;
    record->words[1] = 2;
    record->words[5] = kHostInterfaceMajor;
    record->words[6] = kHostInterfaceMinor;
    // This program runs in the language of its version resource.
    record->words[7] = GetVersionLanguageId() & 0x3FF;
    std::snprintf(record->productName, sizeof record->productName, "%s",
                  static_cast<const char*>(GetVersionInfoString("ProductName")));
    std::snprintf(record->productVersion, sizeof record->productVersion, "%s",
                  static_cast<const char*>(GetVersionInfoString("ProductVersion")));
    return 1;
}

bool CAudioHost::IsSampleFormatAvailable(int32_t format) {
    switch (format) {
    case 0:
    case 1:
    case 4:
    case 5:
        return true;
    // Formats 6 and 7 depend on the current mix format, so at most one of them is available at a
    // time.
    case 6:
        return MixSampleFormat == 1;
    case 7:
        return MixSampleFormat == 2;
    default:
        return false;
    }
}

RECT* CAudioHost::GetDesktopArea(RECT* rectangle) {
    if (!rectangle) {
        SetError(ERR_NULL_ARGUMENT);
        return nullptr;
    }
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT work = screen;
    // If the work area cannot be read, the whole screen is used, and the trimming below has no
    // effect.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = screen;
    *rectangle = screen;
    // Only the right and bottom edges are drawn in. On a 1920 x 1080 screen with a work area
    // ending at 1040 the result is 0, 0, 1920, 1040; a bar at the left or top leaves the rectangle
    // as large as the screen.
    if (work.right < screen.right && rectangle->right == screen.right)
        rectangle->right = work.right;
    if (work.bottom < screen.bottom && rectangle->bottom == screen.bottom)
        rectangle->bottom = work.bottom;
    return rectangle;
}

void* CAudioHost::GetMainWindow() {
    return GetMainFrame();
}

intptr_t CAudioHost::EffectWindowControl(int32_t kind, intptr_t window, intptr_t value, intptr_t,
                                         int32_t on) {
    if (RefuseOffGuiThread("EffectWindowControl"))
        return 0;
    auto control = GetAudioHostServices().effectWindowControl;
    if (!control) {
        SetError(ERR_NO_SERVICE);
        TraceLog("%s(%ld) audio host: no effect window for operation %ld\n", __FILE__,
                 static_cast<int32_t>(__LINE__), kind);
        return 0;
    }
    return control(kind, window, value, on);
}

void* CAudioHost::GetAccessInterface(int32_t index) {
    if (index < 0 || index >= kAccessCount)
        return nullptr;
    static std::mutex creation;
    // The lock covers both the test and the creation, so two threads that ask for the same entry
    // at once get the same object.
    std::lock_guard<std::mutex> lock(creation);
    // A reference to the slot: assigning to it below is what stores the new object for the next
    // request and for the destructor.
    void*& entry = m_access[index];
    if (entry)
        return entry;
    switch (index) {
    case 0:
        return GetGlobalSsbInterface();
    case 1:
        entry = new CSampleAccess;
        break;
    case 2:
        entry = static_cast<IProjectAccess*>(new CProjectAccess(this));
        break;
    case 3:
        entry = new CWorkSimpleAccess;
        break;
    case 4:
        entry = new CSideChainSettings;
        break;
    case 5:
        entry = new CFxVisuDialog;
        break;
    case 9:
        entry = new CBeatMarkerAccess;
        break;
    case 10:
        entry = new CAudioObjectAccess;
        break;
    case 7:
        entry = new CTimeStretchAccess(this);
        break;
    case 11:
        entry = new CMultiSelectAccess;
        break;
    // Indexes within the range that have no object, such as 6 and 8, give null and are tried anew
    // on each request.
    default:
        return nullptr;
    }
    return entry;
}

void* CAudioHost::CreateNoiseSampleManager() {
    // The host keeps no pointer to the new manager, so it belongs to the caller.
    return new CIDspNoiseSampleManager;
}

void CAudioHost::FreeHostMemory(void** block) {
    // The block must come from operator new, and no destructor is run for it. The caller's pointer
    // is set to null, so a second call with it does nothing.
    if (!block)
        return;
    ::operator delete(*block);
    *block = nullptr;
}

bool CAudioHost::TrackPopupMenuWithTexts(HMENU menu, UINT flags, int x, int y, HWND window,
                                         const char* const* texts, int32_t count) {
    if (!menu || !window || !texts || count <= 0) {
        SetError(ERR_NULL_ARGUMENT);
        return false;
    }
    if (RefuseOffGuiThread("TrackPopupMenuWithTexts"))
        return false;
    // A copy is built so that entries without a text of their own can be given one while the
    // effect's menu stays unchanged.
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return false;
    int used = 0, errors = 0;
    // A failed count is -1, so the loop is then skipped and the copy stays empty.
    const int items = GetMenuItemCount(menu);
    for (int i = 0; i < items; ++i) {
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        char text[64] = {};
        int read = GetMenuStringA(menu, static_cast<UINT>(i), text, 63, MF_BYPOSITION);
        // The texts are meant only for entries that have none, in order, and are used up one by
        // one. A menu of "Open", a separator and two entries without text, with the texts "A" and
        // "B", becomes "Open", separator, "A", "B".
        if (!text[0]) {
            if (used < count && texts[used]) {
                std::snprintf(text, sizeof text, "%s", texts[used]);
                ++used;
            } else if (read <= 0) {
                std::snprintf(text, sizeof text, "Error %02d", ++errors);
            } else {
                std::snprintf(text, sizeof text, "Empty %02d", used + 1);
            }
        }
        UINT itemFlags = MF_STRING | ((state & MF_CHECKED) ? MF_CHECKED : 0u);
        // The command id is carried over, so the window receives the same command as from the
        // original menu.
        AppendMenuA(popup, itemFlags, GetMenuItemID(menu, i), text);
    }
    BOOL shown = TrackPopupMenu(popup, flags, x, y, 0, window, nullptr);
    // Only the copy is destroyed; the menu passed in still belongs to the caller.
    DestroyMenu(popup);
    return shown != FALSE;
}

int32_t CAudioHost::IsEffectResponsive(IAudioEffect* effect) {
    // No effect counts as responsive, so callers need no test of their own. An exception thrown by
    // the probe is caught below and reported as 0.
    if (!effect)
        return 1;
    uint8_t record[16] = {1};
    try {
        return effect->ProbeRecord(record);
    } catch (...) {
        return 0;
    }
}

// ---- The program's host and its handles ----------------------------------------------------------

namespace {
CAudioHost& ProgramHost() {
    // Built on first use, so static initialisers in other places can ask for the host in whatever
    // order they run.
    static CAudioHost host;
    return host;
}
// Made during static initialisation, as effects may be built then.
[[maybe_unused]] CAudioHost& g_hostAtStart = ProgramHost(); // set at start-up

std::mutex g_handleMutex;
std::vector<IAudioHost*>& HandleTable() {
    // Entry 0 is kept as null so that the handle 0 can stand for no host.
    static std::vector<IAudioHost*> table{nullptr, &ProgramHost()};
    return table;
}
} // namespace

IAudioHost* GetProgramAudioHost() {
    return &ProgramHost();
}
CAudioHost* GetProgramCAudioHost() {
    return &ProgramHost();
}

uint32_t AudioHostHandle(IAudioHost* host) {
    if (!host)
        return 0;
    std::lock_guard<std::mutex> lock(g_handleMutex);
    // A host that is already listed gets its old handle back; otherwise it is appended. Entries
    // are not removed, so a handle keeps its meaning while the program runs.
    auto& table = HandleTable();
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] == host)
            return static_cast<uint32_t>(i);
    table.push_back(host);
    return static_cast<uint32_t>(table.size() - 1);
}

IAudioHost* AudioHostFromHandle(uint32_t handle) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto& table = HandleTable();
    // Handle 0 and handles that were never given out both yield null.
    return handle < table.size() ? table[handle] : nullptr;
}
