/*
 * Corrects the source frames of video and picture objects and carries out the commands that change
 * such objects' effects. PreprocessSourceFrame is the hub: the Needs... and Wants... tests decide
 * from the object's flags, effects and bypass mode which steps run, and the steps follow a fixed
 * order of field restoring, JPX rendering, red-eye correction and deinterlacing. Red-eye regions
 * are kept per object as fractions of the picture in one program-wide store, which the commands
 * fill and the frame path copies under a lock. The region list, the field restorer and the group
 * updater are atomic pointers that can be exchanged at run time. The commands below write the
 * object directly and mark it PLE_CHANGED.
 */
#include "video/PicturePreprocess.h"

#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/TimeStretch.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreMemory.h"
#include "RuViCore/NumericHelpers.h"
#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "Formate/import/ImportInterfaces.h"
#include "frames/DeInterlacer.h"
#include "frames/PreviewGeometry.h"
#include "frames/bm_lpbi.h"
#include "video/CPosSizeValues.h"
#include "video/JpxEngine.h"
#include "video/ObjectRects.h"
#include "video/Video3.h"
#include "video/VideoEngineFlags.h"
#include "video/VideoEngineFrames.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

const char* const kUnit = "PicturePreprocess.cpp";
const TMemoryType kPreprocessMemory = 18;

// --- The program's red-eye region lists --------------------------------------------------------

// One list per object record, known by its address and checked against its id, so a record that
// was freed unannounced and handed out again starts without regions.
struct TObjectRegions {
    // The ple_ID the regions were stored for; a mismatch with the record now at this address means
    // the list belongs to a former object.
    int64_t id;
    // Left, top, right and bottom as fractions of the picture's width and height, as
    // RectToRelative makes them.
    std::vector<std::array<double, 4>> regions;
};

// Guards the lists with its own lock, because regions are added by commands and read while frames
// are processed. The map holds addresses it does not own; an entry goes with the freed event or
// with ClearObjectRegions.
struct TRedEyeStore : public IObjectListener {
    std::mutex lock;
    std::unordered_map<const PlayListEntry*, TObjectRegions> lists;
    // The accumulator this store is registered with. It is not covered by lock but by the mutex in
    // AddObjectRegion.
    CGeneralProgramListenerAccu* accu = nullptr;

    // Here the object pointer serves as a map key and is not dereferenced, so the state of the
    // record being freed does not matter.
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry* object, intptr_t) override {
        if (event != PE_OBJECT_FREED || !object)
            return;
        std::lock_guard<std::mutex> guard(lock);
        lists.erase(object);
    }
    // Listens to the program's accumulator from the first region on (and to a new one).
    void Listen() {
        CGeneralProgramListenerAccu* now = GetProgramListenerAccu();
        // Registering twice with the same accumulator is avoided here; without an accumulator the
        // next added region tries again.
        if (!now || now == accu)
            return;
        now->AddObjectListener(this);
        accu = now;
    }
    ~TRedEyeStore() override {
        // Deregisters when the program still uses the accumulator known here; a pointer to one
        // replaced since then is not followed.
        if (accu && GetProgramListenerAccu() == accu)
            accu->RemoveObjectListener(this);
    }
    // The object's list, or null; lock held.
    TObjectRegions* Find(const PlayListEntry* object) {
        auto it = lists.find(object);
        // The id check hides the list of a former object at the same address from readers;
        // AddObjectRegion then empties it on the next write.
        return it != lists.end() && it->second.id == object->ple_ID ? &it->second : nullptr;
    }
};

TRedEyeStore& RedEyeStore() {
    static TRedEyeStore store;
    return store;
}

// Appends one region, creating the object's list on first use. The values are stored unchecked; a
// region that does not fit the picture is turned down later by CorrectRedEye.
bool AddObjectRegion(PlayListEntry* object, const double region[4]) {
    if (!object || !region)
        return false;
    // Outside the store's lock: the accumulator calls its listeners under its own.
    {
        // Makes two threads that add the first region at once register the store one time. Taking
        // store.lock here instead could deadlock: an event thread holds the accumulator's lock and
        // waits for store.lock in OnObjectEvent, while this one would hold them the other way
        // round.
        static std::mutex listening;
        std::lock_guard<std::mutex> guard(listening);
        RedEyeStore().Listen();
    }
    TRedEyeStore& store = RedEyeStore();
    std::lock_guard<std::mutex> guard(store.lock);
    TObjectRegions& list = store.lists[object];
    // A new entry starts with id 0 and no regions, so it simply takes over the id; an entry left
    // by a former object at this address loses its regions first.
    if (list.id != object->ple_ID) {
        list.id = object->ple_ID;
        list.regions.clear();
    }
    // The counts are handed out as int32_t, so the list must not grow past what that type holds.
    if (list.regions.size() >= size_t(INT32_MAX))
        return false;
    list.regions.push_back({region[0], region[1], region[2], region[3]});
    return true;
}

