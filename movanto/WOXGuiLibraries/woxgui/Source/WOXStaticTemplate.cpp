#include "WOXStaticTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

namespace {

constexpr char kClassName[] = "CWOX_Static";

} // namespace

bool RegisterStaticTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXStaticTemplate, &ReadStaticTemplate>());
}

bool ReadStaticTemplate(CWOXIniFileReader* reader, const char* section, WOXStaticTemplate* record,
                        CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXStaticTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundStaticDib", "dibStandard");
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    r.nTextHeight = ReadIntFromIni(reader, section, "textHeight", r.nTextHeight);
    r.crText = ReadColorFromIni(reader, section, "textColor", r.crText);
    ReadTemplateRect(reader, section, "placement", &r.rcPlacement);
    if (o & WOXS_OPT_PREGENERIC) {
        ReadTemplateGenericKeys(reader, section, &r);
    }
    if (o & WOXS_OPT_PREGENERICSTRUCT)
        ReadBitmapPaintInfoFromIni(&r.genericStruct, reader, section, "genericStruct");
    if (o & WOXS_OPT_SETFONT)
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
    if (o & WOXS_OPT_BKGCOLOR)
        r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
    if (o & WOXS_OPT_DISABLEDCOLOR)
        r.crDisabled = ReadColorFromIni(reader, section, "disabledColor", r.crDisabled);
    if (o & WOXS_OPT_ACTIVECOLOR)
        r.crActive = ReadColorFromIni(reader, section, "activeColor", r.crActive);
    if (o & WOXS_OPT_SETTEXTOFFSET)
        ReadTemplateRect(reader, section, "textOffset", &r.rcTextOffset);
    if (o & WOXS_OPT_MINTEXTEXT)
        ReadTemplateSize(reader, section, "minimumTextExtend", &r.szMinTextExtent);
    if (o & WOXS_OPT_MAXTEXTEXT)
        ReadTemplateSize(reader, section, "maximumTextExtend", &r.szMaxTextExtent);
    ReadTemplateIconKeys(reader, section, record, entry, o,
                         WOXIconOptionBits{WOXS_OPT_SETICONDIB, WOXS_OPT_SETICONINDEX, WOXS_OPT_SETICONOFFSET,
                                           WOXS_OPT_SETICONANIMATION});
    if (o & WOXS_OPT_SETDRAWTEXTFLAGS)
        r.dwTextFormat = ReadFlagsFromIni(reader, section, "textFormat", r.dwTextFormat);
    return resolved;
}
