/*
 * Plain arithmetic turns numbers into the bytes and words that disc structures and transport
 * streams hold. Tables built at compile time back the section CRC and the picture sizes, so calls
 * need no set-up and no order. The time code functions belong together: the flag bits that one
 * sets are those the other reads to tell the frame duration. Both colour functions share one
 * matrix step and differ in their coefficients and in how they pack the result.
 */
#include "support/Conversions.h"

namespace hdauthor {

uint32_t Swap16(uint32_t value) {
    return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF);
}

uint32_t Swap32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

uint32_t PackThreeBytes(uint32_t a, uint32_t b, uint32_t c) {
    // c needs no mask because the shift by 24 drops its upper bits; those of a and b would spill
    // into the bytes above.
    return (c << 24) | ((b & 0xFF) << 16) | ((a & 0xFF) << 8);
}

namespace {

// Entry i is the CRC register after byte i has been shifted through, highest bit first. For i = 1,
// seven plain shifts bring the bit to the top and the eighth leaves 0x04C11DB7.
struct CrcTable {
    uint32_t entries[256];
    constexpr CrcTable() : entries() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t crc = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            entries[i] = crc;
        }
    }
};

constexpr CrcTable kCrcTable;

struct PictureMode {
    uint32_t width;
    uint32_t height625; // kind 1
    uint32_t height525; // any other kind
    bool highDefinition;
};

// Indexed by video mode; width 0 marks a mode that does not exist.
constexpr PictureMode kPictureModes[] = {
    {352, 288, 240, false},   {352, 576, 480, false},  {480, 576, 480, false},   {544, 576, 480, false},
    {704, 576, 480, false},   {720, 576, 480, false},  {0, 0, 0, false},         {0, 0, 0, false},
    {1280, 720, 720, true},   {960, 1080, 1080, true}, {1280, 1080, 1080, true}, {1440, 1080, 1080, true},
    {1920, 1080, 1080, true},
};

// Holds for 0..99, as in 37 giving 0x37; from 100 on the tens need more than one digit.
uint8_t Bcd(uint32_t n) {
    return static_cast<uint8_t>(((n / 10) << 4) | (n % 10));
}

uint8_t Component(long double sum, int offset, int low, int high) {
    // The cut comes before the offset, so a negative chroma sum moves up: -37.856 becomes -37 and
    // then 91, not 90.
    long long t = static_cast<long long>(sum) + offset; // cuts toward zero
    if (t < low)
        t = low;
    if (t > high)
        t = high;
    return static_cast<uint8_t>(t);
}

struct Coefficients {
    long double yr, yg, yb, crr, crg, crb, cbr, cbg, cbb;
};

// Pure red (255, 0, 0) with kBt601 gives Y = 65 + 16 = 81, Cr = 112 + 128 = 240 and Cb = -37 + 128
// = 91.
void Convert(const Coefficients& k, uint32_t r, uint32_t g, uint32_t b, uint8_t& y, uint8_t& cr,
             uint8_t& cb) {
    const long double R = r, G = g, B = b;
    y = Component((k.yr * R + k.yg * G + k.yb * B) * 219.0L / 255.0L, 16, 16, 255);
    cr = Component((k.crr * R + k.crg * G + k.crb * B) * 224.0L / 255.0L, 128, 16, 240);
    cb = Component((k.cbr * R + k.cbg * G + k.cbb * B) * 224.0L / 255.0L, 128, 16, 240);
}

constexpr Coefficients kBt601 = {0.299L, 0.587L, 0.114L, 0.5L, -0.419L, -0.081L, -0.169L, -0.331L, 0.5L};
constexpr Coefficients kBt709 = {0.2125L, 0.7154L, 0.0721L, 0.5L, -0.454L, -0.046L, -0.115L, -0.386L, 0.5L};

} // namespace