void ClearObjectRegions(PlayListEntry* object) {
    if (!object)
        return;
    TRedEyeStore& store = RedEyeStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.lists.erase(object);
}

// Returns the full number of regions, even when capacity is smaller and fewer were written;
// callers compare the two to see whether they got everything. With out null it just counts.
// Example: 5 regions and capacity 3 write 3 and return 5.
int32_t CopyObjectRegions(const PlayListEntry* object, RedEyeRegion* out, int32_t capacity) {
    if (!object)
        return 0;
    TRedEyeStore& store = RedEyeStore();
    std::lock_guard<std::mutex> guard(store.lock);
    const TObjectRegions* list = store.Find(object);
    if (!list)
        return 0;
    const int32_t count = int32_t(list->regions.size());
    for (int32_t i = 0; out && i < std::min(count, capacity); ++i)
        std::copy(list->regions[size_t(i)].begin(), list->regions[size_t(i)].end(), out[i]);
    return count;
}

int32_t CountObjectRegions(const PlayListEntry* object) {
    return CopyObjectRegions(object, nullptr, 0);
}

// The entry for a direct pointer to the regions stays null on purpose: such a pointer would
// outlive the lock and dangle once the vector grows. ApplyRedEyeRegions therefore takes the
// copying way for this list.
const RedEyeRegionList kObjectRegions = {AddObjectRegion, ClearObjectRegions, CountObjectRegions, nullptr,
                                         CopyObjectRegions};

// Each user loads the pointer once into a local and works with that, so an exchange in the middle
// of a call cannot mix two tables. The table is neither copied nor freed and must outlive its use.
std::atomic<const RedEyeRegionList*> g_regionList{&kObjectRegions};
std::atomic<GroupedObjectsUpdater> g_groupUpdater{nullptr};
std::atomic<YUY2FieldRestorer> g_restorer{&RestoreYUY2Fields};

// {BC5CF473-3F5D-48CE-9910-900C871218D0}: answered by frames whose fields are restored already.
const GUID kRestoredFieldsFrame = {0xBC5CF473, 0x3F5D, 0x48CE, {0x99, 0x10, 0x90, 0x0C, 0x87, 0x12, 0x18, 0xD0}};

// Just the success of the query counts; the reference that comes with it is given back at once.
bool HasRestoredFields(IWOXVideoFrame* frame) {
    IUnknown* answer = nullptr;
    const bool yes = SUCCEEDED(frame->QueryInterface(kRestoredFieldsFrame, reinterpret_cast<void**>(&answer)));
    if (answer)
        answer->Release();
    return yes;
}

// The program's setting "DoYUY2Restore" (section "Video"), read once.
int32_t YUY2RestoreSetting() {
    static const int32_t setting = CAppServices::ReadSettingInt("Video", "DoYUY2Restore", 0);
    return setting;
}

// 1 while the position lies in the first half of its frame period, else 0; 1 without a usable
// frame rate.
int FieldFlagAt(int64_t milliseconds, double frameRate) {
    if (!(frameRate > 0.0) || !std::isfinite(frameRate))
        return 1;
    const double period = 1000.0 / frameRate;
    const double t = double(milliseconds);
    const double phase = t - std::floor(t / period) * period;
    return phase < period / 2.0 ? 1 : 0;
}

