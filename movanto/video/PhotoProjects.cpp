/*
 * Creates, duplicates and frees the projects that each stand for one picture, and answers
 * questions about size, alpha, preview, JPEG export and quarter turns for the objects using them.
 * The picture data hangs on the project as a BMPObject, which the functions look up anew when they
 * need it and without which they mostly return null, zero or false. Creating or duplicating a
 * project first installs a hook, so that the model's freeing of a project also frees its BMPObject
 * and its DrawDib handle. The handle map is shared under one mutex, while the photo length and the
 * disc marker are atomics.
 */
#include "video/PhotoProjects.h"

#include "frames/PhotoFrames.h"
#include "frames/PictureFiles.h"

#include "video/ChangedFiles.h"
#include "video/JpxEngine.h"
#include "video/VideoEngine.h"
#include "video/bm_project.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <uuids.h>
#include <vfw.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr int kBitmapMemory = 17;

std::atomic<int32_t> g_photoLength{0};
std::atomic<void (*)(ProjektInfo*)> g_discMarker{nullptr};

// The DrawDib handles of the previews, kept per bitmap project and closed with it.
std::mutex g_drawLock;
// Callers must hold g_drawLock for as long as they use the map or an iterator into it.
std::map<const ProjektInfo*, HDRAWDIB>& DrawHandles() {
    static std::map<const ProjektInfo*, HDRAWDIB> handles;
    return handles;
}

void ForgetFreedBitmapProject(ProjektInfo* project) {
    FreeBMPObject(project);
}

void HookProjectFreeing() {
    // The initialiser of a local static runs once, even with several threads, so the hook is
    // registered a single time however many projects are made.
    static const bool hooked = AddProjektFreedHook(&ForgetFreedBitmapProject);
    (void)hooked;
}

// Gives an empty string for a null project or one without a file name. The buffer has to hold
// MAX_PATH characters.
void ProjectPicturePath(char* path, const ProjektInfo* project) {
    path[0] = '\0';
    if (project && project->pi_FileName[0])
        CombinePath(path, project->pi_DirName, project->pi_FileName);
}

void SplitPath(const char* path, char* folder, char* name) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // Both kinds of separator are accepted and the later one counts: "C:\pics/a.jpg" splits into
    // "C:\pics" and "a.jpg". The separator itself is dropped, and a path without one gives an
    // empty folder.
    if (back && (!slash || back > slash))
        slash = back;
    if (slash) {
        const size_t n = std::min<size_t>(size_t(slash - path), MAX_PATH - 1);
        std::memcpy(folder, path, n);
        folder[n] = '\0';
        SafeStrCopy(name, slash + 1, MAX_PATH);
    } else {
        folder[0] = '\0';
        SafeStrCopy(name, path, MAX_PATH);
    }
}

void SetPicturePath(ProjektInfo* project, const char* path) {
    project->pi_Picture.pd_Kind = PICTURE_KIND_FILE;
    SafeStrCopy(project->pi_Picture.pd_Path, path, int(sizeof project->pi_Picture.pd_Path));
}

void CopyPictureDescription(ProjektInfo* to, const ProjektInfo* from) {
    const PictureDescription& src = from->pi_Picture;
    PictureDescription& dst = to->pi_Picture;
    void* thumbnail = nullptr;
    // The thumbnail is duplicated before the destination is touched, because each project must own
    // its own block.
    if (src.pd_Thumbnail && src.pd_ThumbnailLength > 0) {
        thumbnail = CoreAlloc(size_t(src.pd_ThumbnailLength), TMemoryType(src.pd_ThumbnailType));
        if (thumbnail)
            std::memcpy(thumbnail, src.pd_Thumbnail, size_t(src.pd_ThumbnailLength));
    }
    // The old block has to be freed with its own length and type, so this comes before the
    // assignment that overwrites both.
    if (dst.pd_Thumbnail)
        CoreFree(dst.pd_Thumbnail, dst.pd_ThumbnailLength, TMemoryType(dst.pd_ThumbnailType));
    // The assignment also copies the source's thumbnail pointer. The next line replaces it,
    // otherwise both projects would free the same block.
    dst = src;
    dst.pd_Thumbnail = thumbnail;
    // When there was no thumbnail, or no memory for it, the length goes to 0 to match the null
    // pointer; the rest of the description is still copied.
    if (!thumbnail)
        dst.pd_ThumbnailLength = 0;
}

ProjektInfo* NewBitmapProject(const char* folder, const char* name, int32_t rate, int32_t length) {
    return NewMediaFileProjekt(folder, name, rate, length, SI_PICTURE);
}

