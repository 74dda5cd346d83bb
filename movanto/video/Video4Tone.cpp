// The per-pixel colour effects of the built-in chain: colour mask, RGB shift, colour correction
// and compression, the tones (automatic levels, white balance, gamma, brightness, contrast), the
// palette and black and white, the colour shifts and the quantizers. All work in place on
// 24-bit frames whose rows are padded to 4 bytes.
#include "video/Video4.h"

#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "frames/PalEffect.h"
#include "imaging/ImageKernels.h"
#include "model/EffectPoints.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "project/ColorCorrectionTable.h"
#include "video/FxMeasure.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The frame as the colour effects see it: rows of (3 × width + 3) & ~3 bytes.
struct Frame24 {
    // Meaningful only when ok is set; a refused frame keeps a null pointer and zero sizes.
    BYTE* bits = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    bool ok = false;
    Frame24(const BITMAPINFOHEADER* h, BYTE* b) {
        if (!h || !b || h->biBitCount != 24 || h->biCompression != BI_RGB || h->biWidth <= 0 ||
            h->biHeight == 0)
            return;
        // Widened before the sign is turned, because the smallest int32_t has no positive
        // counterpart in 32 bits.
        const int64_t height64 = h->biHeight < 0 ? -int64_t{h->biHeight} : h->biHeight;
        // Width 5 gives (15 + 3) & ~3 = 16 bytes, and width 4 gives exactly 12.
        const int64_t stride64 = (int64_t{h->biWidth} * 3 + 3) & ~int64_t{3};
        // This limit is what allows Bytes() to multiply in 32 bits.
        if (stride64 * height64 > INT32_MAX)
            return;
        bits = b;
        width = h->biWidth;
        height = static_cast<int32_t>(height64);
        stride = static_cast<int32_t>(stride64);
        ok = true;
    }
    // Includes the row padding, so steps that run over Bytes() change the padding bytes as well.
    int32_t Bytes() const { return stride * height; }
};

bool On(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsObjectEffectActive(object, id, mode & 0xFFu) != 0;
}
// Kept apart from On because steps that take curves add the static value only when the switch is
// on and the curve value only when the curve is active.
bool CurveOn(const PlayListEntry* object, EffectParamId id, uint32_t mode) {
    return IsRubberCurveActive(object, id, static_cast<int32_t>(mode & 0xFFu)) != 0;
}
// Looks at the switch only. An active curve does not make an effect count here, so steps that
// follow curves ask CurveOn themselves.
bool Counts(const PlayListEntry* object, EffectParamId id, const CEffFlags& skip, uint32_t mode) {
    return On(object, id, mode) && !skip.IsSet(id);
}

// Takes 64 bits so that a value and its curve can be added before the range is cut: 30000 + 10000
// becomes 32767.
int32_t Clamp16(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// A plain cast would wrap, turning 260 into 4; this gives 255, and negative results become 0.
BYTE Sat(int64_t v) {
    return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255));
}

