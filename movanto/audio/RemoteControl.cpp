/*
 * Turns remote-control input into numbered commands and hands them to registered consumers as
 * pressed and released phases. A definition file is parsed into a list of entries; window messages
 * and raw HID reports are matched against it to find a command. Volume, rewind and forward
 * commands go through a hold state kept by a thread timer, while the others are sent as an
 * immediate press and release. One manager, made on first use and kept in g_manager, owns the
 * definition, the hold state and the X10 object. The free functions at the end forward to it, and
 * the preset must be set before the manager is made to decide which file loads first.
 */
#include "audio/RemoteControl.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/X10RemoteControl.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "win32/rawinput.h"
#include "win32/shellfolders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kUnit = "RemoteControl";
constexpr TMemoryType kEntryMemoryType = 12;

// Ties a command id to the section that describes it in a definition file; the name is used
// verbatim as the section name, so changing one breaks existing files.
struct CommandName {
    int32_t id;
    const char* name;
};

// The order in which a file is read and its entries are searched.
constexpr CommandName kCommandTable[] = {
    {RC_POWER, "Power"},
    {RC_PC, "Pc"},
    {RC_LBUTTON, "LButton"},
    {RC_RBUTTON, "RButton"},
    {RC_FILLED_HAND, "FilledHand"},
    {RC_MOUSE_RIGHT, "MouseRight"},
    {RC_MOUSE_RIGHT_UP, "MouseRightUp"},
    {RC_MOUSE_RIGHT_DOWN, "MouseRightDown"},
    {RC_MOUSE_LEFT, "MouseLeft"},
    {RC_MOUSE_LEFT_UP, "MouseLeftUp"},
    {RC_MOUSE_LEFT_DOWN, "MouseLeftDown"},
    {RC_MOUSE_UP, "MouseUp"},
    {RC_MOUSE_DOWN, "MouseDown"},
    {RC_VOLUME_UP, "VolumeUp"},
    {RC_VOLUME_DOWN, "VolumeDown"},
    {RC_CHANNEL_UP, "ChannelUp"},
    {RC_CHANNEL_DOWN, "ChannelDown"},
    {RC_MUTE, "Mute"},
    {RC_NR_0, "Nr_0"},
    {RC_NR_1, "Nr_1"},
    {RC_NR_2, "Nr_2"},
    {RC_NR_3, "Nr_3"},
    {RC_NR_4, "Nr_4"},
    {RC_NR_5, "Nr_5"},
    {RC_NR_6, "Nr_6"},
    {RC_NR_7, "Nr_7"},
    {RC_NR_8, "Nr_8"},
    {RC_NR_9, "Nr_9"},
    {RC_ENTER, "Enter"},
    {RC_AB_SWITCH, "ABSwitch"},
    {RC_MENU, "Menu"},
    {RC_EXIT, "Exit"},
    {RC_CURSOR_LEFT, "CursorLeft"},
    {RC_CURSOR_RIGHT, "CursorRight"},
    {RC_CURSOR_UP, "CursorUp"},
    {RC_CURSOR_DOWN, "CursorDown"},
    {RC_DISPLAY, "Display"},
    {RC_RETURN, "Return"},
    {RC_PLAY, "Play"},
    {RC_REWIND, "Rewind"},
    {RC_FORWARD, "Forward"},
    {RC_PAUSE, "Pause"},
    {RC_STOP, "Stop"},
    {RC_RECORD, "Record"},
    {RC_REPLAY, "Replay"},
    {RC_SKIP, "Skip"},
    {RC_VIDEOS, "Videos"},
    {RC_LIVE_TV, "LiveTV"},
    {RC_GUIDE, "Guide"},
};
static_assert(sizeof(kCommandTable) / sizeof(kCommandTable[0]) == 49, "every command is in the table");

RemoteControlManager* g_manager = nullptr; // made and timed by window messages: GUI thread only

