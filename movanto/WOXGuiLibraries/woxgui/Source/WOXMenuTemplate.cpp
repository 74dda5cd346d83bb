/*
 * Fills a menu look record from one ini section and hands that reader to the template cache. The
 * cache reaches ReadMenuTemplate through a small adapter without a prefix, while other callers may
 * pass one. Each value is read with the field's current content as its fallback, so the record
 * must hold its defaults before the call.
 */
#include "WOXMenuTemplate.h"

#include "WOXTemplateCache.h"
#include "WOXTemplateKeyFamiliesShared.h"
#include "WOXTemplateValues.h"
#include "core/IniFileReader.h"

#include <string>

namespace {

constexpr char kClassName[] = "CWOX_Menu";

// Adapts ReadMenuTemplate to the signature the cache operations take; the cache entry stays
// unnamed because no bitmap or base is fetched through it.
bool ReadCachedMenuTemplate(CWOXIniFileReader* reader, const char* section, WOXMenuTemplate* record,
                            CWOXControlTemplateCacheEntry*) {
    ReadMenuTemplate(reader, section, nullptr, record);
    return true; // no base, nothing to resolve
}

} // namespace

bool RegisterMenuTemplateClass() {
    return RegisterControlTemplateClass(kClassName,
                                        MakeTemplateClassOps<WOXMenuTemplate, &ReadCachedMenuTemplate>());
}

bool ReadMenuTemplate(CWOXIniFileReader* reader, const char* section, const char* prefix,
                      WOXMenuTemplate* record) {
    if (!reader || !section || !record)
        return false;
    // Builds the key as a string: prefix "popup" and name "font" hand "popup" and ".font" to
    // MakeTemplateKey. The c_str() of the returned temporary lives until the reading call ends, so
    // it must not be stored.
    auto key = [prefix](const char* name) {
        return prefix ? MakeTemplateKey(prefix, (std::string(".") + name).c_str()) : std::string(name);
    };
    WOXMenuTemplate& r = *record;
    r.dwOptions = ReadFlagsFromIni(reader, section, key("options").c_str(), r.dwOptions);
    r.dwFlags = ReadFlagsFromIni(reader, section, key("flags").c_str(), r.dwFlags);
    ReadTemplateRect(reader, section, key("ItemMargins").c_str(), &r.rcItemMargins);
    r.nTextHeight = ReadIntFromIni(reader, section, key("TextHeight").c_str(), r.nTextHeight);
    r.nSelTextHeight = ReadIntFromIni(reader, section, key("SelTextHeight").c_str(), r.nSelTextHeight);
    // Pairs each key with the field it fills; a new colour needs one more row here.
    struct Colour {
        const char* name;
        COLORREF* member;
    } const colours[] = {
        {"TextColor", &r.crText},
        {"SelTextColor", &r.crSelText},
        {"BkgColor", &r.crBkg},
        {"SelBkgColor", &r.crSelBkg},
        {"HeadColor", &r.crHead},
        {"HeadTextColor", &r.crHeadText},
        {"HeadULColor", &r.crHeadUL},
        {"DefaultItemColor", &r.crDefaultItem},
        {"SelDefaultItemColor", &r.crSelDefaultItem},
    };
    for (const Colour& c : colours)
        *c.member = ReadColorFromIni(reader, section, key(c.name).c_str(), *c.member);
    // Each font has a second key, prefixed in the same way as the first.
    struct Font {
        const char* name;
        const char* alternative;
        LOGFONT* member;
    } const fonts[] = {
        {"font", "font.alternative", &r.font},
        {"fontSelected", "fontSelected.alternative", &r.fontSelected},
        {"fontHeadline", "fontHeadline.alternative", &r.fontHeadline},
        {"fontDefault", "fontDefault.alternative", &r.fontDefault},
    };
    for (const Font& f : fonts)
        ReadFontWithAlternativeFromIni(f.member, reader, section, key(f.name).c_str(),
                                       key(f.alternative).c_str());
    return true;
}
