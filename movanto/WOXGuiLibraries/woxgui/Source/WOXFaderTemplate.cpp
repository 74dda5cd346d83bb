/*
 * Fills a slider's template record from one ini section and registers the reader under the class
 * name. The bitmaps come from the cache entry first, then the base template is applied, and the
 * section's own keys are read last. An option word read from the section decides which groups of
 * keys are looked up. The two functions share only the class name, which serves both registration
 * and the base template lookup.
 */
#include "WOXFaderTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

namespace {

constexpr char kClassName[] = "CWOX_Fader";

} // namespace

bool RegisterFaderTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXFaderTemplate, &ReadFaderTemplate>());
}

bool ReadFaderTemplate(CWOXIniFileReader* reader, const char* section, WOXFaderTemplate* record,
                       CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXFaderTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundFaderDib", "dibStandard");
    r.pBackgroundDefaultDIB = entry->GetTemplateDIB(section, "backgroundDefaultFaderDib", "dibStandard");
    r.pThumbDIB = entry->GetTemplateDIB(section, "thumbFaderDib", "dibPressed");
    r.pThumbDefaultDIB = entry->GetTemplateDIB(section, "thumbDefaultFaderDib", "dibStandard");
    r.pThumbDisabledDIB = entry->GetTemplateDIB(section, "thumbDisabledFaderDib", "dibDisabled");
    r.pPositionIndicatorDIB = entry->GetTemplateDIB(section, "postionIndicatorDib", "dibStandard");
    // The result is kept until the end, so a base template that isn't found makes the function
    // return false but doesn't stop the section's own keys from being read.
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    // Each optional group below is read only when its bit is set here; otherwise its fields stay
    // as they are. With 0x2400, for example, the table reads thumbDIB.placement (0x400) and
    // thumbMargins (0x2000) and skips its other five rows. The flags key is the exception, read
    // whatever the options say.
    const DWORD o = ReadTemplateOptions(reader, section, &r);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    if (o & WOXF_OPT_PREGENERIC) {
        ReadTemplateGenericKeys(reader, section, &r);
    }
    if (o & WOXF_OPT_PREGENERICSTRUCT)
        ReadBitmapPaintInfoFromIni(&r.genericBackground, reader, section, "genericBackground");
    if (o & WOXF_OPT_PREGENERICSTRUCT_THUMB)
        ReadBitmapPaintInfoFromIni(&r.genericThumb, reader, section, "genericThumb");
    // Ties an option bit to its ini key and target rectangle. The pointers lead into the caller's
    // record, so the table is built anew on each call.
    struct Placement {
        DWORD option;
        const char* key;
        RECT* member;
    } const placements[] = {
        {WOXF_OPT_BKGDIB, "backgroundDIB.placement", &r.rcBackgroundPlacement},
        {WOXF_OPT_BKGDEF, "backgroundDefaultDIB.placement", &r.rcBackgroundDefaultPlacement},
        {WOXF_OPT_THUMBDIB, "thumbDIB.placement", &r.rcThumbPlacement},
        {WOXF_OPT_THUMBDEF, "thumbDIBDefault.placement", &r.rcThumbDefaultPlacement},
        {WOXF_OPT_THUMBDIS, "thumbDIBDisabled.placement", &r.rcThumbDisabledPlacement},
        {WOXF_OPT_THUMBMARGINS, "thumbMargins", &r.rcThumbMargins},
        {WOXF_OPT_THUMBAREAS, "thumbAreas", &r.rcThumbAreas},
    };
    for (const Placement& p : placements)
        if (o & p.option)
            ReadTemplateRect(reader, section, p.key, p.member);
    if (o & WOXF_OPT_MINTHUMBSIZE)
        r.nMinThumbSize = ReadIntFromIni(reader, section, "minThumbSize", r.nMinThumbSize);
    if (o & WOXF_OPT_POSITIONINDICATORDIB)
        ReadTemplateRect(reader, section, "postionIndicatorDib.placement", &r.rcPositionIndicatorPlacement);
    if (o & WOXF_OPT_PREGENERICSTRUCT_INDICATOR)
        ReadBitmapPaintInfoFromIni(&r.genericIndicator, reader, section, "genericIndicator");
    return resolved;
}