int32_t TypeFromText(const char* text) {
    if (!strcasecmp(text, "REMOTE_TYPE_INFRARED"))
        return REMOTE_TYPE_INFRARED;
    if (!strcasecmp(text, "REMOTE_TYPE_X10"))
        return REMOTE_TYPE_X10;
    return REMOTE_TYPE_NONE;
}

// The results are the Windows message numbers that callers pass to Lookup. An unknown or missing
// message gives 0, a kind that LookupEntry skips, so the entry stays in the list without answering
// messages.
int32_t MessageFromText(const char* text) {
    if (!strcasecmp(text, "WM_APPCOMMAND"))
        return 0x319;
    if (!strcasecmp(text, "WM_KEYDOWN"))
        return 0x100;
    if (!strcasecmp(text, "WM_INPUT"))
        return 0xFF;
    return 0;
}

// "%x" as the profile text reads; -1 when it holds no hexadecimal number.
int32_t HexParam(const char* text) {
    unsigned int value = 0;
    // %x also accepts a sign: the default text "-1" is read as 0xFFFFFFFF and becomes -1, the same
    // result as unreadable text. "2F" gives 47.
    if (std::sscanf(text, "%x", &value) != 1)
        return -1;
    return static_cast<int32_t>(value);
}

// These commands last as long as the key is held, so HandleInput gives them to the hold timer
// instead of sending press and release together.
bool IsHoldCommand(int32_t c) {
    return c == RC_VOLUME_UP || c == RC_VOLUME_DOWN || c == RC_REWIND || c == RC_FORWARD;
}

// The range test relies on the ids from RC_NR_0 to RC_NR_9 being consecutive.
bool IsDigitCommand(int32_t c) {
    return c >= RC_NR_0 && c <= RC_NR_9;
}

// The timer belongs to no window, so its ticks arrive through the thread's message loop. A tick
// that is delivered after the manager is gone ends its own timer here.
void CALLBACK HoldTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (!g_manager) {
        KillTimer(nullptr, id);
        return;
    }
    g_manager->OnHoldTimer(id);
}

// Looks up an exported function at run time; *out is null and the result false when the module
// lacks it, so callers must test before calling.
template <typename F> bool Bind(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return *out != nullptr;
}

} // namespace

// ---- Definition files ----------------------------------------------------------------------------

const char* RemoteCommandName(int32_t command) {
    for (const CommandName& c : kCommandTable)
        if (c.id == command)
            return c.name;
    return nullptr;
}

// The buffer must hold MAX_PATH characters. It receives the folder with a trailing slash, or an
// empty string when there is no data folder, which LoadFile takes as failure.
void GetRemoteControlFolder(char* buffer) {
    if (!buffer)
        return;
    char defaults[MAX_PATH] = "";
    GetProgramFolderPath(defaults, "Default", nullptr, true);
    buffer[0] = '\0';
    if (!defaults[0])
        return; // no data folders (no settings yet)
    char folder[MAX_PATH] = "";
    CombinePath(folder, defaults, "RemoteControl");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The files shipped with the program, for a folder that has none of them yet.
    const std::filesystem::path shipped = std::filesystem::path(win32::ProgramDataFolder()) / "RemoteControl";
    // With the error code passed in, a missing shipped folder gives an empty iteration, so the
    // user's folder is still returned.
    for (const auto& entry : std::filesystem::directory_iterator(shipped, ec)) {
        // The test is made per file: one the user has edited is kept, and one that was deleted is
        // copied in again on the next call.
        const std::filesystem::path target = std::filesystem::path(folder) / entry.path().filename();
        if (entry.is_regular_file(ec) && !std::filesystem::exists(target, ec))
            std::filesystem::copy_file(entry.path(), target, ec);
    }
    std::snprintf(buffer, MAX_PATH, "%s/", folder);
}

void GetRemoteControlDisplayName(const char* path, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    if (!path || !CoreFileExists(path))
        return;
    const std::filesystem::path p(path);
    const std::string translation = (p.parent_path() / "translation.ini").string();
    // The section is the file name without its extension: for "abc.ini" the name comes from
    // section [abc] of translation.ini in the same folder. Without an entry there, the plain file
    // name is shown.
    const std::string section = p.stem().string();
    GetPrivateProfileStringA(section.c_str(), "name", "", buffer, static_cast<DWORD>(size), translation.c_str());
    if (!buffer[0])
        std::snprintf(buffer, static_cast<size_t>(size), "%s", static_cast<const char*>(GetFileNameString(path)));
}

