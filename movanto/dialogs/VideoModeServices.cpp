/*
 * Keeps the fixed table of video modes, the id of the active one and the settings per mode, and
 * asks a registered backend for whatever depends on the real output. Every backend function is
 * optional; where one is absent, a built-in answer applies. Settings travel through one map in
 * memory: the first access fills it with defaults and lays the stored section over them, settings
 * objects read from it and save back into it, and SaveVideoOptiModeSection alone writes it out to
 * the section. Switching and fallback share the active id, where -1 means no mode.
 */
#include "dialogs/VideoModeServices.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"

#include <objbase.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace {

const char kSection[] = "VideoOptiMode";

// Mode id, string resource of the display name, short name. The short names form the settings
// keys, so renaming one loses the values stored under it. The order counts too: lists follow it
// and the fallback tries modes in it.
const _VideoOptiModeInfo kModes[] = {
    {0, 3764, "VfW"},
    {6, 7468, "D3dDraw"},
    {4, 5197, "DShowOverlay"},
    {3, 3767, "DShowVMR9"},
    {5, 5276, "DShowDefaultRenderer"},
};

// Only the pointer is kept, so the table must stay alive while registered. It may be null, and so
// may each function in it; test both before a call.
const tVideoModeBackend* g_backend = nullptr;
// Answers for the active mode only while the backend supplies no activeMode function.
int g_activeMode = -1;

// DrawDib draws every picture into the monitor: arranger playback and capture preview.
DWORD BuiltInCaps(int modeId) {
    return modeId == 0 ? (VMCAPS_ARRANGER_PLAYBACK | VMCAPS_CAPTURE_PREVIEW) : 0;
}

// The registry form through the system's conversions: braces, upper-case digits.
std::string GuidText(const GUID& g) {
    LPOLESTR wide = nullptr;
    if (FAILED(StringFromCLSID(g, &wide)) || !wide)
        return std::string();
    std::string text;
    // The text of a class id is plain ASCII, so narrowing each character loses nothing.
    for (LPOLESTR p = wide; *p; ++p)
        text += static_cast<char>(*p);
    CoTaskMemFree(wide);
    return text;
}

// Writes to out only on success. Empty text, the state of a key that was never set, fails here
// without a system call.
bool ParseGuid(const std::string& text, GUID* out) {
    if (text.empty() || text.size() > 64)
        return false;
    std::vector<OLECHAR> wide(text.begin(), text.end());
    // CLSIDFromString reads up to a terminating zero, which the copied range does not include.
    wide.push_back(0);
    GUID g{};
    if (FAILED(CLSIDFromString(wide.data(), &g)))
        return false;
    *out = g;
    return true;
}

// Only a whole number (surrounding blanks allowed) counts; anything else gives the default.
int ParseInt(const std::string& text, int def) {
    if (text.empty())
        return def;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // The first test catches text without digits, the second a number too large for long.
    if (end == begin || errno == ERANGE)
        return def;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    // Anything left after the blanks rejects the whole text: "12 " gives 12, "12x" gives the
    // default. The range test matters where long is wider than 32 bits.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return def;
    return static_cast<int>(v);
}

// Settings key to text value, shared by all settings objects. Changes stay in memory until
// SaveVideoOptiModeSection runs.
VideoOptiModeMapType g_map;
bool g_mapLoaded = false;

// Loads on first use. The flag is set inside LoadVideoOptiModeSection, which recognises g_map by
// its address.
VideoOptiModeMapType& LoadedMap() {
    if (!g_mapLoaded) {
        VideoOptiModeMapType defaults;
        FillVideoOptiModeDefaults(defaults);
        LoadVideoOptiModeSection(g_map, defaults);
    }
    return g_map;
}

int ReadInt(const std::string& key, int def) {
    // Looking up a missing key inserts it with an empty value. That reads as the default here, and
    // SaveVideoOptiModeSection skips empty values, so a mere read leaves no trace in the stored
    // section.
    return ParseInt(LoadedMap()[key], def);
}

