/*
 * Reads the template of a button from a section of a skin description into a WOXUniButtonTemplate.
 * RegisterUniButtonTemplateClass() ties the reader to the class name, so that templates of this
 * kind are read through it. ReadUniButtonTemplate() fetches the pictures, applies the base
 * template, reads the option bits and then the keys those bits switch on. The record can own a
 * multiple text format, which the small owner class at the top copies and frees.
 */
#include "WOXButtonTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "WOXTextFormat.h"
#include "core/IniFileReader.h"

#include <string>

namespace {

// Used both for registration and for applying the base template, so the two stay in step.
constexpr char kClassName[] = "CWOX_UniButton";

} // namespace

// Copies are deep: each owner has its own clone, so that no format is deleted twice. An empty
// owner gives an empty copy.
WOXOwnedMultipleTextFormat::WOXOwnedMultipleTextFormat(const WOXOwnedMultipleTextFormat& other)
    : m_format(other.m_format ? other.m_format->Clone() : nullptr) {}

WOXOwnedMultipleTextFormat& WOXOwnedMultipleTextFormat::operator=(const WOXOwnedMultipleTextFormat& other) {
    // The clone is made before reset() deletes the old format; assigning an object to itself skips
    // the work.
    if (this != &other)
        reset(other.m_format ? other.m_format->Clone() : nullptr);
    return *this;
}

WOXOwnedMultipleTextFormat::~WOXOwnedMultipleTextFormat() {
    delete m_format;
}

// Takes ownership of the pointer, which must come from new; null empties the owner.
void WOXOwnedMultipleTextFormat::reset(CWOXMultipleTextFormat* format) {
    // Without this test, resetting to the pointer already held would delete it and then keep it.
    if (format == m_format)
        return;
    delete m_format;
    m_format = format;
}

bool RegisterUniButtonTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXUniButtonTemplate, &ReadUniButtonTemplate>());
}

