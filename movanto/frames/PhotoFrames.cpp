// The photo frame pipeline: cached lookup, the stages in their fixed order, the stage operations
// and the JPEG export of a photo for the disc host.
#include "frames/PhotoFrames.h"

#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The memory type for the bitmaps allocated below. The same value goes to AllocDIB, FreeDIB and
// NewVideoFrame, so allocation, release and the byte count the budget reads stay in step.
constexpr TMemoryType kType = PICTURE_MEMORY_TYPE;

// Counts the budget-suspending requests now running in the whole process, so requests overlapping
// on other threads count as nested too.
std::atomic<int32_t> g_requestNesting{0};
int64_t g_savedBudget = 0;

// Suspends the bitmap budget for the outermost request and enforces it when that one ends.
class BudgetSuspension {
public:
    // fetch_add returns the old count, so 0 marks the request that finds no other running. That
    // one remembers the limit and sets -1, which means no limit. Nested requests only raise the
    // count.
    BudgetSuspension(BMPObject* object, bool active) : m_object(object), m_active(active) {
        if (m_active && g_requestNesting.fetch_add(1) == 0)
            g_savedBudget = SetBitmapBudget(-1);
    }
    // fetch_sub returns 1 for the last request to end. The limit has to be back before
    // EnforceBitmapBudget runs, because under -1 nothing would exceed it. The object given is the
    // one just served, which is spared as a victim.
    ~BudgetSuspension() {
        if (m_active && g_requestNesting.fetch_sub(1) == 1) {
            SetBitmapBudget(g_savedBudget);
            EnforceBitmapBudget(m_object);
        }
    }

private:
    BMPObject* m_object;
    bool m_active;
};