// One stopwatch per step name for the program's life, made on first use.
template <size_t N> struct StepName {
    // Public and held by value, as a class type used as a template argument requires. N counts the
    // closing zero, so the text can be passed on as a C string.
    char text[N];
    constexpr StepName(const char (&name)[N]) {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};
// Equal texts name the same instantiation, so the two ple_ColorMask scopes in DoMaskedColorFX add
// to one stopwatch.
template <StepName name> CFxStopwatch& Watch() {
    static CFxStopwatch watch(name.text);
    return watch;
}
// Accepts only a string literal, because the text becomes a template argument.
#define FX_WATCH(name) Watch<name>()

// --- Levels measured while rendering ---

struct PendingLevels {
    // May be stale by the time the notice is delivered, so it must not be dereferenced before
    // FindArrangementOfObject has found it.
    PlayListEntry* object;
    // The object's ple_ID when the notice was queued, compared on delivery to detect an address
    // that has been used again.
    int64_t id;
    // Only the first count entries are filled.
    EffectParamId params[3];
    int count;
};

std::mutex g_pendingLock;
std::vector<PendingLevels> g_pending; // under g_pendingLock
// Null before InitToneEffects and after ExitToneEffects. Atomic because rendering threads read it
// in StoreMeasuredLevels while it can be replaced.
std::atomic<HWND> g_noticeWindow{nullptr};
const UINT kLevelsMessage = WM_APP + 7;
const char kNoticeClass[] = "MovantoToneNotices";

// Runs on the thread that created the window, which is how a message posted from a rendering
// thread moves the delivery over to that thread.
LRESULT CALLBACK NoticeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kLevelsMessage) {
        DeliverMeasuredLevels();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The measured levels go into the object's values. On the GUI thread this is SFXSetValue; on
// other threads the values are stored at once (the next frame sees them measured) and the
// notification and the release of cached pictures wait for the GUI thread.
void StoreMeasuredLevels(PlayListEntry* object, const EffectParamId* ids, const int32_t* values, int count) {
    if (IsGuiThread()) {
        for (int i = 0; i < count; ++i)
            SFXSetValue(object, ids[i], values[i], 0);
        return;
    }
    // The id is read now, while the caller still holds a valid object. count must not exceed the
    // three places in params.
    PendingLevels notice{object, object->ple_ID, {}, count};
    for (int i = 0; i < count; ++i) {
        // The value goes into the object before the notice is queued, so whoever handles the
        // notice finds the new value in place.
        StoreEffectValueQuietly(object, ids[i], values[i]);
        notice.params[i] = ids[i];
    }
    {
        // The inner block ends the lock before the message is posted.
        std::lock_guard<std::mutex> lock(g_pendingLock);
        g_pending.push_back(notice);
    }
    // Without a window the notice stays queued until a later delivery or until ExitToneEffects
    // drops it. One delivery takes the whole queue, so a later message may find it empty.
    if (HWND w = g_noticeWindow.load())
        PostMessageA(w, kLevelsMessage, 0, 0);
}

// Packs a range into one effect value, white in the upper 16 bits and black in the lower: black 16
// and white 235 give 235 * 65536 + 16 = 15400976. The mask keeps a negative black from spilling
// into the white half.
int32_t LevelsWord(int black, int white) {
    return static_cast<int32_t>((static_cast<uint32_t>(white) << 16) |
                                (static_cast<uint32_t>(black) & 0xFFFFu));
}
int LevelsBlack(int32_t word) {
    return static_cast<int>(static_cast<uint32_t>(word) & 0xFFFFu);
}
// The shift is done unsigned, so an upper half with its top bit set comes back as a positive
// number.
int LevelsWhite(int32_t word) {
    return static_cast<int>(static_cast<uint32_t>(word) >> 16);
}

// Sets the three channel tables only and does not touch mainTable.
void IdentityChannels(ColorCorrectionTable* table) {
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            table->channelTables[ch][i] = static_cast<BYTE>(i);
}

// b = 255 - b over the whole buffer (vectorised by the compiler).
__attribute__((optimize("tree-vectorize"))) void InvertBytes(BYTE* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(~bytes[i]);
}

// Master tables applied one after the other, as one table.
struct ToneChain {
    // Holds nothing usable until any is set.
    BYTE table[256];
    bool any = false;
    void Then(const BYTE next[256]) {
        // The first table is taken over as it is; each later one is looked up with the result so
        // far. If the chain maps 100 to 120 and next maps 120 to 150, the entry for 100 becomes
        // 150. Each entry reads only itself, so this works in place, and the order of the calls
        // decides the result.
        for (int i = 0; i < 256; ++i)
            table[i] = next[any ? table[i] : i];
        any = true;
    }
    void Apply(const Frame24& f) const {
        if (!any)
            return;
        for (int32_t y = 0; y < f.height; ++y) { // the pixels only: padding stays as it is
            BYTE* p = f.bits + int64_t{y} * f.stride;
            const int32_t n = 3 * f.width;
            int32_t i = 0;
            // Four bytes per round, with the rest done singly below: at width 5 a row has 15
            // bytes, which makes three rounds and three single bytes.
            for (; i + 4 <= n; i += 4) {
                const BYTE a = table[p[i]], b = table[p[i + 1]], c = table[p[i + 2]], d = table[p[i + 3]];
                p[i] = a;
                p[i + 1] = b;
                p[i + 2] = c;
                p[i + 3] = d;
            }
            for (; i < n; ++i)
                p[i] = table[p[i]];
        }
    }
};

// frame = (unprocessed × m + processed × (255 − m) + 127) / 255 by the mask byte m, so that 255
// shows the unprocessed pixel and 0 keeps the processed one exactly.
void MixThroughMask(const Frame24& f, const BYTE* unprocessed, const BYTE* mask, int32_t maskStride) {
    // Expects unprocessed to have the frame's own row length, while the mask has one byte per
    // pixel and its own stride.
    for (int32_t y = 0; y < f.height; ++y) {
        BYTE* p = f.bits + int64_t{y} * f.stride;
        const BYTE* u = unprocessed + int64_t{y} * f.stride;
        const BYTE* m = mask + int64_t{y} * maskStride;
        for (int32_t x = 0; x < f.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int k = 3 * x + c;
                // One mask byte serves all three channels. With u = 200, p = 100 and m = 128 the
                // sum is 25600 + 12700 + 127 = 38427, and dividing by 255 gives 150. Adding 127
                // rounds to the nearest value instead of cutting off.
                p[k] = static_cast<BYTE>((u[k] * m[x] + p[k] * (255 - m[x]) + 127) / 255);
            }
    }
}

} // namespace

