/*
 * Holds the rules for export settings: standard tables, valid ranges, corrections, display texts
 * and sort orders. Only the resolution list is an object with content of its own, built by its
 * constructor; the rest are functions over fixed values. Callers walk a list with GetAt until it
 * returns false, and Correct leaves a valid value alone and returns false for it. Frame rates and
 * aspect ratios share ToItemData and FromItemData for their combo-box numbers.
 */
#include "Formate/ExportReservoirs.h"

#include "RuViCore/NumericHelpers.h"
#include "model/SearchServices.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 29.97 and 30000/1001 lie about 0.00003 apart, so this tolerance keeps them distinct.
constexpr double kEpsilon = 0.000001;
// The GetAt methods write the last index of these tables as a number (7, 2 and 4), which must
// change with the table.
constexpr double kFrameRates[] = {7, 12, 15, 20, 24, 25, 29.97, 30};
constexpr double kAspects[] = {4.0 / 3.0, 16.0 / 9.0, 2.21};
constexpr uint32_t kSampleRates[] = {11025, 22050, 32000, 44100, 48000};

bool Near(double a, double b) {
    return DoublesNearlyEqual(a, b, kEpsilon);
}

std::string Printf(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A null module reads the string table of the running executable; a missing entry gives the
// fallback.
std::string StringOr(UINT id, const char* fallback) {
    char text[256] = {};
    return LoadStringA(nullptr, id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

// With alignment 4, 1083 falls to 1080, 10 falls to 8 and is raised to 16, and 9601 becomes 9600.
// The clamped result stays aligned as long as 16 and the maximum are multiples of the alignment.
bool CorrectSide(int32_t* value, int32_t alignment, int32_t maximum) {
    const bool invalid = *value % alignment != 0 || *value < 16 || *value > maximum;
    if (!invalid)
        return false;
    *value -= *value % alignment;
    *value = std::clamp(*value, 16, maximum);
    return true;
}

} // namespace

std::string FormatExportNumber(double value) {
    // The thresholds sit just below powers of ten, so the leading digit survives rounding: 0.0099
    // prints as 0.01, 0.005 as 0.005, and the lowest valid frame rate as 0.00001.
    const char* format = value >= 0.0099    ? "%.2f"
                         : value >= 0.00099 ? "%.3f"
                         : value >= 9.9e-5  ? "%.4f"
                         : value >= 9.9e-6  ? "%.5f"
                         : value >= 9.9e-7  ? "%.6f"
                         : value >= 9.9e-8  ? "%.7f"
                                            : "%f";
    return Printf(format, value);
}

double ParseExportNumber(const char* text) {
    if (!text || !*text)
        return -1.0;
    char copy[31] = {};
    const size_t n = strnlen(text, 30);
    int separators = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == 'E' || c == 'e') {
            copy[i] = c;
        } else if (c == ',' || c == '.') {
            copy[i] = '.';
            ++separators;
        } else {
            return -1.0;
        }
    }
    if (separators > 1)
        return -1.0;
    // "29,97" arrives here as 29.97. Conversion stops at what it cannot read, so "12 5" gives 12
    // and a lone space gives 0.
    return std::strtod(copy, nullptr);
}

CExportReservoirResolution::CExportReservoirResolution() {
    const std::pair<int32_t, int32_t> small[] = {{160, 120}, {240, 180}, {320, 240}, {480, 360}, {640, 480}};
    for (const auto& [w, h] : small)
        Add(w, h);
    if (GetDefaultVideoStandard() == 1) {
        Add(704, 480);
        Add(720, 480);
    } else {
        Add(704, 576);
        Add(720, 576);
        Add(768, 576);
    }
    Add(1280, 720);
    Add(1920, 1080);
}

// The constructor ignores the result, so a listed size that is out of range or not a multiple of 4
// would silently be missing.
bool CExportReservoirResolution::Add(int32_t width, int32_t height) {
    if (IsInvalid(width, height, 4))
        return false;
    m_list.emplace_back(width, height);
    return true;
}

bool CExportReservoirResolution::GetAt(int32_t index, int32_t* width, int32_t* height) const {
    if (index < 0 || index >= GetCount())
        return false;
    *width = m_list[size_t(index)].first;
    *height = m_list[size_t(index)].second;
    return true;
}

