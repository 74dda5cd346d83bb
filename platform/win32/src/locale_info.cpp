// Locale ids, territory facts and geographical ids over the C library's LC_ADDRESS and
// LC_TELEPHONE categories. The ids themselves are Windows' numbers, kept in the two tables below.

#include "win32/errors.h"
#include "win32/localeinfo.h"
#include "win32/sysinfo.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

// Answers Win32 locale and geography queries from two constant tables and the C library's locale
// data. A locale id is turned into a "language_TERRITORY" pair; the pair either gives the answer
// through the tables or names a C library locale to open, and the resulting string goes to the
// caller through Answer. The user's own locale comes from the environment's address category, with
// the variable names as fallback. Nothing is cached, so a query looks at the environment afresh. A
// static initializer also registers a by-name lookup of four of these functions as "kernel32".
struct LocaleRow {
    LCID lcid;
    const char* name; // language_TERRITORY
};

// Windows locale ids of the pairs the C library knows; for each primary language the row of its
// default territory (sub-language 1) comes first.
constexpr LocaleRow kLocales[] = {
    {1025, "ar_SA"},  {1026, "bg_BG"},  {1027, "ca_ES"},  {1028, "zh_TW"},  {1029, "cs_CZ"},
    {1030, "da_DK"},  {1031, "de_DE"},  {1032, "el_GR"},  {1033, "en_US"},  {1034, "es_ES"},
    {1035, "fi_FI"},  {1036, "fr_FR"},  {1037, "he_IL"},  {1038, "hu_HU"},  {1039, "is_IS"},
    {1040, "it_IT"},  {1041, "ja_JP"},  {1042, "ko_KR"},  {1043, "nl_NL"},  {1044, "nb_NO"},
    {1045, "pl_PL"},  {1046, "pt_BR"},  {1048, "ro_RO"},  {1049, "ru_RU"},  {1050, "hr_HR"},
    {1051, "sk_SK"},  {1052, "sq_AL"},  {1053, "sv_SE"},  {1054, "th_TH"},  {1055, "tr_TR"},
    {1056, "ur_PK"},  {1057, "id_ID"},  {1058, "uk_UA"},  {1059, "be_BY"},  {1060, "sl_SI"},
    {1061, "et_EE"},  {1062, "lv_LV"},  {1063, "lt_LT"},  {1065, "fa_IR"},  {1066, "vi_VN"},
    {1067, "hy_AM"},  {1069, "eu_ES"},  {1071, "mk_MK"},  {1078, "af_ZA"},  {1079, "ka_GE"},
    {1081, "hi_IN"},  {1086, "ms_MY"},  {1087, "kk_KZ"},  {1089, "sw_KE"},  {2049, "ar_IQ"},
    {2052, "zh_CN"},  {2055, "de_CH"},  {2057, "en_GB"},  {2058, "es_MX"},  {2060, "fr_BE"},
    {2064, "it_CH"},  {2067, "nl_BE"},  {2070, "pt_PT"},  {3073, "ar_EG"},  {3076, "zh_HK"},
    {3079, "de_AT"},  {3081, "en_AU"},  {3082, "es_ES"},  {3084, "fr_CA"},  {4100, "zh_SG"},
    {4103, "de_LU"},  {4105, "en_CA"},  {4108, "fr_CH"},  {5121, "ar_DZ"},  {5129, "en_NZ"},
    {5132, "fr_LU"},  {6145, "ar_MA"},  {6153, "en_IE"},  {7169, "ar_TN"},  {7177, "en_ZA"},
    {8202, "es_VE"},  {9226, "es_CO"},  {10250, "es_PE"}, {11274, "es_AR"}, {13321, "en_PH"},
    {13322, "es_CL"}, {16393, "en_IN"}, {18441, "en_SG"},
};

struct TerritoryRow {
    const char* iso2;
    // Zero marks a territory without an id here: GetUserGeoID reports it as unavailable and
    // GetGeoInfoA refuses 0, while the English name still serves LOCALE_SENGCOUNTRY. The rows are
    // not sorted by id, so lookups have to scan.
    GEOID geoId;
    const char* englishName;
};

