// DIB formats: header parsing, row conversion to and from BGRA, RLE decoding.
#include "gdi_internal.h"
#include "gdi_pixel_rows.h"

#include <cstring>

namespace win32::gdi {

namespace {

// Largest image the layer accepts (pixels), to refuse absurd headers before allocating.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Assembles the value byte by byte, lowest first, so p needs no alignment.
DWORD Read32(const uint8_t* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Position of the lowest set bit, 5 for 0x03E0. A zero mask is answered up front, because the loop
// would never find a bit to stop at.
int Shift(DWORD mask) {
    if (!mask)
        return 0;
    int s = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the set bits, which is the channel width when the mask is contiguous: 0x7C00 gives 5.
int Bits(DWORD mask) {
    int n = 0;
    for (; mask; mask >>= 1)
        n += mask & 1;
    return n;
}

// Scales a channel of n bits to 8 bits.
inline uint32_t Expand(uint32_t v, int n) {
    if (n >= 8)
        return v >> (n - 8);
    if (n <= 0)
        return 0;
    // Repeats the bits downwards to fill the byte, so full intensity reaches 255: the 5-bit value
    // 31 becomes 0xF8, then 0xF8 | 0x07 = 0xFF. A plain shift would stop at 248.
    uint32_t r = v << (8 - n);
    for (int k = n; k < 8; k += n)
        r |= r >> n;
    return r & 0xFF;
}

// Packs to 0x00RRGGBB; the reserved byte is dropped.
inline uint32_t Quad(const RGBQUAD& q) {
    return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

} // namespace

// Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which round up to 96, or
// 12 bytes.
size_t DibStride(int width, int bpp) {
    return ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
}

// Checks a header and turns it into a DibFormat with masks, resolved colours and the offset of the
// pixels behind the header. No buffer length is passed, so the memory at info must hold the header
// and the table it announces. On false, f may be partly filled and must not be used.
bool ParseDibFormat(const BITMAPINFO* info, UINT usage, const DC* dc, DibFormat& f) {
    if (!info)
        return false;
    f = DibFormat{};
    const auto* raw = reinterpret_cast<const uint8_t*>(info);
    DWORD size = info->bmiHeader.biSize;
    int64_t w, h;
    // The 12-byte header has 16-bit fields at other offsets, so it is read from the raw bytes
    // instead of through bmiHeader.
    bool core = size == 12;
    if (core) {
        w = static_cast<int16_t>(raw[4] | (raw[5] << 8));
        h = static_cast<int16_t>(raw[6] | (raw[7] << 8));
        f.bpp = raw[10] | (raw[11] << 8);
        f.compression = BI_RGB;
    } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
        w = info->bmiHeader.biWidth;
        h = info->bmiHeader.biHeight;
        f.bpp = info->bmiHeader.biBitCount;
        f.compression = info->bmiHeader.biCompression;
    } else {
        return false;
    }
    if (w <= 0 || h == 0)
        return false;
    // A positive height means the bottom row is stored first, a negative one the top row. The sign
    // is kept here, and the height itself is made positive.
    f.bottomUp = h > 0;
    if (h < 0)
        h = -h;
    // Both factors are 64 bits wide, so neither the product nor the negation above can overflow.
    // An image of 32768 by 8192 is exactly at the limit and still accepted.
    if (w * h > kMaxPixels)
        return false;
    f.width = static_cast<int>(w);
    f.height = static_cast<int>(h);
    switch (f.compression) {
    case BI_RGB:
        if (f.bpp != 1 && f.bpp != 4 && f.bpp != 8 && f.bpp != 16 && f.bpp != 24 && f.bpp != 32)
            return false;
        break;
    case BI_BITFIELDS:
        if (f.bpp != 16 && f.bpp != 32)
            return false;
        break;
    case BI_RLE8:
        // DecodeRle counts rows from the bottom, so a top-down run-length image is refused.
        if (f.bpp != 8 || !f.bottomUp)
            return false;
        break;
    case BI_RLE4:
        if (f.bpp != 4 || !f.bottomUp)
            return false;
        break;
    default:
        return false;
    }
    f.stride = static_cast<int>(DibStride(f.width, f.bpp));
    size_t pos = size;
    if (f.compression == BI_BITFIELDS) {
        // The masks lie at offset 40 either way. Behind a 40-byte header they are extra data and
        // move the table on by 12 bytes, while the longer headers contain them.
        if (size == 40) {
            for (int i = 0; i < 3; ++i)
                f.masks[i] = Read32(raw + 40 + 4 * i);
            pos += 12;
        } else {
            for (int i = 0; i < 3; ++i)
                f.masks[i] = Read32(raw + 40 + 4 * i);
        }
        if (!f.masks[0] || !f.masks[1] || !f.masks[2])
            return false;
    } else if (f.bpp == 16) {
        // Default layout of five bits per channel, with the top bit unused.
        f.masks[0] = 0x7C00;
        f.masks[1] = 0x03E0;
        f.masks[2] = 0x001F;
    } else if (f.bpp == 32) {
        f.masks[0] = 0xFF0000;
        f.masks[1] = 0xFF00;
        f.masks[2] = 0xFF;
    }
    size_t count = 0;
    if (!core && info->bmiHeader.biClrUsed)
        count = info->bmiHeader.biClrUsed;
    else if (f.bpp <= 8)
        count = size_t(1) << f.bpp;
    if (count > 256 && f.bpp <= 8)
        return false;
    // A table larger than the depth can address is cut, for example 200 entries at 4 bits to 16.
    if (f.bpp <= 8 && count > (size_t(1) << f.bpp))
        count = size_t(1) << f.bpp;
    // Above 8 bits a table is only skipped over, not read, but its size still goes into
    // headerBytes.
    if (count > 4096)
        return false;
    const uint8_t* table = raw + pos;
    if (f.bpp <= 8) {
        f.colors.resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (usage == DIB_PAL_COLORS) {
                // Here the table holds 16-bit indices into the DC's palette, or the stock palette
                // without a DC. They are resolved now, so a later palette change does not alter f.
                // An index out of range gives black.
                WORD idx = static_cast<WORD>(table[2 * i] | (table[2 * i + 1] << 8));
                const auto& e = dc ? dc->st.palette->entries : StockPalette()->entries;
                PALETTEENTRY pe = idx < e.size() ? e[idx] : PALETTEENTRY{0, 0, 0, 0};
                f.colors[i] = RGBQUAD{pe.peBlue, pe.peGreen, pe.peRed, 0};
            } else if (core) {
                f.colors[i] = RGBQUAD{table[3 * i], table[3 * i + 1], table[3 * i + 2], 0};
            } else {
                f.colors[i] = RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
            }
        }
    }
    // A 40-byte header at 8 bits with biClrUsed 0 has 256 entries of 4 bytes, so the pixels start
    // at 40 + 1024 = 1064.
    pos += count * (usage == DIB_PAL_COLORS ? 2 : core ? 3 : 4);
    f.headerBytes = pos;
    return true;
}

// Converts count pixels from column x0 on. Here src is the start of the row, not of the first
// wanted pixel, because below 8 bits a pixel may begin inside a byte.
void ReadDibRow(const DibFormat& f, const uint8_t* src, uint32_t* out, int x0, int count) {
    // The table may be shorter than the depth allows, and an index past its end reads as black.
    auto pal = [&](unsigned i) -> uint32_t { return i < f.colors.size() ? Quad(f.colors[i]) : 0; };
    switch (f.bpp) {
    case 1:
        for (int i = 0; i < count; ++i) {
            int x = x0 + i;
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
            out[i] = pal((src[x >> 3] >> (7 - (x & 7))) & 1);
        }
        break;
    case 4:
        for (int i = 0; i < count; ++i) {
            int x = x0 + i;
            // Even columns are in the high half of the byte.
            out[i] = pal((x & 1) ? (src[x >> 1] & 0xF) : (src[x >> 1] >> 4));
        }
        break;
    case 8:
        for (int i = 0; i < count; ++i)
            out[i] = pal(src[x0 + i]);
        break;
    case 16: {
        // Worked out once per row, because Shift and Bits loop over the mask.
        int rs = Shift(f.masks[0]), gs = Shift(f.masks[1]), bs = Shift(f.masks[2]);
        int rn = Bits(f.masks[0]), gn = Bits(f.masks[1]), bn = Bits(f.masks[2]);
        for (int i = 0; i < count; ++i) {
            const uint8_t* p = src + 2 * (x0 + i);
            uint32_t v = p[0] | (p[1] << 8);
            out[i] = (Expand((v & f.masks[0]) >> rs, rn) << 16) | (Expand((v & f.masks[1]) >> gs, gn) << 8) |
                     Expand((v & f.masks[2]) >> bs, bn);
        }
        break;
    }
    case 24:
        WidenRow24(src + 3 * static_cast<size_t>(x0), out, count);
        break;
    case 32:
        // With the usual masks the stored bytes already have the output layout, so the row is
        // copied whole, fourth byte included. The masked path below leaves that byte zero.
        if (f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF) {
            std::memcpy(out, src + 4 * x0, static_cast<size_t>(count) * 4);
        } else {
            int rs = Shift(f.masks[0]), gs = Shift(f.masks[1]), bs = Shift(f.masks[2]);
            int rn = Bits(f.masks[0]), gn = Bits(f.masks[1]), bn = Bits(f.masks[2]);
            for (int i = 0; i < count; ++i) {
                uint32_t v = Read32(src + 4 * (x0 + i));
                out[i] = (Expand((v & f.masks[0]) >> rs, rn) << 16) |
                         (Expand((v & f.masks[1]) >> gs, gn) << 8) | Expand((v & f.masks[2]) >> bs, bn);
            }
        }
        break;
    default:
        std::memset(out, 0, static_cast<size_t>(count) * 4);
    }
}

namespace {

// Nearest colour of a table, with a small direct-mapped cache for runs of equal pixels.
class NearestIndex {
public:
    // Keeps only a reference, so the table must outlive this object and stay unchanged while
    // cached answers are in use.
    explicit NearestIndex(const std::vector<RGBQUAD>& colors) : colors_(colors) {
        // Marks every slot as empty: a key of 0xFFFFFFFF can never equal a 24-bit colour.
        std::memset(keys_, 0xFF, sizeof(keys_));
    }
    // Picks the entry with the smallest squared distance over red, green and blue. The comparison
    // is strict, so among equal distances the lowest index wins.
    uint8_t operator()(uint32_t bgra) {
        uint32_t c = bgra & 0xFFFFFF;
        // Folds the colour to one of 1024 slots. The full colour is compared afterwards, so two
        // colours sharing a slot cost a new search but never give a wrong index.
        unsigned slot = (c ^ (c >> 11) ^ (c >> 19)) & 1023;
        if (keys_[slot] == c)
            return values_[slot];
        int best = 0;
        int bestD = 1 << 30;
        int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        for (size_t i = 0; i < colors_.size(); ++i) {
            int dr = r - colors_[i].rgbRed, dg = g - colors_[i].rgbGreen, db = b - colors_[i].rgbBlue;
            int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = static_cast<int>(i);
                if (!d)
                    break;
            }
        }
        keys_[slot] = c;
        values_[slot] = static_cast<uint8_t>(best);
        return values_[slot];
    }

private:
    const std::vector<RGBQUAD>& colors_;
    uint32_t keys_[1024];
    uint8_t values_[1024];
};

// Counterpart of Expand for one channel: narrow masks lose the low bits, so 0xFF under 0x03E0
// becomes 31 << 5 = 0x03E0.
inline uint32_t Pack(uint32_t v8, DWORD mask) {
    int s = Shift(mask), n = Bits(mask);
    uint32_t v = n >= 8 ? v8 << (n - 8) : v8 >> (8 - n);
    return (v << s) & mask;
}

} // namespace

// Inverse of ReadDibRow. Only columns x0 to x0 + count - 1 change; neighbours sharing a byte and
// the row padding keep their contents.
void WriteDibRow(const DibFormat& f, uint8_t* dst, const uint32_t* in, int x0, int count) {
    switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
        // The cache starts empty for each row and pays off within it.
        NearestIndex nearest(f.colors);
        for (int i = 0; i < count; ++i) {
            int x = x0 + i;
            // Without a colour table every pixel is written as index 0.
            uint8_t idx = f.colors.empty() ? 0 : nearest(in[i]);
            if (f.bpp == 8) {
                dst[x] = idx;
            } else if (f.bpp == 4) {
                uint8_t& b = dst[x >> 1];
                // Replaces one half of the byte and keeps the other, which belongs to the
                // neighbouring pixel.
                b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (idx & 0xF))
                            : static_cast<uint8_t>((b & 0x0F) | (idx << 4));
            } else {
                // For x = 10 the bit is 0x80 >> 2 = 0x20 in byte 1.
                uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
                dst[x >> 3] = (idx & 1) ? (dst[x >> 3] | bit) : (dst[x >> 3] & ~bit);
            }
        }
        break;
    }
    case 16:
        for (int i = 0; i < count; ++i) {
            uint32_t p = in[i];
            uint32_t v = Pack((p >> 16) & 0xFF, f.masks[0]) | Pack((p >> 8) & 0xFF, f.masks[1]) |
                         Pack(p & 0xFF, f.masks[2]);
            dst[2 * (x0 + i)] = static_cast<uint8_t>(v);
            dst[2 * (x0 + i) + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    case 24:
        for (int i = 0; i < count; ++i) {
            uint8_t* p = dst + 3 * (x0 + i);
            p[0] = static_cast<uint8_t>(in[i]);
            p[1] = static_cast<uint8_t>(in[i] >> 8);
            p[2] = static_cast<uint8_t>(in[i] >> 16);
        }
        break;
    case 32:
        if (f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF) {
            // Takes the fourth byte along as it is, while the masked path writes zero to bits
            // outside the three masks.
            std::memcpy(dst + 4 * x0, in, static_cast<size_t>(count) * 4);
        } else {
            for (int i = 0; i < count; ++i) {
                uint32_t p = in[i];
                uint32_t v = Pack((p >> 16) & 0xFF, f.masks[0]) | Pack((p >> 8) & 0xFF, f.masks[1]) |
                             Pack(p & 0xFF, f.masks[2]);
                uint8_t* q = dst + 4 * (x0 + i);
                q[0] = static_cast<uint8_t>(v);
                q[1] = static_cast<uint8_t>(v >> 8);
                q[2] = static_cast<uint8_t>(v >> 16);
                q[3] = static_cast<uint8_t>(v >> 24);
            }
        }
        break;
    default:
        break;
    }
}