// Gives 0 for a missing object or sample, so a kind test on the result fails without a null check
// of its own.
uint32_t SampleKindOf(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

bool WantsRedEye(const PlayListEntry* object, const CEffFlags& effects, uint32_t mode) {
    return object && effects.IsSet(FX_RED_EYE_FILTER) && !IsEffectBypassed(object, FX_RED_EYE_FILTER, mode);
}

// The format bit comes from GetPreprocessFormat, which is 0 for objects without the picture kind;
// those are not deinterlaced through it.
bool WantsDeinterlace(const PlayListEntry* object, uint32_t pictureFormat, uint32_t mode) {
    return (pictureFormat & GRAPHIC_DEINTERLACE) &&
           !IsBypassGroupSet(object, PREPROCESS_BYPASS_DEINTERLACE, mode);
}

// Widened before the sign is changed, since negating the smallest 32-bit height would overflow.
int64_t PictureHeight(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -int64_t{h->biHeight} : h->biHeight;
}

// The precondition of the routines that write pixels here: three bytes per pixel, uncompressed,
// positive width. The sign of the height is left open, as Line handles both row orders.
bool IsPlain24(const BITMAPINFOHEADER* h, const BYTE* bits) {
    return h && bits && h->biBitCount == 24 && h->biCompression == BI_RGB && h->biWidth > 0 &&
           h->biHeight != 0;
}

// Memory row of picture line y (counted from the top).
BYTE* Line(const BITMAPINFOHEADER* h, BYTE* bits, int64_t y) {
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes and a stride of 16.
    const int64_t stride = (int64_t{h->biWidth} * 3 + 3) & ~int64_t{3};
    const int64_t row = h->biHeight > 0 ? PictureHeight(h) - 1 - y : y;
    return bits + row * stride;
}

// Toggles id inside the group: all off, then id on again unless it was on.
bool ToggleInGroup(PlayListEntry* object, ProjektInfo* arrangement, EffectParamId id, EffectParamId first,
                   EffectParamId last) {
    if (!object || !arrangement || !(SampleKindOf(object) & (SI_VIDEO | SI_PICTURE)) || id < first ||
        id > last)
        return false;
    // Has to be read before the loop, which switches the whole group off, id included.
    const bool wasOn = object->ple_FXActive.IsSet(id);
    for (EffectParamId e = first; e <= last; ++e)
        SFXSetPassive(object, e);
    if (!wasOn)
        SFXSetActive(object, id);
    object->ple_Flags |= PLE_CHANGED;
    return true;
}

} // namespace

// Passes on the low 28 bits of the object's effect flags, for objects of the picture kind; the
// rest get 0.
uint32_t GetPreprocessFormat(const PlayListEntry* object) {
    return (SampleKindOf(object) & SI_PICTURE) ? object->ple_FXFlags & 0x0FFFFFFFu : 0u;
}

// Both nibbles of the interlace mode must be set, the field and the method. Even then restoring is
// wanted just during an export or with the engine flag set, so an ordinary preview skips it.
bool NeedsYUY2Restore(const PlayListEntry* object) {
    if (!object || !(object->ple_InterlaceMode & INTERLACE_FIELD_NIBBLE) ||
        !(object->ple_InterlaceMode & INTERLACE_METHOD_NIBBLE))
        return false;
    return IsExportModeActive() || IsVideoEngineFlagSet(VIDENG_FLAG_FIELD_RESTORE);
}

// Covers the steps after field restoring; PreprocessSourceFrame uses it as an early way out before
// any frame is made writeable.
bool NeedsPictureProcessing(const PlayListEntry* object, const CEffFlags& effects, uint32_t pictureFormat,
                            uint32_t mode) {
    if (!object)
        return false;
    return WantsDeinterlace(object, pictureFormat, mode) || WantsRedEye(object, effects, mode) ||
           JpxObjectNeedsRender(object, mode);
}

bool NeedsPreprocessing(const PlayListEntry* object, const CEffFlags& effects, uint32_t pictureFormat,
                        uint32_t mode) {
    return NeedsYUY2Restore(object) || NeedsPictureProcessing(object, effects, pictureFormat, mode);
}

bool ObjectNeedsPreprocessing(const PlayListEntry* object, uint32_t mode) {
    return object && NeedsPreprocessing(object, object->ple_FXActive, GetPreprocessFormat(object), mode);
}