// A DIB header gives a negative height for a top-down picture, so sizes and row loops use the
// absolute value.
LONG AbsHeight(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

// A null frame gives (0, 0). ScaleFrameToSize relies on that when its caller passes no existing
// frame.
SIZE FrameSize(IWOXVideoFrame* frame) {
    SIZE size{0, 0};
    if (frame)
        frame->GetDimensions(&size);
    return size;
}

// A new 24-bit frame (and 8-bit alpha plane when asked) of memory type 17, black and, with
// alpha, transparent.
IWOXVideoFrame* NewFrame24(LONG width, LONG height, bool withAlpha, double aspect = -1.0) {
    // Until NewVideoFrame succeeds, both bitmaps belong to this function and are freed on the way
    // out. Afterwards the frame owns them and the caller holds its one reference.
    BITMAPINFOHEADER* picture = AllocFilledDIB(width, height, 24, kType, RGB(0, 0, 0));
    if (!picture)
        return nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    if (withAlpha) {
        alpha = AllocDIB(width, height, 8, kType);
        if (!alpha) {
            FreeDIB(picture, kType);
            return nullptr;
        }
        // Zero alpha everywhere matters to StretchInto, which writes only inside its rectangle:
        // the border around a placed picture stays transparent because of this.
        std::memset(GetDIBBits(alpha), 0, GetDIBImageSize(alpha));
    }
    IWOXVideoFrame* frame = NewVideoFrame(picture, alpha, aspect, 0, true, kType);
    if (!frame) {
        FreeDIB(picture, kType);
        FreeDIB(alpha, kType);
    }
    return frame;
}

// The effect stage's frames, kept for the next picture: a kept frame is taken again once every
// other holder has released it (the shelf's reference is the only one left). Kept frames stay
// counted in memory type 17, so the bitmap budget sees them, until FreePhotoScratchFrames.
constexpr size_t kScratchFrames = 4;

// Up to four frames, one shelf reference on each, guarded by lock. Clear does not take the lock
// itself: FreePhotoScratchFrames holds it around the call, and the destructor calls Clear at
// process exit.
struct ScratchShelf {
    std::mutex lock;
    std::array<IWOXVideoFrame*, kScratchFrames> frames{};
    void Clear() {
        for (IWOXVideoFrame*& f : frames) {
            if (f)
                f->Release();
            f = nullptr;
        }
    }
    ~ScratchShelf() { Clear(); }
};

// A function-local static is built on the first call, with thread-safe initialization, so the
// shelf does not depend on the order in which globals of different sources are constructed.
ScratchShelf& Shelf() {
    static ScratchShelf shelf;
    return shelf;
}

// Tells whether a kept frame can stand in for a new one: 24-bit picture, stored alpha plane, the
// same memory type, and both planes of exactly this size. Heights are compared with their sign, so
// a top-down bitmap does not match.
bool IsScratchOfSize(IWOXVideoFrame* frame, LONG width, LONG height) {
    CWOXVideoFrame* standard = dynamic_cast<CWOXVideoFrame*>(frame);
    const BITMAPINFOHEADER* picture = standard ? standard->GetBitmapInfo() : nullptr;
    const BITMAPINFOHEADER* alpha = standard ? standard->StoredAlphaBitmapInfo() : nullptr;
    return picture && alpha && standard->MemoryType() == kType && picture->biBitCount == 24 &&
           picture->biWidth == width && picture->biHeight == height && alpha->biWidth == width &&
           alpha->biHeight == height;
}

// A count of 1 means that the shelf's own reference is the last. This holds only for frames on the
// shelf and is asked under its lock.
bool IsIdle(IWOXVideoFrame* frame) {
    CWOXVideoFrame* standard = dynamic_cast<CWOXVideoFrame*>(frame);
    return standard && standard->RefCount() == 1;
}

// Zeroes the bytes past the last pixel of every row, as a new bitmap has them.
void ClearRowPadding(BITMAPINFOHEADER* header) {
    // Rows of a DIB are padded to multiples of four bytes. A 24-bit row of 5 pixels uses 15 of 16
    // bytes, so 1 byte is cleared. The 8-bit alpha row of the same width uses 5 of 8, so 3 are
    // cleared. A width that fills its rows returns early.
    const int64_t stride = GetDIBStride(header);
    const int64_t used = int64_t(header->biWidth) * (header->biBitCount / 8);
    if (stride <= used)
        return;
    BYTE* row = GetDIBBits(header);
    for (LONG y = 0; y < AbsHeight(header); ++y, row += stride)
        std::memset(row + used, 0, size_t(stride - used));
}

// A 24-bit frame with alpha of memory type 17 whose every pixel and alpha value the caller
// writes: a kept one nobody else holds, else a new one that the shelf keeps when it has room
// (or in place of an idle frame of another size).
IWOXVideoFrame* ScratchFrame24(LONG width, LONG height, double aspect) {
    // The lock is held for the whole search, so two threads cannot take the same kept frame. A
    // frame that comes from the shelf still holds the pixels of its last use, which is why the
    // caller has to write every one.
    ScratchShelf& shelf = Shelf();
    std::lock_guard<std::mutex> hold(shelf.lock);
    // The value kScratchFrames means that no free place was found. The loop lowers it to the first
    // empty slot, or to the slot of an idle frame it has just released.
    size_t slot = kScratchFrames;
    for (size_t i = 0; i < kScratchFrames; ++i) {
        IWOXVideoFrame*& kept = shelf.frames[i];
        if (!kept) {
            slot = std::min(slot, i);
            continue;
        }
        if (IsScratchOfSize(kept, width, height)) {
            // Renewing fails while another holder still has the frame. A busy frame of the right
            // size is then passed over and stays on the shelf, since only frames of another size
            // are candidates for eviction.
            if (RenewVideoFrame(kept, aspect, 0)) {
                // The caller gets a reference of its own beside the shelf's. When the caller
                // releases it, the count falls back to 1 and the frame can be taken again.
                kept->AddRef();
                ClearRowPadding(kept->GetBitmapInfo());
                ClearRowPadding(kept->GetAlphaBitmapInfo());
                return kept;
            }
        } else if (slot == kScratchFrames && IsIdle(kept)) {
            // Idle and of another size: it makes room.
            kept->Release();
            kept = nullptr;
            slot = i;
        }
    }
    // No kept frame could be used. With four slots full of busy or matching frames, slot is still
    // kScratchFrames, and the new frame goes out unshelved and is freed with its last holder.
    IWOXVideoFrame* made = NewFrame24(width, height, true, aspect);
    if (made && slot < kScratchFrames) {
        // Two references exist from here: one for the shelf and one for the caller.
        made->AddRef();
        shelf.frames[slot] = made;
    }
    return made;
}

// Makes sure the shelf keeps a frame of the size for the next request that takes one (when it has
// room), so that its memory is taken now.
void KeepScratchFrame24(LONG width, LONG height) {
    // Taking the frame and releasing it at once leaves it idle on the shelf. If there was no room,
    // the release frees it again and nothing is gained or lost.
    if (IWOXVideoFrame* kept = ScratchFrame24(width, height, -1.0))
        kept->Release();
}

// The picture (and alpha) of source stretched into rect of destination.
bool StretchInto(IWOXVideoFrame* destination, const RECT& rect, IWOXVideoFrame* source, bool withAlpha) {
    CAlphaLook look(source);
    BITMAPINFOHEADER* s = source->GetBitmapInfo();
    BITMAPINFOHEADER* d = destination->GetBitmapInfo();
    if (!s || !d)
        return false;
    // The source is always used whole; rect belongs to the destination and decides position and
    // scale.
    const RECT whole{0, 0, s->biWidth, AbsHeight(s)};
    if (!StretchCopyBitmap(d, destination->GetBits(), &rect, s, source->GetBits(), &whole))
        return false;
    BITMAPINFOHEADER* da = destination->GetAlphaBitmapInfo();
    if (withAlpha && da) {
        BITMAPINFOHEADER* sa = source->GetAlphaBitmapInfo();
        if (sa)
            return StretchCopyBitmap(da, destination->GetAlphaBits(), &rect, sa, source->GetAlphaBits(), &whole);
        // A source without alpha counts as opaque, so its rectangle gets 255. Alpha values outside
        // the rectangle are left as they were.
        FillBitmapBytes(da, destination->GetAlphaBits(), 255, &rect);
    }
    return true;
}

// Turns a packed 24- or 8-bit picture clockwise by quarter turns into a new one.
BITMAPINFOHEADER* RotateDIB(BITMAPINFOHEADER* source, const BYTE* bits, int quarterTurns) {
    // The mask brings every turn count into 0 to 3, negative ones included: -1 becomes 3 and 5
    // becomes 1.
    const int turns = quarterTurns & 3;
    const LONG w = source->biWidth, h = AbsHeight(source);
    const int bytes = source->biBitCount / 8;
    const bool odd = turns & 1;
    // An odd number of turns exchanges the sides, so a 3 x 2 picture gives a 2 x 3 one.
    BITMAPINFOHEADER* out = AllocDIB(odd ? h : w, odd ? w : h, source->biBitCount, kType);
    if (!out)
        return nullptr;
    const LONG ow = out->biWidth, oh = AbsHeight(out);
    const int64_t sStride = GetDIBStride(source), dStride = GetDIBStride(out);
    BYTE* dBits = GetDIBBits(out);
    // Work in top-down coordinates: row r of a bottom-up picture is stored at h - 1 - r.
    for (LONG y = 0; y < oh; ++y) {
        BYTE* dRow = dBits + dStride * (oh - 1 - y);
        for (LONG x = 0; x < ow; ++x) {
            // For each output pixel, finds the source pixel that lands there. With one turn of a 3
            // x 2 picture (w = 3, h = 2), output (0, 0) reads sx = 0, sy = 1: the bottom left
            // corner moves to the top left, which is clockwise. Output (1, 0) reads (0, 0), the
            // old top left corner.
            LONG sx, sy;
            switch (turns) {
            case 1: sx = y; sy = h - 1 - x; break;
            case 2: sx = w - 1 - x; sy = h - 1 - y; break;
            case 3: sx = w - 1 - y; sy = x; break;
            default: sx = x; sy = y; break;
            }
            std::memcpy(dRow + int64_t(x) * bytes, bits + sStride * (h - 1 - sy) + int64_t(sx) * bytes, size_t(bytes));
        }
    }
    return out;
}

// Turns picture and alpha plane alike and wraps them in a new frame of unset aspect (-1.0).
// Pictures that are not 24-bit are refused with null. The input frame stays the caller's.
IWOXVideoFrame* RotateFrame(IWOXVideoFrame* frame, int quarterTurns) {
    CAlphaLook look(frame);
    BITMAPINFOHEADER* picture = frame->GetBitmapInfo();
    if (!picture || picture->biBitCount != 24)
        return nullptr;
    BITMAPINFOHEADER* turned = RotateDIB(picture, frame->GetBits(), quarterTurns);
    BITMAPINFOHEADER* alpha = nullptr;
    if (turned && frame->GetAlphaBitmapInfo())
        alpha = RotateDIB(frame->GetAlphaBitmapInfo(), frame->GetAlphaBits(), quarterTurns);
    IWOXVideoFrame* out = turned ? NewVideoFrame(turned, alpha, -1.0, 0, true, kType) : nullptr;
    if (!out) {
        FreeDIB(turned, kType);
        FreeDIB(alpha, kType);
    }
    return out;
}

// A full copy in the pipeline's memory type with a reference of its own, or null for null. The
// stage operations return copies so that input and result can be released independently.
IWOXVideoFrame* CopyFrame(IWOXVideoFrame* frame) {
    return frame ? CloneVideoFrameEx(frame, kType, true, false) : nullptr;
}

bool SameHeaderAndTable(BITMAPINFOHEADER* a, BITMAPINFOHEADER* b) {
    // The total sizes are compared first, so memcmp reads no further than both headers and colour
    // tables reach.
    const DWORD size = GetDIBHeaderSize(a) + GetDIBTableSize(a);
    return size == GetDIBHeaderSize(b) + GetDIBTableSize(b) && std::memcmp(a, b, size) == 0;
}

// CopyFrame's copy of a 24-bit bottom-up frame with a stored alpha plane, made in a kept frame:
// the same headers, bytes and record. Null when the frame is of another kind.
IWOXVideoFrame* CopyIntoScratch(IWOXVideoFrame* frame) {
    CWOXVideoFrame* source = dynamic_cast<CWOXVideoFrame*>(frame);
    BITMAPINFOHEADER* picture = source ? source->GetBitmapInfo() : nullptr;
    BITMAPINFOHEADER* alpha = source ? source->StoredAlphaBitmapInfo() : nullptr;
    VideoFrameRequest format;
    // Only the layout ScratchFrame24 produces can be copied byte for byte. Top-down, compressed or
    // differently sized pixels, or a missing alpha plane, send PrepareAlphaFrame to CopyFrame
    // instead.
    if (!picture || !alpha || picture->biBitCount != 24 || picture->biCompression != BI_RGB ||
        picture->biHeight <= 0 || FAILED(source->GetFormat(&format)))
        return nullptr;
    IWOXVideoFrame* copy = ScratchFrame24(picture->biWidth, picture->biHeight, -1.0);
    CWOXVideoFrame* standard = dynamic_cast<CWOXVideoFrame*>(copy);
    if (!standard)
        return nullptr;
    BITMAPINFOHEADER* copyPicture = standard->GetBitmapInfo();
    BITMAPINFOHEADER* copyAlpha = standard->StoredAlphaBitmapInfo();
    // Equal headers and tables imply equal strides and image sizes, which the two plain memory
    // copies below depend on. A differing header returns the kept frame to the shelf.
    if (!SameHeaderAndTable(copyPicture, picture) || !SameHeaderAndTable(copyAlpha, alpha)) {
        copy->Release();
        return nullptr;
    }
    std::memcpy(GetDIBBits(copyPicture), GetDIBBits(picture), GetDIBImageSize(picture));
    std::memcpy(GetDIBBits(copyAlpha), GetDIBBits(alpha), GetDIBImageSize(alpha));
    // The kept frame was requested with aspect -1.0; the source's format record replaces that, so
    // aspect and the other recorded values match the source.
    standard->ReplaceFormat(format);
    return copy;
}

// What the render entry says about one request. P: the single effects have work. Q: the second
// group has work. limit3 and limit4 cap the cache level, and L is the level 4 limit asked with
// state bit 0x2. active tells per stage whether it is active now.
struct Answers {
    bool P = false, Q = false, limit3 = false, limit4 = false, L = false;
    bool active[4] = {false, false, false, false};
};

// Asked once at the start, so the lookup and the stages of a request decide on the same answers.
// Without an entry everything is false, and the request runs as one without effects.
Answers Ask(IPhotoRenderEntry* entry, uint32_t state) {
    Answers a;
    if (!entry)
        return a;
    const DWORD flags = entry->Flags();
    // The entry's own effect query decides; its effect parameters count together with its effect flag.
    a.P = entry->NeedsEffects(state | 0x1) || ((flags & PHOTOENTRY_EFFECT_PARAMS) && (flags & PHOTOENTRY_EFFECTS));
    a.Q = entry->SecondGroupApplies(state);
    a.limit3 = entry->Level3Limit();
    a.limit4 = entry->Level4Limit(state | 0x1);
    a.L = entry->Level4Limit(state | 0x2);
    for (int i = 0; i < 4; ++i)
        a.active[i] = entry->StageActive(PhotoStage(i));
    // A result of 256 or more means that the second group has nothing to draw. This is asked only
    // when L is false; with L set, the effect stage of GetBitmapFrame makes the check itself.
    if (a.Q && !a.L)
        a.Q = entry->SecondGroupResult(state | 0x2) < 256;
    return a;
}

// The newest stage of a mask, for its active bit.
int NewestStage(DWORD mask) {
    // Tested from the last stage to the first, because a mask carries the bits of all stages
    // passed. A mask of 0x15 (source, corrections, geometry) therefore gives the geometry stage. A
    // bare source or thumbnail gives -1: it has no active state to compare.
    if (mask & BMPCACHE_FX2)
        return PHOTOSTAGE_GROUP2;
    if (mask & BMPCACHE_FX)
        return PHOTOSTAGE_SINGLEFX;
    if (mask & (BMPCACHE_FIT | BMPCACHE_GEOMETRY))
        return PHOTOSTAGE_GEOMETRY;
    if (mask & BMPCACHE_PREFX)
        return PHOTOSTAGE_CORRECTIONS;
    return -1;
}

BMPEntryParams OutputParams(IPhotoRenderEntry* entry, uint32_t state = 0) {
    BMPEntryParams p;
    // Without an entry the defaults stay: size (0, 0), aspect -1.0 and format -1.
    if (entry) {
        const SIZE out = entry->OutputSize();
        p.width = out.cx;
        p.height = out.cy;
        p.aspect = entry->OutputAspect();
        p.formatId = entry->OutputFormatId();
    }
    p.effectState = state;
    return p;
}

// Hands the frame out: read-only, alpha valid only when needed.
HRESULT HandOut(IWOXVideoFrame* result, DWORD passed, bool needAlpha, IWOXVideoFrame** frame, DWORD* mask) {
    // The frame may be the very object a cache entry holds, so it goes out read-only and a
    // receiver that wants to change pixels works on a copy. The reference held by the pipeline
    // passes to the caller; none is added here.
    DWORD flags = result->GetFlags() | VFF_READONLY;
    // True when there is a plane, visible or hidden. Hiding only sets a flag, so a later request
    // that needs the alpha can show the same plane again. Frames without a plane keep their flags.
    if (result->GetAlphaBitmapInfo() || (flags & VFF_ALPHA_HIDDEN)) {
        if (needAlpha)
            flags &= ~VFF_ALPHA_HIDDEN;
        else
            flags |= VFF_ALPHA_HIDDEN;
    }
    result->SetFlags(flags);
    *frame = result;
    *mask = passed;
    return S_OK;
}

} // namespace

