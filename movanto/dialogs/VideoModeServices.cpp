#include "dialogs/VideoModeServices.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kSection[] = "VideoOptiMode";

const _VideoOptiModeInfo kModes[] = {
    {0, 3764, "VfW"},
    {6, 7468, "D3dDraw"},
    {4, 5197, "DShowOverlay"},
    {3, 3767, "DShowVMR9"},
    {5, 5276, "DShowDefaultRenderer"},
};

const tVideoModeBackend* g_backend = nullptr;
int g_activeMode = -1;

// DrawDib draws every picture into the monitor: arranger playback and capture preview.
DWORD BuiltInCaps(int modeId) {
    return modeId == 0 ? (VMCAPS_ARRANGER_PLAYBACK | VMCAPS_CAPTURE_PREVIEW) : 0;
}

std::string GuidText(const GUID& g) {
    char text[64];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool ParseGuid(const char* text, GUID* out) {
    unsigned long d1 = 0;
    unsigned d2 = 0, d3 = 0, b[8] = {};
    int used = 0;
    if (std::sscanf(text, "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                    &b[3], &b[4], &b[5], &b[6], &b[7], &used) != 11 ||
        text[used] != '\0')
        return false;
    out->Data1 = static_cast<uint32_t>(d1);
    out->Data2 = static_cast<uint16_t>(d2);
    out->Data3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        out->Data4[i] = static_cast<uint8_t>(b[i]);
    return true;
}

int ReadInt(const std::string& key, int def) {
    const CString v = CNelk4App::ReadSettingString(kSection, key.c_str(), "");
    if (v.IsEmpty())
        return def;
    return static_cast<int>(std::strtol(v.GetString(), nullptr, 10));
}

GUID ReadGuid(const std::string& key) {
    GUID g{};
    const CString v = CNelk4App::ReadSettingString(kSection, key.c_str(), "");
    if (v.IsEmpty() || !ParseGuid(v.GetString(), &g))
        return GUID{};
    return g;
}

bool IsNull(const GUID& g) {
    static const GUID kNull{};
    return std::memcmp(&g, &kNull, sizeof g) == 0;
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

void SetVideoModeBackendForTesting(const tVideoModeBackend* backend) {
    g_backend = backend;
}

DWORD GetVideoModeCaps(int modeId) {
    if (g_backend && g_backend->capabilities)
        return g_backend->capabilities(modeId);
    return BuiltInCaps(modeId);
}

std::vector<tDeinterlaceModeEntry> GetDeinterlaceModes(int modeId) {
    if (g_backend && g_backend->deinterlaceModes)
        return g_backend->deinterlaceModes(modeId);
    return {};
}

std::string CWoxVideoModeSettings::MakeKey(int modeId, int usage, const char* name, bool usageOnly,
                                           bool modeOnly) {
    const char* usageText = usage == VIDEO_MODE_USAGE_PLAYBACK ? "Playback" : "Capture";
    const _VideoOptiModeInfo* m = FindVideoOptiMode(modeId);
    const char* modeText = m ? m->shortName : "unknown";
    char key[256];
    if (usageOnly)
        std::snprintf(key, sizeof key, "%s_%s", usageText, name);
    else if (modeOnly)
        std::snprintf(key, sizeof key, "%s_%s", modeText, name);
    else
        std::snprintf(key, sizeof key, "%s_%s_%s", modeText, usageText, name);
    return key;
}

void CWoxVideoModeSettings::SetModeAndUsage(int modeId, int usage) {
    m_modeId = modeId;
    m_usage = usage;
    m_set = modeId != -1;
    m_caps = 0;
    if (!m_set) {
        m_deinterlaceFlags = 0x81;
        m_deinterlaceMode = GUID{};
        m_connectionSubtype = GUID{};
        m_propertyFlags = 0;
        return;
    }
    const int defaultFlags = usage == VIDEO_MODE_USAGE_PLAYBACK ? 0x81 : 0x85;
    m_deinterlaceFlags = ReadInt(MakeKey(modeId, usage, "DeinterlaceFlags", true, false), defaultFlags);
    m_deinterlaceMode = ReadGuid(MakeKey(modeId, usage, "DeinterlaceMode", false, false));
    m_connectionSubtype = ReadGuid(MakeKey(modeId, usage, "ConnectionSubtype", false, true));
    m_caps = static_cast<DWORD>(ReadInt(MakeKey(modeId, usage, "Caps", false, true), 0));
    m_propertyFlags = ReadInt(MakeKey(modeId, usage, "PropertyFlags", false, false), 0) & 0xFFFFF;
}

DWORD CWoxVideoModeSettings::GetCaps() const {
    if (m_set && m_caps == 0)
        m_caps = GetVideoModeCaps(m_modeId);
    return m_caps;
}

bool CWoxVideoModeSettings::Save() const {
    if (!m_set)
        return true;
    bool ok = true;
    const DWORD caps = GetCaps();
    if (caps & VMCAPS_DEINTERLACE) {
        ok = CNelk4App::WriteSettingString(
                 kSection, MakeKey(m_modeId, m_usage, "DeinterlaceMode", false, false).c_str(),
                 GuidText(m_deinterlaceMode).c_str()) &&
             ok;
        ok = CNelk4App::DoWriteSettingInt(kSection,
                                          MakeKey(m_modeId, m_usage, "DeinterlaceFlags", true, false).c_str(),
                                          m_deinterlaceFlags) &&
             ok;
    }
    if (!IsNull(m_connectionSubtype))
        ok = CNelk4App::WriteSettingString(
                 kSection, MakeKey(m_modeId, m_usage, "ConnectionSubtype", false, true).c_str(),
                 GuidText(m_connectionSubtype).c_str()) &&
             ok;
    ok = CNelk4App::DoWriteSettingInt(kSection, MakeKey(m_modeId, m_usage, "Caps", false, true).c_str(),
                                      static_cast<int>(caps)) &&
         ok;
    ok = CNelk4App::DoWriteSettingInt(
             kSection, MakeKey(m_modeId, m_usage, "PropertyFlags", false, false).c_str(), m_propertyFlags) &&
         ok;
    return ok;
}

bool CWoxVideoModeSettings::Equals(const CWoxVideoModeSettings& o) const {
    return m_modeId == o.m_modeId && m_usage == o.m_usage && m_deinterlaceFlags == o.m_deinterlaceFlags &&
           std::memcmp(&m_deinterlaceMode, &o.m_deinterlaceMode, sizeof(GUID)) == 0 &&
           std::memcmp(&m_connectionSubtype, &o.m_connectionSubtype, sizeof(GUID)) == 0 &&
           GetCaps() == o.GetCaps() && m_propertyFlags == o.m_propertyFlags;
}

bool GetActiveVideoModeSettings(CWoxVideoModeSettings* out) {
    if (g_activeMode < 0)
        return false;
    if (out)
        out->SetModeAndUsage(g_activeMode, VIDEO_MODE_USAGE_PLAYBACK);
    return true;
}

int GetActiveVideoModeId() {
    return g_activeMode;
}

void ReleaseActiveVideoOutput() {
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

int SetVideoOptiModeFallback(int failedModeId, bool reselect, const char* file, int line) {
    TraceLog("Called SetVideoOptiModeFallback (%d) from %s:%d\n", failedModeId, file ? file : "", line);
    for (const _VideoOptiModeInfo& m : ListVideoModes(VMCAPS_ARRANGER_PLAYBACK)) {
        if (m.modeId == failedModeId)
            continue;
        if (SwitchActiveVideoMode(m.modeId)) {
            if (reselect)
                CNelk4App::DoWriteSettingInt("Video", "VideoOptimizationMode", m.modeId);
            return m.modeId;
        }
    }
    return -1;
}

void ResetVideoModesForTesting() {
    g_activeMode = -1;
}

DWORD GetHardwareVideoReaderFigure() {
    return 0;
}

bool IsWindows60() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 6 && info.dwMinorVersion == 0;
}
