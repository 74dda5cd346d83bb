// Remote-control input: a key of a hand-held remote (a keyboard-like infrared receiver, media keys,
// a raw HID device or an X10 radio receiver) becomes one of 49 commands through the definition file
// the user chose, and goes to every window registered as a remote-control consumer. One
// program-wide manager holds the consumers, the loaded definition, the hold timer of the volume
// and wind keys and the X10 receiver. Everything runs on the GUI thread.
#pragma once

#include "RuViCore/CoreLists.h"

#include <windows.h>

#include <cstdint>
#include <list>

// The commands; their names are the section names of a definition file (case ignored).
enum RemoteCommand : int32_t {
    RC_NONE = 0,
    RC_VOLUME_UP = 1,
    RC_VOLUME_DOWN,
    RC_CHANNEL_UP,
    RC_CHANNEL_DOWN,
    RC_MUTE,
    RC_NR_0,
    RC_NR_1,
    RC_NR_2,
    RC_NR_3,
    RC_NR_4,
    RC_NR_5,
    RC_NR_6,
    RC_NR_7,
    RC_NR_8,
    RC_NR_9,
    RC_EXIT,
    RC_CURSOR_LEFT,
    RC_CURSOR_RIGHT,
    RC_CURSOR_UP,
    RC_CURSOR_DOWN,
    RC_PLAY,
    RC_REWIND,
    RC_FORWARD,
    RC_PAUSE,
    RC_STOP,
    RC_RECORD,
    RC_REPLAY,
    RC_SKIP,
    RC_ENTER,
    RC_DISPLAY,
    RC_VIDEOS,
    RC_LIVE_TV,
    RC_GUIDE,
    RC_POWER,
    RC_PC,
    RC_LBUTTON,
    RC_RBUTTON,
    RC_FILLED_HAND,
    RC_MOUSE_RIGHT,
    RC_MOUSE_RIGHT_UP,
    RC_MOUSE_RIGHT_DOWN,
    RC_MOUSE_LEFT,
    RC_MOUSE_LEFT_UP,
    RC_MOUSE_LEFT_DOWN,
    RC_MOUSE_UP,
    RC_MOUSE_DOWN,
    RC_AB_SWITCH,
    RC_MENU,
    RC_RETURN = 49
};

#define REMOTE_TYPE_NONE 0
#define REMOTE_TYPE_INFRARED 1
#define REMOTE_TYPE_X10 2

// Key phases handed to the consumers.
#define RC_PHASE_PRESSED 0
#define RC_PHASE_RELEASED (-1)

// Interval of the hold timer and the longest gap between repeats of a held key (ms).
#define RC_HOLD_INTERVAL 520

#define RC_X10_CODE_MAX 127
#define RC_DEFAULT_FILE "01_Default_IR.ini"

struct RemoteCommandEntry {
    TListNode rce_Node;
    int32_t rce_Command;                    // RemoteCommand
    char rce_X10Code[RC_X10_CODE_MAX + 1];  // the X10 code text meaning this command
    int32_t rce_MessageKind;                // 0x100, 0x319, 0xFF or 0
    int32_t rce_MessageParam;               // virtual key, application command or HID key code; -1 none
};

class RemoteControlDefinition {
public:
    RemoteControlDefinition();
    ~RemoteControlDefinition();
    RemoteControlDefinition(const RemoteControlDefinition&) = delete;
    RemoteControlDefinition& operator=(const RemoteControlDefinition&) = delete;

    // 1 when the file was read (or is the one loaded already), else 0 with no entries left.
    int Load(const char* path);
    void FreeEntries();
    bool IsLoaded() const { return (m_Flags & 1u) != 0; }
    const RemoteCommandEntry* First() const;
    const char* DisplayName() const { return m_DisplayName; }
    const char* Path() const { return m_Path; }
    int32_t Type() const { return m_Type; }
    uint32_t BytePositions() const { return m_BytePositions; }

private:
    char m_Path[260];
    char m_DisplayName[256];
    int32_t m_Type;
    TListHeader m_Entries;
    int32_t m_Count;
    uint32_t m_Flags;
    uint32_t m_BytePositions; // low word LowWordValue, high word HighWordValue; 0xFFFF unused
};