// Returns a reference the caller must release, null just for a null frame. When nothing is to be
// done or a step fails, that is the input frame or the result reached so far, so a failure costs a
// correction but not the picture. current holds exactly one reference throughout: each replacement
// releases its predecessor.
IWOXVideoFrame* PreprocessSourceFrame(IWOXVideoFrame* frame, const CEffFlags& effects, uint32_t pictureFormat,
                                      uint32_t mode, PlayListEntry* object, SampleInfo*, int32_t position) {
    if (!frame)
        return nullptr;
    frame->AddRef();
    IWOXVideoFrame* current = frame;
    if (!object)
        return current;
    // The frame itself is asked as well, because restoring fields a second time would work on
    // lines that are already rebuilt.
    if (NeedsYUY2Restore(object) && !HasRestoredFields(current)) {
        const int64_t ms = SamplesToMilliSecondsForGetVideoFrame(object, position);
        if (IWOXVideoFrame* restored = DoYUY2Restore(current, object->ple_PI, object, ms)) {
            current->Release();
            current = restored;
        }
    }
    if (!NeedsPictureProcessing(object, effects, pictureFormat, mode))
        return current;
    if (JpxObjectNeedsRender(object, mode)) {
        // The steps from here on need a writeable frame, and DoYUY2Restore marks its result
        // read-only. current goes in by address and may come back as another frame, so header and
        // bits must be fetched after this call.
        if (FAILED(EnsureVideoFrameWriteable(&current, kPreprocessMemory, kUnit, __LINE__)))
            return current;
        if (IWOXVideoFrame* rendered = RenderJpxFrame(current, object, nullptr)) {
            current->Release();
            current = rendered;
        }
    }
    if (WantsRedEye(object, effects, mode)) {
        if (FAILED(EnsureVideoFrameWriteable(&current, kPreprocessMemory, kUnit, __LINE__)))
            return current;
        ApplyRedEyeRegions(current->GetBitmapInfo(), current->GetBits(), object);
    }
    // Comes last, so the interpolated lines are built from pixels that already carry the rendering
    // and the red-eye correction. Parity 0 keeps the even lines.
    if (WantsDeinterlace(object, pictureFormat, mode)) {
        if (FAILED(EnsureVideoFrameWriteable(&current, kPreprocessMemory, kUnit, __LINE__)))
            return current;
        DeinterlacePicture(current->GetBitmapInfo(), current->GetBits(), 0);
    }
    return current;
}

void SetYUY2FieldRestorer(YUY2FieldRestorer restorer) {
    g_restorer.store(restorer);
}

// Builds a new frame from the restorer's picture and leaves the input untouched. Null means
// nothing was restored, and the caller goes on with its own frame. The restorer's DIB belongs to
// this function until NewVideoFrame succeeds; on the failure paths before that it is freed here.
IWOXVideoFrame* DoYUY2Restore(IWOXVideoFrame* frame, ProjektInfo* project, PlayListEntry* object,
                              int64_t milliseconds) {
    if (!frame || !project || !object || !project->pi_VideoReader)
        return nullptr;
    VideoStreamInfo info{};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    // Restoring is limited to streams whose source and target rectangles are equal, so that a
    // picture line still is a line of one field.
    if (FAILED(project->pi_VideoReader->GetStreamInfo(&info)) || !EqualRect(&info.vsi_Source, &info.vsi_Target))
        return nullptr;
    const int field = FieldFlagAt(milliseconds, info.vsi_FrameRate);
    const YUY2FieldRestorer restore = g_restorer.load();
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    BYTE* bits = frame->GetBits();
    if (!(object->ple_InterlaceMode & INTERLACE_METHOD_NIBBLE) || !restore || !header || !bits)
        return nullptr;
    BITMAPINFOHEADER* restored = restore(object->ple_InterlaceMode, header, bits, field, YUY2RestoreSetting());
    if (!restored)
        return nullptr;
    BITMAPINFOHEADER* alpha = nullptr;
    if (BITMAPINFOHEADER* oldAlpha = frame->GetAlphaBitmapInfo()) {
        // The new frame needs an alpha plane of its own, as the old one stays with the input
        // frame. If the copy fails the whole restoring is given up rather than losing the
        // transparency.
        alpha = DuplicateDIB(oldAlpha, frame->GetAlphaBits(), kPreprocessMemory);
        if (!alpha) {
            FreeDIB(restored, kPreprocessMemory);
            return nullptr;
        }
    }
    IWOXVideoFrame* made = NewVideoFrame(restored, alpha, GetSampleAspectRatio(project), 0, true, kPreprocessMemory);
    if (!made) {
        FreeDIB(restored, kPreprocessMemory);
        FreeDIB(alpha, kPreprocessMemory);
        return nullptr;
    }
    made->SetFlags(made->GetFlags() | VFF_READONLY);
    // A frame with an alpha plane goes on as a frame of the program's allocator.
    if (alpha) {
        IWOXVideoAllocator* allocator = nullptr;
        if (SUCCEEDED(GetGlobalVideoAllocator(&allocator)) && allocator) {
            IWOXVideoFrame* copy = CopyVideoFrameNew(made, allocator, kUnit, __LINE__);
            allocator->Release();
            // Without a copy the frame made above is returned; it is complete, merely not from the
            // program's allocator.
            if (copy) {
                made->Release();
                made = copy;
            }
        }
    }
    return made;
}

