// The working copies of pictures kept between draws on each thread.
#include "WOXDrawDIBCache.h"

#include "WOXDIB.h"
#include "WOXDIBPixels.h"
#include "WOXMemoryLayer.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Budgets per thread: pictures above kMaxPicturePixels are widened at every draw; the kept
// copies and their pieces together stay within kMaxKeptPixels.
constexpr int64_t kMaxPicturePixels = 64 * 1024;
constexpr int64_t kMaxKeptPixels = 256 * 1024;
constexpr size_t kMaxKept = 8;
constexpr size_t kMaxPieces = 16;

struct KeptPiece {
    RECT part;
    std::unique_ptr<CWOXDCLayer> layer;
};

struct KeptCopy {
    // What the copy was made from: the information header, the premultiplied mark and the
    // pixel bytes.
    BITMAPINFOHEADER header;
    bool premultiplied;
    std::vector<uint8_t> bits;
    std::unique_ptr<CWOXDCLayer> layer;
    std::vector<KeptPiece> pieces;
    int64_t pixels = 0; // the copy's and its pieces'
};

// Only plain pictures are kept: every byte the drawing reads is in the header and the pixels.
bool IsKeptKind(const CWOX_DIBBase& picture) {
    if (picture.IsEmpty())
        return false;
    const BITMAPINFOHEADER& h = picture.GetHeader()->bmiHeader;
    return h.biSize == sizeof(BITMAPINFOHEADER) && h.biCompression == BI_RGB && h.biPlanes == 1 &&
           (h.biBitCount == 24 || h.biBitCount == 32) && h.biClrUsed == 0 && h.biWidth > 0 &&
           int64_t{h.biWidth} * picture.GetAbsHeight() <= kMaxPicturePixels;
}

bool SameBytes(const KeptCopy& kept, const CWOX_DIBBase& picture, size_t size) {
    return kept.premultiplied == picture.IsPremultiplied() && kept.bits.size() == size &&
           std::memcmp(&kept.header, &picture.GetHeader()->bmiHeader, sizeof(BITMAPINFOHEADER)) == 0 &&
           std::memcmp(kept.bits.data(), picture.GetBits(), size) == 0;
}

class KeptCopies {
public:
    HDC Find(HDC dc, const CWOX_DIBBase& picture) {
        if (!dc || !IsKeptKind(picture))
            return nullptr;
        const int64_t size = GetDIBImageSizeFromHeader(&picture.GetHeader()->bmiHeader);
        if (size <= 0)
            return nullptr;
        for (size_t i = 0; i < m_kept.size(); ++i) {
            if (!SameBytes(*m_kept[i], picture, size_t(size)))
                continue;
            // The most recently used first.
            std::unique_ptr<KeptCopy> found = std::move(m_kept[i]);
            m_kept.erase(m_kept.begin() + ptrdiff_t(i));
            m_kept.insert(m_kept.begin(), std::move(found));
            return m_kept.front()->layer->GetLayerDC();
        }

        auto kept = std::make_unique<KeptCopy>();
        kept->header = picture.GetHeader()->bmiHeader;
        kept->premultiplied = picture.IsPremultiplied();
        kept->bits.assign(picture.GetBits(), picture.GetBits() + size);
        const BITMAPINFO info = MakeWorkingHeader32(picture.GetWidth(), picture.GetAbsHeight());
        kept->layer = std::make_unique<CWOXDCLayer>(dc, &info);
        if (!kept->layer->IsReady())
            return nullptr;
        picture.Draw(kept->layer->GetLayerDC(), 0, 0, SRCCOPY);
        kept->pixels = int64_t{picture.GetWidth()} * picture.GetAbsHeight();
        m_pixels += kept->pixels;
        m_kept.insert(m_kept.begin(), std::move(kept));
        Trim();
        return m_kept.front()->layer->GetLayerDC();
    }

    HDC FindPiece(HDC src, const RECT& part) {
        const int width = part.right - part.left, height = part.bottom - part.top;
        if (!src || width <= 0 || height <= 0)
            return nullptr;
        for (const auto& kept : m_kept) {
            if (kept->layer->GetLayerDC() != src)
                continue;
            for (const KeptPiece& piece : kept->pieces)
                if (piece.part.left == part.left && piece.part.top == part.top &&
                    piece.part.right == part.right && piece.part.bottom == part.bottom)
                    return piece.layer->GetLayerDC();
            // The pieces of one picture, each made once: no more of them than a picture's worth.
            const int64_t pixels = int64_t{width} * height;
            const RECT* whole = kept->layer->GetRect();
            const int64_t picturePixels = int64_t{whole->right} * whole->bottom;
            if (kept->pieces.size() == kMaxPieces || kept->pixels + pixels > 2 * picturePixels)
                return nullptr;
            const BITMAPINFO info = MakeWorkingHeader32(width, height);
            auto layer = std::make_unique<CWOXDCLayer>(src, &info);
            if (!layer->IsReady() ||
                !BitBlt(layer->GetLayerDC(), 0, 0, width, height, src, part.left, part.top, SRCCOPY))
                return nullptr;
            kept->pieces.push_back(KeptPiece{part, std::move(layer)});
            kept->pixels += pixels;
            m_pixels += pixels;
            return kept->pieces.back().layer->GetLayerDC();
        }
        return nullptr;
    }

    void Clear() {
        m_kept.clear();
        m_pixels = 0;
    }

private:
    // Drops the least recently used copies beyond the budgets, never the newest.
    void Trim() {
        while (m_kept.size() > 1 && (m_kept.size() > kMaxKept || m_pixels > kMaxKeptPixels)) {
            m_pixels -= m_kept.back()->pixels;
            m_kept.pop_back();
        }
    }

    std::vector<std::unique_ptr<KeptCopy>> m_kept;
    int64_t m_pixels = 0;
};

KeptCopies& Kept() {
    // The kept layers go back to the thread's shelf of working surfaces when they are dropped, so
    // the shelf is made first and outlives them.
    PrepareWorkingSurfaces();
    thread_local KeptCopies kept;
    return kept;
}

} // namespace

HDC FindKeptWorkingCopy(HDC dc, const CWOX_DIBBase& picture) {
    return Kept().Find(dc, picture);
}

HDC FindKeptPiece(HDC src, const RECT& part) {
    return Kept().FindPiece(src, part);
}

void ReleaseKeptWorkingCopies() {
    Kept().Clear();
}
