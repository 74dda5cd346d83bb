// The echo and the motion detection: per-object frame buffers kept from one frame to the next.
#include "video/Video4Echo.h"

#include "RuViCore/CoreMemory.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "core/SystemInfo.h"
#include "frames/PalEffect.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "video/FxMeasure.h"
#include "video/Video4.h"
#include "video/Video4Lock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Two per-frame video effects run here on 24-bit frames, in place. The echo mixes each frame with
// its own earlier output, and the motion detection recolours pixels by how much they changed since
// the last frame. Each effect checks its input, makes sure the listener is registered, takes the
// effect lock, turns the object's setting into a level, then works on buffers fetched by object
// number. The two effects use separate stores of the same class. When an object is freed, the
// listener takes the same effect lock and empties both stores of its buffers.
const char kUnit[] = "Video4";
constexpr TMemoryType kVideoMemory = 18;

// Bytes per row, padded to a multiple of 4: width 5 gives 15 bytes, so (15 + 3) / 4 * 4 = 16. The
// 64-bit result lets callers multiply by the height before testing against INT32_MAX.
int64_t StrideOf(int32_t width) {
    return (int64_t{width} * 3 + 3) / 4 * 4;
}

// Frees the buffers of a freed object in both stores, so a later object never sees them.
class CEchoObjectListener : public IObjectListener {
public:
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry* object, intptr_t) override {
        if (event != PE_OBJECT_FREED || !object)
            return;
        // A render thread holds the lock while it uses the buffers.
        CVideoEffectLock lock(__LINE__);
        GetVideoEchoStore().ReleaseObject(object->ple_ID);
        GetMotionDetectState().Store().ReleaseObject(object->ple_ID);
    }
};

struct TListenerRegistration {
    CEchoObjectListener listener;
    CGeneralProgramListenerAccu* accu = nullptr;
    std::mutex lock;
    // Registers with the program's accumulator the first time one is there.
    void Ensure() {
        std::lock_guard<std::mutex> guard(lock);
        CGeneralProgramListenerAccu* now = GetProgramListenerAccu();
        if (!now || now == accu)
            return;
        now->AddObjectListener(&listener);
        accu = now;
    }
    // Unregisters only while the accumulator it registered with is still the program's current
    // one; otherwise the stored pointer is not touched.
    ~TListenerRegistration() {
        if (accu && GetProgramListenerAccu() == accu)
            accu->RemoveObjectListener(&listener);
    }
};

TListenerRegistration& Registration() {
    static TListenerRegistration registration;
    return registration;
}

// The clamp bounds the level formulas of both effects, which add 32768 and rely on a sum of 0 to
// 65535.
int32_t ClampedValue(const PlayListEntry* object, EffectParamId id) {
    return std::clamp(LoadEffectValue(object, id), -32768, 32767);
}

// A negative biHeight is accepted, so callers take its absolute value for sizes and loops.
bool Usable(const BITMAPINFOHEADER* header, const BYTE* bits) {
    return header && bits && header->biBitCount == 24 && header->biCompression == BI_RGB &&
           header->biWidth > 0 && header->biHeight != 0;
}

} // namespace

// --- The store ------------------------------------------------------------------------------------

struct CVideoEchoStore::TNode {
    int64_t objectId;
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t bytes;
    BYTE* buffer;
    TNode* next;
};

CVideoEchoStore::~CVideoEchoStore() {
    Clear();
}

// The caller must already hold m_lock, which is not recursive; the same goes for Unlink.
CVideoEchoStore::TNode* CVideoEchoStore::Find(int64_t objectId, int32_t kind) const {
    for (TNode* n = m_first; n; n = n->next)
        if (n->objectId == objectId && n->kind == kind)
            return n;
    return nullptr;
}

void CVideoEchoStore::Unlink(TNode* node) {
    // Walks the links rather than the nodes, so removing the first node needs no special case.
    for (TNode** at = &m_first; *at; at = &(*at)->next)
        if (*at == node) {
            *at = node->next;
            CoreFree(node->buffer, node->bytes, kVideoMemory);
            delete node;
            return;
        }
}

