// PNG files of surfaces over libpng: saving captures, loading pictures as BGRA.
#include "win32/png.h"

#include "win32/errors.h"
#include "win32/filereplace.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace win32 {

namespace {

// Limit on width times height, 268,435,456 pixels. Decode holds four bytes a pixel in its own
// buffer besides the surface it fills; a picture of 16384 x 16384 is still let through.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

// libpng requires its error handler not to return, so control jumps to the setjmp of
// SaveSurfacePng or Decode. A longjmp runs no destructors in the frames it leaves, so the
// callbacks below must hold nothing that needs one.
void OnError(png_structp png, png_const_charp) {
    longjmp(png_jmpbuf(png), 1);
}
// Without a handler libpng would print its warnings to stderr.
void OnWarning(png_structp, png_const_charp) {}

// The file a PNG is written to, with the error of a write that failed.
struct PngSink {
    explicit PngSink(const std::string& path) : out(path) {}
    FileReplacement out;
    // Taken at the moment the write fails, before the clean-up calls can replace the thread's last
    // error.
    DWORD error = ERROR_SUCCESS;
};

// libpng hands its output here in pieces. png_error does not return, so a failed write ends the
// whole encoding at the setjmp in SaveSurfacePng.
void WriteToReplacement(png_structp png, png_bytep data, size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (!sink->out.Write(data, size)) {
        sink->error = GetLastError();
        png_error(png, "write failed");
    }
}
// Has to exist although it does nothing: given a null flush function, libpng falls back to its
// own, which treats the io pointer as a FILE, and here that pointer is a PngSink.
void FlushNothing(png_structp) {}

} // namespace

// Writes only the part of area inside the surface, and the picture takes that clipped size: an
// area of (-5, -5, 20, 20) on a 10 x 10 surface gives a 10 x 10 file.
bool SaveSurfacePng(const Surface& s, const RECT& area, const std::string& path, PngAlpha alpha) {
    RECT r{std::max<LONG>(0, area.left), std::max<LONG>(0, area.top), std::min<LONG>(s.width(), area.right),
           std::min<LONG>(s.height(), area.bottom)};
    if (r.right <= r.left || r.bottom <= r.top || path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Written beside the target and renamed over it only once complete.
    PngSink sink(path);
    // Nothing of libpng exists yet at this point, so returning leaves nothing to free.
    if (!sink.out.Open())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    int w = r.right - r.left, h = r.bottom - r.top;
    bool withAlpha = alpha != PngAlpha::Opaque;
    // Declared before setjmp so that a jump back does not skip its destructor.
    std::vector<uint8_t> row(static_cast<size_t>(w) * (withAlpha ? 4 : 3));
    // volatile keeps the value defined after a longjmp. It turns true only when the end of the PNG
    // has been written; a null png or info leaves it false as well.
    volatile bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, &sink, WriteToReplacement, FlushNothing);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                     withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 3);
        png_write_info(png, info);
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* src = s.row(y) + r.left;
            uint8_t* d = row.data();
            for (int x = 0; x < w; ++x) {
                uint32_t p = src[x];
                uint8_t a = static_cast<uint8_t>(p >> 24);
                uint8_t rr = static_cast<uint8_t>(p >> 16), gg = static_cast<uint8_t>(p >> 8),
                        bb = static_cast<uint8_t>(p);
                // Undoes the premultiplication with rounding: alpha 128 and stored red 64 give (64
                // * 255 + 64) / 128 = 128. The cap catches colours larger than their alpha, such
                // as 200 at alpha 128, which would come to 398. Alpha 0 is left out because it
                // would divide by zero, 255 because nothing would change.
                if (alpha == PngAlpha::Premultiplied && a && a != 255) {
                    rr = static_cast<uint8_t>(std::min(255, (rr * 255 + a / 2) / a));
                    gg = static_cast<uint8_t>(std::min(255, (gg * 255 + a / 2) / a));
                    bb = static_cast<uint8_t>(std::min(255, (bb * 255 + a / 2) / a));
                }
                *d++ = rr;
                *d++ = gg;
                *d++ = bb;
                // Three or four bytes a pixel, in step with the colour type in the header and the
                // size of row.
                if (withAlpha)
                    *d++ = a;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    if (png)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) {
        sink.out.Abandon();
        // A failed write keeps its own error (a full disk, say); libpng's failures have none.
        SetLastError(sink.error != ERROR_SUCCESS ? sink.error : ERROR_WRITE_FAULT);
        return false;
    }
    // The target changes only here, so a failure to commit is a failure of the save.
    return sink.out.Commit();
}