// ---- The plain render entry -------------------------------------------------------------------

CPlainPhotoRenderEntry::CPlainPhotoRenderEntry(LONG outputWidth, LONG outputHeight, const RECT& rectangle,
                                               int quarterTurns)
    : m_output{outputWidth, outputHeight}, m_rect(rectangle), m_quarterTurns(quarterTurns & 3) {}

// The plain entry has no corrections or effects, yet it returns a copy and not the input: the
// pipeline releases the old frame and takes over the result as a separate reference.
IWOXVideoFrame* CPlainPhotoRenderEntry::ApplyCorrections(IWOXVideoFrame* frame) {
    return CopyFrame(frame);
}

IWOXVideoFrame* CPlainPhotoRenderEntry::DoSingleFX(IWOXVideoFrame* frame) {
    return CopyFrame(frame);
}

IWOXVideoFrame* CPlainPhotoRenderEntry::ApplySecondGroup(IWOXVideoFrame* frame, uint32_t) {
    return CopyFrame(frame);
}

// Builds the output-sized frame: the picture, turned if needed, stretched into the placement
// rectangle on black. Null when the output size is empty or a bitmap cannot be made. The input
// frame is not released.
IWOXVideoFrame* CPlainPhotoRenderEntry::ResizePosRotate(IWOXVideoFrame* frame, bool withAlpha) {
    if (!frame || m_output.cx <= 0 || m_output.cy <= 0)
        return nullptr;
    IWOXVideoFrame* turned = nullptr;
    IWOXVideoFrame* source = frame;
    // A frame fitted already has its turn.
    const SIZE size = FrameSize(frame);
    const LONG rw = m_rect.right - m_rect.left, rh = m_rect.bottom - m_rect.top;
    // A frame that already has the rectangle's size is taken as turned earlier by the fit step, so
    // it is not turned a second time.
    const bool fitted = size.cx == rw && size.cy == rh;
    if (m_quarterTurns && !fitted) {
        turned = RotateFrame(frame, m_quarterTurns);
        if (!turned)
            return nullptr;
        source = turned;
    }
    // An alpha plane is made when asked for or when the input has one. With a plane, the
    // surroundings of the rectangle stay transparent, and a picture without alpha becomes opaque
    // inside it.
    IWOXVideoFrame* out = NewFrame24(m_output.cx, m_output.cy, withAlpha || frame->GetAlphaBitmapInfo());
    if (out && !StretchInto(out, m_rect, source, true)) {
        out->Release();
        out = nullptr;
    }
    if (turned)
        turned->Release();
    return out;
}

// ---- Stage operations ---------------------------------------------------------------------------

bool IsPortraitAfterRotation(LONG width, LONG height, int quarterTurns) {
    // A width counts as landscape up to a slight upright shape, because it is enlarged by 8/7
    // first. 900 x 1000 gives 1028 > 1000, landscape; 800 x 1000 gives 914, portrait. An odd turn
    // reverses the answer: 4000 x 3000 is portrait after one turn and landscape after two.
    const bool odd = (quarterTurns & 1) != 0;
    return odd == (int64_t(width) * 8 / 7 > height);
}

bool NeedsAlpha(BMPObject* object, DWORD mask, IPhotoRenderEntry* entry) {
    // A picture with its own alpha needs it at every stage, whatever the entry says and even
    // without an entry.
    if (object && (object->Flags() & BMPOBJ_ALPHA))
        return true;
    if (!entry)
        return false;
    const DWORD flags = entry->Flags();
    // Once the effect bit is in the mask, only a positioned frame of an entry with the geometry
    // flag needs alpha, and the fit flag below is not consulted. Without the effect bit, a fitted
    // or positioned frame needs it when the entry has PHOTOENTRY_ALPHA_FIT.
    if (mask & BMPCACHE_FX)
        return (mask & BMPCACHE_GEOMETRY) && (flags & PHOTOENTRY_GEOMETRY);
    return (mask & (BMPCACHE_FIT | BMPCACHE_GEOMETRY)) && (flags & PHOTOENTRY_ALPHA_FIT);
}