// The mutex covers only the lookup and the list change. The returned pointer is used after it is
// released, so the effects hold the effect lock for as long as they use the buffer; a release or a
// size change would free it.
BYTE* CVideoEchoStore::GetBuffer(int64_t objectId, int32_t kind, int32_t width, int32_t height, bool* reset) {
    if (reset)
        *reset = false;
    std::lock_guard<std::mutex> guard(m_lock);
    TNode* node = Find(objectId, kind);
    if (node && node->width == width && node->height == height)
        return node->buffer;
    if (node) {
        // The object's frames changed size: its history starts again.
        Unlink(node);
        if (reset)
            *reset = true;
    }
    const int64_t bytes = width > 0 && height > 0 ? StrideOf(width) * height : 0;
    BYTE* buffer = bytes > 0 && bytes <= INT32_MAX
                       ? static_cast<BYTE*>(CoreAlloc(static_cast<int32_t>(bytes), kVideoMemory))
                       : nullptr;
    // The nothrow form yields null on failure, so the pixel buffer can be given back below instead
    // of leaking.
    TNode* fresh =
        buffer ? new (std::nothrow)
                     TNode{objectId, kind, width, height, static_cast<int32_t>(bytes), buffer, nullptr}
               : nullptr;
    if (!fresh) {
        if (buffer)
            CoreFree(buffer, static_cast<int32_t>(bytes), kVideoMemory);
        TraceLog("Out of Memory for VideoEcho %dx%d\n", width, height);
        return nullptr;
    }
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    TNode** end = &m_first;
    while (*end)
        end = &(*end)->next;
    *end = fresh;
    return buffer;
}

void CVideoEchoStore::ReleaseObject(int64_t objectId) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (TNode* n = m_first; n;) {
        // Read before Unlink deletes the node. The walk goes on after a match because an object
        // can own one buffer of each kind.
        TNode* next = n->next;
        if (n->objectId == objectId)
            Unlink(n);
        n = next;
    }
}

void CVideoEchoStore::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    while (m_first)
        Unlink(m_first);
}

bool CVideoEchoStore::HasBuffer(int64_t objectId, int32_t kind) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return Find(objectId, kind) != nullptr;
}

void CVideoEchoStore::BlendEcho(int64_t objectId, int32_t level, int32_t width, int32_t height,
                                BYTE* frameBits) {
    std::lock_guard<std::mutex> guard(m_lock);
    TNode* node = Find(objectId, ECHO_BUFFER_FRAME);
    if (!node || node->width != width || node->height != height || !frameBits)
        return;
    static const float kWeights[3] = {0.9f, 0.7f, 0.2f}; // blue, green, red
    float w[3], rest[3];
    for (int c = 0; c < 3; ++c) {
        // Level 0 gives about half the weight and level 32767 nearly all of it, so blue's share of
        // the current picture runs from about 0.45 to 0.9. Since w and rest add up to 1, the mix
        // stays within 0 to 255.
        w[c] = static_cast<float>(level + 32767) / 65536.0f * kWeights[c];
        rest[c] = 1.0f - w[c];
    }
    const int64_t stride = StrideOf(width);
    for (int32_t y = 0; y < height; ++y) {
        BYTE* current = node->buffer + y * stride;
        BYTE* out = frameBits + y * stride;
        for (int32_t x = 0; x < width; ++x, current += 3, out += 3) {
            if (current[0] + current[1] + current[2] > 1)
                for (int c = 0; c < 3; ++c) {
                    const float v =
                        static_cast<float>(current[c]) * w[c] + static_cast<float>(out[c]) * rest[c];
                    // The fraction is cut off: at level 32767, current blue 200 over previous blue
                    // 100 gives about 189.997, stored as 189.
                    out[c] = static_cast<BYTE>(v);
                }
            // The history takes the blended result, not the input, so older pictures linger over
            // several frames. Under a black pixel the previous output is carried on without
            // fading.
            current[0] = out[0];
            current[1] = out[1];
            current[2] = out[2];
        }
    }
}

// --- The motion detection -------------------------------------------------------------------------

void CMotionDetectState::Apply(BYTE* frameBits, int32_t level, int32_t width, int32_t height,
                               const PlayListEntry* object, const CPalEffect* palette) {
    if (!frameBits || !object || !palette || !palette->IsLoaded() || width <= 0 || height <= 0)
        return;
    // A new buffer is all zero, so on an object's first frame the change equals the pixel's own
    // blue + green + red.
    BYTE* previous = m_store.GetBuffer(object->ple_ID, ECHO_BUFFER_FRAME, width, height, nullptr);
    if (!previous)
        return;
    m_level = level;
    // Direct mode leaves an existing accumulator untouched; its sums carry on if the level later
    // drops below 160 at the same size.
    const bool direct = level >= 160;
    BYTE* accumulator =
        direct ? nullptr : m_store.GetBuffer(object->ple_ID, ECHO_BUFFER_ACCUMULATOR, width, height, nullptr);
    if (!direct && !accumulator)
        return;
    // No change picks offset 767 from the level's row start, and larger changes count down from
    // there. The largest difference, 3 x 255 = 765, still lands at offset 2, inside the row.
    const int32_t rowBase = (level + 60) * PALETTE_RAMP_LENGTH + 767;
    const int64_t stride = StrideOf(width);
    for (int32_t y = 0; y < height; ++y) {
        BYTE* p = frameBits + y * stride;
        BYTE* q = previous + y * stride;
        BYTE* a = accumulator ? accumulator + y * stride : nullptr;
        for (int32_t x = 0; x < width; ++x, p += 3, q += 3) {
            const int32_t d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            // The input is saved before the pixel is recoloured below; otherwise the next frame
            // would be compared with palette colours.
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            int32_t number;
            if (direct) {
                number = rowBase - d;
            } else {
                // The sum sits in the first two of the pixel's three bytes. At x * 3 it may be
                // unaligned, hence memcpy.
                int16_t sum;
                std::memcpy(&sum, a + x * 3, 2);
                // Each frame adds the change and takes off the level, so still pixels decay to 0.
                // At level 140, a sum of 100 with a change of 90 leaves 50, giving rowBase - 50.
                int32_t o = std::max(sum + d - level, 0);
                if (o <= 767) {
                    number = rowBase - o;
                } else {
                    // Above 767 the offset would leave the row, so entry 0 is used. The cap limits
                    // how long that lasts: at level 140 a still pixel goes from 1000 to 860, then
                    // 720, which is back in the row.
                    o = std::min<int32_t>(o, kMaxAccumulator);
                    number = 0;
                }
                sum = static_cast<int16_t>(o);
                std::memcpy(a + x * 3, &sum, 2);
            }
            const BYTE* colour = palette->GetColour(number);
            // Without a colour for the number, the pixel keeps its input value.
            if (colour) {
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
            }
        }
    }
}