bool CExportReservoirResolution::Contains(int32_t width, int32_t height) const {
    return std::find(m_list.begin(), m_list.end(), std::make_pair(width, height)) != m_list.end();
}

bool CExportReservoirResolution::IsWidthInvalid(int32_t width, int32_t alignment) {
    // The alignment test comes first so that the remainder never divides by zero.
    return alignment <= 0 || width % alignment != 0 || width < MinSize() || width > MaxWidth();
}

bool CExportReservoirResolution::IsHeightInvalid(int32_t height, int32_t alignment) {
    return alignment <= 0 || height % alignment != 0 || height < MinSize() || height > MaxHeight();
}

bool CExportReservoirResolution::IsInvalid(int32_t width, int32_t height, int32_t alignment) {
    return IsWidthInvalid(width, alignment) || IsHeightInvalid(height, alignment);
}

bool CExportReservoirResolution::CorrectWidth(int32_t* width, int32_t alignment) {
    return alignment > 0 && CorrectSide(width, alignment, MaxWidth());
}

bool CExportReservoirResolution::CorrectHeight(int32_t* height, int32_t alignment) {
    return alignment > 0 && CorrectSide(height, alignment, MaxHeight());
}

// The sides are corrected separately, so the proportions can change: 10000x5000 becomes 9600x5000.
bool CExportReservoirResolution::Correct(int32_t* width, int32_t* height, int32_t alignment) {
    if (!IsInvalid(*width, *height, alignment))
        return false;
    CorrectWidth(width, alignment);
    CorrectHeight(height, alignment);
    return true;
}