// Rewrites every second line in place as the average of its neighbours: the odd lines with parity
// 0, the even ones with parity 1. The neighbours belong to the kept lines and are not written, so
// the result does not depend on the order. Example: 100 above and 103 below give 101.
void DeinterlacePicture(const BITMAPINFOHEADER* header, BYTE* bits, int parity) {
    if (!IsPlain24(header, bits))
        return;
    const int64_t height = PictureHeight(header);
    const size_t bytes = size_t(header->biWidth) * 3;
    for (int64_t y = (parity & 1) ? 0 : 1; y < height; y += 2) {
        BYTE* line = Line(header, bits, y);
        const BYTE* above = y > 0 ? Line(header, bits, y - 1) : nullptr;
        const BYTE* below = y + 1 < height ? Line(header, bits, y + 1) : nullptr;
        if (above && below) {
            // The sum is formed in unsigned, as two bytes can add up to 510.
            for (size_t i = 0; i < bytes; ++i)
                line[i] = BYTE((unsigned(above[i]) + below[i]) >> 1);
        } else if (above || below) {
            std::memcpy(line, above ? above : below, bytes);
        }
    }
}

// Damps the colour inside the ellipse inscribed in the rectangle, fully at the centre and fading
// out towards the edge. False means a wrong format or a rectangle that is empty or leaves the
// picture; such a rectangle is not clipped. Coordinates are pixels counted from the top left.
bool CorrectRedEye(const BITMAPINFOHEADER* header, BYTE* bits, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
    if (!IsPlain24(header, bits))
        return false;
    const int64_t width = header->biWidth, height = PictureHeight(header);
    // Right and bottom are exclusive: a region may reach the picture's last column and line.
    if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1 || x1 > width || y1 > height)
        return false;
    // Integer centre and radii: x from 10 to 20 gives cx 15 and rx 5. A region one pixel wide
    // gives rx 0, which must be caught before the divisions below.
    const int32_t cx = (x0 + x1) / 2, rx = cx - x0;
    const int32_t cy = (y0 + y1 - 1) / 2, ry = (y1 - y0 + 1) / 2;
    if (rx <= 0 || ry <= 0)
        return true;                            // an ellipse without inside
    static const double k[3] = {0.4, 0.5, 0.2}; // blue, green, red
    for (int32_t y = y0; y < y1; ++y) {
        BYTE* line = Line(header, bits, y);
        const double dy = double(y - cy) / ry;
        for (int32_t x = x0; x < x1; ++x) {
            const double dx = double(x - cx) / rx;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Pixels on the edge or beyond stay untouched; inside, d is the share of the old value
            // that remains.
            if (!(d < 1.0))
                continue;
            BYTE* p = line + size_t(x) * 3;
            const int m = std::min({p[0], p[1], p[2]});
            // Each channel's excess over the smallest one is scaled down, so grey pixels stay
            // grey. At the centre, blue 40, green 50 and red 200 have m 40 and become 40, 45 and
            // 72.
            for (int c = 0; c < 3; ++c)
                p[c] = BYTE(std::trunc(((p[c] - m) * k[c] + m) * (1.0 - d) + p[c] * d));
        }
    }
    return true;
}

// Fractions let a region marked at one size fit another: left 160 of 640 gives 0.25, which
// RelativeToRect turns into 320 at width 1280. A zero width or height gives four zeros instead of
// a division by zero.
void RectToRelative(double out[4], int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                    int32_t bottom) {
    if (width == 0 || height == 0) {
        out[0] = out[1] = out[2] = out[3] = 0.0;
        return;
    }
    out[0] = double(left) / width;
    out[1] = double(top) / height;
    out[2] = double(right) / width;
    out[3] = double(bottom) / height;
}

