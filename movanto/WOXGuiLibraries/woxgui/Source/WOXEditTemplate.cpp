/*
 * Fills the edit and rich-edit template records from an ini section. Each reader first applies the
 * base template, then reads the option word, and then only those key groups whose option bit is
 * set. The reads are handed the field's current value as fallback, so a key that is absent keeps
 * what the record already held. The result tells whether the named templates were found, not
 * whether the record was filled: reading goes on after a failed lookup. The two register functions
 * tie each reader to its class name.
 */
#include "WOXEditTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <string>

namespace {

// The same name serves for registration and for the base template lookup. The edit control's
// factory is registered under it as well, so a change has to be made in all these places.
constexpr char kEditClass[] = "CWOX_Edit";
constexpr char kRichEditClass[] = "CWOX_RichEditCtrlEx";

// "<prefix>.template", "<prefix>.style" and "<prefix>.exstyle"; false when a named template is
// missing (the reference is then cleared).
bool ReadScrollBarKeys(CWOXIniFileReader* reader, const char* section, const char* prefix,
                       CWOXControlTemplateCacheEntry* entry, WOXTemplateReference* tmpl, DWORD* style,
                       DWORD* exStyle) {
    // Having no template key is no failure: present is then false and the result true. Only a key
    // that names a template which can't be found gives false, and the two style values are read
    // even then.
    bool found = true;
    bool present = ReadTemplateReference(reader, section, MakeTemplateKey(prefix, ".template").c_str(), entry,
                                         tmpl, true, &found);
    *style = ReadFlagsFromIni(reader, section, MakeTemplateKey(prefix, ".style").c_str(), *style);
    *exStyle = ReadFlagsFromIni(reader, section, MakeTemplateKey(prefix, ".exstyle").c_str(), *exStyle);
    return !present || found;
}

} // namespace

bool RegisterEditTemplateClass() {
    return RegisterControlTemplateClass(kEditClass,
                                        MakeTemplateClassOps<WOXEditTemplate, &ReadEditTemplate>());
}

bool RegisterRichEditTemplateClass() {
    return RegisterControlTemplateClass(kRichEditClass,
                                        MakeTemplateClassOps<WOXRichEditTemplate, &ReadRichEditTemplate>());
}