// A missing or malformed value gives the null GUID, which the settings class treats as "not
// chosen".
GUID ReadGuid(const std::string& key) {
    GUID g{};
    if (!ParseGuid(LoadedMap()[key], &g))
        return GUID{};
    return g;
}

void WriteValue(const std::string& key, const std::string& value) {
    LoadedMap()[key] = value;
}

void WriteInt(const std::string& key, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    WriteValue(key, text);
}

bool IsNull(const GUID& g) {
    // A GUID has no padding bytes, so comparing raw memory is exact.
    static const GUID kNull{};
    return std::memcmp(&g, &kNull, sizeof g) == 0;
}

// The DirectShow filters behind the overlay and mixing-renderer modes, probed once each.
const CLSID kOverlayMixer = {0xCD8743A1, 0x3736, 0x11D0, {0x9E, 0x69, 0x00, 0xC0, 0x4F, 0xD7, 0xC1, 0x5B}};
const CLSID kVmr9 = {0x51B4ABF3, 0x748F, 0x4E3B, {0xA2, 0x76, 0xC8, 0x28, 0x33, 0x0E, 0x92, 0x6A}};

struct FilterProbe {
    bool tried = false;
    bool available = false;
};

bool ProbeFilter(FilterProbe& probe, const CLSID& clsid) {
    if (!probe.tried) {
        // Set before the attempt, so a failure is remembered as well and not retried until the
        // probes are reset. COM must therefore be initialised on the calling thread before the
        // first probe.
        probe.tried = true;
        IUnknown* object = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&object))) &&
            object) {
            object->Release();
            probe.available = true;
        }
    }
    return probe.available;
}

FilterProbe g_overlayProbe, g_vmr9Probe;

// False without a backend, which makes mode 5 unavailable then.
bool BackendCanCreate(int modeId) {
    return g_backend && g_backend->canCreate && g_backend->canCreate(modeId);
}

} // namespace

const _VideoOptiModeInfo* GetVideoOptiModeTable(size_t* count) {
    if (count)
        *count = sizeof kModes / sizeof kModes[0];
    return kModes;
}

const _VideoOptiModeInfo* FindVideoOptiMode(int modeId) {
    for (const _VideoOptiModeInfo& m : kModes)
        if (m.modeId == modeId)
            return &m;
    return nullptr;
}

// Keeps table order. A mode matches when it has at least one bit of the mask. Without a backend
// only mode 0 has capabilities, so the list holds that mode or nothing.
std::vector<_VideoOptiModeInfo> ListVideoModes(DWORD purposeBit) {
    std::vector<_VideoOptiModeInfo> list;
    for (const _VideoOptiModeInfo& m : kModes)
        if (GetVideoModeCaps(m.modeId) & purposeBit)
            list.push_back(m);
    return list;
}

CString GetVideoModeDisplayName(int modeId) {
    const _VideoOptiModeInfo* m = FindVideoOptiMode(modeId);
    return m ? CString(LoadResString(m->nameId)) : CString("unknown");
}

// Null removes the backend and brings the built-in answers back. The active id and the loaded
// settings are left as they are.
void SetVideoModeBackendServices(const tVideoModeBackend* backend) {
    NoteServiceSeam("SetVideoModeBackendServices", backend != nullptr);
    g_backend = backend;
    NoteServiceTableSource("SetVideoModeBackendServices", [] { return g_backend; });
}

DWORD GetVideoModeCaps(int modeId) {
    // The backend's answer replaces the built-in one entirely, for mode 0 too; the two are not
    // combined.
    if (g_backend && g_backend->capabilities)
        return g_backend->capabilities(modeId);
    return BuiltInCaps(modeId);
}

std::vector<tDeinterlaceModeEntry> GetDeinterlaceModes(int modeId) {
    if (g_backend && g_backend->deinterlaceModes)
        return g_backend->deinterlaceModes(modeId);
    return {};
}