void RegisterEchoObjectListener() {
    Registration().Ensure();
}

CVideoEchoStore& GetVideoEchoStore() {
    static CVideoEchoStore store;
    return store;
}

// Kept apart from the echo's store because both effects use ECHO_BUFFER_FRAME under the same
// object number and would otherwise overwrite each other's picture.
CMotionDetectState& GetMotionDetectState() {
    static CMotionDetectState state;
    return state;
}

// --- The effects ----------------------------------------------------------------------------------

void DoEchoFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*, int32_t,
              const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Usable(header, bits) || !object || !IsObjectEffectActive(object, FX_ECHO, mode & 0xFFu) ||
        skip.IsSet(FX_ECHO))
        return;
    static CFxStopwatch stopwatch("FX_ECHO");
    CFxMeasure measure(stopwatch, runFlags);
    // The accumulator's lock is taken only by the first registration, before the listener (which
    // takes the effect lock under the accumulator's) can be called.
    RegisterEchoObjectListener();
    CVideoEffectLock lock(__LINE__);
    // Maps -32768..32767 to 0..32767, the range BlendEcho's weights are built for.
    const int32_t level = (ClampedValue(object, FX_ECHO) + 32768) / 2;
    const int32_t width = header->biWidth, height = std::abs(header->biHeight);
    const int64_t bytes = StrideOf(width) * height;
    if (bytes > INT32_MAX)
        return;
    CVideoEchoStore& store = GetVideoEchoStore();
    bool reset = false;
    // reset stays false for an object that had no buffer yet, so its very first frame is blended
    // with black.
    BYTE* history = store.GetBuffer(object->ple_ID, ECHO_BUFFER_FRAME, width, height, &reset);
    if (!history)
        return;
    if (reset) {
        // The first frame at a new size passes unchanged and seeds the history.
        std::memcpy(history, bits, static_cast<size_t>(bytes));
        return;
    }
    BYTE* clone = static_cast<BYTE*>(CoreAlloc(static_cast<int32_t>(bytes), kVideoMemory));
    // On this path the frame passes unchanged and the history still holds the last output.
    if (!clone) {
        TraceLog("%s(%ld) DoEchoFX: no memory for the copy of the frame\n", kUnit, int32_t(__LINE__));
        return;
    }
    // The frame gets the previous output, the history the current picture; the blend mixes them.
    std::memcpy(clone, history, static_cast<size_t>(bytes));
    std::memcpy(history, bits, static_cast<size_t>(bytes));
    std::memcpy(bits, clone, static_cast<size_t>(bytes));
    store.BlendEcho(object->ple_ID, level, width, height, bits);
    CoreFree(clone, static_cast<int32_t>(bytes), kVideoMemory);
}

void DoMotionDetectFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*, int32_t,
                      const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Usable(header, bits) || !object || !IsObjectEffectActive(object, FX_MOTIONDETECT, mode & 0xFFu) ||
        skip.IsSet(FX_MOTIONDETECT))
        return;
    const CPalEffect* palette = GetPaletteEffect();
    if (!palette || !palette->IsLoaded())
        return;
    static CFxStopwatch stopwatch("FX_MOTIONDETECT");
    CFxMeasure measure(stopwatch, runFlags);
    RegisterEchoObjectListener();
    CVideoEffectLock lock(__LINE__);
    // Maps the setting to 100..181: the lowest gives 100, 0 gives 32768 / 800 + 100 = 140, and
    // 15232 is the first to reach 160, where Apply turns direct.
    const int32_t level = (ClampedValue(object, FX_MOTIONDETECT) + 32768) / 800 + 100;
    GetMotionDetectState().Apply(bits, level, header->biWidth, std::abs(header->biHeight), object, palette);
}
