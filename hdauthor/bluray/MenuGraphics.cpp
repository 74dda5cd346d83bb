// Blu-ray menu graphics encoder and the BMP reader.
#include "bluray/MenuGraphics.h"

#include "bluray/BdBlocks.h"
#include "bluray/BdDescription.h"
#include "bluray/HdmvCommands.h"
#include "support/Conversions.h"
#include "support/HdFailurePlace.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"
#include "support/HdString.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace {

// BMP rows are padded to 4 bytes: 5 pixels of 8 bits take 40 bits, which become 8 bytes. The
// product is 64-bit because both factors can come straight from a file header.
uint64_t RowBytes(uint32_t width, uint32_t bits) {
    return (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
}

} // namespace

// The pixels come back in a block the caller must free, with rows bottom-up whatever order the
// file uses. The size outputs are optional and, like the block, are handed out only on success.
HdResult ReadBmpFile(const wchar_t* path, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                     HdMemBlock* pixels) {
    if (!path || !pixels)
        return HD_ERR_INVALIDARG_403;
    *pixels = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FileOpenW(path, HD_OPEN_READ, &file))
        return kBdErrOpenBitmap;
    uint8_t fh[14], ih[40];
    HdResult err = HD_OK;
    HdMemBlock data = nullptr;
    uint32_t w = 0, bits = 0;
    int64_t h = 0;
    do {
        if (FileReadExact(file, fh, sizeof fh)) {
            err = kBdErrBmpContent;
            break;
        }
        if (HdReadLe16(fh) != 0x4D42) {
            err = kBdErrNotBmp;
            break;
        }
        if (FileReadExact(file, ih, sizeof ih)) {
            err = kBdErrBmpContent;
            break;
        }
        // The 12-byte header has unsigned 16-bit sizes. The longer ones have 32-bit fields, where
        // a negative height means rows stored top-down.
        if (HdReadLe32(ih) == 12) {
            w = HdReadLe16(ih + 4);
            h = HdReadLe16(ih + 6);
            bits = HdReadLe16(ih + 10);
        } else {
            w = HdReadLe32(ih + 4);
            h = static_cast<int32_t>(HdReadLe32(ih + 8));
            bits = HdReadLe16(ih + 14);
        }
        const uint32_t fileSize = HdReadLe32(fh + 2), offset = HdReadLe32(fh + 10);
        // h is 64 bits wide so that negating the lowest 32-bit height cannot overflow.
        const uint64_t rows = static_cast<uint64_t>(h < 0 ? -h : h);
        // In the test below the offset comparison must precede the subtraction, which would
        // otherwise wrap. The limits of 65535 on width and rows also catch a wrapped product,
        // since one can only arise from sizes beyond them.
        const uint64_t stride = RowBytes(w, bits);
        // The pixel data must hold every row the header promises.
        if (fileSize < offset || bits == 0 || stride * rows > fileSize - offset || w > 0xFFFF ||
            rows > 0xFFFF) {
            err = kBdErrBmpContent;
            break;
        }
        const uint32_t size = fileSize - offset;
        if ((err = HdMemAlloc(size, &data)))
            break;
        if (FileSeek(file, offset, 0, FILE_BEGIN) || FileReadExact(file, data, size)) {
            err = kBdErrBmpContent;
            break;
        }
        if (h < 0) { // top-down: turn over into the stored order of a bottom-up file
            std::vector<uint8_t> swap(stride);
            // Rows are exchanged in pairs from the outside in; the middle row of an odd count
            // stays put.
            for (uint64_t r = 0; r < rows / 2; ++r) {
                uint8_t* a = data + r * stride;
                uint8_t* b = data + (rows - 1 - r) * stride;
                std::memcpy(swap.data(), a, stride);
                std::memcpy(a, b, stride);
                std::memcpy(b, swap.data(), stride);
            }
            h = -h;
        }
    } while (false);
    FileClose(&file);
    if (err) {
        HdMemFree(&data);
        return err;
    }
    if (width)
        *width = w;
    if (height)
        *height = static_cast<uint32_t>(h);
    if (bitsPerPixel)
        *bitsPerPixel = bits;
    *pixels = data;
    return HD_OK;
}