const _VideoOptiModeInfo* VideoModeTable(size_t* count) {
    return GetVideoOptiModeTable(count);
}

const char* GetVideoModeName(int modeType) {
    const _VideoOptiModeInfo* m = FindVideoOptiMode(modeType);
    return m ? m->shortName : "unknown";
}

bool IsOverlayMixerAvailable() {
    return ProbeFilter(g_overlayProbe, kOverlayMixer);
}

bool IsVMR9Available() {
    return ProbeFilter(g_vmr9Probe, kVmr9);
}

// Modes 0 and 6 count as present without a test, 4 and 3 depend on a filter that can be created,
// and 5 on the backend. An unknown id is unavailable.
bool IsVideoModeAvailable(int modeType) {
    switch (modeType) {
    case 0:
    case 6:
        return true;
    case 4:
        return IsOverlayMixerAvailable();
    case 3:
        return IsVMR9Available();
    case 5:
        return BackendCanCreate(5);
    default:
        return false;
    }
}

// Mode 5 becomes mode 0; every other id passes through unchecked.
int RecorderVideoModeType(int modeType) {
    return modeType == 5 ? 0 : modeType;
}

VideoOptiModeMapType& VideoOptiModeMap() {
    return LoadedMap();
}

void FillVideoOptiModeDefaults(VideoOptiModeMapType& map) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", 133L);
    // With kindOnly set the mode name is left out of the key, so -1 serves as mode and the key is
    // "Capture_DeinterlaceFlags".
    map[MakeVideoModeSettingsKey(-1, VIDEO_MODE_USAGE_CAPTURE, "DeinterlaceFlags", true, false)] = text;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // If the version query fails this is false, and the two mode defaults below are still set.
    const bool windows9x = GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    if (!windows9x) {
        const GUID overlay = {0x7A68FEBA, 0x91B2, 0x47EA, {0xB3, 0xC2, 0x27, 0x34, 0xF7, 0xEE, 0x27, 0x58}};
        const GUID vmr9 = {0x7249B9CE, 0x2B21, 0x4757, {0xAB, 0xD7, 0x02, 0xF1, 0x94, 0x7C, 0x13, 0xF8}};
        map[MakeVideoModeSettingsKey(4, VIDEO_MODE_USAGE_CAPTURE, "DeinterlaceMode", false, false)] =
            GuidText(overlay);
        map[MakeVideoModeSettingsKey(3, VIDEO_MODE_USAGE_CAPTURE, "DeinterlaceMode", false, false)] =
            GuidText(vmr9);
    }
}

// Reads strings of the form key=value, each ended by a zero, up to an empty string or size.
// "A=1\0B\0\0" sets A to "1" and B to an empty text. Existing entries are overwritten and others
// kept, which is how stored values override defaults.
void ParseVideoOptiModeSection(VideoOptiModeMapType& target, const char* text, size_t size) {
    size_t pos = 0;
    while (text && pos < size && text[pos] != '\0') {
        size_t end = pos;
        while (end < size && text[end] != '\0')
            ++end;
        const std::string line(text + pos, end - pos);
        // Splits at the first '=', so a value may itself contain that character.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            target[line] = std::string();
        else
            target[line.substr(0, eq)] = line.substr(eq + 1);
        // This can step one past size when the last string has no zero; the loop condition tests
        // pos before reading.
        pos = end + 1;
    }
}

