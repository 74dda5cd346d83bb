// The display modes the settings dialog offers, until the video preview brings its own: the
// five-row mode table, the settings of one mode for one usage (section "VideoOptiMode" of the
// settings file), the active mode and the switch between modes. Of the table only the
// compatibility mode (DrawDib) reports capabilities; the others report none, so they are listed
// nowhere and a switch to them fails. Tests install a table of their own.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Capability bits of a mode.
#define VMCAPS_DEINTERLACE 0x1
#define VMCAPS_CAPTURE_PREVIEW 0x2
#define VMCAPS_ARRANGER_PLAYBACK 0x4
#define VMCAPS_VBI 0x10
#define VMCAPS_ASK_ON_FAILURE 0x20

#define VIDEO_MODE_USAGE_CAPTURE 1
#define VIDEO_MODE_USAGE_PLAYBACK 2

struct tDeinterlaceModeEntry {
    GUID guid;
    char name[256];
};

struct _VideoOptiModeInfo {
    int modeId;
    UINT nameId; // display name (string resource)
    const char* shortName;
};

// The five rows in table order: 0 VfW, 6 D3dDraw, 4 DShowOverlay, 3 DShowVMR9, 5
// DShowDefaultRenderer.
const _VideoOptiModeInfo* GetVideoOptiModeTable(size_t* count);
const _VideoOptiModeInfo* FindVideoOptiMode(int modeId);
// The rows whose capabilities hold the purpose bit, in table order.
std::vector<_VideoOptiModeInfo> ListVideoModes(DWORD purposeBit);
// The display name of a mode ("unknown" for ids outside the table).
CString GetVideoModeDisplayName(int modeId);
// The table in its fixed order, the name a type's settings are stored under ("unknown" outside
// the table) and whether a type can be made here (false outside the table). The overlay mixer
// and the mixing renderer are each probed once per process; the DirectShow renderer mode counts
// only once the backend can make it.
const _VideoOptiModeInfo* VideoModeTable(size_t* count);
const char* GetVideoModeName(int modeType);
bool IsVideoModeAvailable(int modeType);
// Whether the Overlay Mixer and the Video Mixing Renderer 9 can be made in the process: each is
// tried once, the answer remembered.
bool IsOverlayMixerAvailable();
bool IsVMR9Available();
// The recorder shows the DirectShow renderer's pictures through the compatibility mode.
int RecorderVideoModeType(int modeType);

// What the modes can do and how the active mode is switched. Null members take the built-in
// behaviour.
struct tVideoModeBackend {
    DWORD (*capabilities)(int modeId);
    std::vector<tDeinterlaceModeEntry> (*deinterlaceModes)(int modeId);
    bool (*switchTo)(int modeId); // true when the active owner now shows the mode
    // The colour formats a bare mode of the type takes, first preferred; null member: none.
    std::vector<GUID> (*colourFormats)(int modeId);
    // Whether the backend can make a mode of the type; null member: only the built-in table.
    bool (*canCreate)(int modeId);
    // After a failed switch: the mode now active (-1: none); null member: the built-in choice.
    int (*fallback)(int failedModeId, bool reselect, const char* file, int line);
    // The active mode's type, -1 without one; and releasing it. Null members: the last switch.
    int (*activeMode)();
    void (*releaseActive)();
};
// The video preview's modes (null: the built-in table alone).
void SetVideoModeBackendServices(const tVideoModeBackend* backend);
inline void SetVideoModeBackendForTesting(const tVideoModeBackend* backend) {
    SetVideoModeBackendServices(backend);
}
DWORD GetVideoModeCaps(int modeId);
std::vector<tDeinterlaceModeEntry> GetDeinterlaceModes(int modeId);

// The in-memory copy of section "VideoOptiMode": key to value, ordered and case-sensitive. It
// is filled at start-up (built-in defaults, then the section) and written back at exit; used
// before that it loads itself from the settings file.
using VideoOptiModeMapType = std::map<std::string, std::string>;
VideoOptiModeMapType& VideoOptiModeMap();
// "Capture_DeinterlaceFlags" 133 and the capture deinterlace modes of the overlay mixer and the
// mixing renderer.
void FillVideoOptiModeDefaults(VideoOptiModeMapType& map);
// target becomes the defaults, then every "key=value" line of the section (at most 32766
// bytes; a longer section is cut and logged); a line without "=" gives its key an empty value.
void LoadVideoOptiModeSection(VideoOptiModeMapType& target, const VideoOptiModeMapType& defaults);
// Writes every entry with a value; false when a write failed.
bool SaveVideoOptiModeSection(const VideoOptiModeMapType& map);
// The same reading of section text ("key=value" lines ended by zero bytes) for given bytes.
void ParseVideoOptiModeSection(VideoOptiModeMapType& target, const char* text, size_t size);