// The render of the object alone for BitmapToJPEG: RGB24 frames of a private pool.
struct ObjectRender {
    PlayListEntry* object;
};

IWOXVideoFrame* RenderObjectAlone(void* context, int64_t position, LONG width, LONG height) {
    auto* render = static_cast<ObjectRender*>(context);
    // The callback receives a 64-bit position, but the object's render takes 32 bits, so larger
    // values are refused instead of being cut off.
    if (position < 0 || position > INT32_MAX || width <= 0 || height <= 0)
        return nullptr;
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(CreateVideoAllocator(&allocator, "BitmapToJPEG")) || !allocator)
        return nullptr;
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{width, height}, -1.0, width);
    IWOXVideoFrame* frame =
        GetPLEVideoFrameAtPosition(render->object, int32_t(position), &request, 5, allocator);
    allocator->Release();
    return frame;
}

} // namespace

// ---- Bitmap projects ----------------------------------------------------------------------------

BMPObject* GetBMPObject(const ProjektInfo* project) {
    return project ? FindBMPObject(project) : nullptr;
}

ProjektInfo* CreateBMPProject(const char* picturePath, ProjektInfo* reference, DWORD options) {
    // The length limit guarantees that the folder and name buffers below take both parts of the
    // path without shortening.
    if (!picturePath || !*picturePath || std::strlen(picturePath) >= MAX_PATH)
        return nullptr;
    HookProjectFreeing();
    char folder[MAX_PATH], name[MAX_PATH];
    SplitPath(picturePath, folder, name);
    // A path that ends in a separator names a folder, not a picture.
    if (!name[0])
        return nullptr;
    // The project takes the sample rate of the reference arrangement, and the default rate when
    // there is no reference or its rate is not positive.
    const int32_t rate =
        reference && reference->pi_Periods > 0 ? reference->pi_Periods : GetDefaultSampleRate();
    ProjektInfo* project = NewBitmapProject(folder, name, rate, GetDefaultPhotoDuration(reference));
    if (!project)
        return nullptr;
    BMPObject* object = CreateBMPObject(picturePath, options);
    if (!object) {
        // Nothing is attached to the project yet, so deleting it undoes everything done so far.
        DeleteProjekt(project);
        return nullptr;
    }
    AttachBMPObject(project, object);
    SetPicturePath(project, picturePath);
    // The stored resolution is that of the picture as it lies in the file; quarter turns belong to
    // the objects and are applied in GetPLEBitmapSize.
    const SIZE size = object->SourceSize();
    project->pi_Res[0] = size.cx;
    project->pi_Res[1] = size.cy;
    // The time the picture was read at: a later write to the file makes it read again.
    NoteMediaFileTime(project);
    // A picture with a JPEG 2000 side file keeps its engine session open with the project.
    AddRefJPXSession(project);
    return project;
}

ProjektInfo* DuplicateBMPProject(ProjektInfo* project, ProjektInfo** holder) {
    BMPObject* source = GetBMPObject(project);
    if (!source) {
        TraceLog("DuplicateBMPProject called for a project without a BMP object\n");
        return nullptr;
    }
    HookProjectFreeing();
    ProjektInfo* copy =
        NewBitmapProject(project->pi_DirName, project->pi_FileName, project->pi_Periods, project->pi_Size);
    if (!copy)
        return nullptr;
    BMPObject* object = source->Duplicate();
    if (!object) {
        DeleteProjekt(copy);
        return nullptr;
    }
    object->DropSourceEntries();
    AttachBMPObject(copy, object);
    copy->pi_SampleFlags = project->pi_SampleFlags;
    copy->pi_Flags = project->pi_Flags;
    CopyPictureDescription(copy, project);
    copy->pi_Res[0] = project->pi_Res[0];
    copy->pi_Res[1] = project->pi_Res[1];
    copy->pi_AspectRatio = project->pi_AspectRatio;
    copy->pi_FrameRate = project->pi_FrameRate;
    SetProjektChangeCount(copy, 0);
    // The pointer is loaded once into a local, so that another thread resetting the marker cannot
    // make it null between the test and the call.
    if (auto marker = g_discMarker.load(std::memory_order_acquire))
        marker(copy);
    // The holder receives the same pointer that is returned, not a second project.
    if (holder)
        *holder = copy;
    return copy;
}

