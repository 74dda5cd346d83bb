// The television standard of the user's country, and the country lists built from the locales.

#include "capture/TvStandard.h"

#include "core/ProgramOptionBits.h"
#include "core/TextHelpers.h"
#include "core/Logger.h"
#include "dialogs/FlexReq.h"
#include "model/SearchServices.h"

#include <afxwin.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Calling code, AnalogVideoStandard bits, Windows geographical id, Windows locale id; the first
// matching row wins.
constexpr TvCountryRow kCountries[] = {
    {1, 0x1, 244, 1033},      {1, 0x1, 39, 4105},       {1, 0x1, 39, 3084},       {2, 0x1, 0, 0},
    {7, 0x2000, 203, 1049},   {20, 0x1000, 67, 3073},   {27, 0x100, 209, 7177},   {30, 0x1000, 98, 1032},
    {31, 0x10, 176, 1043},    {32, 0x10, 21, 2067},     {32, 0x10, 21, 2060},     {33, 0x40000, 84, 1036},
    {33, 0x40000, 84, 1069},  {34, 0x10, 217, 3082},    {34, 0x10, 217, 1034},    {34, 0x10, 217, 1027},
    {36, 0x2000, 109, 1038},  {39, 0x10, 118, 1040},    {40, 0x20, 200, 1048},    {41, 0x10, 223, 2055},
    {41, 0x10, 223, 4108},    {41, 0x10, 223, 2064},    {43, 0x10, 14, 3079},     {44, 0x100, 242, 2057},
    {45, 0x10, 61, 1030},     {46, 0x10, 221, 1053},    {47, 0x10, 177, 1044},    {48, 0x10, 191, 1045},
    {49, 0x10, 94, 1031},     {51, 0x1, 187, 10250},    {52, 0x1, 166, 2058},     {53, 0x1, 0, 0},
    {54, 0x400, 11, 11274},   {55, 0x200, 32, 1046},    {56, 0x1, 46, 13322},     {57, 0x1, 51, 9226},
    {58, 0x1, 249, 8202},     {60, 0x10, 0, 1086},      {61, 0x10, 167, 3081},    {61, 0x15, 48, 0},
    {62, 0x10, 111, 1057},    {63, 0x1, 201, 13321},    {64, 0x10, 183, 5129},    {65, 0x10, 215, 4100},
    {65, 0x10, 215, 18441},   {66, 0x10, 227, 1054},    {81, 0x2, 122, 1041},     {82, 0x1, 134, 1042},
    {84, 0x1, 251, 1066},     {86, 0x20, 45, 2052},     {90, 0x10, 235, 1055},    {91, 0x10, 113, 16393},
    {91, 0x10, 113, 1081},    {92, 0x10, 190, 1056},    {93, 0x10, 0, 0},         {94, 0x10, 0, 0},
    {95, 0x1, 0, 0},          {98, 0x1000, 116, 1065},  {212, 0x1000, 159, 6145}, {213, 0x10, 4, 5121},
    {216, 0x1000, 234, 7169}, {218, 0x1000, 0, 0},      {220, 0x10000, 0, 0},     {221, 0x10000, 0, 0},
    {222, 0x1000, 0, 0},      {223, 0x10000, 0, 0},     {224, 0x10000, 0, 0},     {225, 0x10000, 0, 0},
    {226, 0x10000, 0, 0},     {227, 0x10000, 0, 0},     {228, 0x10000, 0, 0},     {229, 0x10000, 0, 0},
    {230, 0x1000, 0, 0},      {231, 0x10, 0, 0},        {232, 0x10, 0, 0},        {233, 0x10, 0, 0},
    {234, 0x10, 0, 0},        {235, 0x10, 0, 0},        {236, 0x10, 0, 0},        {237, 0x10, 0, 0},
    {238, 0x15, 0, 0},        {239, 0x10, 0, 0},        {240, 0x1000, 0, 0},      {241, 0x10000, 0, 0},
    {242, 0x2000, 0, 0},      {243, 0x10000, 0, 0},     {244, 0x100, 0, 0},       {245, 0x15, 0, 0},
    {246, 0x1, 0, 0},         {247, 0x15, 0, 0},        {248, 0x10, 0, 0},        {249, 0x10, 0, 0},
    {250, 0x10, 0, 0},        {251, 0x10, 0, 0},        {252, 0x10, 0, 0},        {253, 0x10000, 0, 0},
    {254, 0x10, 0, 0},        {255, 0x10, 0, 0},        {256, 0x10, 0, 0},        {257, 0x10000, 0, 0},
    {258, 0x10, 0, 0},        {260, 0x10, 0, 0},        {261, 0x10000, 0, 0},     {262, 0x10000, 0, 0},
    {263, 0x10, 0, 0},        {264, 0x100, 0, 0},       {265, 0x15, 0, 0},        {266, 0x100, 0, 0},
    {267, 0x10000, 0, 0},     {268, 0x10, 0, 0},        {269, 0x15, 0, 0},        {269, 0x10000, 0, 0},
    {290, 0x15, 0, 0},        {291, 0x15, 0, 0},        {297, 0x1, 0, 0},         {298, 0x10, 0, 0},
    {299, 0x1, 0, 0},         {350, 0x10, 0, 0},        {351, 0x10, 193, 2070},   {352, 0x10, 147, 4103},
    {352, 0x10, 147, 5132},   {353, 0x100, 68, 6153},   {354, 0x10, 110, 1039},   {355, 0x10, 0, 0},
    {356, 0x10, 0, 0},        {357, 0x10, 0, 0},        {358, 0x10, 77, 1035},    {359, 0x2000, 35, 1026},
    {370, 0x10, 141, 1063},   {371, 0x2000, 140, 1062}, {372, 0x10, 70, 1061},    {373, 0x2000, 0, 0},
    {374, 0x2000, 0, 0},      {375, 0x2000, 0, 0},      {376, 0x15, 0, 0},        {377, 0x4000, 0, 0},
    {378, 0x10, 0, 0},        {380, 0x2000, 241, 1058}, {381, 0x10, 0, 0},        {385, 0x10, 108, 1050},
    {386, 0x10, 212, 1060},   {387, 0x10, 0, 0},        {389, 0x10, 0, 0},        {420, 0x20, 75, 1029},
    {421, 0x10, 143, 1051},   {500, 0x100, 0, 0},       {501, 0x1, 0, 0},         {502, 0x1, 0, 0},
    {503, 0x1, 0, 0},         {504, 0x1, 0, 0},         {505, 0x1, 0, 0},         {506, 0x1, 0, 0},
    {507, 0x1, 0, 0},         {508, 0x10000, 0, 0},     {509, 0x1, 0, 0},         {590, 0x15, 0, 0},
    {590, 0x10000, 0, 0},     {591, 0x400, 0, 0},       {592, 0x10000, 0, 0},     {593, 0x1, 0, 0},
    {594, 0x10000, 0, 0},     {595, 0x400, 0, 0},       {596, 0x10000, 0, 0},     {597, 0x1, 0, 0},
    {598, 0x400, 0, 0},       {599, 0x1, 0, 0},         {670, 0x15, 0, 0},        {671, 0x1, 0, 0},
    {672, 0x15, 0, 0},        {672, 0x10, 0, 0},        {673, 0x10, 0, 0},        {674, 0x15, 0, 0},
    {675, 0x10, 0, 0},        {676, 0x1, 0, 0},         {677, 0x15, 0, 0},        {678, 0x15, 0, 0},
    {679, 0x1, 0, 0},         {680, 0x1, 0, 0},         {681, 0x10000, 0, 0},     {682, 0x10, 0, 0},
    {683, 0x15, 0, 0},        {684, 0x1, 0, 0},         {685, 0x10, 0, 0},        {686, 0x10, 0, 0},
    {687, 0x10000, 0, 0},     {688, 0x15, 0, 0},        {689, 0x10000, 0, 0},     {690, 0x15, 0, 0},
    {691, 0x1, 0, 0},         {692, 0x1, 0, 0},         {850, 0x2000, 0, 0},      {852, 0x100, 104, 3076},
    {853, 0x100, 0, 0},       {855, 0x10, 0, 0},        {856, 0x10, 0, 0},        {871, 0x15, 0, 0},
    {872, 0x15, 0, 0},        {873, 0x15, 0, 0},        {874, 0x15, 0, 0},        {880, 0x10, 0, 0},
    {886, 0x1, 237, 1028},    {960, 0x10, 0, 0},        {961, 0x1000, 0, 0},      {962, 0x10, 0, 0},
    {963, 0x1000, 0, 0},      {964, 0x1000, 0, 0},      {965, 0x10, 0, 0},        {966, 0x1000, 205, 1025},
    {967, 0x10, 0, 0},        {968, 0x10, 0, 0},        {971, 0x10, 0, 0},        {972, 0x10, 117, 1037},
    {973, 0x10, 0, 0},        {974, 0x10, 0, 0},        {975, 0x15, 0, 0},        {976, 0x2000, 0, 0},
    {977, 0x10, 0, 0},        {994, 0x2000, 0, 0},      {995, 0x2000, 0, 0},
};

