/*
 * Fills the records of the hue wheel and the colour table from an ini section and registers both
 * readers with the template cache. Each reader takes the background bitmap and the base template
 * first, then lets the option word choose which keys may replace what the record holds. The two
 * differ in how they treat a base that is not found: the wheel reports it to the caller, the table
 * does not.
 */
#include "WOXColorPickerTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

namespace {

constexpr char kWheelClass[] = "CWOX_ColorWheel";
constexpr char kTableClass[] = "CWOX_FarbTafelCtrl";

} // namespace

bool RegisterColorWheelTemplateClass() {
    return RegisterControlTemplateClass(
        kWheelClass, MakeTemplateClassOps<WOXColorWheelTemplate, &ReadColorWheelTemplate>());
}

bool RegisterFarbTafelTemplateClass() {
    return RegisterControlTemplateClass(kTableClass,
                                        MakeTemplateClassOps<WOXFarbTafelTemplate, &ReadFarbTafelTemplate>());
}

bool ReadColorWheelTemplate(CWOXIniFileReader* reader, const char* section, WOXColorWheelTemplate* record,
                            CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXColorWheelTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundKnobDib", "dibStandard");
    bool resolved = entry->ApplyBaseTemplate(section, kWheelClass, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    if (o & WOXCW_OPT_INIT)
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    if (o & WOXCW_OPT_RETICLE_GRAPHICS)
        ReadTemplateRect(reader, section, "reticle.placement", &r.rcReticlePlacement);
    // The current value is passed as the fallback, so a missing key keeps the base's colour.
    if (o & WOXCW_OPT_BACKGROUND_COLOR)
        r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
    if (o & WOXCW_OPT_LINE_COLOR)
        r.crLine = ReadColorFromIni(reader, section, "lineColor", r.crLine);
    // The offset does not keep a base's value: a missing key gives 0.
    if (o & WOXCW_OPT_RETICLE_OFFSET)
        r.nReticleOffset = ReadIntFromIni(reader, section, "reticleOffset", 0);
    if (o & WOXCW_OPT_SET_L_VALUE) {
        // The key counts in 255ths: 128 gives about 0.502. Values from 255 up become 1 and those
        // from 0 down become 0, which keeps the field within 0 to 1; a missing key stands for 255,
        // full lightness.
        int value = ReadIntFromIni(reader, section, "lValue", 255);
        r.fLightness = value >= 255 ? 1.0f : value <= 0 ? 0.0f : static_cast<float>(value) / 255.0f;
    }
    return resolved;
}

bool ReadFarbTafelTemplate(CWOXIniFileReader* reader, const char* section, WOXFarbTafelTemplate* record,
                           CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXFarbTafelTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundFarbTafelDib", "dibStandard");
    // A base not found yet is not waited for: the template counts as resolved either way.
    entry->ApplyBaseTemplate(section, kTableClass, record);

    ReadTemplateOptions(reader, section, &r);
    // Without this bit both placement and flags stay as the base or the record's defaults left
    // them.
    if (r.dwOptions & WOXFTC_OPTION_INIT) {
        ReadTemplateRect(reader, section, "placement", &r.rcPlacement);
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    }
    return true;
}