void FreeBMPObject(ProjektInfo* project) {
    if (!project)
        return;
    {
        // The handle goes before the BMPObject is looked up, so a project without one still loses
        // its map entry. That matters because the map is keyed by address, and a later project
        // could be given the same one. The lock ends with this block.
        std::lock_guard<std::mutex> lock(g_drawLock);
        auto it = DrawHandles().find(project);
        if (it != DrawHandles().end()) {
            DrawDibClose(it->second);
            DrawHandles().erase(it);
        }
    }
    BMPObject* object = FindBMPObject(project);
    if (!object)
        return;
    // Detaching comes first, so that lookups no longer find an object about to be freed. It also
    // makes a second call harmless, for instance from the freed hook after an explicit call: the
    // lookup then gives null and the function returns.
    AttachBMPObject(project, nullptr);
    object->Clear();
    FreeBMPObject(object);
}

bool IsBitmapObject(const PlayListEntry* object) {
    return GetPLEBMPObject(object) != nullptr;
}

BMPObject* GetPLEBMPObject(const PlayListEntry* object) {
    if (!object || !object->ple_Sample || !object->ple_PI)
        return nullptr;
    // The project alone does not decide: the object's sample must also be flagged as a picture or
    // a title, or the result is null even when the project has a BMPObject.
    if (!(object->ple_Sample->si_Flags & (SI_PICTURE | SI_TITLE)))
        return nullptr;
    return FindBMPObject(object->ple_PI);
}

namespace {

// The source size of the object, read from the file when unknown and allowed.
SIZE SourceSizeOf(BMPObject* object, bool allowRead) {
    // The size is sought in order of cost: the value already known, then the file's header, then a
    // full load of the source. Without allowRead the known value is returned as it is, possibly
    // zero.
    SIZE size = object->SourceSize();
    if ((size.cx > 0 && size.cy > 0) || !allowRead)
        return size;
    // Generated pictures are not read from a file, so they go straight on to the full load below.
    if (!(object->Flags() & BMPOBJ_GENERATED) && !object->FileName().empty()) {
        BITMAPINFOHEADER* header = nullptr;
        DWORD flags = PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_QUIET;
        if (LoadImageFileToDIB(&header, nullptr, object->FileName().c_str(), &flags) && header) {
            // The flag word is read again after the call: the header-only bit tells whether a bare
            // header or a whole DIB came back, and the two are freed in different ways.
            if (flags & PICTURE_LOAD_HEADER_ONLY) {
                // A top-down DIB has a negative height, so -1080 is stored as 1080.
                object->SetSourceSize(header->biWidth, std::abs(header->biHeight));
                CoreFree(header, sizeof(BITMAPINFOHEADER), TMemoryType(kBitmapMemory));
            } else {
                object->SetSourceSize(header->biWidth, std::abs(header->biHeight));
                FreePictureDIB(header);
            }
        }
    }
    size = object->SourceSize();
    if (size.cx <= 0 || size.cy <= 0) {
        // The frame is released at once because only the source size is wanted, which is read
        // again from the object afterwards.
        if (IWOXVideoFrame* frame = LoadSourceEntry(object, false, 0, 0, -1.0))
            frame->Release();
        size = object->SourceSize();
    }
    if (size.cx <= 0 || size.cy <= 0) {
        TraceLog("%s(%ld) WARNING:  bitmap source resolution requested but could not be read\n", __FILE__,
                 int32_t(__LINE__));
        return SIZE{0, 0};
    }
    return size;
}

} // namespace

bool GetPLEBitmapSize(SIZE* size, PlayListEntry* object, int32_t kind, bool allowRead) {
    if (!size)
        return false;
    *size = SIZE{0, 0};
    BMPObject* cache = GetPLEBMPObject(object);
    if (!cache)
        return false;
    SIZE s = SourceSizeOf(cache, allowRead);
    if (s.cx <= 0 || s.cy <= 0)
        return false;
    // Only kind 5 asks for the size as turned: 4000 x 3000 with one or three quarter turns becomes
    // 3000 x 4000, with two it stays as it is.
    if (kind == 5 && IsQuarterTurnOdd(GetPhotoRotation(object)))
        s = SIZE{s.cy, s.cx};
    *size = s;
    return true;
}

bool GetBMPProjectSourceSize(SIZE* size, ProjektInfo* project) {
    if (!size)
        return false;
    *size = SIZE{0, 0};
    BMPObject* cache = GetBMPObject(project);
    if (!cache)
        return false;
    *size = SourceSizeOf(cache, true);
    return size->cx > 0 && size->cy > 0;
}

bool HasPLEBitmapAlpha(const PlayListEntry* object) {
    BMPObject* cache = GetPLEBMPObject(object);
    // This tests the flag recorded in the cache and loads nothing.
    return cache && (cache->Flags() & BMPOBJ_ALPHA);
}

