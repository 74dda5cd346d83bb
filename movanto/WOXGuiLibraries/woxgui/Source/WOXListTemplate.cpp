#include "WOXListTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <string>

namespace {

constexpr char kClassName[] = "CWOX_ListBox";

// Takes the named template only when it is a scroll bar running in the given direction; false
// when the key names no template at all.
bool ReadDirectedScrollBar(CWOXIniFileReader* reader, const char* section, const char* key,
                           CWOXControlTemplateCacheEntry* entry, DWORD direction, WOXTemplateReference* out) {
    std::string name;
    if (!ReadTemplateString(reader, section, key, &name))
        return true;
    if (entry->FindTemplateIndex(name.c_str()) < 0)
        return false;
    WOXTemplateReference found;
    if (!FindTemplateReference(entry, name.c_str(), &found))
        return true;
    const auto* scrollBar = found.As<WOXScrollBarTemplate>("CWOX_ScrollBar");
    if (scrollBar && (scrollBar->dwFlags & direction))
        *out = found;
    return true;
}

} // namespace

bool RegisterListBoxTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXListBoxTemplate, &ReadListBoxTemplate>());
}

bool ReadListBoxTemplate(CWOXIniFileReader* reader, const char* section, WOXListBoxTemplate* record,
                         CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXListBoxTemplate& r = *record;
    bool resolved = entry->ApplyBaseTemplate(section, kClassName, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
    if (o & WOXL_OPT_SETFONT)
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
    if (o & WOXL_OPT_SETITEMHEIGHT)
        r.nItemHeight = ReadIntFromIni(reader, section, "itemHeight", r.nItemHeight);
    if (o & WOXL_OPT_SETCOLOR) {
        r.crText = ReadColorFromIni(reader, section, "textColor", r.crText);
        r.crSelectedText = ReadColorFromIni(reader, section, "selectedTextColor", r.crSelectedText);
        r.crBackground = ReadColorFromIni(reader, section, "backgroundColor", r.crBackground);
        r.crSelectedBackground =
            ReadColorFromIni(reader, section, "backgroundSelectedColor", r.crSelectedBackground);
    }
    if (o & WOXL_OPT_WOXSCROLLBARS) {
        if (r.dwFlags & WOXL_FLG_WOX_VSCROLLBAR)
            resolved &= ReadDirectedScrollBar(reader, section, "vScrollBar.template", entry,
                                              WOXSB_FLAG_VERTICAL, &r.vScrollBar);
        if (r.dwFlags & WOXL_FLG_WOX_HSCROLLBAR)
            resolved &= ReadDirectedScrollBar(reader, section, "hScrollBar.template", entry,
                                              WOXSB_FLAG_HORIZONTAL, &r.hScrollBar);
    }
    return resolved;
}
