/*
 * Fills a WOXTLCViewTemplate from a skin section and records in dwMask which groups of members
 * were set. Loading is layered: LoadSection reads the base section into the same record first,
 * then writes the section's own bitmaps, scroll templates and keys over it, so many reads pass the
 * member's present value as the default. Order matters within a section too: scroll templates are
 * looked up before the keys, the placement is read before the elements that are measured against
 * it, and the dynamic scroll adjustment follows the elements whose rectangles it rearranges.
 */
#include "WOXTreeListTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamilies.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <string>
#include <strings.h>

namespace {

// Base sections deeper than this (or in a circle) are not followed.
constexpr int kMaxBaseDepth = 8;
// DT_VCENTER takes effect only together with DT_SINGLELINE, so the two belong together.
constexpr DWORD kDefaultHeaderTextFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// Tests for four zero edges, not for an empty area: 0,0,100,0 has no height but does not count as
// zero, which lets ReadElements store it for the header.
bool IsZeroRect(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The value is read only to learn whether the key is there; callers use this where a missing key
// and a zero or default value must be told apart.
bool IsPresent(CWOXIniFileReader* reader, const char* section, const char* key) {
    std::string value;
    return ReadTemplateString(reader, section, key, &value);
}

// All zero when the key is missing.
RECT ReadRectOrZero(CWOXIniFileReader* reader, const char* section, const char* key) {
    RECT zero{}, rect{};
    ReadRectFromIni(reader, section, key, &rect, &zero);
    return rect;
}

// A dynamic scroll template: the record it names with its class (the view takes scroll bars
// only), none for a name that is not found.
void ReadDynamicScroll(CWOXControlTemplateCacheEntry* entry, const char* section, const char* key,
                       WOXTemplateReference* out, uint32_t* mask) {
    // A section without the key returns here with the reference and mask untouched, so what its
    // base section named stays in force.
    std::string name;
    if (!ReadTemplateString(entry->GetReader(), section, key, &name))
        return;
    WOXTemplateReference found;
    // The outcome of the lookup is not tested: the mask bit follows the presence of the key, and
    // the reference is replaced even when the name is not found.
    FindTemplateReference(entry, name.c_str(), &found);
    *out = found;
    *mask |= WOXTLC_MASK_DYNAMICSCROLL;
}

std::string ControlClassOf(CWOXIniFileReader* reader, const char* section) {
    std::string value;
    ReadTemplateString(reader, section, "controlClass", &value);
    return value;
}

// Reads one section over what the record already holds, after its base section has done the same,
// so the most derived section is applied last and wins. The style masks are the exception, as they
// gather bits from each level.
void LoadSection(CWOXControlTemplateCacheEntry* entry, const char* section, WOXTLCViewTemplate* record,
                 int depth) {
    CWOXIniFileReader* reader = entry->GetReader();
    // Tree-list sections have no record in the cache, and a record of another class has another
    // layout: a base of the same class is read as a section instead, before this one.
    std::string base;
    // The base must differ from the section itself, exist in the entry and have the same
    // controlClass, ignoring case. Longer circles are ended by the depth alone: with A based on B
    // and B on A, the calls alternate until depth 8, which follows no base, and then unwind so
    // that A at depth 0 is read last.
    if (depth < kMaxBaseDepth && ReadTemplateString(reader, section, "baseTemplate", &base, 512) &&
        base != section && entry->FindTemplateIndex(base.c_str()) >= 0 &&
        strcasecmp(ControlClassOf(reader, base.c_str()).c_str(), ControlClassOf(reader, section).c_str()) ==
            0)
        LoadSection(entry, base.c_str(), record, depth + 1);

    // The bitmaps are stored without a test, so this section's lookup decides them whatever the
    // base section stored.
    record->pStandardDIB = entry->GetTemplateDIB(section, "standardWOXTLCViewDib", "dibStandard");
    record->pPressedDIB = entry->GetTemplateDIB(section, "pressedWOXTLCViewDib", "dibPressed");
    record->pHiliteDIB = entry->GetTemplateDIB(section, "hiliteWOXTLCViewDib", "dibHilite");
    record->pParentButtonsDIB = entry->GetTemplateDIB(section, "parentButtonsWOXTLCViewDib", "dibStandard");
    record->pHeaderDIB = entry->GetTemplateDIB(section, "headerWOXTLCViewDib", "dibStandard");
    // Has to run before the keys are read, because ReadWOXTLCViewTemplateKeys looks at the mask
    // bit set here to decide whether to call ApplyDynamicScroll.
    ReadDynamicScroll(entry, section, "DynamicHScroll.template", &record->dynamicHScroll, &record->dwMask);
    ReadDynamicScroll(entry, section, "DynamicVScroll.template", &record->dynamicVScroll, &record->dwMask);
    ReadWOXTLCViewTemplateKeys(reader, section, record);
}

// Copies only the colours whose keys are present. One mask bit covers the whole group, so a single
// key sets it while the other members keep the base section's colour, or zero if nothing has set
// them.
void ReadColours(CWOXIniFileReader* reader, const char* section, WOXTLCViewTemplate* r) {
    struct Colour {
        const char* key;
        COLORREF* member;
        // Chooses the reader that takes an alpha part along with the colour.
        bool alpha;
    } const colours[] = {
        {"textColor", &r->crText, false},
        {"backgroundColor", &r->crBackground, false},
        {"cmtColor", &r->crCmt, false},
        {"selectedTextColor", &r->crSelectedText, false},
        {"selectedBkgColor", &r->crSelectedBackground, true},
        {"selectedPassiveColor", &r->crSelectedPassive, true},
        {"alternativeTextColor", &r->crAlternativeText, false},
        {"alternativeBkgColor", &r->crAlternativeBackground, true},
        {"lineColor", &r->crLine, false},
        {"frameColor", &r->crFrame, false},
        {"frameShadowColor", &r->crFrameShadow, false},
        {"selectedTextBkgColor", &r->crSelectedTextBackground, true},
        {"dotFrameColor", &r->crDotFrame, false},
        {"inactiveTextColor", &r->crInactiveText, false},
    };
    for (const Colour& c : colours) {
        if (!IsPresent(reader, section, c.key))
            continue;
        *c.member = c.alpha ? ReadColorAlphaFromIni(reader, section, c.key, *c.member)
                            : ReadColorFromIni(reader, section, c.key, *c.member);
        r->dwMask |= WOXTLC_MASK_COLORS;
    }
}

// The offset key switches the whole group on: without it no element rectangle is read, even if the
// section has some. Needs rcPlacement to be filled already.
void ReadElements(CWOXIniFileReader* reader, const char* section, WOXTLCViewTemplate* r) {
    POINT offset{};
    if (!ReadPointFromIni(reader, section, "offset", &offset, nullptr))
        return;
    // The placement moved to the origin: 10,20,210,120 gives 0,0,200,100.
    r->rcMain =
        RECT{0, 0, r->rcPlacement.right - r->rcPlacement.left, r->rcPlacement.bottom - r->rcPlacement.top};
    struct Element {
        const char* key;
        RECT* member;
    } const elements[] = {
        {"headctrl", &r->rcHeaderCtrl},   {"vscroll", &r->rcVScroll},
        {"faderup", &r->rcFaderUp},       {"faderdown", &r->rcFaderDown},
        {"hscroll", &r->rcHScroll},       {"faderleft", &r->rcFaderLeft},
        {"faderright", &r->rcFaderRight}, {"foregroundclip", &r->rcForegroundClip},
        {"treelist", &r->rcTreeList},
    };
    // Element rectangles are written in the skin's coordinates and stored relative to the offset:
    // with offset 10,20 a treelist of 15,45,205,115 becomes 5,25,195,95. A missing or all-zero
    // rectangle leaves the member as it was; only the header is checked further, since
    // ReadRectOrZero gives the same result for both cases.
    for (const Element& e : elements) {
        RECT rect = ReadRectOrZero(reader, section, e.key);
        // A header written as all zero still spans the width.
        if (e.member == &r->rcHeaderCtrl && IsZeroRect(rect) && IsPresent(reader, section, e.key))
            rect = RECT{0, 0, 100, 0};
        if (!IsZeroRect(rect))
            *e.member = RECT{rect.left - offset.x, rect.top - offset.y, rect.right - offset.x,
                             rect.bottom - offset.y};
    }
    r->dwStyleToRemove |= WOXTV_DYNAMIC_WINCONTROLS;
    r->dwMask |= WOXTLC_MASK_ELEMENTS;
}

// The scroll bars take the place of the fader buttons they are built with.
void ApplyDynamicScroll(WOXTLCViewTemplate* r) {
    // ReadElements has put the same style bit among those to remove, so it is taken out there as
    // well as added here; otherwise the record would ask for both.
    r->dwStyleToAdd |= WOXTV_DYNAMIC_WINCONTROLS;
    r->dwStyleToRemove &= ~static_cast<DWORD>(WOXTV_DYNAMIC_WINCONTROLS);
    r->dwExStyleToAdd |= WOXTVX_CUSTOM_WINCONTROLS;
    r->dwExStyleToRemove &= ~static_cast<DWORD>(WOXTVX_CUSTOM_WINCONTROLS);
    // The outer fader edges are copied before the faders are cleared. With faderup at 0 to 16,
    // vscroll at 16 to 84 and faderdown at 84 to 100, the vertical bar ends up at 0 to 100.
    r->rcVScroll.top = r->rcFaderUp.top;
    r->rcVScroll.bottom = r->rcFaderDown.bottom;
    r->rcHScroll.left = r->rcFaderLeft.left;
    r->rcHScroll.right = r->rcFaderRight.right;
    r->rcFaderUp = r->rcFaderDown = r->rcFaderLeft = r->rcFaderRight = RECT{};
}

} // namespace

bool LoadWOXTLCViewTemplate(CWOXControlTemplateCacheEntry* entry, const char* section,
                            WOXTLCViewTemplate* record) {
    if (!entry || !section || !record || !entry->GetReader())
        return false;
    // The result says only that the arguments were usable; which groups the section really
    // supplied is to be read from dwMask.
    LoadSection(entry, section, record, 0);
    return true;
}

// Can be used without LoadSection, but then no base section, bitmap or scroll template is read,
// and the dynamic scroll step depends on the mask bit the record came with.
bool ReadWOXTLCViewTemplateKeys(CWOXIniFileReader* reader, const char* section, WOXTLCViewTemplate* record) {
    if (!reader || !section || !record || !g_pWOXStringAndIntTable)
        return false;
    WOXTLCViewTemplate& r = *record;
    // Set for every section, whatever its keys say. Flags are joined with OR throughout, so a
    // derived section can add bits to either mask but cannot clear one its base has set.
    r.dwStyleToRemove |= WOXTV_VARIABLEITEMHEIGHT;
    r.dwStyleToAdd |= WOXTV_ENABLEKEYBOARD | WOXTV_MULTISELECT_MOUSE;
    r.dwStyleToRemove |= ReadFlagsFromIni(reader, section, "flagsToRemove", 0);
    r.dwStyleToAdd |= ReadFlagsFromIni(reader, section, "flagsToAdd", 0);
    r.dwMask |= WOXTLC_MASK_STYLE;
    r.dwExStyleToRemove |= ReadFlagsFromIni(reader, section, "extendedFlagsToRemove", 0);
    r.dwExStyleToAdd |= ReadFlagsFromIni(reader, section, "extendedFlagsToAdd", 0);
    r.dwMask |= WOXTLC_MASK_EXTENDEDSTYLE;

    // This one key opens the whole group: without it the other fader flags, the vertical ones
    // included, are not read. With it, each missing flag key falls back to the member's present
    // value.
    if (IsPresent(reader, section, "hFaderFlagsToAdd")) {
        struct Flags {
            const char* key;
            DWORD* member;
        } const faderFlags[] = {
            {"hFaderExFlagsToAdd", &r.dwHFaderExFlagsToAdd},
            {"hFaderExFlagsToRemove", &r.dwHFaderExFlagsToRemove},
            {"hFaderFlagsToAdd", &r.dwHFaderFlagsToAdd},
            {"hFaderFlagsToRemove", &r.dwHFaderFlagsToRemove},
            {"vFaderExFlagsToAdd", &r.dwVFaderExFlagsToAdd},
            {"vFaderExFlagsToRemove", &r.dwVFaderExFlagsToRemove},
            {"vFaderFlagsToAdd", &r.dwVFaderFlagsToAdd},
            {"vFaderFlagsToRemove", &r.dwVFaderFlagsToRemove},
        };
        for (const Flags& f : faderFlags)
            *f.member = ReadFlagsFromIni(reader, section, f.key, *f.member);
        r.dwMask |= WOXTLC_MASK_FADERFLAGS;
    }

    ReadColours(reader, section, &r);
    if (ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative"))
        r.dwMask |= WOXTLC_MASK_FONT;

    if (ReadTemplateRect(reader, section, "placement", &r.rcPlacement)) {
        // The paint description is optional and is touched only when the section has a placement.
        // Borders and modes are reset first, so those left by a base section do not carry over.
        if (WOXBitmapPaintInfo* paint = r.pPaintInfo) {
            paint->borders = ReadRectOrZero(reader, section, "borders");
            paint->left = WOXDIB_IMG_TILEY;
            paint->top = WOXDIB_IMG_TILEX;
            paint->right = WOXDIB_IMG_TILEY;
            paint->bottom = WOXDIB_IMG_TILEX;
            paint->center = WOXDIB_IMG_STRETCH;
            ReadBitmapPaintInfoFromIni(paint, reader, section, "generic");
        }
        r.dwMask |= WOXTLC_MASK_PLACEMENT;
    }
    // The closed rectangle decides for both: an opened one without it is ignored, and a closed one
    // alone leaves the opened one all zero.
    if (ReadTemplateRect(reader, section, "placementParentClosed", &r.rcParentClosed)) {
        r.rcParentOpened = ReadRectOrZero(reader, section, "placementParentOpened");
        r.dwMask |= WOXTLC_MASK_PARENTBUTTONS;
    }
    ReadElements(reader, section, &r);
    if (ReadTemplateSize(reader, section, "minimumMainSize", &r.szMinimumMain))
        r.dwMask |= WOXTLC_MASK_MINIMUMSIZE;
    if (ReadTemplateRect(reader, section, "headerPlacement", &r.rcHeaderPlacement)) {
        // Borders and text flags start afresh when their keys are missing, whereas the three state
        // values below keep what the base section gave.
        r.rcHeaderBorders = ReadRectOrZero(reader, section, "headerBorders");
        r.dwHeaderTextFlags = ReadFlagsFromIni(reader, section, "headerTextFlags", kDefaultHeaderTextFlags);
        r.dwHeaderStates = static_cast<DWORD>(
            ReadIntFromIni(reader, section, "headerStates", static_cast<int>(r.dwHeaderStates)));
        r.dwHeaderMouseOverState = static_cast<DWORD>(ReadIntFromIni(
            reader, section, "headerMouseOverState", static_cast<int>(r.dwHeaderMouseOverState)));
        r.dwHeaderPressedState = static_cast<DWORD>(
            ReadIntFromIni(reader, section, "headerPressedState", static_cast<int>(r.dwHeaderPressedState)));
        r.dwMask |= WOXTLC_MASK_HEADER;
    }
    // Read outside the header block, so a section can recolour the header it takes from its base
    // without repeating headerPlacement.
    for (auto [key, member] : {std::pair{"headerTextColor", &r.crHeaderText},
                               std::pair{"headerDividerColor", &r.crHeaderDivider}}) {
        if (IsPresent(reader, section, key)) {
            *member = ReadColorFromIni(reader, section, key, *member);
            r.dwMask |= WOXTLC_MASK_HEADERCOLORS;
        }
    }
    if (ReadFontWithAlternativeFromIni(&r.headerFont, reader, section, "headerFont",
                                       "headerFont.alternative"))
        r.dwMask |= WOXTLC_MASK_HEADERFONT;
    // Must stay after ReadElements, which fills the fader and scroll rectangles and asks for the
    // style bit that is turned round here.
    if (r.dwMask & WOXTLC_MASK_DYNAMICSCROLL)
        ApplyDynamicScroll(&r);
    if (ReadPointFromIni(reader, section, "foregroundCorners", &r.ptForegroundCorners,
                         &r.ptForegroundCorners))
        r.dwMask |= WOXTLC_MASK_FOREGROUNDCORNERS;
    if (ReadTemplateSize(reader, section, "bigIconSize", &r.szBigIcon))
        r.dwMask |= WOXTLC_MASK_BIGICONSIZE;
    r.nItemHeight = ReadIntFromIni(reader, section, "itemHeight", r.nItemHeight);
    // The bit follows the value, not the key: a height taken over from the base section sets it
    // too, while in a fresh record a written 0 counts as not set. The child indent works the same
    // way.
    if (r.nItemHeight != 0)
        r.dwMask |= WOXTLC_MASK_ITEMHEIGHT;
    r.nChildIndent = ReadIntFromIni(reader, section, "childIndent", r.nChildIndent);
    if (r.nChildIndent != 0)
        r.dwMask |= WOXTLC_MASK_CHILDINDENT;
    return true;
}