bool HasBMPProjectAlpha(const ProjektInfo* project) {
    BMPObject* cache = GetBMPObject(project);
    return cache && (cache->Flags() & BMPOBJ_ALPHA);
}

IWOXVideoFrame* GetBMPProjectSourceFrame(ProjektInfo* project) {
    BMPObject* cache = GetBMPObject(project);
    if (!cache)
        return nullptr;
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_SOURCE;
    if (FAILED(GetBitmapFrame(cache, &frame, &mask, nullptr, 0, 0, 0, 0)))
        return nullptr;
    return frame;
}

// True means that a new source was rendered. False covers both a fitting source that already
// exists and a failure, so it cannot be taken as an error by itself.
bool PrepareGeneratedBitmap(PlayListEntry* object, SIZE outputSize, double outputAspect) {
    BMPObject* cache = GetPLEBMPObject(object);
    if (!cache || !(cache->Flags() & BMPOBJ_GENERATED))
        return false;
    bool matched = false;
    cache->ForEachEntry([&](BMPCacheEntry* entry) {
        // Source entries, with or without the prefx bit, and those with the render bit depend on
        // the output size and are checked. Entries of other kinds are passed over and stay in the
        // cache.
        const bool source = entry->mask == BMPCACHE_SOURCE ||
                            entry->mask == (BMPCACHE_SOURCE | BMPCACHE_PREFX) ||
                            (entry->mask & BMPCACHE_RENDER);
        if (!source)
            return true;
        // With an output of 1280 x 720, an entry of 1920 x 1080 is removed, while one of 1280 x
        // 720 with the same aspect is kept and makes a new render unnecessary. The tolerance
        // absorbs rounding in the aspect value.
        if (entry->width == outputSize.cx && entry->height == outputSize.cy &&
            std::fabs(entry->aspect - outputAspect) <= 1e-6)
            matched = true;
        else
            cache->RemoveEntry(entry);
        return true;
    });
    if (matched)
        return false;
    IWOXVideoFrame* frame = LoadSourceEntry(cache, true, outputSize.cx, outputSize.cy, outputAspect);
    if (!frame)
        return false;
    frame->Release();
    return true;
}

bool DrawBMPProjectPreview(HDC dc, PlayListEntry* object, const RECT& destination) {
    BMPObject* cache = GetPLEBMPObject(object);
    const LONG w = destination.right - destination.left, h = destination.bottom - destination.top;
    if (!dc || !cache || w <= 0 || h <= 0)
        return false;
    // The object's quarter turns are already in this frame, so the drawing below only has to fit
    // it to the destination.
    IWOXVideoFrame* frame = GetTurnedPictureFrame(cache, GetPhotoRotation(object), SIZE{w, h}, SIZE{w, h}, 0);
    if (!frame)
        return false;
    HDRAWDIB handle = nullptr;
    {
        // The lock covers the lookup and the opening, so two previews of one project cannot both
        // open a handle. A failed open is not stored, and the next preview tries again.
        std::lock_guard<std::mutex> lock(g_drawLock);
        auto& handles = DrawHandles();
        auto it = handles.find(object->ple_PI);
        if (it == handles.end()) {
            handle = DrawDibOpen();
            if (handle)
                handles[object->ple_PI] = handle;
        } else {
            handle = it->second;
        }
    }
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    // The handle is not closed after drawing; it stays in the map for the next preview until
    // FreeBMPObject closes it.
    const bool drawn =
        handle && header &&
        DrawDibDraw(handle, dc, destination.left, destination.top, w, h, header, frame->GetBits(), 0, 0,
                    header->biWidth, std::abs(header->biHeight), DDF_BACKGROUNDPAL);
    frame->Release();
    return drawn;
}

// ---- Picture files of objects -------------------------------------------------------------------

bool IsObjectJpegPictureFile(const PlayListEntry* object, int64_t sizeLimit, bool jpegOnly) {
    if (!object || !object->ple_PI || !object->ple_PI->pi_DirName[0] || !object->ple_PI->pi_FileName[0])
        return false;
    char path[MAX_PATH];
    ProjectPicturePath(path, object->ple_PI);
    return IsJpegPictureFile(path, sizeLimit, jpegOnly);
}