// Also the room callers must provide: CopyName cannot see the size of their buffer and writes up
// to 128 characters, the terminator included.
constexpr size_t kNameSize = 128;

// A null target is skipped, which makes the name optional for callers; a null text gives an empty
// name, and a long one is cut at 127 characters.
void CopyName(char* out, const char* text) {
    if (!out)
        return;
    std::snprintf(out, kNameSize, "%s", text ? text : "");
}

// The leading decimal digits of the locale's LOCALE_ICOUNTRY value; 0 when it has none.
int32_t CallingCodeOf(LCID lcid) {
    char text[16] = "";
    if (GetLocaleInfoA(lcid, LOCALE_ICOUNTRY, text, sizeof text) <= 0)
        return 0;
    int32_t code = 0;
    // Stops at the first character that is no digit. The limit is tested before each
    // multiplication, so the value has at most six digits and cannot overflow.
    for (const char* p = text; *p >= '0' && *p <= '9' && code < 100000; ++p)
        code = code * 10 + (*p - '0');
    return code;
}

// Signatures for the two functions DetectVideoStandardFromCountry looks up at run time; a system
// without them falls back to the locale.
typedef GEOID(WINAPI* GetUserGeoIDFn)(GEOCLASS);
typedef int(WINAPI* GetGeoInfoAFn)(GEOID, GEOTYPE, LPSTR, int, LANGID);