// Must be called on the thread that handles window messages, since Windows delivers posted
// messages to the thread that created the window. A second call does nothing while the window
// exists.
void InitToneEffects() {
    if (g_noticeWindow.load())
        return;
    // The class is registered once per run, whereas the window can be created again after
    // ExitToneEffects; registering the same class name twice would fail.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = NoticeWindowProc;
        wc.lpszClassName = kNoticeClass;
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    // A message-only window: it is never shown and exists to receive kLevelsMessage. If creation
    // fails, null is stored and the measured values still reach the objects, only without notices.
    HWND w = CreateWindowExA(0, kNoticeClass, kNoticeClass, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                             nullptr);
    g_noticeWindow.store(w);
}

void DeliverMeasuredLevels() {
    std::vector<PendingLevels> notices;
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        // Takes the whole queue and frees the lock before any notification runs. A notification
        // that led to another StoreMeasuredLevels would otherwise block on a mutex its own thread
        // holds.
        notices.swap(g_pending);
    }
    for (const PendingLevels& n : notices) {
        // Only objects still in an open arrangement, and not a newer object at the same address.
        if (!FindArrangementOfObject(n.object) || n.object->ple_ID != n.id)
            continue;
        for (int i = 0; i < n.count; ++i)
            NotifyEffectValueStored(n.object, n.params[i]);
    }
}

void ExitToneEffects() {
    // The pointer is cleared before the window is destroyed, so threads that look afterwards post
    // nothing. Windows lets only the creating thread destroy a window, so this belongs on the
    // thread that called InitToneEffects.
    if (HWND w = g_noticeWindow.exchange(nullptr))
        DestroyWindow(w);
    // The dropped notices cost only the notifications; their values were stored in the objects
    // when they were queued.
    std::lock_guard<std::mutex> lock(g_pendingLock);
    g_pending.clear();
}

// --- Colour mask ---------------------------------------------------------------------------------

void ShowColorMaskArea(const BITMAPINFOHEADER* header, BYTE* bits, const PlayListEntry* object,
                       const CEffFlags& skip, uint32_t mode) {
    // Makes the masked area visible while the mask is on but none of the colour steps listed below
    // is switched on. It paints the whole frame; MixThroughMask then brings back the unprocessed
    // pixels outside the area.
    const Frame24 f(header, bits);
    if (!f.ok || !object || !object->ple_Block768 || !Counts(object, RFX_COLOR_MASK, skip, mode))
        return;
    // One of these switched on already gives the masked area a change of its own, so the stripes
    // are not drawn.
    for (EffectParamId id :
         {RFX_RED, RFX_GREEN, RFX_BLUE, RFX_COLOR_ANGLE, RFX_BRIGHTNESS, RFX_SATURATION, RFX_CONTRAST})
        if (Counts(object, id, skip, mode))
            return;
    for (int32_t y = 0; y < f.height; ++y) {
        BYTE* p = f.bits + int64_t{y} * f.stride;
        // Vertical grey stripes that repeat every three pixels with the levels 100, 150 and 200.
        for (int32_t x = 0; x < f.width; ++x, p += 3)
            p[0] = p[1] = p[2] = static_cast<BYTE>(100 + 50 * (x % 3));
    }
}