void RelativeToRect(RECT* out, int32_t width, int32_t height, const double region[4]) {
    if (!out)
        return;
    if (width == 0 || height == 0 || !region) {
        *out = RECT{0, 0, 0, 0};
        return;
    }
    *out = RECT{RoundToInt(region[0] * width, 0.5), RoundToInt(region[1] * height, 0.5),
                RoundToInt(region[2] * width, 0.5), RoundToInt(region[3] * height, 0.5)};
}

// A region that CorrectRedEye turns down is skipped and the remaining ones still run. Overlapping
// regions act one after the other on the same pixels.
void ApplyRedEyeRegionList(const BITMAPINFOHEADER* header, BYTE* bits, const double (*regions)[4],
                           int32_t count) {
    if (!IsPlain24(header, bits) || !regions)
        return;
    for (int32_t i = 0; i < count; ++i) {
        RECT r;
        RelativeToRect(&r, header->biWidth, int32_t(PictureHeight(header)), regions[i]);
        CorrectRedEye(header, bits, r.left, r.top, r.right, r.bottom);
    }
}

void ApplyRedEyeRegions(const BITMAPINFOHEADER* header, BYTE* bits, const PlayListEntry* object) {
    const RedEyeRegionList* list = g_regionList.load();
    if (!object || !list)
        return;
    if (list->copy) {
        // A copy taken at once, so a region added meanwhile waits for the next frame.
        std::unique_ptr<RedEyeRegion[]> regions;
        int32_t taken = 0;
        // Count and copy are two calls, so the list may grow in between: room for 3 and an answer
        // of 5 means another round with room for 5. With no regions the loop is not entered,
        // regions stays null and nothing is drawn.
        for (int32_t count = list->copy(object, nullptr, 0); count > 0;) {
            regions.reset(new (std::nothrow) RedEyeRegion[size_t(count)]);
            if (!regions)
                return;
            const int32_t now = list->copy(object, regions.get(), count);
            if (now <= count) {
                taken = std::max(now, 0);
                break;
            }
            count = now;
        }
        ApplyRedEyeRegionList(header, bits, regions.get(), taken);
        return;
    }
    // For lists that offer no copy. Pointer and count are fetched separately, so such a list must
    // not change while the regions are applied.
    if (list->count && list->regions)
        ApplyRedEyeRegionList(header, bits, list->regions(object), list->count(object));
}

// Null switches the region handling off: nothing is corrected and AddRedEyeRegion returns false
// until a list is set again.
void SetRedEyeRegionList(const RedEyeRegionList* list) {
    g_regionList.store(list);
}

const RedEyeRegionList* GetObjectRedEyeRegionList() {
    return &kObjectRegions;
}

// The effect is activated after the region is stored, so a refused region leaves the object
// unchanged.
bool AddRedEyeRegion(PlayListEntry* object, const double region[4]) {
    const RedEyeRegionList* list = g_regionList.load();
    if (!object || !region || !list || !list->add)
        return false;
    if (!list->add(object, region))
        return false;
    SFXSetActive(object, FX_RED_EYE_FILTER);
    object->ple_Flags |= PLE_CHANGED;
    return true;
}

// The filter goes passive even when no list is registered, so WantsRedEye no longer asks for a
// writeable frame.
void ClearRedEyeRegions(PlayListEntry* object) {
    if (!object)
        return;
    const RedEyeRegionList* list = g_regionList.load();
    if (list && list->clear)
        list->clear(object);
    SFXSetPassive(object, FX_RED_EYE_FILTER);
    object->ple_Flags |= PLE_CHANGED;
}

// Command numbers run parallel to the effect ids, so subtracting the offset gives the id. Commands
// outside the group's five ids are turned down by ToggleInGroup.
bool ToggleSymmetryCommand(PlayListEntry* object, ProjektInfo* arrangement, int32_t command) {
    return ToggleInGroup(object, arrangement, command - 33402, FX_SYM_VERT, FX_SYM_VERT + 4);
}

bool ToggleFalseColourCommand(PlayListEntry* object, ProjektInfo* arrangement, int32_t command) {
    return ToggleInGroup(object, arrangement, command - 33416, FX_FALSE_COL1, FX_FALSE_COL1 + 2);
}