// Windows geographical ids of the territories.
constexpr TerritoryRow kTerritories[] = {
    {"AR", 11, "Argentina"},    {"AU", 12, "Australia"},       {"AT", 14, "Austria"},
    {"BE", 21, "Belgium"},      {"BR", 32, "Brazil"},          {"BG", 35, "Bulgaria"},
    {"CA", 39, "Canada"},       {"CN", 45, "China"},           {"CL", 46, "Chile"},
    {"CO", 51, "Colombia"},     {"DK", 61, "Denmark"},         {"EG", 67, "Egypt"},
    {"IE", 68, "Ireland"},      {"EE", 70, "Estonia"},         {"CZ", 75, "Czech Republic"},
    {"FI", 77, "Finland"},      {"FR", 84, "France"},          {"DE", 94, "Germany"},
    {"GR", 98, "Greece"},       {"HK", 104, "Hong Kong SAR"},  {"HR", 108, "Croatia"},
    {"HU", 109, "Hungary"},     {"IS", 110, "Iceland"},        {"ID", 111, "Indonesia"},
    {"IN", 113, "India"},       {"IR", 116, "Iran"},           {"IL", 117, "Israel"},
    {"IT", 118, "Italy"},       {"JP", 122, "Japan"},          {"KR", 134, "Korea"},
    {"LV", 140, "Latvia"},      {"LT", 141, "Lithuania"},      {"SK", 143, "Slovakia"},
    {"LU", 147, "Luxembourg"},  {"MA", 159, "Morocco"},        {"MX", 166, "Mexico"},
    {"NL", 176, "Netherlands"}, {"NO", 177, "Norway"},         {"NZ", 183, "New Zealand"},
    {"PE", 187, "Peru"},        {"PK", 190, "Pakistan"},       {"PL", 191, "Poland"},
    {"PT", 193, "Portugal"},    {"PH", 201, "Philippines"},    {"RO", 200, "Romania"},
    {"RU", 203, "Russia"},      {"SA", 205, "Saudi Arabia"},   {"ZA", 209, "South Africa"},
    {"SI", 212, "Slovenia"},    {"SG", 215, "Singapore"},      {"ES", 217, "Spain"},
    {"SE", 221, "Sweden"},      {"CH", 223, "Switzerland"},    {"TH", 227, "Thailand"},
    {"TN", 234, "Tunisia"},     {"TR", 235, "Turkey"},         {"TW", 237, "Taiwan"},
    {"UA", 241, "Ukraine"},     {"GB", 242, "United Kingdom"}, {"US", 244, "United States"},
    {"VE", 249, "Venezuela"},   {"VN", 251, "Vietnam"},        {"DZ", 4, "Algeria"},
    {"MY", 0, "Malaysia"},
};

// The environment's name of the category, as the C library resolves it (LC_ALL, the category's
// own variable, LANG).
std::string EnvLocaleName(const char* category) {
    for (const char* v : {"LC_ALL", category, "LANG"}) {
        const char* s = std::getenv(v);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (s && *s)
            return s;
    }
    // "C" has no territory, so PairOf turns this fallback into an empty pair.
    return "C";
}

// "de_DE.UTF-8@euro" -> "de_DE"; empty for "C", "POSIX" and names without a territory.
std::string PairOf(const std::string& name) {
    std::string p = name.substr(0, name.find_first_of(".@"));
    const size_t u = p.find('_');
    // Both sides of the underscore must be non-empty: "_DE" fails on u == 0, and "de_" fails
    // because u + 1 is 3, the whole length.
    if (u == std::string::npos || u == 0 || u + 1 >= p.size())
        return {};
    return p;
}

// The first matching row wins, so table order matters for duplicates: "es_ES" stands under 1034
// and 3082 and yields 1034. A pair outside the table gives LOCALE_INVARIANT, not an error.
LCID LcidOfPair(const std::string& pair) {
    for (const LocaleRow& r : kLocales)
        if (pair == r.name)
            return r.lcid;
    return LOCALE_INVARIANT;
}

// Null for an id without a row. LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT have no rows either,
// so callers must resolve them first. For a bare language, 7 (German) becomes 0x0407, which is
// 1031, "de_DE".
const char* PairOfLcid(LCID lcid) {
    // A bare primary language id stands for its default territory.
    if ((lcid & 0xFC00u) == 0 && lcid != 0)
        lcid |= 0x0400u;
    // Only the low 16 bits identify the locale; sort order bits above them are ignored.
    for (const LocaleRow& r : kLocales)
        if (r.lcid == (lcid & 0xFFFFu))
            return r.name;
    return nullptr;
}

// The comparison is case-sensitive, and an empty code matches no row, so callers may pass one
// unchecked. The pointer refers to the constant table and stays valid.
const TerritoryRow* TerritoryOfIso2(const std::string& iso2) {
    for (const TerritoryRow& t : kTerritories)
        if (iso2 == t.iso2)
            return &t;
    return nullptr;
}