bool SaveSurfacePng(const Surface& s, const std::string& path, PngAlpha alpha) {
    return SaveSurfacePng(s, RECT{0, 0, s.width(), s.height()}, path, alpha);
}

namespace {

// Read position in a caller's buffer, which is borrowed and has to outlive Decode. pos never
// passes size.
struct MemReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadMem(png_structp png, png_bytep out, png_size_t n) {
    auto* m = static_cast<MemReader*>(png_get_io_ptr(png));
    // Compared with what is left rather than as pos + n, a sum that could wrap around.
    if (n > m->size - m->pos)
        png_error(png, "truncated");
    std::memcpy(out, m->data + m->pos, n);
    m->pos += n;
}

// Reads from f when it is given and from mem otherwise. Errors are caught inside, so callers get
// either a complete surface or null and can release their source in the normal way.
SurfacePtr Decode(FILE* f, MemReader* mem, bool premultiply) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    SurfacePtr out;
    // Everything longjmp may leave is declared before setjmp.
    std::vector<uint8_t> pixels;
    // Row pointers into pixels, which must not be resized once they are set.
    std::vector<png_bytep> ptrs;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        if (f)
            png_init_io(png, f);
        else
            png_set_read_fn(png, mem, ReadMem);
        png_read_info(png, info);
        png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32. Passing this
        // test also keeps the casts to int below in range.
        if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > kMaxPixels || w > 0x7FFFFFFF / 4)
            png_error(png, "size");
        // Everything to 8-bit RGBA.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Only pictures without alpha get the 0xFF; an alpha channel, or one png_set_expand made
        // from a transparent colour, is kept.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        // Has to follow the transformations above: it applies them to the row layout, which makes
        // each row the w * 4 bytes the buffer is laid out for.
        png_read_update_info(png, info);
        out = std::make_shared<Surface>(static_cast<int>(w), static_cast<int>(h));
        pixels.resize(static_cast<size_t>(w) * 4 * h);
        ptrs.resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            ptrs[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
        png_read_image(png, ptrs.data());
        png_read_end(png, nullptr);
        for (png_uint_32 y = 0; y < h; ++y) {
            uint32_t* d = out->row(static_cast<int>(y));
            const uint8_t* s = ptrs[y];
            for (png_uint_32 x = 0; x < w; ++x, s += 4) {
                uint32_t a = s[3], r = s[0], g = s[1], b = s[2];
                if (premultiply && a != 255) {
                    // Rounded to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. At
                    // alpha 0 the colour becomes 0.
                    r = (r * a + 127) / 255;
                    g = (g * a + 127) / 255;
                    b = (b * a + 127) / 255;
                }
                d[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
    } else {
        // Drops a surface that may be partly filled. Every failure in Decode is reported as
        // invalid data.
        out.reset();
        SetLastError(ERROR_INVALID_DATA);
    }
    if (png)
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return out;
}

} // namespace

SurfacePtr LoadPng(const std::string& path, bool premultiply) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    uint8_t sig[8] = {};
    if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        std::fclose(f);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // libpng checks the signature itself, so it must see the file from its first byte.
    std::rewind(f);
    SurfacePtr s = Decode(f, nullptr, premultiply);
    std::fclose(f);
    return s;
}

SurfacePtr LoadPngFromMemory(const void* data, size_t size, bool premultiply) {
    // The size is tested first so that png_sig_cmp never reads beyond a buffer shorter than the
    // signature.
    if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    MemReader m{static_cast<const uint8_t*>(data), size, 0};
    return Decode(nullptr, &m, premultiply);
}

} // namespace win32