std::string CExportReservoirResolution::Format(int32_t width, int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Width decides before height. Comparing the packed numbers directly would put height first, as it
// fills the upper 16 bits: 720x480 would precede 704x576.
int CExportReservoirResolution::CompareData(uint32_t a, uint32_t b) {
    int32_t wa, ha, wb, hb;
    Unpack(a, &wa, &ha);
    Unpack(b, &wb, &hb);
    if (wa != wb)
        return wa < wb ? -1 : 1;
    return ha < hb ? -1 : ha > hb ? 1 : 0;
}

bool CExportReservoirFrameRate::GetAt(int32_t index, double* rate) {
    if (index < 0 || index > 7)
        return false;
    *rate = kFrameRates[index];
    return true;
}

bool CExportReservoirFrameRate::IsStandard(double rate) {
    return std::find(std::begin(kFrameRates), std::end(kFrameRates), rate) != std::end(kFrameRates);
}

bool CExportReservoirFrameRate::IsInvalid(double rate) {
    // Written as a negated range so that NaN counts as invalid; Correct then turns NaN, zero and
    // negative values into 0.00001.
    return !(rate >= 0.00001 && rate <= 100.0);
}

bool CExportReservoirFrameRate::Correct(double* rate) {
    if (!IsInvalid(*rate))
        return false;
    *rate = *rate > 100.0 ? 100.0 : 0.00001;
    return true;
}

bool CExportReservoirFrameRate::AreEquivalent(double a, double b) {
    if (Near(a, b))
        return true;
    // Either form of a rate may meet the other: 59.94 and 60000/1001 are equivalent, 29.97 and 30
    // are not.
    const std::pair<double, double> pairs[] = {
        {29.97, 30000.0 / 1001.0}, {59.94, 60000.0 / 1001.0}, {23.97, 24000.0 / 1001.0}};
    for (const auto& [nominal, exact] : pairs)
        if ((Near(a, nominal) || Near(a, exact)) && (Near(b, nominal) || Near(b, exact)))
            return true;
    return false;
}

uint32_t CExportReservoirFrameRate::ToItemData(double value) {
    // 29.97 becomes 299700000. The added 0.5 rounds to nearest, and 32 bits hold values up to
    // about 429, above the limits of 100 for rates and 10 for ratios.
    return value < 0 ? 0 : static_cast<uint32_t>(value * 1e7 + 0.5);
}

int CExportReservoirFrameRate::CompareData(uint32_t a, uint32_t b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

bool CExportReservoirAspectRatio::GetAt(int32_t index, double* ratio) {
    if (index < 0 || index > 2)
        return false;
    *ratio = kAspects[index];
    return true;
}

bool CExportReservoirAspectRatio::AreEqual(double a, double b) {
    return Near(a, b);
}

bool CExportReservoirAspectRatio::IsStandard(double ratio) {
    return std::any_of(std::begin(kAspects), std::end(kAspects), [&](double s) { return Near(s, ratio); });
}

bool CExportReservoirAspectRatio::IsInvalid(double ratio) {
    return !(ratio >= 0.1 && ratio <= 10.0);
}

bool CExportReservoirAspectRatio::Correct(double* ratio) {
    if (!IsInvalid(*ratio))
        return false;
    *ratio = *ratio > 10.0 ? 10.0 : 0.1;
    return true;
}

std::string CExportReservoirAspectRatio::Format(double ratio) {
    if (ratio <= 0)
        return "???";
    // Tried before the search, which would turn 1.6 into 8:5 and find no fraction for 2.21.
    const std::pair<double, const char*> named[] = {
        {1.0, "1:1"}, {4.0 / 3.0, "4:3"}, {16.0 / 9.0, "16:9"}, {1.6, "16:10"}, {double(2.21f), "2.21"}};
    for (const auto& [value, text] : named)
        if (Near(ratio, value))
            return text;
    // j is the denominator, and the smallest that fits wins: 1.5 fails at 1 and gives 3:2 at 2.
    // Numerators end at 30, and 1.85 finds no match and prints as 1.850000.
    for (int j = 1; j <= 16; ++j) {
        const double x = j * ratio;
        const int from = x < 1 ? 1 : int(std::floor(x));
        const int to = x > 30 ? 30 : int(std::ceil(x));
        for (int i = from; i <= to; ++i)
            if (Near(double(i), x))
                return std::to_string(i) + ":" + std::to_string(j);
    }
    return Printf("%.6f", ratio);
}

int CExportReservoirAspectRatio::CompareData(uint32_t a, uint32_t b) {
    const double x = CExportReservoirFrameRate::FromItemData(a),
                 y = CExportReservoirFrameRate::FromItemData(b);
    return Near(x, y) ? 0 : x < y ? -1 : 1;
}

bool CExportReservoirInterlace::GetAt(int32_t index, int32_t* mode) {
    if (index < 0 || index > 2)
        return false;
    *mode = index;
    return true;
}

// Modes outside 0 to 2 give an empty text, not an error.
std::string CExportReservoirInterlace::Format(int32_t mode) {
    switch (mode) {
    case 0:
        return StringOr(4829, "Progressive");
    case 1:
        return StringOr(4830, "Interlaced (Bottom field first)");
    case 2:
        return StringOr(4831, "Interlaced (Top field first)");
    default:
        return std::string();
    }
}

std::string CExportReservoirContent::Format(int32_t kind) {
    switch (kind) {
    case 0:
        return StringOr(4832, "Video + Audio");
    case 1:
        return StringOr(4833, "Video");
    case 2:
        return StringOr(4834, "Audio");
    default:
        return std::string();
    }
}

bool CExportReservoirSampleRate::GetAt(int32_t index, uint32_t* rate) {
    if (index < 0 || index > 4)
        return false;
    *rate = kSampleRates[index];
    return true;
}

bool CExportReservoirSampleRate::IsStandard(uint32_t rate) {
    return std::find(std::begin(kSampleRates), std::end(kSampleRates), rate) != std::end(kSampleRates);
}

uint32_t CExportReservoirSampleRate::Parse(const char* text) {
    // Reading stops at the first character that is no digit, so "44100 Hz" gives 44100. Null,
    // empty or non-numeric text gives 0, which IsInvalid refuses.
    return text && *text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
}

bool CExportReservoirSampleRate::Correct(uint32_t* rate) {
    // The clamp limits match IsInvalid, which accepts 8000 to 96000: 7999 becomes 8000 and 192000
    // becomes 96000.
    if (!IsInvalid(*rate))
        return false;
    *rate = std::clamp<uint32_t>(*rate, 8000, 96000);
    return true;
}