// All bits set in m_BytePositions means that neither byte position is known, and LookupRawInput
// then gives up early.
RemoteControlDefinition::RemoteControlDefinition()
    : m_Path{}, m_DisplayName{}, m_Type(REMOTE_TYPE_NONE), m_Count(0), m_Flags(0), m_BytePositions(0xFFFFFFFFu) {
    ListInit(&m_Entries, &m_Count);
}

RemoteControlDefinition::~RemoteControlDefinition() {
    FreeEntries();
}

void RemoteControlDefinition::FreeEntries() {
    // The node pointer is freed as a whole entry, which needs rce_Node to be the first member of
    // RemoteCommandEntry; First and the search loops cast on the same condition.
    while (TListNode* n = ListRemHead(&m_Entries, &m_Count, 0))
        CoreFree(n, sizeof(RemoteCommandEntry), kEntryMemoryType);
}

const RemoteCommandEntry* RemoteControlDefinition::First() const {
    return reinterpret_cast<const RemoteCommandEntry*>(ListFirst(&m_Entries));
}

// Returns 1 when the definition is in place. A missing file leaves the current definition alone,
// but a file without a known type has already emptied it by the time it is refused.
int RemoteControlDefinition::Load(const char* path) {
    if (!path || !CoreFileExists(path))
        return 0;
    // The same path, ignoring case, is not read again, so edits made to the file while it is
    // loaded go unnoticed.
    if (IsLoaded() && strcasecmp(path, m_Path) == 0)
        return 1;
    // The loaded bit goes down before the entries are freed and comes back only at the end, so
    // each early return below leaves the definition marked as not loaded.
    m_Flags &= ~1u;
    FreeEntries();
    // The entries are gone: the path goes with them, so a later request for it reads it again.
    m_Path[0] = '\0';
    GetRemoteControlDisplayName(path, m_DisplayName, sizeof m_DisplayName);
    char text[1024];
    GetPrivateProfileStringA("Main", "Type", "", text, 256, path);
    if (!text[0])
        return 0;
    m_Type = TypeFromText(text);
    if (m_Type == REMOTE_TYPE_NONE)
        return 0;
    const int low = static_cast<int>(GetPrivateProfileIntA("Main", "LowWordValue", -1, path));
    const int high = static_cast<int>(GetPrivateProfileIntA("Main", "HighWordValue", -1, path));
    // Packs two byte positions into one word: low 2 and high 3 give 0x00030002. A missing high
    // value leaves 0xFFFF in the upper half, which means no high byte.
    m_BytePositions = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
    for (const CommandName& c : kCommandTable) {
        auto* e = static_cast<RemoteCommandEntry*>(CoreAlloc(sizeof(RemoteCommandEntry), kEntryMemoryType));
        // A failed allocation drops just this command; the rest of the table is still read.
        if (!e)
            continue;
        std::memset(e, 0, sizeof *e);
        e->rce_Command = c.id;
        GetPrivateProfileStringA(c.name, "x10code", "", text, sizeof text, path);
        if (std::strlen(text) > RC_X10_CODE_MAX)
            TraceLog("%s(%ld) RemoteControlDefinition::Load: the x10code of %s is cut to %ld characters\n", kUnit,
                     static_cast<int32_t>(__LINE__), c.name, static_cast<int32_t>(RC_X10_CODE_MAX));
        std::snprintf(e->rce_X10Code, sizeof e->rce_X10Code, "%s", text);
        GetPrivateProfileStringA(c.name, "Message", "0", text, sizeof text, path);
        e->rce_MessageKind = MessageFromText(text);
        GetPrivateProfileStringA(c.name, "MessageParam", "-1", text, sizeof text, path);
        e->rce_MessageParam = HexParam(text);
        ListAddTail(&m_Entries, &e->rce_Node, &m_Count, 0);
    }
    std::snprintf(m_Path, sizeof m_Path, "%s", path);
    m_Flags |= 1u;
    return 1;
}