bool IsSingleFXDisabled(IPhotoRenderEntry* entry, uint32_t effectState, bool ignoreLow) {
    // The ignore bit is removed first, so it neither counts as a reason nor trips the check for
    // unknown bits below.
    uint32_t state = effectState & ~DISABLE_SINGLEFX_IGNORE;
    // Drops the group and format reasons. GetBitmapFrame asks in this way when it limits the cache
    // level, which leaves the 77 check to decide.
    if (ignoreLow)
        state &= ~(DISABLE_SINGLEFX_GROUP | DISABLE_SINGLEFX_FORMAT);
    if (state == 0)
        return false;
    uint32_t applying = 0;
    if ((state & DISABLE_SINGLEFX_GROUP) && entry && entry->NeedsEffects(DISABLE_SINGLEFX_GROUP))
        applying |= DISABLE_SINGLEFX_GROUP;
    if ((state & DISABLE_SINGLEFX_FORMAT) && entry && entry->FormatEffectActive())
        applying |= DISABLE_SINGLEFX_FORMAT;
    if ((state & DISABLE_SINGLEFX_77) && entry && entry->Effect77Active())
        applying |= DISABLE_SINGLEFX_77;
    // Bits outside the three known ones make the whole answer false, even when a known reason
    // applies.
    if (state & ~0x7u) {
        TraceLog("%s(%ld) DisabledSingleFX warning: unknown DISABLE_SINGLEFX_* flag\n", __FILE__, int32_t(__LINE__));
        return false;
    }
    return applying != 0;
}

SIZE NeededBitmapSize(BMPObject* object, IPhotoRenderEntry* entry) {
    // The result (0, 0) means that there is no special size to ask for: no active entry, a
    // generated picture, an empty rectangle, or a source that already has the size. GetBitmapFrame
    // then falls back to the entry's rectangle.
    SIZE none{0, 0};
    if (!object || !entry || !entry->IsActive() || (object->Flags() & BMPOBJ_GENERATED))
        return none;
    const RECT r = entry->Rectangle();
    // The rectangle describes the turned picture. For an odd turn the sides are exchanged, so that
    // the result can be compared with the size of the unturned source below.
    LONG w = r.right - r.left, h = r.bottom - r.top;
    if (entry->QuarterTurns() & 1)
        std::swap(w, h);
    if (w <= 0 || h <= 0)
        return none;
    const int64_t limit = entry->PixelLimit();
    // Halves both sides until the area fits the limit. 1200 x 1600 with a limit of 500000 has
    // 1920000 pixels and becomes 600 x 800 with 480000. A limit of 0 or less means none, and a
    // side of 1 ends the loop. The product is 64-bit so that large sides cannot overflow it.
    while (limit > 0 && int64_t(w) * h > limit && w > 1 && h > 1) {
        w /= 2;
        h /= 2;
    }
    const SIZE source = object->SourceSize();
    if (source.cx == w && source.cy == h)
        return none;
    return SIZE{w, h};
}

// On entry *frame may hold an earlier result or null. It is replaced, and its old reference
// released, only after the new frame is complete, so a failure leaves it as it was. source stays
// the caller's.
HRESULT ScaleFrameToSize(IWOXVideoFrame** frame, IWOXVideoFrame* source, LONG width, LONG height, bool withAlpha) {
    if (!frame || !source)
        return E_POINTER;
    // No target size means no scaling: the source itself is handed back with one more reference,
    // unless *frame already holds something.
    if (width < 1 || height < 1) {
        if (!*frame) {
            source->AddRef();
            *frame = source;
        }
        return S_OK;
    }
    const SIZE existing = FrameSize(*frame);
    // A result that has the size already is kept without comparing its content with the source.
    if (*frame && existing.cx == width && existing.cy == height)
        return S_OK;
    const SIZE size = FrameSize(source);
    const double aspect = source->GetAspectRatio();
    // Adjusts the aspect value so that width times aspect over height stays the same. 720 x 576
    // with aspect 1.0, scaled to 1024 x 576, gives 1.0 * (720 / 1024) / 1 = 0.703, and 1024 *
    // 0.703 is 720 again. An aspect that is not positive stays unset at -1.0.
    const double scaled = aspect > 0 && size.cx > 0 && size.cy > 0
                              ? aspect * (double(size.cx) / width) / (double(size.cy) / height)
                              : -1.0;
    IWOXVideoFrame* out = NewFrame24(width, height, withAlpha, scaled);
    if (!out)
        return E_FAIL;
    const RECT whole{0, 0, width, height};
    if (!StretchInto(out, whole, source, withAlpha)) {
        out->Release();
        return E_FAIL;
    }
    if (*frame)
        (*frame)->Release();
    *frame = out;
    return S_OK;
}

IWOXVideoFrame* CreateScaledFrame(IWOXVideoFrame* frame, LONG width, LONG height, bool withAlpha, const char*,
                                  int) {
    // Differs from ScaleFrameToSize in that an empty size is refused and alpha is made only when
    // the input has some. The result is a new frame, owned by the caller.
    if (!frame || width < 1 || height < 1)
        return nullptr;
    IWOXVideoFrame* out = nullptr;
    return SUCCEEDED(ScaleFrameToSize(&out, frame, width, height, withAlpha && frame->GetAlphaBitmapInfo()))
               ? out
               : nullptr;
}

IWOXVideoFrame* ResizeRotateFrame(IWOXVideoFrame* frame, LONG width, LONG height, int quarterTurns, bool withAlpha) {
    if (!frame)
        return nullptr;
    // width and height describe the turned result. Scaling comes before turning, so an odd turn
    // swaps them: for a result of 600 x 800 the frame is scaled to 800 x 600 and then turned.
    if (quarterTurns & 1)
        std::swap(width, height);
    const SIZE size = FrameSize(frame);
    IWOXVideoFrame* scaled = nullptr;
    if (size.cx != width || size.cy != height) {
        scaled = CreateScaledFrame(frame, width, height, withAlpha, __FILE__, __LINE__);
        if (!scaled)
            return nullptr;
    } else {
        // Even without scaling a copy is made, so the result is a separate frame in every case and
        // the caller can release the input independently.
        scaled = CopyFrame(frame);
        if (!scaled)
            return nullptr;
    }
    if ((quarterTurns & 3) == 0)
        return scaled;
    IWOXVideoFrame* turned = RotateFrame(scaled, quarterTurns);
    scaled->Release();
    return turned;
}

IWOXVideoFrame* PrepareAlphaFrame(IWOXVideoFrame* frame, bool alphaWanted, const RECT& keyedArea) {
    // This shortcut serves only a frame that still lacks a wanted alpha plane. The other cases,
    // null included, go to the general form below.
    if (!frame || !alphaWanted || frame->GetAlphaBitmapInfo())
        return PrepareAlphaFrame(frame, alphaWanted);
    BITMAPINFOHEADER* picture = frame->GetBitmapInfo();
    const SIZE size = FrameSize(frame);
    if (!picture || picture->biBitCount != 24 || picture->biCompression != BI_RGB || size.cx <= 0 || size.cy <= 0)
        return PrepareAlphaFrame(frame, alphaWanted);
    // The area is clipped to the picture. If it then covers the whole of it, nothing can be saved
    // and the general form does the work.
    const RECT area{std::max<LONG>(keyedArea.left, 0), std::max<LONG>(keyedArea.top, 0),
                    std::min<LONG>(keyedArea.right, size.cx), std::min<LONG>(keyedArea.bottom, size.cy)};
    if (area.left <= 0 && area.top <= 0 && area.right >= size.cx && area.bottom >= size.cy)
        return PrepareAlphaFrame(frame, alphaWanted);
    // The frame PrepareAlphaFrame's stretch would fill whole (of the same size, so a copy), with
    // only the part inside the area written.
    IWOXVideoFrame* out = ScratchFrame24(size.cx, size.cy, frame->GetAspectRatio());
    // Pixels outside the area keep whatever the kept frame held before, and alpha values are not
    // written here either. The result therefore suits only an effect stage that shows nothing from
    // outside the area, which is what GetBitmapFrame checks before choosing this form.
    if (!out)
        return nullptr;
    // A rectangle wholly outside the picture leaves an empty area: nothing is copied and that is
    // no failure.
    if (area.left < area.right && area.top < area.bottom &&
        !CopyBitmap(out->GetBitmapInfo(), out->GetBits(), area.left, area.top, picture, frame->GetBits(), &area)) {
        out->Release();
        return nullptr;
    }
    return out;
}

