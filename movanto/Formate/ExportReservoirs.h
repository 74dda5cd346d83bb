// The export values the configuration offers, with their standard lists, range rules,
// corrections, texts and combo-box numbers: resolution, frame rate, aspect ratio, interlace mode,
// content kind and sample rate.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// "%.2f" down to "%.7f" by the value's size, "%f" for the smallest, zero and negative values.
std::string FormatExportNumber(double value);
// ',' and '.' both separate the decimals; -1.0 for an empty text, two separators or other letters.
double ParseExportNumber(const char* text);

class CExportReservoirResolution {
public:
    CExportReservoirResolution(); // the standard list under the default video standard
    int32_t GetCount() const { return static_cast<int32_t>(m_list.size()); }
    bool GetAt(int32_t index, int32_t* width, int32_t* height) const;
    bool Contains(int32_t width, int32_t height) const;
    static int32_t MinSize() { return 16; }
    static int32_t MaxWidth() { return 9600; }
    static int32_t MaxHeight() { return 9600; }
    static bool IsWidthInvalid(int32_t width, int32_t alignment);
    static bool IsHeightInvalid(int32_t height, int32_t alignment);
    static bool IsInvalid(int32_t width, int32_t height, int32_t alignment);
    static bool CorrectWidth(int32_t* width, int32_t alignment);
    static bool CorrectHeight(int32_t* height, int32_t alignment);
    static bool Correct(int32_t* width, int32_t* height, int32_t alignment);
    static std::string Format(int32_t width, int32_t height);
    static uint32_t Pack(int32_t width, int32_t height) {
        return uint32_t(width & 0xFFFF) | uint32_t(height) << 16;
    }
    static void Unpack(uint32_t data, int32_t* width, int32_t* height) {
        *width = int32_t(data & 0xFFFF);
        *height = int32_t(data >> 16);
    }
    static int CompareData(uint32_t a, uint32_t b);

private:
    bool Add(int32_t width, int32_t height);
    std::vector<std::pair<int32_t, int32_t>> m_list;
};

struct CExportReservoirFrameRate {
    static bool GetAt(int32_t index, double* rate);
    static bool IsStandard(double rate);
    static bool IsInvalid(double rate);
    static bool Correct(double* rate);
    static bool AreEquivalent(double a, double b);
    static uint32_t ToItemData(double value);
    static double FromItemData(uint32_t data) { return double(data) * 1e-7; }
    static int CompareData(uint32_t a, uint32_t b);
};

struct CExportReservoirAspectRatio {
    static bool GetAt(int32_t index, double* ratio);
    static bool AreEqual(double a, double b);
    static bool IsStandard(double ratio);
    static bool IsInvalid(double ratio);
    static bool Correct(double* ratio);
    static std::string Format(double ratio);
    static int CompareData(uint32_t a, uint32_t b);
};

struct CExportReservoirInterlace {
    static bool GetAt(int32_t index, int32_t* mode);
    static std::string Format(int32_t mode);
    static int32_t Normalize(int32_t value) { return value == 1 || value == 2 ? value : 0; }
};

struct CExportReservoirContent {
    static std::string Format(int32_t kind);
    static int32_t Normalize(int32_t value) { return CExportReservoirInterlace::Normalize(value); }
};

struct CExportReservoirSampleRate {
    static bool GetAt(int32_t index, uint32_t* rate);
    static bool IsStandard(uint32_t rate);
    static std::string Format(uint32_t rate) { return std::to_string(rate); }
    static uint32_t Parse(const char* text);
    static bool IsInvalid(uint32_t rate) { return rate <= 7999 || rate > 96000; }
    static bool Correct(uint32_t* rate);
    static int CompareData(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
};

// The export unit's checks of the values, for the modules and dialogs that ask it.
inline bool IsExportResolutionInvalid(int32_t width, int32_t height) {
    return CExportReservoirResolution::IsInvalid(width, height, 4);
}
inline bool IsExportFrameRateInvalid(double rate) {
    return CExportReservoirFrameRate::IsInvalid(rate);
}
inline bool IsExportAspectRatioInvalid(double ratio) {
    return CExportReservoirAspectRatio::IsInvalid(ratio);
}
inline bool AreExportFrameRatesEquivalent(double a, double b) {
    return CExportReservoirFrameRate::AreEquivalent(a, b);
}
inline bool AreExportAspectRatiosEqual(double a, double b) {
    return CExportReservoirAspectRatio::AreEqual(a, b);
}