// The C library's locale for the address and telephone categories: the environment's for the
// user's locale, else the pair's UTF-8 locale. Null when the C library has none.
locale_t OpenLocale(LCID lcid, int mask = LC_ADDRESS_MASK | LC_TELEPHONE_MASK) {
    // The user's locale is opened by the empty name, which lets the C library resolve each
    // category in the mask from the environment. A separately set LC_TIME therefore governs the
    // user's time strings. The caller owns the result and must call freelocale on it.
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == GetUserDefaultLCID()) {
        if (locale_t own = newlocale(mask, "", locale_t(0)))
            return own;
        // The environment names a locale the C library cannot open. The two special ids must
        // become a real id before the table lookup below; an id that already equals the user's
        // needs no change.
        if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT)
            lcid = GetUserDefaultLCID();
    }
    const char* pair = PairOfLcid(lcid);
    if (!pair)
        return locale_t(0);
    // Systems spell the codeset differently, so both UTF-8 spellings are tried first. The bare
    // pair comes last because its strings may be in another encoding.
    for (const char* suffix : {".UTF-8", ".utf8", ""})
        if (locale_t l = newlocale(mask, (std::string(pair) + suffix).c_str(), locale_t(0)))
            return l;
    return locale_t(0);
}

// Gives a string back under the Win32 size protocol, counting the terminating null. For "Germany",
// size 0 returns 8 without touching data, size 7 fails with ERROR_INSUFFICIENT_BUFFER, and size 8
// copies and returns 8. Failures return 0, which cannot be mistaken for a length because even an
// empty string needs 1.
int Answer(const std::string& value, LPSTR data, int size) {
    const int needed = int(value.size()) + 1;
    if (size == 0)
        return needed;
    if (!data || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, value.c_str(), size_t(needed));
    return needed;
}

// Lets a query set the error and return the failure value in one statement.
int Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// A strftime pattern of the C library as a Windows date or time picture; text that is not a
// field is quoted.
std::string PictureOf(const char* pattern) {
    std::string out, literal;
    // Moves the collected literal text to the output. It must run before a field is appended, or
    // the text would land behind the field.
    auto flush = [&] {
        if (literal.empty())
            return;
        bool letters = false;
        // Letters must be quoted because a picture would read them as fields; a quote mark needs
        // quoting too. The cast is needed because isalpha is undefined for negative char values.
        for (char c : literal)
            letters = letters || std::isalpha(static_cast<unsigned char>(c)) || c == '\'';
        if (letters) {
            // The whole run is quoted, spaces included, and inner quotes are doubled: "%d de %B"
            // becomes dd' de 'MMMM.
            std::string quoted = "'";
            for (char c : literal)
                quoted += c == '\'' ? std::string("''") : std::string(1, c);
            out += quoted + "'";
        } else {
            // Separators without letters stay bare, so "%d.%m.%Y" becomes dd.MM.yyyy.
            out += literal;
        }
        literal.clear();
    };
    for (const char* p = pattern; p && *p; ++p) {
        // A lone percent sign at the end of the pattern starts no conversion and is kept as text.
        if (*p != '%' || !p[1]) {
            literal += *p;
            continue;
        }
        ++p;
        // Modifiers are skipped without effect: "%Ey" is read as "%y".
        while (*p == '-' || *p == '_' || *p == '0' || *p == 'E' || *p == 'O') // flags and modifiers
            ++p;
        const char* field = nullptr;
        switch (*p) {
        case 'd':
            field = "dd";
            break;
        // Pictures know only padding with zeros or none, so the space-padded conversions (e, k, l)
        // map to the single-letter fields.
        case 'e':
            field = "d";
            break;
        case 'm':
            field = "MM";
            break;
        case 'Y':
            field = "yyyy";
            break;
        case 'y':
            field = "yy";
            break;
        case 'H':
            field = "HH";
            break;
        case 'k':
            field = "H";
            break;
        case 'I':
            field = "hh";
            break;
        case 'l':
            field = "h";
            break;
        case 'M':
            field = "mm";
            break;
        case 'S':
            field = "ss";
            break;
        case 'p':
            field = "tt";
            break;
        case 'a':
            field = "ddd";
            break;
        case 'A':
            field = "dddd";
            break;
        case 'b':
        case 'h':
            field = "MMM";
            break;
        case 'B':
            field = "MMMM";
            break;
        // The composite conversions from here to F expand to fixed pictures; the locale is not
        // asked for its own form.
        case 'T':
            field = "HH:mm:ss";
            break;
        case 'R':
            field = "HH:mm";
            break;
        case 'r':
            field = "hh:mm:ss tt";
            break;
        case 'D':
            field = "MM/dd/yy";
            break;
        case 'F':
            field = "yyyy-MM-dd";
            break;
        // The percent sign joins the surrounding literal text, so no flush happens here.
        case '%':
            literal += '%';
            break;
        // An unlisted conversion such as "%Z" adds nothing, and the text on both sides of it runs
        // together into one literal.
        default:
            break;
        }
        if (field) {
            flush();
            out += field;
        }
        // Skipping modifiers may have reached the terminating null, as in "%-"; the loop's
        // increment would then step past the end of the string.
        if (!*p)
            break;
    }
    flush();
    return out;
}