IWOXVideoFrame* PrepareAlphaFrame(IWOXVideoFrame* frame, bool alphaWanted) {
    if (!frame)
        return nullptr;
    // Gives the effect stages a frame they may write to, never the input itself, which can be a
    // cached frame in use elsewhere. The copy comes from the shelf when the layout allows it,
    // otherwise from a full clone.
    const bool hasAlpha = frame->GetAlphaBitmapInfo() != nullptr;
    if (!alphaWanted || hasAlpha) {
        if (IWOXVideoFrame* copy = CopyIntoScratch(frame))
            return copy;
        return CopyFrame(frame);
    }
    // A hidden plane is only logged; the call goes on and gives the picture a fully opaque plane.
    if (frame->GetFlags() & VFF_ALPHA_HIDDEN)
        TraceLog("%s(%ld) ERROR:  no alpha channel\n", __FILE__, int32_t(__LINE__));
    const SIZE size = FrameSize(frame);
    // The stretch below writes the whole picture and the whole alpha plane.
    IWOXVideoFrame* out = ScratchFrame24(size.cx, size.cy, frame->GetAspectRatio());
    if (!out)
        return nullptr;
    const RECT whole{0, 0, size.cx, size.cy};
    if (!StretchInto(out, whole, frame, true)) {
        out->Release();
        return nullptr;
    }
    return out;
}

namespace {
std::atomic<GeneratedPictureSource> g_generatedPictures{nullptr};
} // namespace

void SetGeneratedPictureSource(GeneratedPictureSource source) {
    // Passing null takes the renderer out again, after which generated pictures fail to load.
    NoteServiceSeam("SetGeneratedPictureSource", source != nullptr);
    g_generatedPictures.store(source);
}

IWOXVideoFrame* LoadSourceEntry(BMPObject* object, bool store, LONG outputWidth, LONG outputHeight,
                                double outputAspect) {
    if (!object)
        return nullptr;
    IWOXVideoFrame* frame = nullptr;
    if (object->Flags() & BMPOBJ_GENERATED) {
        // Generated pictures come from the title renderer, at the output size and aspect.
        const GeneratedPictureSource source = g_generatedPictures.load();
        // The pointer was loaded once, so the check and the call below use the same function even
        // if another thread changes the source in between.
        if (!source) {
            TraceLog("%s(%ld) CreateBitmapFromRTF: no title renderer for a generated picture\n", __FILE__,
                     int32_t(__LINE__));
            return nullptr;
        }
        frame = source(object, outputWidth, outputHeight, outputAspect);
        if (!frame)
            return nullptr;
        // The alpha flag is set on the object as soon as the picture is known, since NeedsAlpha
        // reads it for the later stages of the same request.
        if (frame->GetAlphaBitmapInfo())
            object->SetFlags(BMPOBJ_ALPHA);
        object->SetSourceSize(frame->GetBitmapInfo()->biWidth, AbsHeight(frame->GetBitmapInfo()));
    } else {
        BITMAPINFOHEADER* picture = nullptr;
        BITMAPINFOHEADER* alpha = nullptr;
        DWORD flags = 0;
        if (!LoadImageFileToDIB(&picture, &alpha, object->FileName().c_str(), &flags))
            return nullptr;
        // On success the frame owns both bitmaps, so picture can still be read below for its size.
        // On failure they are still owned here and freed.
        frame = NewVideoFrame(picture, alpha, -1.0, 0, true, kType);
        if (!frame) {
            FreePictureDIB(picture);
            FreePictureDIB(alpha);
            return nullptr;
        }
        if (alpha)
            object->SetFlags(BMPOBJ_ALPHA);
        object->SetSourceSize(picture->biWidth, AbsHeight(picture));
    }
    // With store false the new frame is entered only when the object has no source entry yet.
    // FindSourceFrame serves as a mere test here, and the reference it returns is given straight
    // back.
    IWOXVideoFrame* existing = store ? nullptr : object->FindSourceFrame();
    if (existing) {
        existing->Release();
    } else {
        BMPEntryParams params;
        // A generated picture is valid for one output size and aspect only, and the lookup
        // compares these values. A picture from a file has the same pixels for every output, so
        // its entry keeps the defaults.
        if (object->Flags() & BMPOBJ_GENERATED) {
            params.width = outputWidth;
            params.height = outputHeight;
            params.aspect = outputAspect;
        }
        object->StoreEntry(frame, BMPCACHE_SOURCE, params, __FILE__, __LINE__);
    }
    // During a GetBitmapFrame request that suspended the budget the limit is -1, so nothing is
    // dropped here and the suspension catches up when it ends. Direct callers get the check at
    // once.
    EnforceBitmapBudget(object);
    return frame;
}

IWOXVideoFrame* LoadThumbnailEntry(BMPObject* object) {
    if (!object || (object->Flags() & BMPOBJ_NO_THUMB))
        return nullptr;
    BITMAPINFOHEADER* picture = nullptr;
    DWORD flags = PICTURE_LOAD_THUMBNAIL;
    // The flag goes in as a wish and comes back as an answer. If it is cleared, the loader did not
    // deliver the embedded thumbnail, and the picture is thrown away. Either failure marks the
    // object, so later requests go directly to the full picture.
    if (!LoadImageFileToDIB(&picture, nullptr, object->FileName().c_str(), &flags) ||
        !(flags & PICTURE_LOAD_THUMBNAIL)) {
        FreePictureDIB(picture);
        object->SetFlags(BMPOBJ_NO_THUMB);
        return nullptr;
    }
    IWOXVideoFrame* frame = NewVideoFrame(picture, nullptr, -1.0, 0, true, kType);
    // Failing to make the frame does not set BMPOBJ_NO_THUMB: the file does have a thumbnail, and
    // a later request may try again.
    if (!frame) {
        FreePictureDIB(picture);
        return nullptr;
    }
    object->StoreEntry(frame, BMPCACHE_THUMB, BMPEntryParams(), __FILE__, __LINE__);
    return frame;
}

// ---- The pipeline -------------------------------------------------------------------------------