// Tests a file without touching the loaded definition. displayName, if given, must hold 256
// characters and is filled even when the type turns out to be unknown.
int CheckRemoteControlFile(const char* path, char* displayName) {
    if (displayName)
        displayName[0] = '\0';
    if (!path || !CoreFileExists(path))
        return 0;
    if (displayName)
        GetRemoteControlDisplayName(path, displayName, 256);
    char text[256];
    GetPrivateProfileStringA("Main", "Type", "", text, sizeof text, path);
    return text[0] && TypeFromText(text) != REMOTE_TYPE_NONE ? 1 : 0;
}

// ---- The manager ---------------------------------------------------------------------------------

RemoteControlManager::RemoteControlManager() = default;

RemoteControlManager::~RemoteControlManager() {
    // The timer goes first so that no tick is left running for this object. A command still held
    // gets no release here, and the consumers are not deleted, since the manager only borrows
    // them.
    StopHoldTimer();
    if (m_User32)
        FreeLibrary(m_User32);
    delete m_X10;
    m_X10 = nullptr;
    m_Definition.FreeEntries();
    m_Consumers.clear();
}

// Refuses null and a consumer already in the list, so none gets a command twice. The pointer is
// not owned: a consumer must be removed before it is destroyed.
bool RemoteControlManager::AddConsumer(CRemoteControlConsumer* consumer) {
    if (!consumer || std::find(m_Consumers.begin(), m_Consumers.end(), consumer) != m_Consumers.end())
        return false;
    m_Consumers.push_back(consumer);
    return true;
}

bool RemoteControlManager::RemoveConsumer(CRemoteControlConsumer* consumer) {
    auto it = std::find(m_Consumers.begin(), m_Consumers.end(), consumer);
    if (it == m_Consumers.end())
        return false;
    m_Consumers.erase(it);
    return true;
}

// An empty name selects RC_DEFAULT_FILE, whereas null is refused. The name is taken relative to
// the remote-control folder.
int RemoteControlManager::LoadFile(const char* name) {
    if (!name)
        return 0;
    char folder[MAX_PATH];
    GetRemoteControlFolder(folder);
    if (!folder[0])
        return 0;
    char path[MAX_PATH];
    CombinePath(path, folder, name[0] ? name : RC_DEFAULT_FILE);
    if (!CoreFileExists(path))
        return 0;
    return m_Definition.Load(path);
}

void RemoteControlManager::Dispatch(int32_t command, int32_t phase) {
    for (auto it = m_Consumers.begin(); it != m_Consumers.end();) {
        CRemoteControlConsumer* consumer = *it;
        ++it; // the consumer may remove itself
        consumer->OnRemoteControlCommand(command, phase);
    }
}

int32_t RemoteControlManager::LookupEntry(int32_t kind, int32_t param) const {
    if (!m_Definition.IsLoaded())
        return 0;
    // The first match wins, so when two commands share a message and parameter, the one earlier in
    // kCommandTable answers. Kind 0 and parameter -1 mark entries without a message and must not
    // match.
    for (const RemoteCommandEntry* e = m_Definition.First(); e;
         e = reinterpret_cast<const RemoteCommandEntry*>(ListNext(&e->rce_Node)))
        if (e->rce_MessageKind != 0 && e->rce_MessageParam != -1 && e->rce_MessageParam == param &&
            e->rce_MessageKind == kind)
            return e->rce_Command;
    return 0;
}

int32_t RemoteControlManager::FindByX10Code(const char* code) const {
    if (!code || !m_Definition.IsLoaded())
        return 0;
    for (const RemoteCommandEntry* e = m_Definition.First(); e;
         e = reinterpret_cast<const RemoteCommandEntry*>(ListNext(&e->rce_Node)))
        if (strcasecmp(e->rce_X10Code, code) == 0)
            return e->rce_Command;
    return 0;
}