// Returns false at once if the arguments do not pass CanReadTemplate(). Afterwards a base template
// that could not be applied does not stop the reading: the section's own keys still go into the
// record, and the result tells the caller about the base.
bool ReadUniButtonTemplate(CWOXIniFileReader* reader, const char* section, WOXUniButtonTemplate* record,
                           CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXUniButtonTemplate& r = *record;
    // The last argument is a second name for each picture; the second and third pictures share
    // theirs with the disabled one.
    r.pStandardDIB = entry->GetTemplateDIB(section, "standardButtonDib", "dibStandard");
    r.pPressedDIB = entry->GetTemplateDIB(section, "pressedButtonDib", "dibPressed");
    r.pDisabledDIB = entry->GetTemplateDIB(section, "disabledButtonDib", "dibDisabled");
    r.pHiliteDIB = entry->GetTemplateDIB(section, "hiliteButtonDib", "dibHilite");
    r.pSecondDIB = entry->GetTemplateDIB(section, "secondButtonDib", "dibDisabled");
    r.pThirdDIB = entry->GetTemplateDIB(section, "thirdButtonDib", "dibDisabled");
    // Has to come before the keys below: they pass the record's present value as the default, so a
    // key that is absent keeps what is there, and a key that is present wins over the base.
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    // These bits decide which optional groups are read; a group whose bit is clear leaves its
    // fields as they are.
    const DWORD o = ReadTemplateOptions(reader, section, &r);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    r.dwExtendedFlags = ReadFlagsFromIni(reader, section, "extendedFlags", r.dwExtendedFlags);
    // A placement given here also becomes the highlight placement; without one both rectangles
    // keep their values.
    if (ReadTemplateRect(reader, section, "placement", &r.rcPlacement))
        r.rcHilitePlacement = r.rcPlacement;
    r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
    if (o & WOXB_OPT_SECONDDIB)
        ReadTemplateRect(reader, section, "secondDibPlacement", &r.rcSecondPlacement);
    if (o & WOXB_OPT_THIRDDIB)
        ReadTemplateRect(reader, section, "thirdDibPlacement", &r.rcThirdPlacement);
    if (o & WOXB_OPT_STYLEEX)
        r.dwStyleEx = ReadFlagsFromIni(reader, section, "styleEx", r.dwStyleEx);
    if (o & WOXB_OPT_PREGENERIC) {
        ReadTemplateGenericKeys(reader, section, &r);
    }
    // Independent of the generic keys above; both groups may be read for the same section.
    if (o & WOXB_OPT_PREGENERICSTRUCT)
        ReadBitmapPaintInfoFromIni(&r.genericDrawing, reader, section, "genericDrawing");
    if (o & WOXB_OPT_SETFONT)
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
    if (o & WOXB_OPT_TEXTCOLOR) {
        r.crText = ReadColorFromIni(reader, section, "textColor", r.crText);
        r.crPressed = ReadColorFromIni(reader, section, "pressedColor", r.crPressed);
        r.crMouseOver = ReadColorFromIni(reader, section, "mouseOverColor", r.crMouseOver);
        r.crHilite = ReadColorFromIni(reader, section, "hiliteColor", r.crHilite);
        r.crDisabled = ReadColorFromIni(reader, section, "disabledColor", r.crDisabled);
    }
    if (o & WOXB_OPT_TEXTOFFSET)
        ReadTemplateRect(reader, section, "textOffset", &r.rcTextOffset);
    if (o & WOXB_OPT_TEXTFORMAT)
        r.dwTextFormat = ReadFlagsFromIni(reader, section, "textFormat", r.dwTextFormat);
    if (o & WOXB_OPT_MINTEXTEXT)
        ReadTemplateSize(reader, section, "minimumTextExtend", &r.szMinTextExtent);
    if (o & WOXB_OPT_MAXTEXTEXT)
        ReadTemplateSize(reader, section, "maximumTextExtend", &r.szMaxTextExtent);
    if (o & WOXB_OPT_BORDERSTYLESTRUCT) {
        // The record keeps 16 bits here, so higher bits are cut off: 0x10001 would become 1.
        r.nBorderStyle =
            static_cast<uint16_t>(ReadFlagsFromIni(reader, section, "borderStyle.style", r.nBorderStyle));
        r.nBorderCount =
            static_cast<uint16_t>(ReadIntFromIni(reader, section, "borderStyle.nBorder", r.nBorderCount));
        ReadTemplateRect(reader, section, "borderStyle.borderRect", &r.rcBorder);
        r.crBorder = ReadColorFromIni(reader, section, "borderStyle.borderColor", r.crBorder);
    }
    // Unlike the six pictures at the top, the marker picture is fetched only on request and after
    // the base template.
    if (o & WOXB_OPT_MARKERDIB) {
        r.pMarkerDIB = entry->GetTemplateDIB(section, "markerButtonDib", "dibStandard");
        ReadTemplateRect(reader, section, "markerPlacement", &r.rcMarkerPlacement);
    }
    if (o & WOXB_OPT_SETMARKER) {
        r.crMarker = ReadColorFromIni(reader, section, "markerColor", r.crMarker);
        ReadTemplateRect(reader, section, "markerRect", &r.rcMarker);
        r.dwMarkerStyle = ReadFlagsFromIni(reader, section, "markerStyle", r.dwMarkerStyle);
    }
    if (o & WOXB_OPT_DISABLEDDIBS) {
        ReadTemplateFlags(reader, section, "disabledDIBIndex", &r.nDisabledDIBIndex);
        ReadTemplateFlags(reader, section, "disabledCheckedDIBIndex", &r.nDisabledCheckedDIBIndex);
    }
    if (o & WOXB_OPT_MOUSEOVERDIBS) {
        ReadTemplateFlags(reader, section, "hoverDIBIndex", &r.nHoverDIBIndex);
        ReadTemplateFlags(reader, section, "hoverCheckedDIBIndex", &r.nHoverCheckedDIBIndex);
    }
    if (o & WOXB_OPT_ANIMATIONDIBS) {
        ReadTemplateFlags(reader, section, "animationDIBIndex", &r.nAnimationDIBIndex);
        ReadTemplateFlags(reader, section, "animationHighlightDIBIndex", &r.nAnimationHighlightDIBIndex);
    }
    // All four numbers or none: with "1 2 3" the count is 3 and the record keeps its old values.
    // The array is read only after four numbers were parsed, so it needs no initial values.
    if (o & WOXB_OPT_SETANIMATION) {
        std::string value;
        int numbers[4];
        if (ReadTemplateString(reader, section, "animationType", &value) &&
            ParseNumbersFromString(value.c_str(), numbers, 4) == 4)
            for (int i = 0; i < 4; ++i)
                r.dwAnimationType[i] = static_cast<DWORD>(numbers[i]);
    }
    if (o & WOXB_OPT_HANDLEKEYS)
        r.dwHandledKeys = ReadFlagsFromIni(reader, section, "handledKeys", r.dwHandledKeys);
    if (o & WOXB_OPT_MARKUPTEXTFORMAT) {
        // A format already in the record is read into further, and a new one is made only if there
        // is none. The record owns it.
        if (!r.pMultiFormat)
            r.pMultiFormat.reset(new CWOXMultipleTextFormat);
        ReadMultipleTextFormatFromIni(r.pMultiFormat.get(), reader, section, "multiFormat");
    }
    // The icon keys are read by a shared helper; the struct tells it which of this class's option
    // bits stand for the picture, index, offset and animation.
    ReadTemplateIconKeys(reader, section, record, entry, o,
                         WOXIconOptionBits{WOXB_OPT_SETICONDIB, WOXB_OPT_SETICONINDEX, WOXB_OPT_SETICONOFFSET,
                                           WOXB_OPT_SETICONANIMATION});
    // Reports only whether the base template was applied; absent or unreadable keys do not change
    // it.
    return resolved;
}