bool BitmapObjectToJPEG(PlayListEntry* object, const char* jpegPath, int64_t byteLimit, LONG targetWidth,
                        LONG targetHeight, int64_t position) {
    // Both a folder and a file name are required, because the path handed to BitmapToJPEG is built
    // from the two.
    if (!object || !object->ple_PI || !object->ple_PI->pi_DirName[0] || !object->ple_PI->pi_FileName[0])
        return false;
    char path[MAX_PATH];
    ProjectPicturePath(path, object->ple_PI);
    // The context and the render description live on this stack frame, so the callback may be used
    // only until BitmapToJPEG returns.
    ObjectRender context{object};
    PhotoObjectRender render;
    render.quarterTurns = GetPhotoRotation(object);
    render.cache = GetPLEBMPObject(object);
    render.render = &RenderObjectAlone;
    render.context = &context;
    return BitmapToJPEG(path, jpegPath, byteLimit, targetWidth, targetHeight, &render, position);
}

// ---- Rotation of photo objects ------------------------------------------------------------------

bool IsPhotoObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & SI_PICTURE);
}

bool IsRotatedPhotoObject(const PlayListEntry* object) {
    return IsPhotoObject(object) && (object->ple_FXFlags & PLE_FX_ROTATION_MASK) != 0;
}

int GetPhotoRotation(const PlayListEntry* object) {
    // The masked bits are used as the number of quarter turns without a shift, and
    // SetPhotoRotation writes them the same way.
    return IsRotatedPhotoObject(object) ? int(object->ple_FXFlags & PLE_FX_ROTATION_MASK) : 0;
}

double GetPhotoRotationAngle(const PlayListEntry* object) {
    return double(QuarterTurnsToDegrees(GetPhotoRotation(object)));
}

bool SetPhotoRotation(PlayListEntry* object, int quarterTurns) {
    if (!IsPhotoObject(object))
        return false;
    const uint32_t bits = uint32_t(quarterTurns) & PLE_FX_ROTATION_MASK;
    // An unchanged rotation returns false before the invalidation, so the cached frames survive
    // and the object is not marked as changed.
    if ((object->ple_FXFlags & PLE_FX_ROTATION_MASK) == bits)
        return false;
    object->ple_FXFlags = (object->ple_FXFlags & ~PLE_FX_ROTATION_MASK) | bits;
    // Frames cached with the old rotation no longer fit. As the kind is not 1,
    // InvalidatePhotoObjectCache marks the object as changed too.
    InvalidatePLEBitmapCache(object, 2);
    return true;
}

int QuarterTurnsToDegrees(int quarterTurns) {
    // The mask wraps counts outside 0 to 3, negative ones included: 5 gives 90 degrees and -1
    // gives 270.
    return (quarterTurns & 3) * 90;
}

bool IsQuarterTurnOdd(int quarterTurns) {
    // Testing the bit also works for negative counts, where a remainder by 2 would be -1.
    return (quarterTurns & 1) != 0;
}

bool IsPortraitAfterRotation(LONG width, LONG height, const PlayListEntry* object) {
    if (!object)
        return false;
    return IsPortraitAfterRotation(width, height, GetPhotoRotation(object));
}

// ---- Default photo length -----------------------------------------------------------------------

void SetDefaultPhotoLengthSetting(int32_t value) {
    g_photoLength.store(value, std::memory_order_release);
}

int32_t GetDefaultPhotoLengthSetting() {
    return g_photoLength.load(std::memory_order_acquire);
}

// A positive setting counts seconds, a negative one video frames, and 0 stands for 10 seconds. At
// a rate of 48000, a setting of 5 gives 240000 samples, while -25 gives the length of 25 frames.
int32_t GetDefaultPhotoDuration(const ProjektInfo* project) {
    if (!project)
        project = GetCurrentArrangement();
    int32_t setting = GetDefaultPhotoLengthSetting();
    if (setting == 0)
        setting = 10;
    int64_t samples;
    if (setting > 0) {
        const int32_t rate =
            project && project->pi_Periods > 0 ? project->pi_Periods : GetDefaultSampleRate();
        samples = int64_t(std::llround(MsToSamples(rate, double(setting) * 1000.0)));
    } else {
        samples = VipFramesToSamples(project, -double(setting));
    }
    // The sum is kept in 64 bits up to here because long settings exceed the result type: 50000
    // seconds at 48000 are 2400000000 samples, which is cut to INT32_MAX.
    return int32_t(std::clamp<int64_t>(samples, 0, INT32_MAX));
}

// Null switches the marking off, as DuplicateBMPProject tests the pointer before calling it. The
// release store pairs with the acquire load there.
void SetBMPProjectDiscMarker(void (*marker)(ProjektInfo* project)) {
    g_discMarker.store(marker, std::memory_order_release);
}