// Turns the object's three channel tables into a mask for MixThroughMask, judged by the colours
// before processing. Returns 0 without writing when the mask does not match the frame, and the
// signed heights must agree so that both store their rows in the same order.
int BuildColorMaskAlpha(const BITMAPINFOHEADER* maskHeader, BYTE* maskBits, const BITMAPINFOHEADER* header,
                        const BYTE* unprocessedBits, const PlayListEntry* object) {
    // The cast only satisfies Frame24's constructor; the pixels are just read here.
    const Frame24 f(header, const_cast<BYTE*>(unprocessedBits));
    if (!f.ok || !maskHeader || !maskBits || !object || !object->ple_Block768 ||
        maskHeader->biBitCount != 8 || maskHeader->biWidth != header->biWidth ||
        maskHeader->biHeight != header->biHeight)
        return 0;
    // The block holds three tables of 256 bytes, in the order red, green, blue, while the pixels
    // store blue first.
    const BYTE* tables = static_cast<const BYTE*>(object->ple_Block768);
    const BYTE *red = tables, *green = tables + 256, *blue = tables + 512;
    const int32_t maskStride = (f.width + 3) & ~3;
    for (int32_t y = 0; y < f.height; ++y) {
        const BYTE* p = f.bits + int64_t{y} * f.stride;
        BYTE* m = maskBits + int64_t{y} * maskStride;
        // The smallest of the three entries decides, so one channel out of range is enough to
        // protect a pixel. Entries 255, 200 and 90 give 255 - 90 = 165; three times 255 gives 0,
        // which keeps the processed pixel.
        for (int32_t x = 0; x < f.width; ++x, p += 3)
            m[x] = static_cast<BYTE>(255 - std::min({red[p[2]], green[p[1]], blue[p[0]]}));
        // Fills the up to three padding bytes at the end of the row, so the mask has no undefined
        // bytes.
        std::memset(m + f.width, 0, static_cast<size_t>(maskStride - f.width));
    }
    return 1;
}

// Runs the four colour stages in a fixed order, each on the result of the one before. With a
// colour mask, it keeps a copy of the frame from before the first stage and afterwards mixes it
// back in where the mask protects a pixel.
void DoMaskedColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                     int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    const Frame24 f(header, bits);
    if (!f.ok || !object)
        return;
    const bool masked = object->ple_Block768 && Counts(object, RFX_COLOR_MASK, skip, mode);
    BYTE* unprocessed = nullptr;
    if (masked) {
        // The block ends after the copy, so the four stages below, which have measures of their
        // own, are not counted as mask time.
        CFxMeasure measure(FX_WATCH("ple_ColorMask"), runFlags);
        unprocessed = static_cast<BYTE*>(CoreAlloc(f.Bytes(), static_cast<TMemoryType>(12)));
        if (unprocessed)
            std::memcpy(unprocessed, bits, static_cast<size_t>(f.Bytes()));
    }
    DoRGBShift(header, bits, object, track, position, skip, runFlags, mode);
    DoLeadColorFX(header, bits, object, track, position, skip, runFlags, mode);
    DoColorCorrectionFX(header, bits, object, track, position, skip, runFlags, mode);
    DoToneFX(header, bits, object, track, position, skip, runFlags, mode);
    if (!unprocessed)
        return; // no mask, or no copy: the processed frame stays everywhere
    {
        CFxMeasure measure(FX_WATCH("ple_ColorMask"), runFlags);
        // Comes before the mixing, which limits the stripes to the masked area.
        ShowColorMaskArea(header, bits, object, skip, mode);
        // Must follow the same rounding as in BuildColorMaskAlpha, which writes the rows that
        // MixThroughMask reads with this stride.
        const int32_t maskStride = (f.width + 3) & ~3;
        // Header and mask rows share one block, so a single CoreFree releases both.
        const int64_t maskBytes = int64_t{maskStride} * f.height + int64_t{sizeof(BITMAPINFOHEADER)};
        BYTE* mask =
            maskBytes <= INT32_MAX
                ? static_cast<BYTE*>(CoreAlloc(static_cast<int32_t>(maskBytes), static_cast<TMemoryType>(52)))
                : nullptr;
        if (mask) {
            auto* maskHeader = reinterpret_cast<BITMAPINFOHEADER*>(mask);
            *maskHeader = BITMAPINFOHEADER{};
            maskHeader->biSize = sizeof(BITMAPINFOHEADER);
            // Width and signed height are taken over unchanged, because BuildColorMaskAlpha
            // refuses a mask that differs in either.
            maskHeader->biWidth = header->biWidth;
            maskHeader->biHeight = header->biHeight;
            maskHeader->biPlanes = 1;
            maskHeader->biBitCount = 8;
            maskHeader->biCompression = BI_RGB;
            BYTE* maskBits = mask + sizeof(BITMAPINFOHEADER);
            if (BuildColorMaskAlpha(maskHeader, maskBits, header, unprocessed, object))
                MixThroughMask(f, unprocessed, maskBits, maskStride);
            CoreFree(mask, static_cast<int32_t>(maskBytes), static_cast<TMemoryType>(52));
        }
    }
    CoreFree(unprocessed, f.Bytes(), static_cast<TMemoryType>(12));
}