// A window that takes remote-control commands. Phase 0 pressed, -1 released; an X10 key passes
// the state its receiver reported.
class CRemoteControlConsumer {
public:
    virtual ~CRemoteControlConsumer() = default;
    virtual void OnRemoteControlCommand(int32_t command, int32_t phase) = 0;
};

class CX10RemoteControl;

class RemoteControlManager {
public:
    RemoteControlManager();
    ~RemoteControlManager();
    RemoteControlManager(const RemoteControlManager&) = delete;
    RemoteControlManager& operator=(const RemoteControlManager&) = delete;

    bool AddConsumer(CRemoteControlConsumer* consumer);
    bool RemoveConsumer(CRemoteControlConsumer* consumer);
    int LoadFile(const char* name);
    bool HandleInput(UINT message, LPARAM param, bool digitsAllowed);
    int32_t Lookup(UINT message, LPARAM param);
    int32_t FindByX10Code(const char* code) const;
    void RegisterInputDevices(HWND window);
    void Dispatch(int32_t command, int32_t phase);
    void OnHoldTimer(UINT_PTR id);
    void StopHoldTimer();
    UINT_PTR HoldTimer() const { return m_HoldTimer; }
    RemoteControlDefinition& Definition() { return m_Definition; }
    void SetX10(CX10RemoteControl* x10) { m_X10 = x10; }
    CX10RemoteControl* X10() const { return m_X10; }

private:
    int32_t LookupEntry(int32_t kind, int32_t param) const;
    int32_t LookupRawInput(LPARAM handle);
    bool BindUser32();
    void Hold(int32_t command);
    void ReleaseHeld();

    std::list<CRemoteControlConsumer*> m_Consumers;
    CX10RemoteControl* m_X10 = nullptr;
    UINT_PTR m_HoldTimer = 0;
    int32_t m_HeldCommand = 0;
    DWORD m_LastPress = 0;
    bool m_PressSent = false;
    RemoteControlDefinition m_Definition;
    HMODULE m_User32 = nullptr;
};

// The manager, made on first call (null only when it cannot be made).
RemoteControlManager* GetRemoteControlConsumers();
bool AddRemoteControlConsumer(CRemoteControlConsumer* consumer);
bool RemoveRemoteControlConsumer(CRemoteControlConsumer* consumer);
// Ends the hold timer and destroys the manager; nothing without one.
void StopRemoteControl();
// A definition file of the definition folder ("" the default file): 1, or 0.
int LoadRemoteControlFile(const char* name);
// 1 when the file exists and names a valid type; displayName (256 bytes) receives its display name.
int CheckRemoteControlFile(const char* path, char* displayName);
// message 0x100 with the virtual key, 0x319 with the application command, 0xFF with the raw-input
// handle: true when taken as a remote-control key (the caller swallows the message).
bool HandleRemoteInput(UINT message, LPARAM param, bool digitsAllowed);
int32_t LookupRemoteCommand(UINT message, LPARAM param);
int32_t FindRemoteCommandByX10Code(const char* code);
void RegisterRemoteInputDevices(HWND window);
void DispatchRemoteCommand(int32_t command, int32_t phase);
// The definition folder "RemoteControl/" of the "Default" data folder with its separator; the files
// shipped with the program are copied into it when it has none.
void GetRemoteControlFolder(char* buffer);
// The name of the file in "translation.ini" of its folder, else the file name with its extension.
void GetRemoteControlDisplayName(const char* path, char* buffer, int size);
// The command table: names by id, and the fixed order in which files are read.
const char* RemoteCommandName(int32_t command);
// The definition file chosen by the user (setting "RemoteControlPreset"), kept from start-up for
// the screens that load it; at most 255 characters are kept, "" when none is chosen.
void SetRemoteControlPreset(const char* name);
const char* GetRemoteControlPreset();
