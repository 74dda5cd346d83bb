/*
 * Fills the record of the framed caption area from one ini section and registers that reader with
 * the template cache. The bitmap and the base template are fetched before the section's own keys,
 * so those keys overwrite what a base has put in the record. After that the record's option word
 * picks the groups of keys to read; a group whose bit is clear leaves its fields as they stand.
 * Some groups also set flag or option bits themselves, so the order of the blocks matters.
 */
#include "WOXColorFrameTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateKeyFamilies.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

namespace {

constexpr char kClassName[] = "CWOX_ColorFrame";

bool IsEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

bool RegisterColorFrameTemplateClass() {
    return RegisterControlTemplateClass(
        kClassName, MakeTemplateClassOps<WOXColorFrameTemplate, &ReadColorFrameTemplate>());
}

bool ReadColorFrameTemplate(CWOXIniFileReader* reader, const char* section, WOXColorFrameTemplate* record,
                            CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXColorFrameTemplate& r = *record;
    r.pFrameDIB = entry->GetTemplateDIB(section, "graphicColorFrameDib", "dibStandard");
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    ReadTemplateOptions(reader, section, &r);
    if (r.dwOptions & WOXCOLF_OPT_SETFLAGS) {
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
        // Three spellings of one key; a later one present wins.
        ReadTemplateRect(reader, section, "placement", &r.rcPlacement);
        ReadTemplateRect(reader, section, "graphics.Placement", &r.rcPlacement);
        ReadTemplateRect(reader, section, "graphic.Placement", &r.rcPlacement);
        // A placement with an area turns the graphic flag on even if "flags" left it out: 0, 0,
        // 64, 32 sets 0x40. An empty one does not clear a flag already there.
        if (!IsEmptyRect(r.rcPlacement))
            r.dwFlags |= WOXCOLF_FLG_GRAPHIC;
    }
    if (r.dwOptions & WOXCOLF_OPT_FRAMECOLOR)
        r.crFrame = ReadColorFromIni(reader, section, "frameColor", r.crFrame);
    if (r.dwOptions & WOXCOLF_OPT_BKGCOLOR)
        r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
    if (r.dwOptions & WOXCOLF_OPT_GRAPHICS) {
        ReadTemplateRect(reader, section, "genericOffset", &r.rcGenericOffset);
        // These margins replace the offset just read and serve as frame margins too. The option
        // bit set here is tested further down, so a "frameMargins" key can still override them;
        // this block must stay above that test.
        if (ReadTemplateRect(reader, section, "graphics.Margins", &r.rcGenericOffset)) {
            r.rcFrameMargins = r.rcGenericOffset;
            r.dwOptions |= WOXCOLF_OPT_FRAMEMARGINS;
        }
        r.dwFlags |= WOXCOLF_FLG_GENERICDRAWING;
    }
    if (r.dwOptions & WOXCOLF_OPT_GENERICOPTIONS) {
        ReadBitmapPaintInfoFromIni(&r.genericDrawing, reader, section, "generic");
        RECT& source = r.genericDrawing.source;
        // Only the size of the source survives, moved to the origin: 10, 20, 74, 52 becomes 0, 0,
        // 64, 32.
        source = RECT{0, 0, source.right - source.left, source.bottom - source.top};
        r.dwFlags |= WOXCOLF_FLG_GENERICDRAWING;
    }
    if (r.dwOptions & WOXCOLF_OPT_SETFONT) {
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
        r.crCaption = ReadColorFromIni(reader, section, "captionColor", r.crCaption);
    }
    if (r.dwOptions & WOXCOLF_OPT_TEXTOFFSET)
        ReadTemplateRect(reader, section, "textOffset", &r.rcTextOffset);
    if (r.dwOptions & WOXCOLF_OPT_CAPTIONHEIGHT)
        r.nCaptionHeight = ReadDecimalFromIni(reader, section, "captionHeight", r.nCaptionHeight);
    if (r.dwOptions & WOXCOLF_OPT_DRAWTEXTFORMAT)
        r.dwTextFormat = ReadFlagsFromIni(reader, section, "textFormat", r.dwTextFormat);
    if (r.dwOptions & WOXCOLF_OPT_FRAMEMARGINS)
        ReadTemplateRect(reader, section, "frameMargins", &r.rcFrameMargins);
    if (r.dwOptions & WOXCOLF_OPT_TRANSPARENCY)
        r.crTransparency = ReadColorFromIni(reader, section, "transparencyColor", r.crTransparency);
    return resolved;
}