// --- RGB shift -----------------------------------------------------------------------------------

void DoRGBShift(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*,
                int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Frame24(header, bits).ok || !object)
        return;
    // Fractions of full shift from -1 to 1; a channel that is off or skipped stays at 0 but still
    // takes part in the centring below.
    float shifts[3] = {0, 0, 0};
    bool any = false;
    const EffectParamId ids[3] = {RFX_RED, RFX_GREEN, RFX_BLUE};
    for (int i = 0; i < 3; ++i) {
        const bool on = On(object, ids[i], mode), curve = CurveOn(object, ids[i], mode);
        if (!(on || curve) || skip.IsSet(ids[i]))
            continue;
        any = true;
        // With only the curve active the stored value is ignored, and the curve alone sets the
        // shift.
        float s = on ? static_cast<float>(LoadEffectValue(object, ids[i])) / 32768.0f : 0.0f;
        if (curve)
            s += static_cast<float>(GetRubberValueAt(object, position, ids[i])) / 32768.0f;
        shifts[i] = std::clamp(s, -1.0f, 1.0f);
    }
    if (!any)
        return;
    // Only the differences between the shifts matter.
    const float low = std::min({shifts[0], shifts[1], shifts[2]});
    const float high = std::max({shifts[0], shifts[1], shifts[2]});
    // Moves the middle between the lowest and highest shift to zero: 0.5, 0.25 and 0 become 0.25,
    // 0 and -0.25. The results stay within -1 to 1, as ApplyRGBShift needs.
    const float mid = low + (high - low) / 2.0f;
    for (float& s : shifts)
        s -= mid;
    // Comparing with exactly zero is enough: for three equal shifts low and mid are the same
    // number, so each difference is exactly 0.
    if (shifts[0] == 0.0f && shifts[1] == 0.0f && shifts[2] == 0.0f)
        return;
    ApplyRGBShift(shifts[0], shifts[1], shifts[2], header, bits, object, runFlags);
}

// Shifts each channel and then restores the pixel's luminance, so that the tint changes but the
// brightness largely stays. The shifts must lie within -1 to 1; object may be null, which selects
// the additive way.
void ApplyRGBShift(float redShift, float greenShift, float blueShift, const BITMAPINFOHEADER* header,
                   BYTE* bits, const PlayListEntry* object, uint32_t runFlags) {
    const Frame24 f(header, bits);
    if (!f.ok)
        return;
    CFxMeasure measure(FX_WATCH("DoRGBShift"), runFlags);
    struct Channel {
        bool on;
        int32_t level, offset;
    };
    // A shift compresses the channel to level steps and, if positive, lifts it to the top. 0.5
    // gives level 145 and offset 110, so 0 becomes 110 and 255 stays 255; -0.5 gives level 145
    // without offset, so 255 becomes 145.
    const auto channel = [](float s) {
        Channel c{s != 0.0f, 255, 0};
        if (c.on) {
            c.level = static_cast<int32_t>(255.0 - std::fabs(double(s)) * 220.0);
            c.offset = s > 0.0f ? 255 - c.level : 0;
        }
        return c;
    };
    const Channel r = channel(redShift), g = channel(greenShift), b = channel(blueShift);
    const bool byRatio = object && (object->ple_PictureFlags2 & GRAPHIC1_RGB_MODE2);
    // Cuts off to a whole number, so the luminance before and after is compared in whole steps.
    const auto luma = [](int32_t R, int32_t G, int32_t B) {
        return static_cast<int32_t>(0.587 * G + 0.299 * R + 0.114 * B);
    };
    for (int32_t y = 0; y < f.height; ++y) {
        BYTE* p = f.bits + int64_t{y} * f.stride;
        for (int32_t x = 0; x < f.width; ++x, p += 3) {
            const int32_t B = p[0], G = p[1], R = p[2];
            const int32_t Y = luma(R, G, B);
            // Offset plus level never exceeds 255, so the three shifted values stay within a byte
            // before the luminance is corrected.
            const int32_t R1 = r.on ? r.offset + r.level * R / 255 : R;
            const int32_t G1 = g.on ? g.offset + g.level * G / 255 : G;
            const int32_t B1 = b.on ? b.offset + b.level * B / 255 : B;
            const int32_t Y1 = luma(R1, G1, B1);
            int64_t R2, G2, B2;
            if (byRatio) {
                // A black result has no luminance to scale: it stays as it is.
                const double ratio = Y1 > 0 ? double(Y) / double(Y1) : 1.0;
                // Scaling can push a bright channel past 255, which Sat cuts off at the end.
                R2 = static_cast<int64_t>(R1 * ratio);
                G2 = static_cast<int64_t>(G1 * ratio);
                B2 = static_cast<int64_t>(B1 * ratio);
            } else {
                // Red and blue move by the lost luminance. For R, G, B = 120, 100, 80 with red 0.5
                // and blue -0.5, the shifted values are 178, 100, 45; luminance goes from 103 to
                // 117, so red becomes 164 and blue 31.
                R2 = R1 + (Y - Y1);
                B2 = B1 + (Y - Y1);
                // Green is solved from the luminance formula, the factor being 1 / 0.587, so red
                // and blue must be final first. In the example above, (103 - 49.036 - 3.534) *
                // 1.7036 gives 85.
                G2 = static_cast<int64_t>((Y - 0.299 * double(R2) - 0.114 * double(B2)) * 1.7035775127768313);
            }
            p[0] = Sat(B2);
            p[1] = Sat(G2);
            p[2] = Sat(R2);
        }
    }
}