// The library is loaded once and its handle kept until the destructor frees it, so function
// pointers taken from it stay valid for the manager's lifetime.
bool RemoteControlManager::BindUser32() {
    if (!m_User32)
        m_User32 = LoadLibraryA("USER32.DLL");
    return m_User32 != nullptr;
}

// Reads the report behind a WM_INPUT handle, builds a code from up to two of its bytes and
// searches the entries for it. Each failure returns 0, meaning no command.
int32_t RemoteControlManager::LookupRawInput(LPARAM handle) {
    if (!BindUser32())
        return 0;
    UINT(*getData)(HRAWINPUT, UINT, LPVOID, PUINT, UINT) = nullptr;
    if (!Bind(m_User32, "GetRawInputData", &getData))
        return 0;
    const uint32_t positions = m_Definition.BytePositions();
    const uint32_t low = positions & 0xFFFFu;
    const uint32_t high = positions >> 16;
    if (low == 0xFFFFu && high == 0xFFFFu)
        return 0;
    auto input = reinterpret_cast<HRAWINPUT>(handle);
    UINT size = 0;
    // With a null buffer, GetRawInputData returns 0 and writes the needed size; the second call
    // must then return exactly that many bytes.
    if (getData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size < sizeof(RAWINPUTHEADER))
        return 0;
    // At least a whole RAWINPUT is allocated, so reading through the structure pointer stays
    // inside the buffer even when the data is shorter.
    std::vector<uint8_t> buffer(std::max<size_t>(size, sizeof(RAWINPUT)), 0);
    if (getData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)) != size)
        return 0;
    const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    if (raw->header.dwType != RIM_TYPEHID)
        return 0;
    // Only the report's first 16 data bytes are looked at, and only those the report holds.
    const size_t available = size - offsetof(RAWINPUT, data.hid.bRawData);
    const uint32_t reportSize = std::min<uint32_t>(raw->data.hid.dwSizeHid, static_cast<uint32_t>(available));
    const uint32_t usable = std::min<uint32_t>(16, reportSize);
    const uint8_t* bytes = raw->data.hid.bRawData;
    int32_t code = 0;
    // With high 2 and low 1, bytes[2] = 0x01 and bytes[1] = 0x3C give 0x013C, which a file writes
    // as MessageParam=13C. A position outside the usable bytes leaves its half of the code zero.
    if (high != 0xFFFFu && high < usable)
        code |= bytes[high] << 8;
    if (low != 0xFFFFu && low < usable)
        code |= bytes[low];
    return LookupEntry(0xFF, code);
}

// For WM_INPUT the parameter is a handle to the data. For other messages it is compared as it
// stands, so the caller must pass the bare key or command code that the file lists.
int32_t RemoteControlManager::Lookup(UINT message, LPARAM param) {
    if (message == 0xFF)
        return LookupRawInput(param);
    return LookupEntry(static_cast<int32_t>(message), static_cast<int32_t>(param));
}

void RemoteControlManager::StopHoldTimer() {
    if (m_HoldTimer)
        KillTimer(nullptr, m_HoldTimer);
    m_HoldTimer = 0;
}

// Nothing is sent yet; the press waits for the first timer tick. No other hold may be running,
// because its timer id would be overwritten and could no longer be stopped.
void RemoteControlManager::Hold(int32_t command) {
    m_HeldCommand = command;
    m_LastPress = timeGetTime();
    m_PressSent = false;
    // Without a window, Windows ignores the id passed in and returns a new one, which OnHoldTimer
    // compares to recognise its own ticks.
    m_HoldTimer = SetTimer(nullptr, 0, RC_HOLD_INTERVAL, &HoldTimerProc);
}

void RemoteControlManager::ReleaseHeld() {
    StopHoldTimer();
    // The command is copied and the state cleared before dispatching, so a consumer that feeds in
    // new input finds no hold in progress.
    const int32_t held = m_HeldCommand;
    m_HeldCommand = 0;
    m_PressSent = false;
    if (held)
        Dispatch(held, RC_PHASE_RELEASED);
}

