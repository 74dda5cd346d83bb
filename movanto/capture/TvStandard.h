// The default television standard from the user's country: the geographical id, else the locale,
// else the calling code finds a row of the country table; NTSC where its standard bits hold an
// NTSC norm, PAL (also for SECAM and for countries the table does not know) otherwise. The answer
// is cached in two bits of a program option word (PROGRAM_OPTION3_NTSC / PROGRAM_OPTION3_PAL).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Video standards.
constexpr int32_t kVideoStandardPal = 0; // PAL, also for SECAM
constexpr int32_t kVideoStandardNtsc = 1;

// One row of the country table.
struct TvCountryRow {
    uint16_t callingCode;
    uint32_t standardBits; // AnalogVideoStandard bits
    int32_t geoId;         // 0: none
    uint32_t lcid;         // 0: none
};
// The analogue standard bits as kinds.
bool IsNtscStandardBits(uint32_t bits);  // NTSC-M, NTSC-M Japan, NTSC-4.43
bool IsSecamStandardBits(uint32_t bits); // any SECAM norm
const TvCountryRow* TvCountryTable(size_t* count);

// 1 when the user's country uses an NTSC norm, else 0. Each output may be null: the standard bits
// of the row found (0 without one), the calling code, the country's name (128 characters).
int32_t DetectVideoStandardFromCountry(uint32_t* standardBits, int32_t* callingCode, char* countryName);
// The cached answer of the option word's bits; without one, the country decides and the bits
// record it.
int32_t DefaultVideoStandardFromCache(uint32_t* optionWord);
// The record's first 32-bit field is a calling code: the name of its country in that country's
// locale (the user's locale for a code the table does not know), at most 128 characters.
BOOL GetCountryNameForCode(const int32_t* codeRecord, char* name);
// Fills a combo box with "name [code]" for each country of the languages 1 to 101 and the user's
// own, each code once, and selects the wanted code (-1: the user's).
void FillCountryList(HWND comboBox, int32_t wantedCode);
// The requester that tells the user once that the program's standard (the byte given, or the
// default) is not the one of their country.
void ShowTvSystemWarning(const uint8_t* programStandard);
// The names ShowTvSystemWarning puts into its text: the program's standard and the system's.
std::string ProgramStandardName(int32_t programStandard);
std::string SystemStandardName(uint32_t countryStandardBits);

// The program's default standard follows this cache word from now on (GetDefaultVideoStandard
// of model/SearchServices.h); null: back to PAL. A standard the user chose in the settings (one of
// the bits 0x1000 NTSC, 0x2000 PAL of the stored flags, when given) comes first.
void RegisterTvStandard(uint32_t* optionWord, const uint32_t* storedFlags = nullptr);
// Start-up: a TV norm the settings hold (0x1000 NTSC, 0x2000 PAL in storedFlags) is taken into
// the cache; without one the user's country decides.
void InitTvStandard(uint32_t storedFlags);