// Turns the picture by the given quarter turns relative to its present rotation; negative counts
// turn back. An object with an active, positive width and height has its position rectangle turned
// along about the centre of the arrangement's picture, others change just their rotation bits.
bool RotatePictureObject(PlayListEntry* object, ProjektInfo* arrangement, int32_t quarterTurns) {
    if (!object || !arrangement || !(SampleKindOf(object) & (SI_VIDEO | SI_PICTURE)))
        return false;
    // Wraps within 0 to 3 through unsigned arithmetic: 3 plus 2 gives 1, and 0 plus -1 gives 3.
    const uint32_t turns = (uint32_t(quarterTurns) + (object->ple_FXFlags & 3u)) & 3u;
    auto setTurns = [&] {
        // A full turn changes nothing and keeps the cached bitmaps.
        if ((object->ple_FXFlags & 3u) != turns) {
            object->ple_FXFlags = (object->ple_FXFlags & ~3u) | turns;
            InvalidatePLEBitmapCache(object, PLE_BITMAPS_RED_EYE);
        }
    };
    const bool sized = object->ple_FXActive.IsSet(RFX_WIDTH) && object->ple_FXActive.IsSet(RFX_HEIGHT) &&
                       object->ple_FXValues[RFX_WIDTH] > 0 && object->ple_FXValues[RFX_HEIGHT] > 0;
    if (sized) {
        // The rectangle is read before the rotation bits change and written back after it, so that
        // the turn is applied to the position the object had before.
        DRECT rect;
        GetPLEPosRectForPI(&rect, object, arrangement, arrangement, object->ple_StartZeit);
        setTurns();
        DRECT turned;
        RotateRectQuarterTurnsAboutD(&turned, rect, uint32_t(quarterTurns) & 3u, arrangement->pi_Res[0] / 2.0,
                                     arrangement->pi_Res[1] / 2.0);
        SetPLEPosRectForPI(object, arrangement, arrangement, object->ple_StartZeit, turned);
    } else {
        setTurns();
    }
    DrawRealTimeBMPandAvi(arrangement, object->ple_StartZeit, 0);
    object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
    // Pushed after the object has its new rotation and rectangle.
    PushUndoProjekt(arrangement);
    IncProjektChangeCount(arrangement);
    return true;
}

// Extra zoom with which a rotated picture still covers its frame, 0 meaning none. Covering takes
// the scale cos a + sin a times the longer side over the shorter; 1 is subtracted and 8 percent
// added. Example: 10 degrees at 16:9 gives 0.174 / 0.5625 + 0.985 - 1 = 0.294, times 1.08 about
// 0.317.
double RotationCoverZoom(double angleDegrees, double width, double height) {
    if (std::fabs(angleDegrees) <= 1e-6 || std::fabs(width) <= 1e-6 || std::fabs(height) <= 1e-6)
        return 0.0;
    const double a = std::fabs(angleDegrees) * 0.017453292222222222;
    const double r = width / height;
    return (std::sin(a) / std::min(r, 1.0 / r) + std::cos(a) - 1.0) * 1.08;
}