// Borrowed pointers set by RegisterTvStandard: both words must stay valid until other pointers, or
// null, are registered. Only the pointers are atomic; the words behind them are read and written
// plainly.
std::atomic<uint32_t*> g_cacheWord{nullptr};
std::atomic<const uint32_t*> g_storedFlags{nullptr};

// The source handed to SetDefaultVideoStandardSource. A stored choice wins only when exactly one
// of the two bits is set; with both or neither the cache word decides, which may run the country
// detection and fill that word. With nothing registered the answer is PAL.
int32_t RegisteredStandard() {
    if (const uint32_t* stored = g_storedFlags.load()) {
        const uint32_t chosen = *stored & (PROGRAM_OPTION3_NTSC | PROGRAM_OPTION3_PAL);
        if (chosen == PROGRAM_OPTION3_NTSC)
            return kVideoStandardNtsc;
        if (chosen == PROGRAM_OPTION3_PAL)
            return kVideoStandardPal;
    }
    uint32_t* word = g_cacheWord.load();
    return word ? DefaultVideoStandardFromCache(word) : kVideoStandardPal;
}

} // namespace

// The low three bits are the NTSC members of AnalogVideoStandard. A single one is enough: 0x15
// also carries the PAL bit 0x10, but 0x15 & 7 is 5, so it counts as NTSC.
bool IsNtscStandardBits(uint32_t bits) {
    return (bits & 0x7u) != 0;
}