// Codes one row of palette entries. A non-zero byte is one pixel; a 0 byte introduces a run. In
// the byte after it, 0x80 says that a colour follows and 0x40 that the length takes 14 bits
// instead of 6. So 3 pixels of entry 5 become 00 83 05, 300 of them 00 C1 2C 05, and 100 pixels of
// entry 0 become 00 40 64. Runs are at least 1 long, so 00 00 can only be the row end, which even
// an empty row gets.
void AppendRunLengthRow(std::vector<uint8_t>& out, const uint8_t* e, uint32_t width) {
    uint32_t x = 0;
    while (x < width) {
        const uint8_t c = e[x];
        uint32_t r = 1;
        // 16383 is the largest length that fits in 14 bits; a longer run goes on as a new one in
        // the next pass.
        while (x + r < width && e[x + r] == c && r < 16383)
            ++r;
        if (c == 0) {
            out.push_back(0);
            if (r <= 63) {
                out.push_back(static_cast<uint8_t>(r));
            } else {
                out.push_back(static_cast<uint8_t>(0x40 | (r >> 8)));
                out.push_back(static_cast<uint8_t>(r));
            }
            x += r;
        } else if (r <= 2) {
            // Two plain bytes are shorter than a three-byte run code. x moves on by one, so the
            // second pixel of a pair is taken in the next pass.
            out.push_back(c);
            x += 1;
        } else {
            out.push_back(0);
            if (r <= 63) {
                out.push_back(static_cast<uint8_t>(0x80 | r));
            } else {
                out.push_back(static_cast<uint8_t>(0xC0 | (r >> 8)));
                out.push_back(static_cast<uint8_t>(r));
            }
            out.push_back(c);
            x += r;
        }
    }
    out.push_back(0);
    out.push_back(0);
}

namespace {

// How often one 32-bit pixel value occurs. Once PaletteFromButtons is done, the position in the
// list is the palette entry.
struct ColourCount {
    uint32_t count;
    uint32_t colour;
};

// The in-place quicksort on [lo, hi), largest count first.
void SortByCount(std::vector<ColourCount>& v, size_t lo, size_t hi) {
    // Elements from lo + 1 up to i have at least the pivot's count, those from j on have less.
    // When i meets j the pivot moves to i - 1, between the two sides: counts 5, 9, 2 become 9, 5,
    // 2. Equal counts may change order, and since only the first 255 colours survive, a different
    // sort could yield a different palette.
    while (hi - lo >= 2) {
        const uint32_t pivot = v[lo].count;
        size_t i = lo + 1, j = hi;
        while (i < j) {
            if (v[i].count < pivot) {
                --j;
                std::swap(v[i], v[j]);
            } else {
                ++i;
            }
        }
        --i;
        std::swap(v[i], v[lo]);
        // The smaller side by recursion, the larger by the loop.
        if (i - lo < hi - j) {
            // Recursion gets less than half of the range, so the stack depth grows only with the
            // logarithm of the list length, however uneven the split.
            SortByCount(v, lo, i);
            lo = j;
        } else {
            SortByCount(v, j, hi);
            hi = i;
        }
    }
}

// Owns its pixel block and frees it in the destructor. A copy would free the same block again, so
// the vector of these is created at full size and passed on by reference.
struct ButtonBitmap {
    uint32_t width = 0, height = 0;
    HdMemBlock pixels = nullptr;
    ~ButtonBitmap() { HdMemFree(&pixels); }
};

// The bytes B, G, R, A read as little-endian give 0xAARRGGBB, the form of the colour values in the
// list and the mapper.
uint32_t PixelAt(const uint8_t* p) {
    return HdReadLe32(p);
}

uint32_t PaletteEntry(uint32_t colour) {
    return hdauthor::Bt709Colour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, colour >> 24);
}