uint32_t Crc32Mpeg2(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    if (!data)
        return crc;
    // The top byte of the register, mixed with the next data byte, picks the entry. There is no
    // final inversion, so empty input returns the start value, as null does.
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable.entries[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

uint32_t GetPictureSize(uint32_t videoMode, uint32_t kind, uint32_t* width, uint32_t* height,
                        uint32_t* frameDuration) {
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (frameDuration)
        *frameDuration = 0;
    if (videoMode >= sizeof(kPictureModes) / sizeof(kPictureModes[0]))
        return kErrIllegalResolution;
    const PictureMode& mode = kPictureModes[videoMode];
    if (mode.width == 0)
        return kErrIllegalResolution;
    // A kind outside the four known ones passes this check with either sort of mode; it then gets
    // the 525-line height and a frame duration of 0.
    const bool hdKind = kind == kKindHd525 || kind == kKindHd625;
    const bool sdKind = kind == kKind525 || kind == kKind625;
    if ((mode.highDefinition && sdKind) || (!mode.highDefinition && hdKind))
        return kErrIllegalResolution;
    if (width && height) {
        *width = mode.width;
        *height = kind == kKind625 ? mode.height625 : mode.height525;
    }
    // 90000 / 25 is 3600 ticks, and 90000 * 1001 / 30000 is 3003.
    if (frameDuration) {
        if (kind == kKind625 || kind == kKindHd625)
            *frameDuration = 3600;
        else if (kind == kKind525 || kind == kKindHd525)
            *frameDuration = 3003;
    }
    return 0;
}

// Frame 90061 of kind 1 is 3602 seconds and 11 frames, which gives 01 00 02 91; the 0x80 in the
// last byte is set for both rates.
void MakeTimeCode(uint32_t kind, uint32_t frameNumber, uint8_t out[4]) {
    if (!out)
        return;
    const bool thirty = kind == kKind525 || kind == kKindHd525;
    const uint32_t rate = thirty ? 30 : 25;
    const uint32_t s = frameNumber / rate;
    // Hours are not reduced modulo 24; a BCD byte holds at most 99 of them.
    const uint32_t hours = s / 3600;
    out[0] = static_cast<uint8_t>((((hours / 10) & 0x0F) << 4) | (hours % 10));
    out[1] = Bcd((s / 60) % 60) & 0x7F;
    out[2] = static_cast<uint8_t>((Bcd(s % 60) & 0x7F) | (thirty ? 0x80 : 0x00));
    out[3] = static_cast<uint8_t>((Bcd(frameNumber % rate) & 0x7F) | 0x80);
}

uint32_t FrameDurationOfTimeCode(uint32_t timeCode) {
    // Gathers the top bits of bytes 3, 2 and 1 as bits 0, 1 and 2. Byte 3 must have its flag, byte
    // 2 then chooses 3003 over 3600, and byte 1 makes no difference.
    const uint32_t v = (((timeCode >> 15) & 1) << 2) | (((timeCode >> 23) & 1) << 1) | ((timeCode >> 31) & 1);
    if (v == 1 || v == 5)
        return 3600;
    if (v == 3 || v == 7)
        return 3003;
    return 0;
}

uint32_t FrameDurationOfTimeCode(const uint8_t timeCode[4]) {
    if (!timeCode)
        return 0;
    return FrameDurationOfTimeCode(
        static_cast<uint32_t>(timeCode[0]) | (static_cast<uint32_t>(timeCode[1]) << 8) |
        (static_cast<uint32_t>(timeCode[2]) << 16) | (static_cast<uint32_t>(timeCode[3]) << 24));
}

void Bt601Colour(uint32_t r, uint32_t g, uint32_t b, uint8_t out[3]) {
    if (!out)
        return;
    Convert(kBt601, r, g, b, out[0], out[1], out[2]);
}

uint32_t Bt709Colour(uint32_t r, uint32_t g, uint32_t b, uint32_t extra) {
    uint8_t y = 0, cr = 0, cb = 0;
    Convert(kBt709, r, g, b, y, cr, cb);
    return (extra << 24) | (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(cb) << 8) | cr;
}

} // namespace hdauthor