// Covers 0x1000 to 0x80000, the SECAM members; the table's 0x40000 for code 33 falls in here.
bool IsSecamStandardBits(uint32_t bits) {
    return (bits & 0xFF000u) != 0;
}

// The rows are static and belong to this unit, so the pointer stays valid and must not be freed;
// count may be null.
const TvCountryRow* TvCountryTable(size_t* count) {
    if (count)
        *count = std::size(kCountries);
    return kCountries;
}

// Looks the country up by geographical id, else by locale, else by calling code, and takes the
// first matching row. Id 94 finds 0x10 and code 49 and gives PAL; id 122 finds 0x2 and gives NTSC.
// The result knows only these two values, so SECAM bits and a country without a row (bits 0) also
// come back as PAL; callers who need the difference read standardBits. The three outputs are
// optional.
int32_t DetectVideoStandardFromCountry(uint32_t* standardBits, int32_t* callingCode, char* countryName) {
    const LCID lcid = GetUserDefaultLCID();
    char name[kNameSize] = "";
    if (GetLocaleInfoA(lcid, LOCALE_SCOUNTRY, name, sizeof name) <= 0)
        name[0] = 0;
    GEOID geo = 0;
    if (HMODULE kernel = LoadLibraryA("kernel32.dll")) {
        auto userGeo =
            reinterpret_cast<GetUserGeoIDFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetUserGeoID")));
        auto geoInfo =
            reinterpret_cast<GetGeoInfoAFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetGeoInfoA")));
        if (userGeo && geoInfo) {
            // The region the user chose can differ from the locale's country, so its name replaces
            // the locale's name when Windows supplies one.
            geo = userGeo(GEOCLASS_NATION);
            char friendly[256] = "";
            if (geoInfo(geo, GEO_FRIENDLYNAME, friendly, sizeof friendly, 0) > 0)
                std::snprintf(name, sizeof name, "%s", friendly);
        }
        // Balances LoadLibraryA, which raised the module's count even though kernel32 is already
        // loaded.
        FreeLibrary(kernel);
    }
    int32_t code = CallingCodeOf(lcid);
    uint32_t bits = 0;
    // Many rows have 0 as geographical id or locale id, meaning no value. Without the tests for 0,
    // an unknown id would match the first such row.
    if (geo != 0) {
        for (const TvCountryRow& r : kCountries)
            if (r.geoId == geo) {
                bits = r.standardBits;
                // Only this branch replaces the calling code, so it fits the region. The locale
                // branch keeps the code Windows gave for the locale, as does a region that has no
                // row.
                code = r.callingCode;
                break;
            }
    } else if (lcid != 0) {
        for (const TvCountryRow& r : kCountries)
            if (r.lcid == lcid) {
                bits = r.standardBits;
                break;
            }
    } else {
        for (const TvCountryRow& r : kCountries)
            if (int32_t(r.callingCode) == code) {
                bits = r.standardBits;
                break;
            }
    }
    CopyName(countryName, name);
    if (callingCode)
        *callingCode = code;
    if (standardBits)
        *standardBits = bits;
    return IsNtscStandardBits(bits) ? kVideoStandardNtsc : kVideoStandardPal;
}