// Builds the menu's palette from the 32-bit button bitmaps and keeps the bitmaps for coding.
HdResult PaletteFromButtons(BdRecord* menu, std::vector<ButtonBitmap>& bitmaps,
                            std::vector<ColourCount>& list) {
    for (uint32_t i = 0; i < menu->buttonCount; ++i) {
        const BdButtonRecord& b = menu->buttons[i];
        ButtonBitmap& bm = bitmaps[i];
        uint32_t bits = 0;
        if (const HdResult err = ReadBmpFile(b.bitmap.c_str(), &bm.width, &bm.height, &bits, &bm.pixels))
            return err;
        if (bits != 32)
            return kBdErrNot32BitBitmap;
        // The order tests come first because the differences mean nothing for a reversed
        // rectangle. The sizes must match exactly, since the bitmap is coded at its own size.
        if (b.right < b.left || b.bottom < b.top || bm.width != b.right - b.left ||
            bm.height != b.bottom - b.top)
            return kBdErrBitmapSize;
        // Colours are counted per bitmap in order of first sight, then added to the menu-wide
        // list. The maps hold positions in the vectors, not counts.
        std::vector<ColourCount> own;
        std::unordered_map<uint32_t, size_t> seen;
        const uint64_t n = static_cast<uint64_t>(bm.width) * bm.height;
        for (uint64_t k = 0; k < n; ++k) {
            const uint32_t c = PixelAt(bm.pixels + 4 * k);
            auto [it, fresh] = seen.emplace(c, own.size());
            if (fresh)
                own.push_back({1, c});
            else
                ++own[it->second].count;
        }
        std::unordered_map<uint32_t, size_t> inList;
        for (size_t k = 0; k < list.size(); ++k)
            inList.emplace(list[k].colour, k);
        for (const ColourCount& cc : own) {
            auto it = inList.find(cc.colour);
            if (it != inList.end()) {
                list[it->second].count += cc.count;
            } else {
                inList.emplace(cc.colour, list.size());
                list.push_back(cc);
            }
        }
    }
    // An all-zero pixel gets entry 0, which the blank rows use and the row coder writes without a
    // colour byte. The sort below starts at 1, so this colour stays in place however rare it is.
    if (!list.empty() && list[0].colour != 0) {
        for (size_t k = 1; k < list.size(); ++k) {
            if (list[k].colour == 0) {
                std::swap(list[0], list[k]);
                break;
            }
        }
    }
    if (list.size() > 1)
        SortByCount(list, 1, list.size());
    // At most 255 colours get an entry. With 300, the last 45 of the sorted list are dropped and
    // PaletteMapper sends their pixels to the nearest survivor. Entries from used on keep the
    // value for colour 0.
    const uint32_t used = static_cast<uint32_t>(std::min<size_t>(list.size(), 255));
    for (uint32_t& p : menu->palette)
        p = PaletteEntry(0);
    for (uint32_t k = 0; k < used; ++k)
        menu->palette[k] = PaletteEntry(list[k].colour);
    menu->definedColours = used;
    // Cutting the list to the same length keeps the mapper from returning an entry that was not
    // defined.
    list.resize(used);
    return HD_OK;
}