// --- Colour correction and compression -----------------------------------------------------------

void DoColorCorrectionFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*,
                         int32_t position, const CEffFlags&, uint32_t runFlags, uint32_t mode) {
    const Frame24 f(header, bits);
    if (!f.ok || !object)
        return;
    // The level's switch and curve stand for the angle as well; the angle has no test of its own.
    const bool on = On(object, RFX_CLRCORR_LEVEL, mode), curve = CurveOn(object, RFX_CLRCORR_LEVEL, mode);
    if (on || curve) {
        CFxMeasure measure(FX_WATCH("RFX_CLRCORR_LEVEL"), runFlags);
        int64_t level = on ? LoadEffectValue(object, RFX_CLRCORR_LEVEL) : 0;
        int64_t angle = on ? LoadEffectValue(object, RFX_CLRCORR_ANGLE) : 0;
        if (curve) {
            level += GetRubberValueAt(object, position, RFX_CLRCORR_LEVEL);
            angle += GetRubberValueAt(object, position, RFX_CLRCORR_ANGLE);
        }
        // ColorTable is shared with the compression step below, so each step rebuilds it right
        // before applying it.
        BuildColorCurve(&ColorTable, CURVE_COLOR_CORRECTION, Clamp16(level), Clamp16(angle), 0);
        ApplyChannelTables(&ColorTable, f.bits, f.width, f.height);
    }
    if (On(object, FX_COLOR_COMPRESSION, mode)) {
        CFxMeasure measure(FX_WATCH("FX_COLOR_COMPRESSION"), runFlags);
        // Follows the correction and therefore compresses the corrected colours. It depends on its
        // switch alone and takes no value.
        BuildColorCurve(&ColorTable, CURVE_VIDEO_LEVELS, 0, 0, 0);
        ApplyColorTable(&ColorTable, 1, f.bits, f.width, f.height);
    }
}

// --- Tones ---------------------------------------------------------------------------------------

void DoToneFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*,
              int32_t position, const CEffFlags&, uint32_t runFlags, uint32_t mode) {
    const Frame24 f(header, bits);
    if (!f.ok || !object)
        return;
    const bool autoExposure = On(object, FX_COLOR_RED_AUTO_EXPOSURE, mode);
    const bool autoColour = On(object, FX_COLOR_GREEN_AUTO_COLOR, mode);
    const bool whiteBalance = On(object, FX_WHITE_BALANCE, mode);
    if (autoExposure || autoColour || whiteBalance) {
        // A table local to this call, so the levels worked out for this frame do not pass through
        // the shared tables.
        ColorCorrectionTable local;
        InitColorTable(&local);
        IdentityChannels(&local); // a channel without a usable range keeps its bytes
        if (autoExposure || autoColour) {
            int32_t words[3] = {LoadEffectValue(object, FX_COLOR_RED_AUTO_EXPOSURE),
                                LoadEffectValue(object, FX_COLOR_GREEN_AUTO_COLOR),
                                LoadEffectValue(object, FX_COLOR_BLUE_AUTO_COLOR)};
            // White below black marks a range that has not been measured yet. A stored word of 1,
            // for instance, reads as black 1 and white 0 and starts the measurement; once a proper
            // range is stored, later frames skip it.
            if (LevelsWhite(words[0]) < LevelsBlack(words[0])) {
                // With both switches on, automatic colour wins and the channels are measured
                // instead of the luminance.
                LevelsRequest request{};
                (autoColour ? request.wantChannels : request.wantLuma) = 1;
                // If no levels are found, nothing is stored and the words keep their old contents,
                // so a later frame tries again.
                if (AutoLevels(&local, f.bits, f.width, f.height, f.stride, &request)) {
                    static const EffectParamId ids[3] = {FX_COLOR_RED_AUTO_EXPOSURE,
                                                         FX_COLOR_GREEN_AUTO_COLOR, FX_COLOR_BLUE_AUTO_COLOR};
                    if (autoColour) {
                        words[0] = LevelsWord(request.redLow, request.redHigh);
                        words[1] = LevelsWord(request.greenLow, request.greenHigh);
                        words[2] = LevelsWord(request.blueLow, request.blueHigh);
                        StoreMeasuredLevels(object, ids, words, 3);
                    } else {
                        words[0] = LevelsWord(request.lumaLow, request.lumaHigh);
                        StoreMeasuredLevels(object, ids, words, 1);
                    }
                }
            }
            // The channel ranges go in as blue, green, red, which is why the words run backwards.
            // words[0] is passed twice because it holds the red range with automatic colour and
            // the luminance range otherwise.
            ApplyLevels(&local, f.bits, f.width, f.height, TRUE, LevelsBlack(words[0]), LevelsWhite(words[0]),
                        autoColour ? TRUE : FALSE, LevelsBlack(words[2]), LevelsWhite(words[2]),
                        LevelsBlack(words[1]), LevelsWhite(words[1]), LevelsBlack(words[0]),
                        LevelsWhite(words[0]));
        }
        if (whiteBalance) {
            // The stored value is a packed colour here, not a strength. The tables are built after
            // the levels have been applied, so the balance works on the levelled pixels.
            BuildColorCastTables(&local, static_cast<COLORREF>(LoadEffectValue(object, FX_WHITE_BALANCE)));
            ApplyChannelTables(&local, f.bits, f.width, f.height);
        }
    }
    // Gamma, brightness and contrast are tables on every byte: one table made of the three, one
    // pass over the frame.
    ToneChain tones;
    CFxStopwatch* last = nullptr; // the pass over the frame counts to the last step's measure
    if (On(object, FX_BRIGHT_GAMMA, mode) || CurveOn(object, FX_BRIGHT_GAMMA, mode)) {
        CFxMeasure measure(FX_WATCH("FX_BRIGHT_GAMMA"), runFlags);
        last = &FX_WATCH("FX_BRIGHT_GAMMA");
        const int32_t v = EffectValueWithCurve(object, FX_BRIGHT_GAMMA, position, mode);
        BuildGammaTable(&BrightnessTable, v, LoadEffectValue(object, FX_GAMMA_TYPE));
        // Has to be taken over before the brightness step, which rebuilds the same
        // BrightnessTable.
        tones.Then(BrightnessTable.mainTable);
    }
    if (On(object, RFX_BRIGHTNESS, mode) || CurveOn(object, RFX_BRIGHTNESS, mode)) {
        CFxMeasure measure(FX_WATCH("RFX_BRIGHTNESS"), runFlags);
        last = &FX_WATCH("RFX_BRIGHTNESS");
        // Chained after gamma, so brightness is looked up with the gamma-corrected byte;
        // exchanging the two would change the picture.
        BuildColorCurve(&BrightnessTable, CURVE_BRIGHTNESS,
                        EffectValueWithCurve(object, RFX_BRIGHTNESS, position, mode), 0, 0);
        tones.Then(BrightnessTable.mainTable);
    }
    if (On(object, RFX_CONTRAST, mode) || CurveOn(object, RFX_CONTRAST, mode)) {
        CFxMeasure measure(FX_WATCH("RFX_CONTRAST"), runFlags);
        last = &FX_WATCH("RFX_CONTRAST");
        BuildColorCurve(&ContrastTable, CURVE_CONTRAST,
                        EffectValueWithCurve(object, RFX_CONTRAST, position, mode), 0, 0);
        // Contrast comes last in the chain and acts on the result of gamma and brightness.
        tones.Then(ContrastTable.mainTable);
    }
    // Null when none of the three steps was active; the frame is then not touched here.
    if (last) {
        CFxMeasure measure(*last, runFlags);
        tones.Apply(f);
    }
}