void LoadVideoOptiModeSection(VideoOptiModeMapType& target, const VideoOptiModeMapType& defaults) {
    target = defaults;
    // Marks the shared map as loaded even when a caller loads it directly; otherwise the next
    // LoadedMap call would load again and discard changes made since.
    if (&target == &g_map)
        g_mapLoaded = true;
    std::vector<char> buffer(32766, '\0');
    const DWORD n =
        CAppServices::ReadSettingSectionRaw(kSection, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A section that did not fit comes back cut at size - 2 (its last line may be partial).
    if (n >= buffer.size() - 2)
        TraceLog("WoxVideoMode: section %s is longer than %u bytes, the rest is not read\n", kSection,
                 static_cast<unsigned>(buffer.size()));
    ParseVideoOptiModeSection(target, buffer.data(), std::min<size_t>(n, buffer.size()));
}

bool SaveVideoOptiModeSection(const VideoOptiModeMapType& map) {
    bool ok = true;
    // The write stands before "&& ok", so one failure does not stop the remaining entries. An
    // empty value is skipped, not erased: whatever is stored under that key stays.
    for (const auto& [key, value] : map)
        if (!value.empty() && !key.empty())
            ok = CAppServices::WriteSettingString(kSection, key.c_str(), value.c_str()) && ok;
    return ok;
}

// For mode 4, playback and name "X" the key is "DShowOverlay_Playback_X", with kindOnly
// "Playback_X", with modeOnly "DShowOverlay_X". kindOnly wins if both are set, and a kind other
// than playback counts as capture.
std::string MakeVideoModeSettingsKey(int modeType, int kind, const char* name, bool kindOnly, bool modeOnly) {
    const char* kindText = kind == VIDEO_MODE_USAGE_PLAYBACK ? "Playback" : "Capture";
    const char* modeText = GetVideoModeName(modeType);
    std::string key;
    if (kindOnly)
        key = std::string(kindText) + "_" + name;
    else if (modeOnly)
        key = std::string(modeText) + "_" + name;
    else
        key = std::string(modeText) + "_" + kindText + "_" + name;
    return key;
}

// Objects built this way write themselves back to the map when destroyed, temporaries included.
CWoxVideoModeSettings::CWoxVideoModeSettings(int modeType, int kind) {
    Load(modeType, kind, true);
}

// A copy never saves on destruction, so a passing copy cannot overwrite newer values in the map
// with its old ones.
CWoxVideoModeSettings::CWoxVideoModeSettings(const CWoxVideoModeSettings& o)
    : m_modeType(o.m_modeType), m_kind(o.m_kind), m_loaded(o.m_loaded), m_saveOnDestroy(false),
      m_deinterlaceFlags(o.m_deinterlaceFlags), m_deinterlaceMode(o.m_deinterlaceMode),
      m_connectionSubtype(o.m_connectionSubtype), m_caps(o.m_caps), m_propertyFlags(o.m_propertyFlags) {}

CWoxVideoModeSettings& CWoxVideoModeSettings::operator=(const CWoxVideoModeSettings& o) {
    if (this != &o) {
        // The target keeps its own save behaviour; only the settings are taken over.
        const bool keepSave = m_saveOnDestroy;
        m_modeType = o.m_modeType;
        m_kind = o.m_kind;
        m_loaded = o.m_loaded;
        m_deinterlaceFlags = o.m_deinterlaceFlags;
        m_deinterlaceMode = o.m_deinterlaceMode;
        m_connectionSubtype = o.m_connectionSubtype;
        m_caps = o.m_caps;
        m_propertyFlags = o.m_propertyFlags;
        m_saveOnDestroy = keepSave;
    }
    return *this;
}

CWoxVideoModeSettings::~CWoxVideoModeSettings() {
    if (m_loaded && m_saveOnDestroy)
        Save();
}

// Replaces the current state without saving it first. Mode -1 means no mode: all values are
// cleared, and Save and the destructor then write nothing.
void CWoxVideoModeSettings::Load(int modeType, int kind, bool saveOnDestroy) {
    m_modeType = modeType;
    m_kind = kind;
    m_saveOnDestroy = saveOnDestroy;
    m_loaded = modeType != -1;
    m_caps = 0;
    if (!m_loaded) {
        m_deinterlaceFlags = 0;
        m_deinterlaceMode = GUID{};
        m_connectionSubtype = GUID{};
        m_propertyFlags = 0;
        return;
    }
    m_deinterlaceFlags = ReadInt(MakeKey(modeType, kind, "DeinterlaceFlags", true, false), 129);
    m_deinterlaceMode = ReadGuid(MakeKey(modeType, kind, "DeinterlaceMode", false, false));
    m_connectionSubtype = ReadGuid(MakeKey(modeType, kind, "ConnectionSubtype", false, true));
    m_caps = static_cast<DWORD>(ReadInt(MakeKey(modeType, kind, "Caps", false, true), 0));
    // Only the low 20 bits are kept: 0x123456 becomes 0x23456.
    m_propertyFlags = ReadInt(MakeKey(modeType, kind, "PropertyFlags", false, false), 0) & 0xFFFFF;
}

DWORD CWoxVideoModeSettings::GetCaps() const {
    // Zero means "not known yet", so the mode is asked at the first need and the result kept. A
    // nonzero value from the settings is used as it is, without asking. An unavailable mode is not
    // queried and stays at 0.
    if (m_loaded && m_caps == 0 && FindVideoOptiMode(m_modeType) && IsVideoModeAvailable(m_modeType))
        m_caps = GetVideoModeCaps(m_modeType);
    return m_caps;
}

const GUID& CWoxVideoModeSettings::GetConnectionSubtype() const {
    if (m_loaded && IsNull(m_connectionSubtype) && FindVideoOptiMode(m_modeType) && g_backend &&
        g_backend->colourFormats) {
        // With no stored choice, the first format the backend lists becomes the choice, and a
        // later Save writes it out.
        const std::vector<GUID> formats = g_backend->colourFormats(m_modeType);
        if (!formats.empty())
            m_connectionSubtype = formats.front();
    }
    return m_connectionSubtype;
}

// Appends to the list without clearing it, unlike EnumVideoModes.
void CWoxVideoModeSettings::EnumDeinterlaceModes(std::vector<tDeinterlaceModeEntry>* list) const {
    if (!list || !FindVideoOptiMode(m_modeType))
        return;
    for (const tDeinterlaceModeEntry& e : GetDeinterlaceModes(m_modeType))
        list->push_back(e);
}

HRESULT CWoxVideoModeSettings::EnumVideoModes(std::vector<_VideoOptiModeInfo>* list, DWORD capsMask) {
    if (!list)
        return E_POINTER;
    list->clear();
    // The capture bit decides which kind of settings is read, even if playback bits are in the
    // mask as well.
    const int kind =
        (capsMask & VMCAPS_CAPTURE_PREVIEW) ? VIDEO_MODE_USAGE_CAPTURE : VIDEO_MODE_USAGE_PLAYBACK;
    for (const _VideoOptiModeInfo& m : kModes) {
        // Each object saves itself at the end of its pass, so capabilities found here land in the
        // settings map and need not be asked for again.
        const CWoxVideoModeSettings settings(m.modeId, kind);
        if (settings.GetCaps() & capsMask)
            list->push_back(m);
    }
    return S_OK;
}

// Writes to the map in memory only. An object without a mode has nothing to write and still
// reports success.
bool CWoxVideoModeSettings::Save() const {
    if (!m_loaded)
        return true;
    const DWORD caps = GetCaps();
    // Modes that cannot deinterlace leave the deinterlace entries in the map untouched.
    if (caps & VMCAPS_DEINTERLACE) {
        WriteValue(MakeKey(m_modeType, m_kind, "DeinterlaceMode", false, false), GuidText(m_deinterlaceMode));
        WriteInt(MakeKey(m_modeType, m_kind, "DeinterlaceFlags", true, false), m_deinterlaceFlags);
    }
    // A null subtype is not written, so one already in the map remains.
    if (!IsNull(m_connectionSubtype))
        WriteValue(MakeKey(m_modeType, m_kind, "ConnectionSubtype", false, true),
                   GuidText(m_connectionSubtype));
    // The cast survives the round trip: 0x80000000 is stored as -2147483648, and Load casts it
    // back to the same bits.
    WriteInt(MakeKey(m_modeType, m_kind, "Caps", false, true), static_cast<int>(caps));
    WriteInt(MakeKey(m_modeType, m_kind, "PropertyFlags", false, false), m_propertyFlags);
    return true;
}

// Leaves out whether the objects are loaded or save on destruction. Capabilities go through
// GetCaps, so a value not fetched yet does not count as a difference.
bool CWoxVideoModeSettings::Equals(const CWoxVideoModeSettings& o) const {
    return m_modeType == o.m_modeType && m_kind == o.m_kind && m_deinterlaceFlags == o.m_deinterlaceFlags &&
           std::memcmp(&m_deinterlaceMode, &o.m_deinterlaceMode, sizeof(GUID)) == 0 &&
           std::memcmp(&m_connectionSubtype, &o.m_connectionSubtype, sizeof(GUID)) == 0 &&
           GetCaps() == o.GetCaps() && m_propertyFlags == o.m_propertyFlags;
}

// Without an active mode it returns false and leaves out untouched. A null out is allowed and
// turns the call into a plain test.
bool GetActiveVideoModeSettings(CWoxVideoModeSettings* out) {
    const int active = GetActiveVideoModeId();
    if (active < 0)
        return false;
    if (out)
        out->SetModeAndUsage(active, VIDEO_MODE_USAGE_PLAYBACK);
    return true;
}

int GetActiveVideoModeId() {
    if (g_backend && g_backend->activeMode)
        return g_backend->activeMode();
    return g_activeMode;
}

void ReleaseActiveVideoOutput() {
    if (g_backend && g_backend->releaseActive)
        g_backend->releaseActive();
    // Cleared even when the backend did the release, so no old id shows up if that backend is
    // removed later.
    g_activeMode = -1;
}

bool SwitchActiveVideoMode(int modeId) {
    bool ok;
    if (g_backend && g_backend->switchTo)
        ok = g_backend->switchTo(modeId);
    else
        ok = (GetVideoModeCaps(modeId) & VMCAPS_ARRANGER_PLAYBACK) != 0;
    if (ok)
        g_activeMode = modeId;
    return ok;
}

// Takes the first other mode, in table order, that can be switched to, and returns its id or -1.
// Without a backend a failed mode 3 leads to mode 0, while a failed mode 0 gives -1, as no other
// mode has capabilities. With reselect the new mode is also stored as the user's setting.
int SetVideoOptiModeFallback(int failedModeId, bool reselect, const char* file, int line) {
    if (g_backend && g_backend->fallback)
        return g_backend->fallback(failedModeId, reselect, file, line);
    TraceLog("Called SetVideoOptiModeFallback (%d) from %s:%d\n", failedModeId, file ? file : "", line);
    for (const _VideoOptiModeInfo& m : ListVideoModes(VMCAPS_ARRANGER_PLAYBACK)) {
        if (m.modeId == failedModeId)
            continue;
        if (SwitchActiveVideoMode(m.modeId)) {
            if (reselect)
                CAppServices::DoWriteSettingInt("Video", "VideoOptimizationMode", m.modeId);
            return m.modeId;
        }
    }
    return -1;
}

// Unsaved settings are dropped and the next access reads the section again. The registered backend
// stays.
void ResetVideoModesForTesting() {
    g_activeMode = -1;
    g_map.clear();
    g_mapLoaded = false;
    g_overlayProbe = FilterProbe{};
    g_vmr9Probe = FilterProbe{};
}

DWORD GetHardwareVideoReaderFigure() {
    return 0;
}

bool IsWindows60() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return false;
    // True for version 6.0 alone; 6.1 and later give false.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6 && info.dwMinorVersion == 0;
}