// The time category's value of a locale type, or false for a type that is not one.
bool TimeValue(LCTYPE type, locale_t l, std::string* out) {
    if (type == LOCALE_SSHORTDATE)
        *out = PictureOf(nl_langinfo_l(D_FMT, l));
    else if (type == LOCALE_STIMEFORMAT)
        *out = PictureOf(nl_langinfo_l(T_FMT, l));
    else if (type == LOCALE_S1159 || type == LOCALE_S2359)
        *out = nl_langinfo_l(type == LOCALE_S1159 ? AM_STR : PM_STR, l);
    else if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME1 + 6)
        *out = nl_langinfo_l(static_cast<nl_item>(DAY_1 + (type - LOCALE_SDAYNAME1 + 1) % 7), l);
    else if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME1 + 6)
        *out = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + (type - LOCALE_SABBREVDAYNAME1 + 1) % 7), l);
    else if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME1 + 11)
        *out = nl_langinfo_l(static_cast<nl_item>(MON_1 + (type - LOCALE_SMONTHNAME1)), l);
    else if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME1 + 11)
        *out = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + (type - LOCALE_SABBREVMONTHNAME1)), l);
    else
        return false;
    return true;
}

// The leading digits of the telephone category's international prefix ("+49" and "49" alike).
std::string CallingCode(locale_t l) {
    // Anything before the first digit is skipped and the first non-digit after it ends the code,
    // so "+1-809" yields "1". Without digits the result is empty, which GetLocaleInfoA reports as
    // an error.
    const char* p = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, l);
    std::string digits;
    for (; p && *p; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
        else if (!digits.empty())
            break;
    return digits;
}

// The environment's territory (ISO 3166 two letters), empty without one.
std::string UserIso2() {
    if (locale_t l = newlocale(LC_ADDRESS_MASK, "", locale_t(0))) {
        // The text belongs to the locale object, so it is copied before freelocale.
        std::string iso = nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, l);
        freelocale(l);
        if (!iso.empty())
            return iso;
    }
    // Reached when the locale cannot be opened or has no country code. The variable's name alone
    // then decides: "de_DE.UTF-8" gives "DE" even if that locale is not installed.
    const std::string pair = PairOf(EnvLocaleName("LC_ADDRESS"));
    return pair.empty() ? std::string() : pair.substr(pair.find('_') + 1);
}

// Finds a function by its exact, case-sensitive name; unknown names and null give null. The
// pointers are converted to a generic type, so a caller must cast them back to the real signature
// before calling.
FARPROC LookupKernel32(const char* procName) {
    if (!procName)
        return nullptr;
    if (std::strcmp(procName, "GetUserGeoID") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetUserGeoID));
    if (std::strcmp(procName, "GetGeoInfoA") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetGeoInfoA));
    if (std::strcmp(procName, "GetUserDefaultLCID") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetUserDefaultLCID));
    if (std::strcmp(procName, "GetLocaleInfoA") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetLocaleInfoA));
    return nullptr;
}

// The comma expression performs the registration during static initialization and then yields
// true; the variable's value itself carries no information.
[[maybe_unused]] const bool g_registered = (win32::RegisterBuiltInModule("kernel32", &LookupKernel32), true);

} // namespace