// Detects once and remembers the outcome in the option word, whose other bits are kept. With a
// null word the detection runs on each call. PAL is tested first, so a word with both bits set
// reads as PAL.
int32_t DefaultVideoStandardFromCache(uint32_t* optionWord) {
    if (!optionWord)
        return DetectVideoStandardFromCountry(nullptr, nullptr, nullptr);
    if (*optionWord & PROGRAM_OPTION3_PAL)
        return kVideoStandardPal;
    if (*optionWord & PROGRAM_OPTION3_NTSC)
        return kVideoStandardNtsc;
    const int32_t standard = DetectVideoStandardFromCountry(nullptr, nullptr, nullptr);
    *optionWord = (*optionWord & ~(PROGRAM_OPTION3_NTSC | PROGRAM_OPTION3_PAL)) |
                  (standard == kVideoStandardNtsc ? PROGRAM_OPTION3_NTSC : PROGRAM_OPTION3_PAL);
    return standard;
}

// Turns a calling code into a country name by way of the locale in its first row: 31 leads to
// locale 1043. An unknown code keeps the user's locale and so yields the user's own country, not
// FALSE. On FALSE the name is left untouched.
BOOL GetCountryNameForCode(const int32_t* codeRecord, char* name) {
    if (!codeRecord || !name)
        return FALSE;
    LCID lcid = GetUserDefaultLCID();
    for (const TvCountryRow& r : kCountries)
        if (int32_t(r.callingCode) == *codeRecord) {
            lcid = r.lcid;
            break;
        }
    char text[kNameSize] = "";
    if (GetLocaleInfoA(lcid, LOCALE_SCOUNTRY, text, sizeof text) <= 0)
        return FALSE;
    CopyName(name, text);
    return TRUE;
}

