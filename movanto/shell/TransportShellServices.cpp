/*
 * Supplies the table of shell functions that the transport calls for skins, fonts, counters and
 * info texts. RegisterTransportShellServices hands over the table's address; the small adapters
 * above it fit existing shell functions to the table's entries.
 */
#include "shell/TransportShellServices.h"

#include "audio/TransportServices.h"
#include "core/AppServices.h"
#include "shell/MainFrameServices.h"
#include "shell/ProgramFonts.h"
#include "core/ProgramOptionBits.h"
#include "shell/ProgramSettings.h"
#include "shell/SkinFileNames.h"
#include "shell/UsageCounters.h"

namespace {

void ApplySkin(CString& path) {
    ApplySkinToFileName(path);
}

const char* FontName() {
    return GetProgramFontName(0);
}

void CountUsage(const char* name, const char* section, int flags, int value, int count) {
    // Without a counter store the use is dropped.
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(name, section, flags, value, count);
}

// The values as the settings loaded them; their defaults before.
int32_t PreviewParameter(int kind) {
    // Before the settings are loaded, kind 0 gives 3 and the other kinds give 1; afterwards an
    // unknown kind gives 0.
    if (!ProgramSettings)
        return kind == 0 ? 3 : 1;
    switch (kind) {
    case 0:
        return ProgramValues.pv_PreviewParameter0;
    case 1:
        return ProgramValues.pv_PreviewParameter1;
    case 2:
        return ProgramValues.pv_PreviewParameter2;
    default:
        return 0;
    }
}

uint32_t BasicSettingFlags() {
    return ProgramSettings ? static_cast<uint32_t>(ProgramValues.pv_BasicsettingFlags) : 0u;
}

void InfoText(const char* text) {
    const TMainFrameDuties* duties = GetMainFrameDuties();
    if (duties && duties->setInfoText)
        duties->setInfoText(text);
    else
        SetMainFrameInfoText(text);
}

bool ToolTipsSuppressed() {
    // The option bit means that tips are shown, so the answer is inverted.
    return (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS) == 0;
}

} // namespace

void RegisterTransportShellServices() {
    // Static, because its address is passed on. The entries are matched by position and must keep
    // the order of the struct's fields.
    static const TTransportShellServices services{
        GetActiveSkinNumber, ApplySkin,         FontName,          CountUsage,
        PreviewParameter,    BasicSettingFlags, GetShortcutText,   ShowMainFramePopupMenu,
        GetMainFrameToolTip, InfoText,          ToolTipsSuppressed};
    SetTransportShellServices(&services);
}