bool ReadEditTemplate(CWOXIniFileReader* reader, const char* section, WOXEditTemplate* record,
                      CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXEditTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundEditDib", "dibStandard");
    // This has to come before the key reads below, because whatever it puts into the record serves
    // as their fallback.
    bool resolved = entry->ApplyBaseTemplate(section, kEditClass, record);

    // The bits in this word decide which keys are looked at. A "textColor" key, for instance, has
    // no effect here unless WOXE_OPT_CUSTOMCOLORS is set, the same bit that
    // CWOX_Edit::ApplyTemplate tests in the record.
    const DWORD o = ReadTemplateOptions(reader, section, &r);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    r.dwExtendedFlags = ReadFlagsFromIni(reader, section, "extendedFlags", r.dwExtendedFlags);
    if (o & WOXE_OPT_CUSTOMCOLORS) {
        r.crText = ReadColorFromIni(reader, section, "textColor", r.crText);
        r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
        r.crDialog = ReadColorFromIni(reader, section, "dialogColor", r.crDialog);
    }
    if (o & WOXE_OPT_BORDERINDENT)
        ReadTemplateRect(reader, section, "border", &r.rcBorder);
    // Without this bit the font already in the record stays; CWOX_Edit::ApplyTemplate looks only
    // at the face name, not at the option.
    if (o & WOXE_OPT_FONTINDIRECT)
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
    if (o & WOXE_OPT_NONCLIENTEDGE)
        ReadTemplateRect(reader, section, "nonClientEdge", &r.rcNonClientEdge);
    if (o & WOXE_OPT_BACKGROUND) {
        ReadTemplateRect(reader, section, "framePlacement", &r.frame.source);
        if (ReadTemplateRect(reader, section, "frameMargins", &r.frame.borders)) {
            // With margins given, the edges and corners outside the centre keep their size and
            // only the centre stretches.
            r.frame.left = r.frame.top = r.frame.right = r.frame.bottom = WOXDIB_IMG_NOSTRETCH;
            r.frame.center = WOXDIB_IMG_STRETCH;
        }
        // Called last, so anything it writes to the frame takes precedence over the stretch modes
        // set above.
        ReadBitmapPaintInfoFromIni(&r.frame, reader, section, "background");
    }
    if (o & WOXE_OPT_SCROLLBARSIZE)
        ReadTemplateSize(reader, section, "sizeScrollBars", &r.szScrollBars);
    if (o & WOXE_OPT_WOXSCROLLBARH) {
        ReadTemplateRect(reader, section, "scrollBarH.offset", &r.scrollBarH.rcOffset);
        // The &= evaluates its right side even when resolved is already false, so both scroll bars
        // are read whatever failed before. A && would skip them.
        resolved &= ReadScrollBarKeys(reader, section, "scrollBarH", entry, &r.scrollBarH.tmpl,
                                      &r.scrollBarH.dwStyle, &r.scrollBarH.dwExStyle);
    }
    if (o & WOXE_OPT_WOXSCROLLBARV) {
        ReadTemplateRect(reader, section, "scrollBarV.offset", &r.scrollBarV.rcOffset);
        resolved &= ReadScrollBarKeys(reader, section, "scrollBarV", entry, &r.scrollBarV.tmpl,
                                      &r.scrollBarV.dwStyle, &r.scrollBarV.dwExStyle);
    }
    if (o & WOXE_OPT_LEVELDISPLAY) {
        r.crLevelDisplay = ReadColorFromIni(reader, section, "levelDisplayColor", r.crLevelDisplay);
        r.crLevelBackground = ReadColorFromIni(reader, section, "levelBkgndColor", r.crLevelBackground);
        // The cast keeps 16 bits, so the value should lie between -32768 and 32767; 40000 would be
        // stored as -25536.
        r.nLevelOffset =
            static_cast<int16_t>(ReadDecimalFromIni(reader, section, "levelOffset", r.nLevelOffset));
        r.nLevelBarHeight =
            static_cast<int16_t>(ReadDecimalFromIni(reader, section, "levelBarHeight", r.nLevelBarHeight));
    }
    return resolved;
}

bool ReadRichEditTemplate(CWOXIniFileReader* reader, const char* section, WOXRichEditTemplate* record,
                          CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXRichEditTemplate& r = *record;
    bool resolved = entry->ApplyBaseTemplate(section, kRichEditClass, record);

    // The rich-edit bits have their own meaning: 0x20 is the horizontal scroll bar here but the
    // custom colours in the edit template. Never test this word with a WOXE_ constant.
    const DWORD o = ReadTemplateOptions(reader, section, &r);
    // Unlike in the edit template, the flags are read only when this bit is set.
    if (o & WOXRE_OPT_INIT) {
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
        ReadTemplateSize(reader, section, "sizeScrollBars", &r.szScrollBars);
    }
    if (o & WOXRE_OPT_BACKGROUNDCOLOR)
        r.crBackground = ReadColorFromIni(reader, section, "colorBackground", r.crBackground);
    if (o & WOXRE_OPT_WOXSCROLLBARH)
        resolved &= ReadScrollBarKeys(reader, section, "scrollBarH", entry, &r.scrollBarH,
                                      &r.dwScrollBarHStyle, &r.dwScrollBarHExStyle);
    if (o & WOXRE_OPT_WOXSCROLLBARV)
        resolved &= ReadScrollBarKeys(reader, section, "scrollBarV", entry, &r.scrollBarV,
                                      &r.dwScrollBarVStyle, &r.dwScrollBarVExStyle);
    return resolved;
}
