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

// What the modes can do and how the active mode is switched. Null members take the built-in
// behaviour.
struct tVideoModeBackend {
    DWORD (*capabilities)(int modeId);
    std::vector<tDeinterlaceModeEntry> (*deinterlaceModes)(int modeId);
    bool (*switchTo)(int modeId); // true when the active owner now shows the mode
};
void SetVideoModeBackendForTesting(const tVideoModeBackend* backend);
DWORD GetVideoModeCaps(int modeId);
std::vector<tDeinterlaceModeEntry> GetDeinterlaceModes(int modeId);

class CWoxVideoModeSettings {
public:
    CWoxVideoModeSettings() = default;
    // Sets mode and usage and loads that mode's stored values; -1 clears the record.
    void SetModeAndUsage(int modeId, int usage);
    // Writes the values back (when set).
    bool Save() const;
    bool IsSet() const { return m_set; }
    int GetModeId() const { return m_modeId; }
    int GetUsage() const { return m_usage; }
    int GetDeinterlaceFlags() const { return m_deinterlaceFlags; }
    void SetDeinterlaceFlags(int flags) { m_deinterlaceFlags = flags; }
    const GUID& GetDeinterlaceMode() const { return m_deinterlaceMode; }
    void SetDeinterlaceMode(const GUID& g) { m_deinterlaceMode = g; }
    const GUID& GetConnectionSubtype() const { return m_connectionSubtype; }
    DWORD GetCaps() const;
    int GetPropertyFlags() const { return m_propertyFlags; }
    void SetPropertyFlags(int flags) { m_propertyFlags = flags & 0xFFFFF; }
    bool Equals(const CWoxVideoModeSettings& other) const;
    // The settings key of a value: "%s_%s" by usage or by mode only, else "%s_%s_%s".
    static std::string MakeKey(int modeId, int usage, const char* name, bool usageOnly, bool modeOnly);

private:
    int m_modeId = -1;
    int m_usage = 0;
    bool m_set = false;
    int m_deinterlaceFlags = 0x81;
    GUID m_deinterlaceMode{};
    GUID m_connectionSubtype{};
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