// The settings key of a value: kindOnly "Playback_name" / "Capture_name", modeOnly
// "VfW_name", else "VfW_Playback_name".
std::string MakeVideoModeSettingsKey(int modeType, int kind, const char* name, bool kindOnly, bool modeOnly);

class CWoxVideoModeSettings {
public:
    CWoxVideoModeSettings() = default;
    // Loads the type's values for the kind and saves them again when destroyed.
    CWoxVideoModeSettings(int modeType, int kind);
    // A copy never saves on its own destruction.
    CWoxVideoModeSettings(const CWoxVideoModeSettings& other);
    CWoxVideoModeSettings& operator=(const CWoxVideoModeSettings& other);
    ~CWoxVideoModeSettings();

    void Load(int modeType, int kind, bool saveOnDestroy);
    // Load without saving on destruction; -1 clears the record.
    void SetModeAndUsage(int modeId, int usage) { Load(modeId, usage, false); }
    // Writes the values into the section's copy (when loaded); the deinterlace values only for a
    // mode that deinterlaces, the connection subtype only when known.
    bool Save() const;
    bool IsSet() const { return m_loaded; }
    int GetModeId() const { return m_modeType; }
    int GetUsage() const { return m_kind; }
    int GetDeinterlaceFlags() const { return m_deinterlaceFlags; }
    void SetDeinterlaceFlags(int flags) { m_deinterlaceFlags = flags; }
    const GUID& GetDeinterlaceMode() const { return m_deinterlaceMode; }
    void SetDeinterlaceMode(const GUID& g) { m_deinterlaceMode = g; }
    // When none is stored, the first colour format the mode takes.
    const GUID& GetConnectionSubtype() const;
    void SetConnectionSubtype(const GUID& g) { m_connectionSubtype = g; }
    // When none is stored, what an available mode answers (0 again on failure: asked next time).
    DWORD GetCaps() const;
    int GetPropertyFlags() const { return m_propertyFlags; }
    void SetPropertyFlags(int flags) { m_propertyFlags = flags & 0xFFFFF; }
    bool Equals(const CWoxVideoModeSettings& other) const;
    // Appends the type's deinterlace modes (nothing for a null list).
    void EnumDeinterlaceModes(std::vector<tDeinterlaceModeEntry>* list) const;
    // The table rows whose caps share a bit with the mask (capture kind for mask bit 0x2);
    // E_POINTER without a list.
    static HRESULT EnumVideoModes(std::vector<_VideoOptiModeInfo>* list, DWORD capsMask);
    static std::string MakeKey(int modeId, int usage, const char* name, bool usageOnly, bool modeOnly) {
        return MakeVideoModeSettingsKey(modeId, usage, name, usageOnly, modeOnly);
    }

private:
    int m_modeType = -1;
    int m_kind = 0;
    bool m_loaded = false;
    bool m_saveOnDestroy = false;
    int m_deinterlaceFlags = 0;
    GUID m_deinterlaceMode{};
    mutable GUID m_connectionSubtype{};
    mutable DWORD m_caps = 0;
    int m_propertyFlags = 0;
};

// The active display mode: false when none is active.
bool GetActiveVideoModeSettings(CWoxVideoModeSettings* out);
int GetActiveVideoModeId(); // -1 without one
// Releases the active display output (no mode is active afterwards).
void ReleaseActiveVideoOutput();
// Switches the active owner to the configured mode; false when the mode cannot be shown.
bool SwitchActiveVideoMode(int modeId);
// After a failed switch: selects the first mode for arranger playback that can be shown and, when
// reselect is set, stores it as the configured mode. Returns the mode now active (-1: none).
int SetVideoOptiModeFallback(int failedModeId, bool reselect, const char* file, int line);
// For tests: forgets the active mode.
void ResetVideoModesForTesting();

// The hardware video reader's figure (0x10000000 and above: high-resolution MPEG decoding in the
// graphics card). No reader of this platform decodes in the card: 0.
DWORD GetHardwareVideoReaderFigure();

// The operating system is Windows 6.0 (this platform reports 6.1: false).
bool IsWindows60();