// Expands run-length data into uncompressed rows of f.stride bytes, in stored order with the
// bottom row first. If written is given, it gets one byte per pixel, set where the data supplied a
// value, so skipped pixels can be told from pixels of index 0. False means broken data; rows then
// holds what was decoded so far.
bool DecodeRle(const DibFormat& f, const uint8_t* data, size_t size, std::vector<uint8_t>& rows,
               std::vector<uint8_t>* written) {
    bool four = f.compression == BI_RLE4;
    rows.assign(f.imageBytes(), 0);
    if (written)
        written->assign(static_cast<size_t>(f.width) * static_cast<size_t>(f.height), 0);
    int x = 0, y = 0; // y counts rows from the bottom, as stored
    auto put = [&](int v) {
        // Runs do not wrap at the right edge: x goes on counting and the surplus pixels are
        // dropped.
        if (x >= f.width || y >= f.height)
            return; // outside: ignored
        uint8_t* row = rows.data() + static_cast<size_t>(y) * static_cast<size_t>(f.stride);
        if (written)
            (*written)[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)] = 1;
        if (four) {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0xF))
                        : static_cast<uint8_t>((b & 0x0F) | (v << 4));
        } else {
            row[x] = static_cast<uint8_t>(v);
        }
    };
    size_t i = 0;
    // Codes come in pairs, so a single byte left at the end is ignored.
    while (i + 1 < size) {
        uint8_t n = data[i], v = data[i + 1];
        i += 2;
        if (n) {
            for (int k = 0; k < n; ++k, ++x)
                put(four ? ((k & 1) ? (v & 0xF) : (v >> 4)) : v);
            continue;
        }
        if (v == 0) { // end of line
            x = 0;
            ++y;
        } else if (v == 1) { // end of bitmap
            return true;
        } else if (v == 2) { // delta
            if (i + 1 >= size)
                return false;
            // The move is relative to the current position, and the pixels passed over stay
            // unwritten.
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else { // absolute run of v pixels, padded to a word
            // Five 4-bit pixels take 3 bytes, and the padding below moves i on by 4. The length
            // check uses the unpadded size, so a final run without its padding byte is still
            // accepted.
            size_t bytes = four ? (static_cast<size_t>(v) + 1) / 2 : v;
            if (i + bytes > size)
                return false;
            for (int k = 0; k < v; ++k, ++x)
                put(four ? ((k & 1) ? (data[i + k / 2] & 0xF) : (data[i + k / 2] >> 4)) : data[i + k]);
            i += (bytes + 1) & ~size_t(1);
        }
        // A y equal to the height is allowed, since an end of line may follow the last row; put
        // ignores pixels there.
        if (y > f.height)
            return false;
    }
    return true; // a missing end mark leaves the rest empty
}

} // namespace win32::gdi