// Entry of a pixel: its own colour among the palette's, else the nearest (the lower on a tie).
class PaletteMapper {
public:
    // Only a reference is kept, so the list must outlive the mapper and stay unchanged. Positions
    // fit in a uint8_t because the list holds at most 255 colours.
    explicit PaletteMapper(const std::vector<ColourCount>& list) : list_(list) {
        for (size_t k = 0; k < list.size(); ++k)
            cache_.emplace(list[k].colour, static_cast<uint8_t>(k));
    }
    uint8_t Map(uint32_t colour) {
        auto it = cache_.find(colour);
        if (it != cache_.end())
            return it->second;
        // The distance is the sum of squared differences over all four bytes, alpha included: 0x10
        // is 256 away from 0 but only 64 from 0x18, so it takes the latter. The answer is cached,
        // so each colour is searched for once.
        uint64_t best = UINT64_MAX;
        uint8_t entry = 0;
        for (size_t k = 0; k < list_.size(); ++k) {
            uint64_t d = 0;
            for (int s = 0; s < 32; s += 8) {
                const int64_t diff = static_cast<int64_t>((colour >> s) & 0xFF) -
                                     static_cast<int64_t>((list_[k].colour >> s) & 0xFF);
                d += static_cast<uint64_t>(diff * diff);
            }
            if (d < best) {
                best = d;
                entry = static_cast<uint8_t>(k);
            }
        }
        cache_.emplace(colour, entry);
        return entry;
    }

private:
    const std::vector<ColourCount>& list_;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

// Writes one object as a chain of segments of type 0x15. Its data starts with a 24-bit length that
// counts the width and height fields but not itself: 100 coded bytes give 104. Each segment
// repeats the id, and its own length is the fragment plus 4 bytes for the id, a zero and the
// flags.
void AppendObject(BdBytes& out, uint32_t id, uint32_t width, uint32_t height,
                  const std::vector<uint8_t>& rle) {
    std::vector<uint8_t> data;
    const uint32_t length = static_cast<uint32_t>(rle.size()) + 4;
    data.reserve(rle.size() + 7);
    data.push_back(static_cast<uint8_t>(length >> 16));
    data.push_back(static_cast<uint8_t>(length >> 8));
    data.push_back(static_cast<uint8_t>(length));
    data.push_back(static_cast<uint8_t>(width >> 8));
    data.push_back(static_cast<uint8_t>(width));
    data.push_back(static_cast<uint8_t>(height >> 8));
    data.push_back(static_cast<uint8_t>(height));
    data.insert(data.end(), rle.begin(), rle.end());
    for (size_t at = 0; at < data.size(); at += kBdObjectFragment) {
        const size_t n = std::min<size_t>(kBdObjectFragment, data.size() - at);
        out.U8(0x15);
        out.U16(static_cast<uint32_t>(n + 4));
        out.U16(id);
        out.U8(0);
        // 0x80 marks the first fragment and 0x40 the last, so an object that fits in one carries
        // 0xC0.
        out.U8((at == 0 ? 0x80 : 0) | (at + n == data.size() ? 0x40 : 0));
        out.Bytes(data.data() + at, n);
    }
}

// The segment body is collected in a local buffer because its size has to precede it. An error
// from a button therefore leaves out unchanged.
HdResult BuildComposition(const BdRecord* menu, BdBytes& out) {
    BdBytes c;
    c.U16(menu->width);
    c.U16(menu->height);
    c.U8((menu->frameRateCode & 15) << 4);
    c.U16(0);
    c.U8(0x80);
    c.U8(0xC0);
    // Room for a 24-bit length that is known only when all buttons are written.
    const size_t lengthAt = c.Size();
    c.Zeros(3);
    c.U8(0x00);
    c.Zeros(10);
    c.Zeros(3);
    c.U8(1);
    c.U8(0);
    c.U8(0);
    c.Zeros(8);
    c.U16(0);
    c.U16(0);
    c.U8(0);
    c.U16(0xFFFF);
    c.U16(0xFFFF);
    c.U8(0);
    const uint32_t buttons = std::min(menu->buttonCount, kBdMaxButtons);
    c.U8(buttons);
    for (uint32_t i = 0; i < buttons; ++i) {
        const BdButtonRecord& b = menu->buttons[i];
        // Each button forms a group of its own, with ids counting from 0.
        c.U16(i);
        c.U8(1);
        c.U16(i);
        c.U16(i + 1);
        c.U8(0x00);
        c.U16(b.left);
        c.U16(b.top);
        // Neighbours count from 1 in the record, so up = 1 names button 0.
        c.U16(b.up - 1);
        c.U16(b.down - 1);
        c.U16(b.leftNeighbour - 1);
        c.U16(b.rightNeighbour - 1);
        // Object 2 * i serves the normal state, 2 * i + 1 the selected and activated ones: button
        // 2 uses objects 4 and 5. EncodeBdMenuGraphics must number its objects the same way.
        c.U16(2 * i);
        c.U16(2 * i);
        c.U8(0x00);
        c.U8(0xFF);
        c.U16(2 * i + 1);
        c.U16(2 * i + 1);
        c.U8(0x00);
        c.U8(0xFF);
        c.U16(2 * i + 1);
        c.U16(2 * i + 1);
        c.U16(2);
        uint8_t commands[2 * kHdmvCommandSize];
        if (const HdResult err = EncodeButtonCommands(b, commands))
            return err;
        c.Bytes(commands, sizeof commands);
    }
    // The 3 bytes of the length field itself are not counted. Two overlapping 16-bit writes fill
    // it: for 0x012345 the first puts 01 23, the second, one byte further on, 23 45.
    const uint32_t compositionLength = c.Size() - static_cast<uint32_t>(lengthAt) - 3;
    c.Put16(lengthAt, compositionLength >> 8);
    c.Put16(lengthAt + 1, compositionLength);
    out.U8(0x18);
    out.U16(c.Size());
    out.Bytes(c.Data().data(), c.Size());
    return HD_OK;
}

} // namespace

