#include "WOXComboBoxTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <string>

namespace {

constexpr char kComboClass[] = "CWOX_ComboBox";
constexpr char kDateTimeClass[] = "CWOX_DateTimeCtrl";
constexpr char kMenuClass[] = "CWOX_Menu";

struct ColourKey {
    const char* key;
    COLORREF WOXComboBoxTemplate::*member;
};

void ReadColours(CWOXIniFileReader* reader, const char* section, WOXComboBoxTemplate* r,
                 std::initializer_list<ColourKey> keys) {
    for (const ColourKey& k : keys)
        r->*k.member = ReadColorFromIni(reader, section, k.key, r->*k.member);
}

} // namespace

bool RegisterComboBoxTemplateClass() {
    return RegisterControlTemplateClass(kComboClass,
                                        MakeTemplateClassOps<WOXComboBoxTemplate, &ReadComboBoxTemplate>());
}

bool RegisterDateTimeTemplateClass() {
    return RegisterControlTemplateClass(kDateTimeClass,
                                        MakeTemplateClassOps<WOXDateTimeTemplate, &ReadDateTimeTemplate>());
}

bool ReadComboBoxTemplate(CWOXIniFileReader* reader, const char* section, WOXComboBoxTemplate* record,
                          CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXComboBoxTemplate& r = *record;
    r.pStandardDIB = entry->GetTemplateDIB(section, "standardComboBoxDib", "dibStandard");
    r.pPressedDIB = entry->GetTemplateDIB(section, "pressedComboBoxDib", "dibPressed");
    r.pDisabledDIB = entry->GetTemplateDIB(section, "disabledComboBoxDib", "dibDisabled");
    r.pHiliteDIB = entry->GetTemplateDIB(section, "hiliteComboBoxDib", "dibHilite");
    bool resolved = entry->ApplyBaseTemplate(section, kComboClass, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    // Two spellings of one key; "flags" wins.
    r.dwComboBoxFlags = ReadFlagsFromIni(reader, section, "comboBoxFlags", r.dwComboBoxFlags);
    r.dwComboBoxFlags = ReadFlagsFromIni(reader, section, "flags", r.dwComboBoxFlags);
    r.dwButtonFlags = ReadFlagsFromIni(reader, section, "buttonFlags", r.dwButtonFlags);
    r.dwButtonXFlags = ReadFlagsFromIni(reader, section, "buttonXFlags", r.dwButtonXFlags);
    r.dwStyle = ReadFlagsFromIni(reader, section, "style", r.dwStyle);
    ReadTemplateRect(reader, section, "comboDIB.placement", &r.rcComboPlacement);
    ReadTemplateRect(reader, section, "buttonDIB.placement", &r.rcButtonPlacement);
    using T = WOXComboBoxTemplate;
    if (o & WOXCB_OPT_LEFTPIXELS)
        r.nLeftPixels = ReadDecimalFromIni(reader, section, "leftPixels", r.nLeftPixels);
    if (o & WOXCB_OPT_MENUCOLOR)
        ReadColours(reader, section, &r,
                    {{"backgroundColor", &T::crMenuBackground},
                     {"backgroundSelectedColor", &T::crMenuSelectedBackground}});
    if (o & WOXCB_OPT_DISTEXTCOLOR)
        ReadColours(reader, section, &r,
                    {{"textColor", &T::crText},
                     {"selectedTextColor", &T::crSelectedText},
                     {"disabledTextColor", &T::crDisabledText}});
    if (o & WOXCB_OPT_BUTTONTEXTCOLOR)
        ReadColours(reader, section, &r,
                    {{"buttonTextColor", &T::crButtonText},
                     {"buttonPressedColor", &T::crButtonPressed},
                     {"buttonMouseOverColor", &T::crButtonMouseOver},
                     {"buttonHighlightColor", &T::crButtonHighlight},
                     {"buttonDisabledColor", &T::crButtonDisabled},
                     {"buttonBackgroundColor", &T::crButtonBackground}});
    if (o & WOXCB_OPT_BUTTONTEXTOFFSET) {
        ReadTemplateRect(reader, section, "buttonTextOffset", &r.rcButtonTextOffset);
        r.dwButtonTextFormat = ReadFlagsFromIni(reader, section, "buttonTextFormat", r.dwButtonTextFormat);
    }
    if (o & WOXCB_OPT_CHANGEFONT)
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
    if (o & WOXCB_OPT_SETDISABLED)
        ReadTemplateRect(reader, section, "comboDisabledDIB.placement", &r.rcDisabledComboPlacement);
    if (o & WOXCB_OPT_MOUSEOVERSTATE)
        ReadTemplateRect(reader, section, "comboMouseOverDIB.placement", &r.rcMouseOverComboPlacement);
    if (o & WOXCB_OPT_CUSTOMCOMBO) {
        // Missing custom templates do not hold the combo box back.
        ReadTemplateReference(reader, section, "custom.template", entry, &r.customTemplate, false, nullptr);
        ReadTemplateReference(reader, section, "custom.edit", entry, &r.customEditTemplate, false, nullptr);
        if (ReadBitmapPaintInfoFromIni(&r.customBackground, reader, section, "custom.background"))
            r.pCustomBackgroundDIB = entry->GetTemplateDIB(section, "customBkgComboBoxDib", "dibStandard");
    }
    if (o & WOXCB_OPT_MENUBREAK) {
        std::string text;
        ReadTemplateString(reader, section, "menuBreakString", &text);
        r.menuBreakString = text;
    }
    if (o & WOXCB_OPT_MENUPROPS) {
        // Only a menu template's record is a menu look.
        std::string name;
        if (ReadTemplateString(reader, section, "menuTemplate", &name))
            if (const auto* menu =
                    static_cast<const WOXMenuTemplate*>(entry->FindTemplateRecord(name.c_str(), kMenuClass)))
                r.menu = *menu;
    }
    r.dwMenuAlign = ReadFlagsFromIni(reader, section, "menuAlign", WOXCB_MENUALIGN_BUTTONBOTTOMRIGHT);
    r.dwMenuPopupFlagsToAdd =
        ReadFlagsFromIni(reader, section, "menuPopupFlagsToAdd", r.dwMenuPopupFlagsToAdd);
    r.dwMenuPopupFlagsToRemove =
        ReadFlagsFromIni(reader, section, "menuPopupFlagsToRemove", r.dwMenuPopupFlagsToRemove);
    return resolved;
}

bool ReadDateTimeTemplate(CWOXIniFileReader* reader, const char* section, WOXDateTimeTemplate* record,
                          CWOXControlTemplateCacheEntry* entry) {
    if (!CanReadTemplate(reader, section, record, entry))
        return false;
    WOXDateTimeTemplate& r = *record;
    r.pBackgroundDIB = entry->GetTemplateDIB(section, "backgroundDateTimeDib", "dibStandard");
    bool resolved = entry->ApplyBaseTemplate(section, kDateTimeClass, record);

    const DWORD o = ReadTemplateOptions(reader, section, &r);
    if (o & WOXDTC_OPTION_INIT) {
        r.dwFlags = ReadFlagsFromIni(reader, section, "flags", r.dwFlags);
        for (auto [key, member] : {std::pair{"dropdown.template", &r.dropDownTemplate},
                                   std::pair{"spin.template", &r.spinTemplate}}) {
            bool found = true;
            if (ReadTemplateReference(reader, section, key, entry, member, false, &found) && !found)
                resolved = false;
        }
    }
    if (o & WOXDTC_OPTION_SETFONT)
        ReadFontWithAlternativeFromIni(&r.font, reader, section, "font", "font.alternative");
    if (o & WOXDTC_OPTION_BACKGROUND)
        ReadBitmapPaintInfoFromIni(&r.background, reader, section, "background");
    if (o & WOXDTC_OPTION_NONCLIENTEDGE)
        ReadTemplateRect(reader, section, "nonclientedge", &r.rcNonClientEdge);
    return resolved;
}