// True means the input was used up. Unknown input, and digits while digitsAllowed is false, return
// false so that the caller can treat them as ordinary keys.
bool RemoteControlManager::HandleInput(UINT message, LPARAM param, bool digitsAllowed) {
    const int32_t command = Lookup(message, param);
    if (command == 0)
        return false;
    if (IsDigitCommand(command) && !digitsAllowed)
        return false;
    if (IsHoldCommand(command)) {
        if (m_HeldCommand == 0) {
            // The unsigned subtraction stays correct when timeGetTime wraps around to zero.
            Hold(command);
        } else if (m_HeldCommand == command && timeGetTime() - m_LastPress < RC_HOLD_INTERVAL) {
            m_LastPress = timeGetTime(); // the hardware's repeat prolongs the hold
        } else {
            // Another hold command, or the same one after too long a gap, ends the old hold first,
            // so consumers see its release before the new press.
            ReleaseHeld();
            Hold(command);
        }
        return true;
    }
    // A plain command also ends a running hold, which keeps the phases of two commands from
    // overlapping.
    if (m_HeldCommand)
        ReleaseHeld();
    Dispatch(command, RC_PHASE_PRESSED);
    Dispatch(command, RC_PHASE_RELEASED);
    return true;
}

// Decides on each tick whether the key is still down, judged by how recent the last repeat is.
// With an interval of 200 ms, a press at 0 and a repeat at 100 send the press at the 200 tick (100
// ms old) and the release at the 400 tick (300 ms old).
void RemoteControlManager::OnHoldTimer(UINT_PTR id) {
    // A tick already queued when its timer was stopped can still arrive; it must not act on the
    // hold that has since replaced it.
    if (m_HeldCommand == 0 || id != m_HoldTimer) {
        KillTimer(nullptr, id);
        if (id == m_HoldTimer) {
            m_HoldTimer = 0;
            m_PressSent = false;
        }
        return;
    }
    const int32_t held = m_HeldCommand;
    if (timeGetTime() - m_LastPress < RC_HOLD_INTERVAL) {
        if (!m_PressSent) {
            // Set before dispatching, so a tick that arrives while a consumer runs its own message
            // loop does not send the press again.
            m_PressSent = true;
            Dispatch(held, RC_PHASE_PRESSED);
        }
        return;
    }
    StopHoldTimer();
    const bool sent = m_PressSent;
    m_HeldCommand = 0;
    m_PressSent = false;
    // A short tap has no repeat, so the first tick already finds it expired and sends press and
    // release together.
    if (!sent)
        Dispatch(held, RC_PHASE_PRESSED);
    Dispatch(held, RC_PHASE_RELEASED);
}