// Emits the composition, the palette, two objects per button and an end segment, in that order.
// Button pictures come from the buttons' own 32-bit bitmaps only if every button names one;
// otherwise all are cut from the 8-bit menu bitmap, whose pixel bytes serve directly as palette
// entries. In the first case menu is modified, because its palette is rebuilt.
HdResult EncodeBdMenuGraphics(BdRecord* menu, const wchar_t* subpicturePath, HdMemBlock* out) {
    if (!out)
        return HD_E_INVALIDARG;
    *out = nullptr;
    if (!menu || !subpicturePath)
        return HD_ERR_INVALIDARG_403;
    try {
        BdBytes s;
        if (const HdResult err = BuildComposition(menu, s))
            return err;
        const uint32_t buttons = std::min(menu->buttonCount, kBdMaxButtons);
        bool all32 = true;
        for (uint32_t i = 0; i < buttons; ++i)
            all32 = all32 && !menu->buttons[i].bitmap.empty();
        std::vector<ButtonBitmap> bitmaps(buttons);
        std::vector<ColourCount> list;
        if (all32) {
            // This must run before the palette segment is written, since it fills menu->palette
            // and definedColours.
            if (const HdResult err = PaletteFromButtons(menu, bitmaps, list))
                return err;
        }
        const uint32_t colours = std::min(menu->definedColours, kBdPaletteSize);
        s.U8(0x14);
        s.U16(2 + 5 * colours);
        s.U8(0);
        s.U8(0);
        for (uint32_t k = 0; k < colours; ++k) {
            // The low byte goes out before the middle one: after the entry number, 0x80102030 is
            // written as 10 30 20 80.
            const uint32_t p = menu->palette[k];
            s.U8(k);
            s.U8((p >> 16) & 0xFF);
            s.U8(p & 0xFF);
            s.U8((p >> 8) & 0xFF);
            s.U8(p >> 24);
        }
        uint32_t W = 0, H = 0, bits = 0;
        HdMemBlock menuBitmap = nullptr;
        // The menu bitmap has to be readable in both cases, although its pixels are used only for
        // cutting.
        if (const HdResult err = ReadBmpFile(subpicturePath, &W, &H, &bits, &menuBitmap))
            return err;
        // Frees the bitmap on every return below and when an allocation throws.
        std::unique_ptr<uint8_t, void (*)(uint8_t*)> keep(menuBitmap, [](uint8_t* p) { HdMemFree(&p); });
        if (!all32 && bits != 8)
            return kBdErrBmpContent;
        const uint64_t stride = RowBytes(W, 8);
        PaletteMapper mapper(list);
        std::vector<uint8_t> rle, row;
        for (uint32_t i = 0; i < buttons; ++i) {
            const BdButtonRecord& b = menu->buttons[i];
            // The rectangle must lie inside the menu bitmap it is cut from.
            if (b.right < b.left || b.bottom < b.top || (!all32 && (b.right > W || b.bottom > H))) {
                hdauthor::NoteDescKey("", hdauthor::NumberedName("MENU_%u", menu->sectionNumber),
                                      hdauthor::NumberedName("button%u", i + 1));
                return HD_ERR_BUTTON_OUTSIDE;
            }
            const uint32_t w = b.right - b.left, h = b.bottom - b.top;
            rle.clear();
            // The normal state gets a picture of the button's size made up of entry 0 alone.
            row.assign(w, 0);
            for (uint32_t y = 0; y < h; ++y)
                AppendRunLengthRow(rle, row.data(), w);
            AppendObject(s, 2 * i, w, h, rle);
            rle.clear();
            if (all32) {
                const ButtonBitmap& bm = bitmaps[i];
                row.resize(bm.width);
                // Stored rows run bottom-up, so coding starts at the last one, which is the top
                // line of the picture.
                for (uint32_t y = bm.height; y-- > 0;) {
                    const uint8_t* src = bm.pixels + static_cast<uint64_t>(y) * bm.width * 4;
                    for (uint32_t x = 0; x < bm.width; ++x)
                        row[x] = mapper.Map(PixelAt(src + 4 * x));
                    AppendRunLengthRow(rle, row.data(), bm.width);
                }
                AppendObject(s, 2 * i + 1, bm.width, bm.height, rle);
            } else {
                // Picture line y is stored row H - 1 - y. With H = 480, top = 100 and bottom = 120
                // the loop takes rows 379 down to 360.
                for (uint32_t stored = H - b.top; stored-- > H - b.bottom;)
                    AppendRunLengthRow(rle, menuBitmap + stored * stride + b.left, w);
                AppendObject(s, 2 * i + 1, w, h, rle);
            }
        }
        s.U8(0x80);
        s.U16(0);
        return BdToMemBlock(s, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// The state behind a handle: the common settings, the description's path and one encoded block per
// menu, which is null until that menu is first requested. The blocks stay with the handle until
// release.
struct HdSpuEncoder {
    BdProjectContext* project = nullptr;
    std::wstring path;
    HdMemBlock cache[kBdMaxSpuMenus] = {};
};

extern "C" {

HDAUTHOR_API HdErrorCode zbdCreateSpuEncoderW(const wchar_t* descriptionFile, SpuEncoderHandle* outHandle) {
    if (!descriptionFile || !outHandle)
        return HD_E_INVALIDARG;
    *outHandle = nullptr;
    auto* h = new (std::nothrow) HdSpuEncoder;
    if (!h)
        return HD_E_OUTOFMEMORY;
    HdResult err = CreateBdProject(L"", L"", L"", nullptr, 0, &h->project);
    if (!err) {
        try {
            // The path is copied because zbdGetEncodedSpu reads the menu sections from the file
            // later, when the caller's string may be gone.
            h->path = descriptionFile;
        } catch (const std::bad_alloc&) {
            err = HD_E_OUTOFMEMORY;
        }
    }
    uint32_t menus = 0, clips = 0;
    if (!err)
        err = ParseBluRayCommon(h->project, descriptionFile, &menus, &clips);
    if (err) {
        // Release also deletes the object, so h must not be touched afterwards.
        zbdReleaseSpuEncoder(h);
        return err;
    }
    *outHandle = h;
    return HD_OK;
}

HDAUTHOR_API HdErrorCode zbdCreateSpuEncoder(const char* descriptionFile, SpuEncoderHandle* outHandle) {
    if (!descriptionFile || !outHandle)
        return HD_E_INVALIDARG;
    try {
        const std::wstring wide = hdauthor::Utf8ToWide(descriptionFile);
        return zbdCreateSpuEncoderW(wide.c_str(), outHandle);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

// Call it with data null to learn the size, then with a buffer of at least that size. When data is
// given, *size is not written.
HDAUTHOR_API HdErrorCode zbdGetEncodedSpu(SpuEncoderHandle handle, uint32_t menuIndex, uint32_t* size,
                                          uint8_t* data) {
    if (!handle || menuIndex >= kBdMaxSpuMenus || (!size && !data))
        return HD_E_INVALIDARG;
    HdMemBlock& cached = handle->cache[menuIndex];
    // A menu is parsed and encoded once; later calls get the stored block even if the description
    // has changed since. A failure stores nothing, so the next call tries again.
    if (!cached) {
        auto record = std::make_unique<BdRecord>();
        record->kind = kBdRecordMenu;
        // menuIndex counts from 0 and sections from 1: index 0 reads MENU_1.
        record->sectionNumber = menuIndex + 1;
        char section[32];
        std::snprintf(section, sizeof section, "MENU_%u", menuIndex + 1);
        if (const HdResult err =
                ParseBluRayMenuSection(handle->project, handle->path.c_str(), section, record.get()))
            return err;
        HdMemBlock encoded = nullptr;
        if (const HdResult err = EncodeBdMenuGraphics(record.get(), record->subpicture.c_str(), &encoded))
            return err;
        cached = encoded;
    }
    if (data)
        std::memcpy(data, cached, HdMemSize(cached));
    else
        *size = HdMemSize(cached);
    return HD_OK;
}

HDAUTHOR_API HdErrorCode zbdReleaseSpuEncoder(SpuEncoderHandle handle) {
    if (!handle)
        return HD_E_INVALIDARG;
    // Entries of menus that were not requested are still null here.
    for (HdMemBlock& b : handle->cache)
        HdMemFree(&b);
    FreeBdProject(&handle->project);
    delete handle;
    return HD_OK;
}

} // extern "C"