// Puts an object back to its default effects: key bits, effect values and curves, volume, and
// finally tempo with the length that depends on it. keepKeys spares the key bits alone. The object
// is changed in place without an undo step or redraw, which ResetSelectedObjectsEffects does for
// its callers. False when the object has none of the three kinds.
bool ResetObjectEffects(PlayListEntry* object, bool keepKeys, ProjektInfo* arrangement) {
    const uint32_t kind = SampleKindOf(object);
    if (!object || !(kind & (SI_VIDEO | SI_PICTURE | SI_TITLE)))
        return false;
    // A comparison, not a bit test: a sample with further flags besides SI_TITLE takes the picture
    // branch.
    const bool title = kind == SI_TITLE;
    const uint32_t keyBits = 0x62007C00u, brightDark = 0x6000u;
    if (!keepKeys) {
        object->ple_PictureFlags3 &= ~0x3000u;
        if (title) {
            // Titles keep their 0x6000 bits when either is set and get 0x4000 otherwise; other
            // objects lose all key bits and get 0x400.
            object->ple_PictureFlags &= ~(keyBits & ~brightDark);
            if (!(object->ple_PictureFlags & brightDark))
                object->ple_PictureFlags |= 0x4000u;
        } else {
            object->ple_PictureFlags = (object->ple_PictureFlags & ~keyBits) | 0x400u;
        }
    }
    object->ple_PictureFlags &= ~(0x8000u | 0x80000000u);
    if (title)
        object->ple_PictureFlags |= 0x80000000u;
    object->ple_PictureFlags2 &= ~0x2000u;
    // Walks all effect ids but the plugin effect, which keeps its state. The curve has to go along
    // with the value, since the bit in ple_CurveActive and the list entry both refer to the id.
    for (EffectParamId id = 0; id < PLE_FX_COUNT; ++id) {
        if (id == FX_GENERAL_VFX_PLUGIN_EFFECT)
            continue;
        SFXSetPassive(object, id);
        const int32_t value = GetSFXDefaultValue(id, 0);
        SFXSetValue(object, id, value, 0);
        object->ple_CurveActive.AtomicClearBit(id);
        RemoveCurveFromList(&object->ple_CurveList, id);
    }
    object->ple_Volume = 0xFFFF;
    // Freed with the size and memory type given here and set to null, so the record keeps no
    // pointer to released memory.
    if (object->ple_Block768) {
        CoreFree(object->ple_Block768, 768, 38);
        object->ple_Block768 = nullptr;
    }
    // A tempo factor within a millionth of 1 counts as unstretched, and the object's length is
    // then left alone.
    const float factor = GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, arrangement);
    if (std::fabs(double(factor) - 1.0) >= 1e-6) {
        // The partner is looked up while both still span the same time.
        SampleInfo* track = arrangement ? FindTrackOfObjectIn(arrangement, object) : nullptr;
        PlayListEntry* partner = track ? FindAudioPartnerBelow(object, track, PARTNER_ALL, -1) : nullptr;
        SetPlayListEntryTSPSResParams(object, 1.0f, 0.0f, 516, arrangement);
        if (arrangement) {
            ApplyTimeFactor(arrangement, object, 1.0, false);
            // Measured after the object has its new length. If it now ends at 96000 and its
            // partner at 48000, the partner is extended by 48000; a difference beyond 32 bits is
            // left alone, because ExtendObjectEnd is given an int32_t.
            const int64_t delta = partner ? int64_t{object->ple_EndZeit} - partner->ple_EndZeit : 0;
            if (delta != 0 && delta >= INT32_MIN && delta <= INT32_MAX) {
                // The partner's sound is stretched along rather than cut or extended.
                const bool wasStretched = partner->ple_Flags & PLE_TIME_STRETCHED;
                partner->ple_Flags |= PLE_TIME_STRETCHED;
                ExtendObjectEnd(partner, int32_t(delta), arrangement);
                // The flag was borrowed for the call above and is taken back from a partner that
                // did not have it.
                if (!wasStretched)
                    partner->ple_Flags &= ~PLE_TIME_STRETCHED;
                partner->ple_Flags |= PLE_CHANGED;
            }
        }
    }
    NotifyObjectListenersEx(arrangement, object, PE_EFFECT_VALUE, 0);
    object->ple_Flags |= PLE_CHANGED;
    return true;
}

// Resets the selected objects on all tracks, then pushes one undo step for the whole command. True
// for any arrangement, even when nothing was selected.
bool ResetSelectedObjectsEffects(ProjektInfo* arrangement, bool keepKeys) {
    if (!arrangement)
        return false;
    for (auto* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); track;
         track = CountedListNext(track)) {
        // Cleared on each track, whether or not it holds a selected object.
        track->si_ChangeWords[0] = track->si_ChangeWords[1] = 0;
        bool marked = false;
        for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o))
            if ((o->ple_Flags & PLE_SELECTED) && ResetObjectEffects(o, keepKeys, arrangement))
                marked = true;
        if (marked)
            InvalidateTrackViews(track, -1);
    }
    PushUndoProjekt(arrangement);
    RedrawDirtyTrackViews(arrangement);
    // A negative range start is drawn as position 0.
    const int32_t start = GetRangeStartPos(arrangement);
    DrawRealTimeBMPandAvi(arrangement, start < 0 ? 0 : start, 0);
    return true;
}

void SetGroupedObjectsUpdater(GroupedObjectsUpdater updater) {
    g_groupUpdater.store(updater);
}

// The updater runs before the reset, so it still sees the object with its old effects. Key bits
// are reset too, as keepKeys is false.
void ResetGroupedObjectEffects(PlayListEntry* object, ProjektInfo* arrangement) {
    if (!object)
        return;
    if (GroupedObjectsUpdater update = g_groupUpdater.load())
        update(arrangement, object);
    ResetObjectEffects(object, false, arrangement);
}