HRESULT GetBitmapFrame(BMPObject* object, IWOXVideoFrame** frame, DWORD* mask, IPhotoRenderEntry* entry,
                       uint32_t effectState, LONG width, LONG height, DWORD options) {
    // mask works both ways: it brings the stages the caller wants and returns those the frame has
    // passed. At lower cache levels the frame is handed out early, so the caller has to read the
    // mask to see which stages it must still run. On success the caller owns one reference to the
    // frame.
    if (!frame || !mask)
        return E_POINTER;
    *frame = nullptr;
    const DWORD requested = *mask;
    if (requested == 0)
        return E_INVALIDARG;
    // The corrections, geometry and effect stages call the entry without further checks, so it is
    // required as soon as one of their bits is requested. Plain source, thumbnail or scaling
    // requests can do without.
    if (!object || ((requested & (BMPCACHE_PREFX | BMPCACHE_GEOMETRY | BMPCACHE_FX)) && !entry))
        return E_POINTER;
    *mask = 0;
    if ((options & BMPREQ_CLEAR_PRELOADED) && !(options & BMPREQ_KEEP_BUDGET))
        object->ClearFlags(BMPOBJ_PRELOADED);
    DWORD wanted = requested & ~BMPCACHE_ACTIVE;
    // For a file known to have no thumbnail the request is rewritten before the lookup, so a
    // cached full picture can serve it.
    if ((object->Flags() & BMPOBJ_NO_THUMB) && (wanted & BMPCACHE_THUMB))
        wanted = (wanted & ~BMPCACHE_THUMB) | BMPCACHE_SOURCE;

    const Answers a = Ask(entry, effectState);
    // X is the cache level for this request, and it also decides where the pipeline stops: 1 hands
    // out the source, 2 stops after the corrections, 3 and 4 after the geometry, 5 goes on to the
    // effects. An object that is not to be cached runs as level 1.
    int X = object->IsNeverCache() ? 1 : object->Level();
    // Limits from the entry lower X for render requests only. Previews keep the object's level.
    if (!(wanted & BMPCACHE_PREVIEW)) {
        if (a.limit3)
            X = std::min(X, 3);
        else if (a.limit4 || a.L || IsSingleFXDisabled(entry, effectState, true))
            X = std::min(X, 4);
    }
    const bool noEffects = !a.P && !a.Q;
    // Without effects the effect stage is passed by doing nothing.
    const DWORD effectFree = noEffects ? (wanted & BMPCACHE_FX) : 0;
    if (noEffects) {
        // With no effects to run, the positioned frame is the last one worth keeping, and level 4
        // is the level that stores it. The effect bit leaves wanted and comes back through
        // effectFree in the returned mask.
        if (X == 5)
            X = 4;
        wanted &= ~BMPCACHE_FX;
    }
    const DWORD purpose = wanted & (BMPCACHE_RENDER | BMPCACHE_PREVIEW);
    // The fit and active bits describe how a frame came about, not what was asked for, so they are
    // ignored. For wanted 0x411 (source, geometry, render), a frame with 0x619 (also fit and
    // active) is complete, since 0x619 without 0x208 is 0x411.
    auto complete = [&](DWORD passed) { return (passed & ~(BMPCACHE_FIT | BMPCACHE_ACTIVE)) == wanted; };
    // Evaluated at each use and not once, because loading the source can set BMPOBJ_ALPHA in the
    // middle of a request.
    auto needAlphaFor = [&](DWORD m) { return NeedsAlpha(object, m, entry); };

    // Lookup.
    IWOXVideoFrame* current = nullptr;
    DWORD passed = 0;
    if (entry) {
        const SIZE output = entry->OutputSize();
        const SIZE needed = NeededBitmapSize(object, entry);
        const bool alphaNeeded = needAlphaFor(wanted);
        BMPCacheEntry* best = nullptr;
        bool done = false;
        object->ForEachEntry([&](BMPCacheEntry* e) {
            const DWORD m = e->mask;
            // An entry is of use only if it has passed no stage that was not asked for, since a
            // stage cannot be undone. The purpose bits take part in this, so a frame tagged for
            // previews does not serve a render request.
            if (!e->frame || (m & ~(BMPCACHE_FIT | BMPCACHE_ACTIVE) & ~wanted))
                return true;
            const bool generated = (object->Flags() & BMPOBJ_GENERATED) != 0;
            // Generated pictures fit only the output they were drawn for. The aspect is a floating
            // point value and is compared with a small tolerance.
            if (generated && (e->width != output.cx || e->height != output.cy ||
                              std::fabs(e->aspect - entry->OutputAspect()) > 1e-6))
                return true;
            if ((m & (BMPCACHE_FINALSCALE | BMPCACHE_SCALED)) && (e->width != width || e->height != height))
                return true;
            // A positioned frame serves only the output and the placement it was made for.
            if ((m & BMPCACHE_GEOMETRY) &&
                (e->width != output.cx || e->height != output.cy || e->formatId != entry->OutputFormatId()))
                return true;
            const int level = StageLevel(m);
            // From the fit stage on, a missing alpha plane cannot be made up for, so the entry is
            // refused. Earlier entries pass, as the geometry stage can still add a plane. A hidden
            // plane is accepted because HandOut can show it.
            if (level > 2 && alphaNeeded && !e->frame->GetAlphaBitmapInfo() && !(e->frame->GetFlags() & VFF_ALPHA_HIDDEN))
                return true;
            // Concerns entries that are fitted but not yet positioned. After positioning, the
            // level is 4 and the frame has the output size, so this comparison would make no
            // sense.
            if ((m & BMPCACHE_FIT) && level == 3) {
                SIZE want = needed;
                if (want.cx == 0) {
                    const RECT r = entry->Rectangle();
                    want = SIZE{r.right - r.left, r.bottom - r.top};
                    if (entry->QuarterTurns() & 1)
                        std::swap(want.cx, want.cy);
                }
                const SIZE have = FrameSize(e->frame);
                if (want.cx != 0 && (have.cx != want.cx || have.cy != want.cy))
                    return true;
            }
            if (!(wanted & BMPCACHE_PREVIEW)) {
                if ((m & BMPCACHE_GEOMETRY) && a.limit3)
                    return true;
                if ((m & BMPCACHE_FX) && a.limit4)
                    return true;
            }
            if ((m & BMPCACHE_FX2) && !a.Q)
                return true;
            const int stage = NewestStage(m);
            // An entry made while its newest stage was switched off is out of date once the stage
            // is on, and the reverse. Corrections turned on since then make an entry 0x5 without
            // the active bit unusable.
            if (stage >= 0 && ((m & BMPCACHE_ACTIVE) != 0) != a.active[stage])
                return true;
            if (complete(m)) {
                best = e;
                done = true;
                return false;
            }
            // Later stages have higher bits, so the larger number is taken as the frame that is
            // further along: 0x415 (positioned, for render) beats 0x5 (corrected). The pipeline
            // goes on from the best one.
            if (!best || m > best->mask)
                best = e;
            // The entry has the level the request aims at and lacks at most the second effect
            // group, so the walk ends here. It is not marked done: the stages below still run on
            // it.
            if (level == X && ((m ^ wanted) & ~BMPCACHE_FX2 & ~(BMPCACHE_FIT | BMPCACHE_ACTIVE)) == 0 &&
                (m & BMPCACHE_RENDER)) {
                best = e;
                return false;
            }
            return true;
        });
        if (best) {
            current = best->frame;
            current->AddRef();
            passed = best->mask;
        }
        // A complete hit returns before the budget suspension is set up, so it touches neither the
        // limit nor the stages.
        if (done)
            return HandOut(current, passed | effectFree, needAlphaFor(passed), frame, mask);
    }

    BudgetSuspension suspension(object, !(options & BMPREQ_KEEP_BUDGET));
    const bool thumbRequest = (wanted & BMPCACHE_THUMB) != 0;
    // The starting frame must descend from the kind of picture requested: a thumbnail for a
    // thumbnail request, the full picture otherwise. Anything else is released and the picture is
    // loaded.
    const bool usable = current && (thumbRequest ? (passed & BMPCACHE_THUMB) != 0 : (passed & BMPCACHE_SOURCE) != 0);
    if (!usable) {
        if (current)
            current->Release();
        current = nullptr;
        passed = 0;
        if (object->Flags() & BMPOBJ_PRELOADED)
            TraceLog("%s(%ld): WARNING! %s needs to be reloaded although it was preloaded.\n", __FILE__,
                     int32_t(__LINE__), object->FileName().c_str());
        if (thumbRequest) {
            current = LoadThumbnailEntry(object);
            if (!current) {
                *mask = (requested & ~BMPCACHE_THUMB) | BMPCACHE_SOURCE;
                // Falls back to the full picture. The thumbnail bit is gone from the new mask, so
                // this cannot repeat. BMPREQ_KEEP_BUDGET leaves the budget to the suspension of
                // this outer call.
                return GetBitmapFrame(object, frame, mask, entry, effectState, width, height, options | BMPREQ_KEEP_BUDGET);
            }
            passed = BMPCACHE_THUMB;
        } else {
            const SIZE output = entry ? entry->OutputSize() : SIZE{0, 0};
            // At level 0 the loaded picture does not replace a source entry already present; from
            // level 1 on it is stored in any case.
            current = LoadSourceEntry(object, X > 0, output.cx, output.cy, entry ? entry->OutputAspect() : -1.0);
            if (!current)
                return E_FAIL;
            passed = BMPCACHE_SOURCE;
        }
    }
    auto finish = [&](DWORD extra) {
        return HandOut(current, passed | extra, needAlphaFor(passed), frame, mask);
    };
    // The argument is computed before the call, so the stage operation still sees the old frame. A
    // null result leaves current null, and fail() then has nothing left to release.
    auto replace = [&](IWOXVideoFrame* next) {
        current->Release();
        current = next;
        return next != nullptr;
    };
    auto fail = [&]() {
        if (current)
            current->Release();
        *frame = nullptr;
        *mask = 0;
        return E_FAIL;
    };
    // Level 1 hands out the bare picture even when more stages were requested; the returned mask
    // shows that they are still to be run.
    if (X == 1 || complete(passed))
        return finish(effectFree);

    // Corrections.
    if ((wanted & BMPCACHE_PREFX) && !(passed & BMPCACHE_PREFX)) {
        if (!replace(entry->ApplyCorrections(current)))
            return fail();
        // The active bit speaks for the newest stage only, so the old one is cleared first. Active
        // corrections turn 0x1 into 0x205; an inactive geometry stage for render then makes it
        // 0x415.
        passed = (passed & ~BMPCACHE_ACTIVE) | BMPCACHE_PREFX | (a.active[PHOTOSTAGE_CORRECTIONS] ? BMPCACHE_ACTIVE : 0);
        if (X >= 2) {
            // For a picture from a file the corrections do not depend on the output, so the entry
            // can serve any size. A generated one needs the output values for the lookup to accept
            // it.
            BMPEntryParams params = (object->Flags() & BMPOBJ_GENERATED) ? OutputParams(entry) : BMPEntryParams();
            object->StoreEntry(current, passed, params, __FILE__, __LINE__);
        }
        if (X == 2)
            return finish(effectFree);
    }

    // Geometry.
    if ((wanted & BMPCACHE_GEOMETRY) && !(passed & BMPCACHE_GEOMETRY)) {
        const DWORD active = a.active[PHOTOSTAGE_GEOMETRY] ? BMPCACHE_ACTIVE : 0;
        const bool alpha = needAlphaFor(wanted);
        // Level 3 keeps the picture at its fitted size, before positioning, so that a changed
        // position can start from there. A frame from the lookup that is already fitted skips
        // this.
        if (X == 3 && entry->Fits() && !(passed & BMPCACHE_FIT)) {
            SIZE needed = NeededBitmapSize(object, entry);
            if (needed.cx == 0) {
                const RECT r = entry->Rectangle();
                needed = SIZE{r.right - r.left, r.bottom - r.top};
                if (entry->QuarterTurns() & 1)
                    std::swap(needed.cx, needed.cy);
            }
            if (needed.cx > 0 && needed.cy > 0) {
                if (!replace(ResizeRotateFrame(current, needed.cx, needed.cy, entry->QuarterTurns(), alpha)))
                    return fail();
                passed = (passed & ~BMPCACHE_ACTIVE) | BMPCACHE_FIT | purpose | active;
                object->StoreEntry(current, passed, OutputParams(entry), __FILE__, __LINE__);
            }
        }
        // Runs after the fit step as well as without it: the frame handed out is positioned in
        // both cases, whereas at level 3 only the fitted one was stored.
        if (!replace(entry->ResizePosRotate(current, alpha)))
            return fail();
        passed = (passed & ~BMPCACHE_ACTIVE) | BMPCACHE_GEOMETRY | purpose | active;
        if (X == 4) {
            const DWORD flags = entry->Flags();
            // When none of the entry's alpha flags asks for the plane, it is hidden before the
            // frame is stored. It stays in memory, and HandOut shows it again for a request that
            // needs it.
            if (!(flags & (PHOTOENTRY_ALPHA_MIX | PHOTOENTRY_ALPHA_FIT | PHOTOENTRY_ALPHA_REQUIRED)) &&
                current->GetAlphaBitmapInfo())
                current->SetFlags(current->GetFlags() | VFF_ALPHA_HIDDEN);
            object->StoreEntry(current, passed, OutputParams(entry), __FILE__, __LINE__);
            // The caller runs the effects on this frame itself now; the next request starts from
            // the stored frame and prepares it in a kept frame of its size: that one is made now.
            if (a.P && (wanted & BMPCACHE_FX) && needAlphaFor(wanted)) {
                const SIZE size = FrameSize(current);
                KeepScratchFrame24(size.cx, size.cy);
            }
        }
        // Levels 3 and 4 end here. If effects remain, their bit is missing from the returned mask.
        if (X == 3 || X == 4)
            return finish(effectFree);
    }

    // Caller scaling.
    if ((wanted & BMPCACHE_SCALED) && !(passed & BMPCACHE_SCALED) && width > 0 && height > 0) {
        IWOXVideoFrame* scaled = nullptr;
        if (FAILED(ScaleFrameToSize(&scaled, current, width, height, current->GetAlphaBitmapInfo() != nullptr)))
            return fail();
        // The target size is positive, so on success scaled is a new frame and replace cannot
        // fail.
        replace(scaled);
        passed |= BMPCACHE_SCALED | purpose;
        if (complete(passed))
            return finish(effectFree);
    }

    // Effects.
    if (!noEffects) {
        if (a.P && (wanted & BMPCACHE_FX) && !(passed & BMPCACHE_FX)) {
            // An entry whose effect stage only keys inside its rectangle needs the picture only
            // there, when the result is neither kept nor scaled (both would show the rest) and the
            // frame is the output-sized one the rectangle places.
            const bool kept = X > 4 && !a.limit4 && (passed & (BMPCACHE_GEOMETRY | BMPCACHE_SCALED));
            const bool scaledAfter = (wanted & BMPCACHE_FINALSCALE) && width > 0 && height > 0;
            const SIZE size = FrameSize(current), output = entry->OutputSize();
            const bool keyedInside = (entry->Flags() & PHOTOENTRY_KEYED_INSIDE) && !a.Q && !kept && !scaledAfter &&
                                     (passed & BMPCACHE_GEOMETRY) && !(passed & BMPCACHE_SCALED) &&
                                     size.cx == output.cx && size.cy == output.cy;
            IWOXVideoFrame* prepared = keyedInside
                                           ? PrepareAlphaFrame(current, needAlphaFor(wanted), entry->Rectangle())
                                           : PrepareAlphaFrame(current, needAlphaFor(wanted));
            // DoSingleFX works on the prepared frame and its result has a reference of its own, so
            // prepared is released on both ways out. For a kept frame that release makes it idle
            // on the shelf again, ready for the next picture.
            if (!prepared || !replace(entry->DoSingleFX(prepared))) {
                if (prepared)
                    prepared->Release();
                return fail();
            }
            prepared->Release();
            passed = (passed & ~BMPCACHE_ACTIVE) | BMPCACHE_FX | (a.active[PHOTOSTAGE_SINGLEFX] ? BMPCACHE_ACTIVE : 0);
            // Only level 5 keeps effect results, and only those of a positioned or scaled frame.
            // Bit 0x1 in the stored state marks the state the single effects were asked with.
            if (X > 4 && !a.limit4 && (passed & (BMPCACHE_GEOMETRY | BMPCACHE_SCALED)))
                object->StoreEntry(current, passed, OutputParams(entry, effectState | 0x1), __FILE__, __LINE__);
        }
        if (a.Q && !(passed & BMPCACHE_FX2)) {
            // If the single effects have no work, their stage counts as passed together with the
            // second group, so that the mask can become complete.
            const DWORD withoutP = a.P ? 0 : BMPCACHE_FX;
            const int result = entry->SecondGroupResult(effectState | 0x2);
            // 256 means that the group would change nothing: the stage is marked as passed without
            // making a frame. A smaller value means that there is something to draw.
            if (result == 256) {
                passed |= BMPCACHE_FX2 | withoutP;
            } else if (result < 256) {
                // The group gets a prepared frame because current may be held by a cache entry,
                // whose pixels must not change.
                IWOXVideoFrame* prepared = PrepareAlphaFrame(current, needAlphaFor(wanted));
                IWOXVideoFrame* applied = prepared ? entry->ApplySecondGroup(prepared, effectState | 0x2) : nullptr;
                if (prepared)
                    prepared->Release();
                if (!replace(applied))
                    return fail();
                passed = (passed & ~BMPCACHE_ACTIVE) | BMPCACHE_FX2 | withoutP |
                         (a.active[PHOTOSTAGE_GROUP2] ? BMPCACHE_ACTIVE : 0);
                if (X > 4 && !a.L)
                    object->StoreEntry(current, passed, OutputParams(entry, effectState | 0x2), __FILE__, __LINE__);
            }
            if (!a.L) {
                const int plain = entry->SecondGroupResult(effectState);
                if (plain == 256) {
                    passed |= BMPCACHE_FX | BMPCACHE_FX2;
                } else if (plain < 256) {
                    if (!replace(entry->ApplySecondGroup(current, effectState)))
                        return fail();
                    passed |= BMPCACHE_FX | BMPCACHE_FX2;
                    entry->AddFlags(PHOTOENTRY_SECOND_GROUP_DONE);
                }
            }
        }
    }

    // Final scaling.
    if ((wanted & BMPCACHE_FINALSCALE) && !(passed & BMPCACHE_FINALSCALE) && width > 0 && height > 0) {
        IWOXVideoFrame* scaled = nullptr;
        if (FAILED(ScaleFrameToSize(&scaled, current, width, height, current->GetAlphaBitmapInfo() != nullptr)))
            return fail();
        replace(scaled);
        passed |= BMPCACHE_FINALSCALE | purpose;
        // Asks for the object's own level, not X, because X is lowered to 4 when there are no
        // effects and such previews are still kept. Final sizes for other purposes are not stored.
        if (object->Level() > 4 && !object->IsNeverCache() && (passed & BMPCACHE_PREVIEW)) {
            BMPEntryParams params = OutputParams(entry);
            // The lookup compares entries with the final scaling bit against the caller's size, so
            // that size replaces the output size in the stored values.
            params.width = width;
            params.height = height;
            object->StoreEntry(current, passed, params, __FILE__, __LINE__);
        }
    }
    // A request is answered here only if its stages have been passed. Bits that could not be
    // reached, such as a scaling request with an empty size, end in E_FAIL with a null frame and
    // mask 0.
    if (complete(passed))
        return finish(effectFree);
    return fail();
}