// --- Palette, colour shifts, quantizers ----------------------------------------------------------

void DoPaletteFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*, int32_t,
                 const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    const Frame24 f(header, bits);
    if (!f.ok || !object)
        return;
    if (Counts(object, FX_PALETTE, skip, mode)) {
        CPalEffect* palette = GetPaletteEffect();
        // Without a loaded palette the step is passed over and the frame keeps its colours; the
        // grey conversion below still runs.
        if (palette && palette->IsLoaded()) {
            CFxMeasure measure(FX_WATCH("FX_PALETTE"), runFlags);
            const int64_t v = Clamp16(LoadEffectValue(object, FX_PALETTE));
            // Spreads the value over the palette numbers 0 to 159: -32768 gives 0, 0 gives 79 and
            // 32767 gives 159.
            palette->SetPalette(static_cast<int32_t>((v + 32768) * 159 / 65535));
            palette->Apply(f.bits, f.width, f.height);
        }
    }
    // Governed by a picture flag instead of an effect switch, so neither mode nor the skip set
    // matters. It runs after the palette and turns its colours grey as well.
    if (object->ple_PictureFlags & GRAPHIC_GRAY) {
        CFxMeasure measure(FX_WATCH("FX_PALETTE"), runFlags);
        for (int32_t y = 0; y < f.height; ++y) {
            BYTE* p = f.bits + int64_t{y} * f.stride;
            // A plain average, not the weighted luminance used for the RGB shift: 10, 20 and 40
            // give 23. The sum is complete before the first of the three bytes is overwritten.
            for (int32_t x = 0; x < f.width; ++x, p += 3)
                p[0] = p[1] = p[2] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
        }
    }
}

void DoColorShiftFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*, int32_t,
                    const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    const Frame24 f(header, bits);
    if (!f.ok || !object)
        return;
    const bool inverse = Counts(object, FX_INVERSE, skip, mode),
               col1 = Counts(object, FX_FALSE_COL1, skip, mode),
               col2 = Counts(object, FX_FALSE_COL2, skip, mode),
               col3 = Counts(object, FX_FALSE_COL3, skip, mode);
    if (!(inverse || col1 || col2 || col3))
        return;
    CFxMeasure measure(FX_WATCH("DoColorShiftFX"), runFlags);
    // Inversion comes first, so the rotations and the channel mask below see the inverted bytes.
    if (inverse)
        InvertBytes(f.bits, f.Bytes());
    if (col1)
        RotateChannelsLeft(f.bits, f.stride, f.width, f.height); // (B, G, R) -> (G, R, B)
    // With both rotations on they cancel out: (B, G, R) becomes (G, R, B) and then (B, G, R)
    // again.
    if (col2)
        RotateChannelsRight(f.bits, f.stride, f.width, f.height); // (B, G, R) -> (R, B, G)
    if (col3)
        MaskChannels(f.bits, f.stride, f.width, f.height);
}

void DoColorQuantizeFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*,
                       int32_t, const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    const Frame24 f(header, bits);
    if (!f.ok || !object)
        return;
    const bool d1 = Counts(object, FX_DIGITIZE1, skip, mode), d2 = Counts(object, FX_DIGITIZE2, skip, mode),
               d3 = Counts(object, FX_DIGITIZE3, skip, mode);
    if (!(d1 || d2 || d3))
        return;
    CFxMeasure measure(FX_WATCH("DoColorQuantizeFX"), runFlags);
    // Mask and addend belong together: 0xE0 and 31 add up to 255, as do 0xC0 and 63 in the next
    // step, so neither should be changed alone.
    if (d1)
        MaskAddBytes(f.bits, f.Bytes(), 0xE0, 31);
    if (d2)
        MaskAddBytes(f.bits, f.Bytes(), 0xC0, 63);
    // The three steps do not exclude one another; each works on what the previous one left in the
    // frame.
    if (d3)
        SignMaskBytes(f.bits, f.Bytes());
}

// The order is part of the effect: the contour filters run last and find their edges in the
// recoloured and quantized picture. Each stage checks the frame and its own switches, so an
// unusable frame passes through all four unchanged.
void DoPixelColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo* track,
                    int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    DoPaletteFX(header, bits, object, track, position, skip, runFlags, mode);
    DoColorShiftFX(header, bits, object, track, position, skip, runFlags, mode);
    DoColorQuantizeFX(header, bits, object, track, position, skip, runFlags, mode);
    DoIntelColorFX(header, bits, object, track, position, skip, runFlags, mode);
}