// Asks Windows to send WM_INPUT to the window for the usage of each HID device present now.
// Devices are listed once per call, so one of a new kind plugged in later needs another call.
void RemoteControlManager::RegisterInputDevices(HWND window) {
    if (!window || !BindUser32())
        return;
    UINT (*list)(PRAWINPUTDEVICELIST, PUINT, UINT) = nullptr;
    UINT (*info)(HANDLE, UINT, LPVOID, PUINT) = nullptr;
    BOOL (*reg)(PCRAWINPUTDEVICE, UINT, UINT) = nullptr;
    if (!Bind(m_User32, "GetRawInputDeviceList", &list) || !Bind(m_User32, "GetRawInputDeviceInfoA", &info) ||
        !Bind(m_User32, "RegisterRawInputDevices", &reg))
        return;
    UINT count = 0;
    if (list(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0 || count == 0)
        return;
    std::vector<RAWINPUTDEVICELIST> devices(count);
    const UINT listed = list(devices.data(), &count, sizeof(RAWINPUTDEVICELIST));
    if (listed == static_cast<UINT>(-1))
        return;
    std::vector<RAWINPUTDEVICE> wanted;
    // The device count can change between the two list calls, so the loop is bounded by both the
    // returned count and the allocated size.
    for (UINT i = 0; i < listed && i < devices.size(); ++i) {
        RID_DEVICE_INFO d{};
        d.cbSize = sizeof d;
        UINT size = sizeof d;
        // Keyboards and mice report other types and are left out; a device whose information
        // cannot be read is skipped without stopping the rest.
        if (info(devices[i].hDevice, RIDI_DEVICEINFO, &d, &size) == static_cast<UINT>(-1) || d.dwType != RIM_TYPEHID)
            continue;
        wanted.push_back(RAWINPUTDEVICE{d.hid.usUsagePage, d.hid.usUsage, 0, window});
    }
    if (!wanted.empty())
        reg(wanted.data(), static_cast<UINT>(wanted.size()), sizeof(RAWINPUTDEVICE));
}

// ---- Program-wide entry points -------------------------------------------------------------------

RemoteControlManager* GetRemoteControlConsumers() {
    if (g_manager)
        return g_manager;
    auto* manager = new (std::nothrow) RemoteControlManager;
    if (!manager)
        return nullptr;
    // Published before the X10 object is built and the file loaded, so a nested call during either
    // gets this manager instead of making a second one.
    g_manager = manager;
    auto* x10 = new (std::nothrow) CX10RemoteControl(manager);
    // X10 support is optional: when it is unavailable the manager carries on with a null pointer,
    // and message and raw input still work.
    if (x10 && !x10->IsAvailable()) {
        delete x10;
        x10 = nullptr;
    }
    manager->SetX10(x10);
    // The definition the user chose (the default file when none) answers the keys from the start.
    manager->LoadFile(GetRemoteControlPreset());
    return g_manager;
}

bool AddRemoteControlConsumer(CRemoteControlConsumer* consumer) {
    RemoteControlManager* m = GetRemoteControlConsumers();
    return m && m->AddConsumer(consumer);
}

// Uses g_manager directly, so a consumer removed after StopRemoteControl does not bring a new
// manager to life.
bool RemoveRemoteControlConsumer(CRemoteControlConsumer* consumer) {
    return g_manager && g_manager->RemoveConsumer(consumer);
}

void StopRemoteControl() {
    if (!g_manager)
        return;
    g_manager->StopHoldTimer();
    RemoteControlManager* m = g_manager;
    // Cleared before the delete, so calls made during destruction find no manager. A later call
    // that goes through GetRemoteControlConsumers makes a fresh one.
    g_manager = nullptr;
    delete m;
}

int LoadRemoteControlFile(const char* name) {
    RemoteControlManager* m = GetRemoteControlConsumers();
    return m ? m->LoadFile(name) : 0;
}

bool HandleRemoteInput(UINT message, LPARAM param, bool digitsAllowed) {
    RemoteControlManager* m = GetRemoteControlConsumers();
    return m && m->HandleInput(message, param, digitsAllowed);
}

int32_t LookupRemoteCommand(UINT message, LPARAM param) {
    RemoteControlManager* m = GetRemoteControlConsumers();
    return m ? m->Lookup(message, param) : 0;
}

int32_t FindRemoteCommandByX10Code(const char* code) {
    return g_manager ? g_manager->FindByX10Code(code) : 0;
}

void RegisterRemoteInputDevices(HWND window) {
    if (RemoteControlManager* m = GetRemoteControlConsumers())
        m->RegisterInputDevices(window);
}

// Sends a command straight to the consumers, bypassing the lookup and the hold logic, so the
// caller must supply both phases itself. Without a manager nothing happens.
void DispatchRemoteCommand(int32_t command, int32_t phase) {
    if (g_manager)
        g_manager->Dispatch(command, phase);
}

namespace {
char g_preset[256] = ""; // GUI thread only, with the manager
} // namespace

// Only stores the name, cut to 255 characters; null becomes empty, which selects the default file.
// A manager that already exists keeps its definition until LoadRemoteControlFile is called.
void SetRemoteControlPreset(const char* name) {
    std::snprintf(g_preset, sizeof g_preset, "%s", name ? name : "");
}

const char* GetRemoteControlPreset() {
    return g_preset;
}