LCID GetUserDefaultLCID() {
    std::string pair;
    if (locale_t l = newlocale(LC_ADDRESS_MASK, "", locale_t(0))) {
        const std::string lang = nl_langinfo_l(_NL_ADDRESS_LANG_AB, l);
        const std::string iso = nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, l);
        freelocale(l);
        // Both halves are needed to form a pair such as "de_DE". If either is missing, as in the
        // "C" locale, the variable's name is used instead.
        if (!lang.empty() && !iso.empty())
            pair = lang + "_" + iso;
    }
    if (pair.empty())
        pair = PairOf(EnvLocaleName("LC_ADDRESS"));
    // A well-formed pair without a table row also ends as LOCALE_INVARIANT.
    return pair.empty() ? LCID(LOCALE_INVARIANT) : LcidOfPair(pair);
}

// There is no separate system locale here; the user's stands for both.
LCID GetSystemDefaultLCID() {
    return GetUserDefaultLCID();
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    type &= 0x0FFFFFFFu; // LOCALE_NOUSEROVERRIDE and the like change nothing here
    // These three types need only the tables, so they work even when the C library lacks the
    // locale. For 1031 they give "Germany", "DE" and "de".
    if (type == LOCALE_SENGCOUNTRY || type == LOCALE_SISO3166CTRYNAME || type == LOCALE_SISO639LANGNAME) {
        const LCID id = (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT)
                            ? GetUserDefaultLCID()
                            : locale;
        const char* pair = PairOfLcid(id);
        if (!pair)
            return Invalid();
        const std::string p = pair;
        const std::string iso = p.substr(p.find('_') + 1);
        if (type == LOCALE_SISO639LANGNAME)
            return Answer(p.substr(0, p.find('_')), data, size);
        if (type == LOCALE_SISO3166CTRYNAME)
            return Answer(iso, data, size);
        const TerritoryRow* t = TerritoryOfIso2(iso);
        return t ? Answer(t->englishName, data, size) : Invalid();
    }
    {
        std::string value;
        // Types other than the three above are tried as time types first; the country types fall
        // through to the code below.
        if (locale_t l = OpenLocale(locale, LC_TIME_MASK)) {
            const bool known = TimeValue(type, l, &value);
            freelocale(l);
            // An empty time string is a valid answer, for example in locales without AM and PM
            // texts; a size query then returns 1.
            if (known)
                return Answer(value, data, size);
        } else {
            // Without a locale the type still has to be classified. The "C" locale serves as a
            // probe and its value is thrown away, so that its English names are not returned for
            // another language. Other types go on, because the address and telephone categories
            // are opened separately.
            std::string probe;
            locale_t c = newlocale(LC_TIME_MASK, "C", locale_t(0));
            const bool known = c && TimeValue(type, c, &probe);
            if (c)
                freelocale(c);
            if (known)
                return Invalid(); // a time type, but the C library has no locale for it
        }
    }
    if (type != LOCALE_ICOUNTRY && type != LOCALE_SCOUNTRY)
        return Invalid();
    locale_t l = OpenLocale(locale);
    if (!l)
        return Invalid();
    // LOCALE_SCOUNTRY takes the name the C library's locale carries, in contrast to the English
    // name from the table.
    std::string value =
        type == LOCALE_ICOUNTRY ? CallingCode(l) : std::string(nl_langinfo_l(_NL_ADDRESS_COUNTRY_NAME, l));
    freelocale(l);
    // Unlike a time string, an empty country value means the locale has no such data, so it is an
    // error.
    if (value.empty())
        return Invalid();
    return Answer(value, data, size);
}

GEOID GetUserGeoID(GEOCLASS geoClass) {
    if (geoClass != GEOCLASS_NATION)
        return GEOID_NOT_AVAILABLE;
    const TerritoryRow* t = TerritoryOfIso2(UserIso2());
    // The test for null must come first. An id of 0 is the table's mark for a missing id and must
    // not reach the caller.
    return t && t->geoId != 0 ? t->geoId : GEOID_NOT_AVAILABLE;
}

// Names exist in English only, so the language argument is ignored.
int GetGeoInfoA(GEOID location, GEOTYPE type, LPSTR data, int size, LANGID) {
    // Keeps 0 from matching the row without an id, and refuses the negative GEOID_NOT_AVAILABLE
    // that GetUserGeoID may have returned.
    if (location <= 0)
        return Invalid();
    for (const TerritoryRow& t : kTerritories) {
        if (t.geoId != location)
            continue;
        if (type == GEO_ISO2)
            return Answer(t.iso2, data, size);
        if (type == GEO_FRIENDLYNAME)
            return Answer(t.englishName, data, size);
        return Invalid();
    }
    return Invalid();
}