void FreePhotoScratchFrames() {
    // Gives up the shelf's references only. A frame still in use elsewhere lives until its holder
    // releases it, and later requests fill the shelf anew.
    ScratchShelf& shelf = Shelf();
    std::lock_guard<std::mutex> hold(shelf.lock);
    shelf.Clear();
}

// ---- JPEG for the disc host ---------------------------------------------------------------------

bool BitmapToJPEG(const char* picturePath, const char* jpegPath, int64_t byteLimit, LONG targetWidth,
                  LONG targetHeight, const PhotoObjectRender* object, int64_t position) {
    if (!picturePath || !*picturePath || !jpegPath || !*jpegPath)
        return false;
    BITMAPINFOHEADER* picture = nullptr;
    DWORD flags = 0;
    if (!LoadImageFileToDIB(&picture, nullptr, picturePath, &flags))
        return false;
    // Frees the loaded picture on every return from here on, so the many exits below need not do
    // it.
    struct PictureHolder {
        BITMAPINFOHEADER* p;
        ~PictureHolder() { FreePictureDIB(p); }
    } holder{picture};
    const LONG pw = picture->biWidth, ph = AbsHeight(picture);
    const int64_t packed = PictureDIBTotalSize(picture);
    // A picture within the byte limit whose sides are both multiples of 4 is saved as it is,
    // without rendering, even when an object is given. 1024 x 768 qualifies; 1023 x 768 is made
    // anew. A limit of 0 or less means no limit.
    if ((byteLimit <= 0 || packed <= byteLimit) && pw % 4 == 0 && ph % 4 == 0)
        return SaveDIBAsJPEG(jpegPath, picture, GetDIBBits(picture), 0);

    // Rounds down to a multiple of 4, for example 1083 to 1080.
    auto floor4 = [](int64_t v) { return LONG(v / 4 * 4); };
    const bool rendered = object && object->render && position >= 0;
    const bool portrait = rendered && IsPortraitAfterRotation(pw, ph, object->quarterTurns);
    // A portrait result exchanges the target sides: a target of 1920 x 1080 gives 1080 x 1920.
    const LONG outW = portrait ? floor4(targetHeight) : floor4(targetWidth);
    const LONG outH = portrait ? floor4(targetWidth) : floor4(targetHeight);
    IWOXVideoFrame* out = nullptr;
    if (!rendered) {
        if (outW <= 0 || outH <= 0)
            return false;
        // The frame is made black, so the bars beside the picture are black.
        out = NewFrame24(outW, outH, false);
        if (!out)
            return false;
        const double K = double(pw) / double(ph);
        RECT place;
        // Fits the whole picture into the output and centres it. A 3000 x 2000 picture (K = 1.5)
        // in 1920 x 1080 is 1620 wide and lies from 150 to 1770, with bars at the sides. A 4000 x
        // 1000 one (K = 4) is 480 high and lies from 300 to 780, with bars above and below.
        if (double(outW) / double(outH) >= K) {
            const LONG w = floor4(int64_t(double(outH) * K));
            place = RECT{(outW - w) / 2, 0, (outW - w) / 2 + w, outH};
        } else {
            const LONG h = floor4(int64_t(double(outW) / K));
            place = RECT{0, (outH - h) / 2, outW, (outH - h) / 2 + h};
        }
        BITMAPINFOHEADER* d = out->GetBitmapInfo();
        const RECT whole{0, 0, pw, ph};
        // For an extremely narrow or flat picture the rounding to 4 can leave no area at all. The
        // stretch is then skipped and the black frame is saved.
        if (place.right > place.left && place.bottom > place.top &&
            !StretchCopyBitmap(d, out->GetBits(), &place, picture, GetDIBBits(picture), &whole)) {
            out->Release();
            return false;
        }
    } else {
        // Kind 1 drops all cached frames of the object, so the rendering starts from the file and
        // not from frames made earlier.
        if (object->cache)
            object->cache->Invalidate(1);
        // A portrait is cut out of a landscape rendering as high as the portrait needs. Target
        // 1920 x 1080: the height is 1920 and the width 1920 * 1920 / 1080 = 3413, rounded down to
        // 3412, which keeps the target's shape. The maximum avoids a division by zero.
        const LONG renderW = portrait ? floor4(int64_t(floor4(targetWidth)) * targetWidth / std::max<LONG>(targetHeight, 1))
                                      : outW;
        const LONG renderH = portrait ? floor4(targetWidth) : outH;
        if (renderW <= 0 || outH <= 0)
            return false;
        IWOXVideoFrame* full = object->render(object->context, position, renderW, renderH);
        if (!full)
            return false;
        if (!portrait) {
            out = full;
        } else {
            out = NewFrame24(outW, outH, false);
            // Takes the middle columns: with the numbers above, x = (3412 - 1080) / 2 = 1166, so
            // columns 1166 to 2246 at full height become the 1080 x 1920 picture.
            const LONG x = (renderW - outW) / 2;
            const RECT centre{x, 0, x + outW, renderH};
            CAlphaLook look(full);
            if (!out || !CopyBitmap(out->GetBitmapInfo(), out->GetBits(), 0, 0, full->GetBitmapInfo(), full->GetBits(),
                                    &centre)) {
                if (out)
                    out->Release();
                full->Release();
                return false;
            }
            full->Release();
        }
    }
    BITMAPINFOHEADER* header = out->GetBitmapInfo();
    const bool ok = header && SaveDIBAsJPEG(jpegPath, header, out->GetBits(), 0);
    out->Release();
    return ok;
}