// Fills the box with one entry per calling code, the code kept as item data, and selects
// wantedCode or else the user's country. The neutral language ids come first; the user's own
// locale is added afterwards when none of them stood for it.
void FillCountryList(HWND comboBox, int32_t wantedCode) {
    if (!comboBox)
        return;
    ::SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    // Stays the preselected code when neither the language ids nor the user's locale give a
    // country.
    int32_t defaultCode = 49;
    bool defaultFound = false;
    const LCID user = GetUserDefaultLCID();
    // Duplicates are judged by calling code, not by name, so of several locales with the same code
    // the first one supplies the text.
    auto hasCode = [&](int32_t code) {
        const LRESULT n = ::SendMessageA(comboBox, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            if (int32_t(::SendMessageA(comboBox, CB_GETITEMDATA, WPARAM(i), 0)) == code)
                return true;
        return false;
    };
    // Adds the locale's country; true when it was added.
    auto add = [&](LCID lcid, int32_t* code) {
        char name[kNameSize] = "";
        if (GetLocaleInfoA(lcid, LOCALE_SCOUNTRY, name, sizeof name) <= 0 || !name[0])
            return false;
        *code = CallingCodeOf(lcid);
        if (hasCode(*code))
            return false;
        char item[kNameSize + 16];
        std::snprintf(item, sizeof item, "%s [%d]", name, *code);
        // The code is attached at the index the box returns, because a sorted box may insert the
        // text anywhere.
        const LRESULT at = ::SendMessageA(comboBox, CB_ADDSTRING, 0, LPARAM(item));
        if (at >= 0)
            ::SendMessageA(comboBox, CB_SETITEMDATA, WPARAM(at), LPARAM(*code));
        return true;
    };
    for (LCID language = 1; language <= 101; ++language) {
        int32_t code = 0;
        char name[kNameSize] = "";
        if (GetLocaleInfoA(language, LOCALE_SCOUNTRY, name, sizeof name) <= 0 || !name[0])
            continue;
        // Setting 0x400 gives the language's default locale: 7 | 0x400 is 1031. A user locale such
        // as 3079 matches no language id and is handled after the loop.
        const bool isUser = (language | 0x400u) == user || language == user;
        add(language, &code);
        if (isUser && !defaultFound) {
            // Set even if add refused the language as a duplicate; the entry already there has the
            // same code and can be selected.
            defaultCode = CallingCodeOf(language);
            defaultFound = true;
        }
    }
    if (!defaultFound) {
        int32_t code = 0;
        char name[kNameSize] = "";
        GetLocaleInfoA(user, LOCALE_SCOUNTRY, name, sizeof name);
        if (add(user, &code))
            TraceLog("user lcid not found -> add following %s [%d]\n", name, code);
        // Also reached when add found the code already listed: no new entry then, but the existing
        // one becomes the default.
        if (name[0])
            defaultCode = CallingCodeOf(user);
    }
    auto select = [&](int32_t code) {
        const LRESULT n = ::SendMessageA(comboBox, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            if (int32_t(::SendMessageA(comboBox, CB_GETITEMDATA, WPARAM(i), 0)) == code) {
                ::SendMessageA(comboBox, CB_SETCURSEL, WPARAM(i), 0);
                return true;
            }
        return false;
    };
    // -1 stands for no wish. A wanted code missing from the list falls back to the default, and if
    // that is missing too the box stays without a selection.
    if (wantedCode == -1 || !select(wantedCode))
        select(defaultCode);
}

// Takes the two-valued program standard; any other value gives an empty text.
std::string ProgramStandardName(int32_t programStandard) {
    if (programStandard == kVideoStandardNtsc)
        return LoadResText(3653);
    if (programStandard == kVideoStandardPal)
        return LoadResText(5541);
    return {};
}

// Works from the country's bits instead of the program standard and can therefore name SECAM. NTSC
// is tested first, so 0x15 takes its text; bits of 0 end in the last one, as for PAL.
std::string SystemStandardName(uint32_t bits) {
    if (IsNtscStandardBits(bits))
        return LoadResText(3653);
    if (IsSecamStandardBits(bits))
        return LoadResText(5540);
    return LoadResText(3652);
}

// Shows the dialog only if the country's standard differs from the program's; a null argument
// stands for the current default standard. The comparison uses the two-valued result, so a SECAM
// country with a PAL program passes silently, while with an NTSC program the text names SECAM.
void ShowTvSystemWarning(const uint8_t* programStandard) {
    uint32_t bits = 0;
    char country[kNameSize] = "";
    const int32_t system = DetectVideoStandardFromCountry(&bits, nullptr, country);
    const int32_t program = programStandard ? int32_t(*programStandard) : GetDefaultVideoStandard();
    if (system == program)
        return;
    // Kept in locals so that the pointers given to SetTextID stay valid until DoModal has
    // returned.
    const std::string programName = ProgramStandardName(program);
    const std::string systemName = SystemStandardName(bits);
    CFlexReq req(AfxGetMainWnd(), 2);
    req.SetButtonTextID(0, 2719);
    req.SetCheckMode(2, "SHOW_TV_SYSTEM_PROBLEM_WARNING");
    req.SetFlags(8192);
    req.SetTextID(5539, country, systemName.c_str(), programName.c_str());
    req.DoModal();
}

// The pointers are stored before the source is installed, so RegisteredStandard finds them on its
// first call. A null option word withdraws everything, the stored flags too.
void RegisterTvStandard(uint32_t* optionWord, const uint32_t* storedFlags) {
    g_cacheWord = optionWord;
    g_storedFlags = optionWord ? storedFlags : nullptr;
    SetDefaultVideoStandardSource(optionWord ? &RegisteredStandard : nullptr);
}

// Has an effect only after RegisterTvStandard has supplied the word. A stored value with exactly
// one of the two bits overrides the cached choice; with both or neither, a choice already in the
// word stays, and only an empty one leads to detection.
void InitTvStandard(uint32_t storedFlags) {
    uint32_t* word = g_cacheWord.load();
    if (!word)
        return;
    const uint32_t stored = storedFlags & (PROGRAM_OPTION3_NTSC | PROGRAM_OPTION3_PAL);
    if (stored == PROGRAM_OPTION3_NTSC || stored == PROGRAM_OPTION3_PAL) {
        *word = (*word & ~(PROGRAM_OPTION3_NTSC | PROGRAM_OPTION3_PAL)) | stored;
        return;
    }
    DefaultVideoStandardFromCache(word);
}
