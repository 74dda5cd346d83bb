#include "WOXKnobTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

namespace {

constexpr char kKnobClass[] = "CWOX_Knob";
constexpr char kSpinClass[] = "CWOX_SpinButtonCtrl";

// One rectangle key for the same arrow of all three states.
void ReadArrowRect(CWOXIniFileReader* reader, const char* section, const char* key, RECT* rects, int first) {
    RECT value{};
    if (!ReadTemplateRect(reader, section, key, &value))
        return;
    for (int i = first; i < WOXSP_IMAGE_COUNT; i += 2)
        rects[i] = value;
}

} // namespace

bool RegisterKnobTemplateClass() {
    return RegisterControlTemplateClass(kKnobClass,
                                        MakeTemplateClassOps<WOXKnobTemplate, &ReadKnobTemplate>());
}

bool RegisterSpinButtonTemplateClass() {
    return RegisterControlTemplateClass(
        kSpinClass, MakeTemplateClassOps<WOXSpinButtonTemplate, &ReadSpinButtonTemplate>());
}

bool ReadKnobTemplate(CWOXIniFileReader* reader, const char* section, WOXKnobTemplate* record,
                      CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXKnobTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundKnobDib", "dibStandard");
    r.pPositionIndicatorDIB = entry->GetTemplateDIB(section, "postionIndicatorDib", "dibStandard");
    r.nRange[0] = 100;
    r.nRange[1] = 0;
    r.nRange[2] = 50;
    bool resolved = entry->ApplyBaseTemplate(section, kKnobClass, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    if (o & WOXK_OPT_INIT) {
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
        ReadTemplateRect(reader, section, "placement", &r.rcPlacement);
    }
    if (o & WOXK_OPT_POSITIONINDICATORDIB)
        ReadTemplateRect(reader, section, "PostionIndicatorDibPlacement", &r.rcPositionIndicatorPlacement);
    if (o & WOXK_OPT_PIVOTPOINT)
        ReadPointFromIni(reader, section, "pivotPoint", &r.ptPivot, &r.ptPivot);
    if (o & WOXK_OPT_KNOBDIB)
        ReadTemplateRect(reader, section, "knobDibPlacement", &r.rcKnobPlacement);
    if (o & WOXK_OPT_KNOBCOLOR) {
        r.crPen = ReadColorFromIni(reader, section, "colorPen", r.crPen);
        r.crDefault = ReadColorFromIni(reader, section, "colorDefault", r.crDefault);
    }
    if (o & WOXK_OPT_NEEDLEREDUCTION)
        r.nNeedleReduction = ReadDecimalFromIni(reader, section, "needleReduction", r.nNeedleReduction);
    return resolved;
}

bool ReadSpinButtonTemplate(CWOXIniFileReader* reader, const char* section, WOXSpinButtonTemplate* record,
                            CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXSpinButtonTemplate& r = *record;
    struct Image {
        const char* key;
        const char* defaultName;
    } const images[WOXSP_IMAGE_COUNT] = {
        {"defaultUpSpinButtonDib", "dibStandard"}, {"defaultDownSpinButtonDib", "dibStandard"},
        {"pressedUpSpinButtonDib", "dibPressed"},  {"pressedDownSpinButtonDib", "dibPressed"},
        {"highliteUpSpinButtonDib", "dibHilite"},  {"highliteDownSpinButtonDib", "dibHilite"},
    };
    for (int i = 0; i < WOXSP_IMAGE_COUNT; ++i)
        r.pDIBs[i] = entry->GetTemplateDIB(section, images[i].key, images[i].defaultName);
    bool resolved = entry->ApplyBaseTemplate(section, kSpinClass, record);

    // This class knows no options to add or remove.
    r.dwOptions = ReadFlagsFromIni(reader, section, "options", r.dwOptions);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    ReadTemplateRect(reader, section, "correction", &r.rcCorrection);
    if (r.dwOptions & WOXSP_OPT_SETDIBS) {
        ReadArrowRect(reader, section, "placementUp", r.rcPlacements, WOXSP_DEFAULT_UP);
        ReadArrowRect(reader, section, "placementDown", r.rcPlacements, WOXSP_DEFAULT_DOWN);
        ReadArrowRect(reader, section, "bordersUp", r.rcBorders, WOXSP_DEFAULT_UP);
        ReadArrowRect(reader, section, "bordersDown", r.rcBorders, WOXSP_DEFAULT_DOWN);
    }
    return resolved;
}
