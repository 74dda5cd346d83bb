// Title object operations and the registration of the title code.
#include "titles/TitleObjects.h"
#include "audio/TransportServices.h"
#include "preview/MediaFilePreview.h"

#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectParams.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "video/ObjectFrames.h"
#include "video/PhotoProjects.h"
#include "frames/PhotoCache.h"
#include "frames/PreviewGeometry.h"
#include "frames/PhotoFrames.h"
#include "titles/TitleRender.h"
#include "titles/TitleFiles.h"
#include "titles/TitleProjects.h"
#include "titles/TitlePlacement.h"
#include "titles/TtlTitleEditor.h"
#include "video/JpxEngine.h"
#include "model/ObjectSearch.h"
#include "objects/SizePositionConversion.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

bool IsTitle(const PlayListEntry* o) {
    return modelwalk::IsKind(o, SI_TITLE);
}

// Every field but the size, the text and the flag word.
void CopyFields(TitleRecord* to, const TitleRecord& from) {
    char* const rtf = to->rtf;
    const int32_t length = to->rtfLength, position = to->readPosition, size = static_cast<int32_t>(to->size);
    const uint32_t flags = to->flags;
    *to = from;
    to->rtf = rtf;
    to->rtfLength = length;
    to->readPosition = position;
    to->size = static_cast<uint32_t>(size);
    to->flags = flags;
}

// ---- the project files' title chunks ----

bool TakeTitleChunk(PlayListEntry* object, FOURCC id, const void* payload, uint32_t size) {
    if (!IsTitle(object))
        return false;
    if (id == CKID_titl) {
        TitleRecord stored;
        UnpackTitleRecord(static_cast<const uint8_t*>(payload), size, &stored);
        CopyTitleRecordIn(object, stored, false);
        return GetTitleRecord(object) != nullptr;
    }
    if (!GetTitleRecord(object) && !CreateTitleRecord(object))
        return false;
    return SetTitleRecordText(GetTitleRecord(object), payload, static_cast<int32_t>(size));
}

bool GiveTitleChunk(const PlayListEntry* object, FOURCC id, std::vector<uint8_t>* payload) {
    const TitleRecord* r = IsTitle(object) ? GetTitleRecord(object) : nullptr;
    if (!r)
        return false;
    if (id == CKID_titl) {
        payload->assign(kTitleRecordFileSize, 0);
        PackTitleRecord(*r, payload->data());
        return true;
    }
    if (!r->rtf || r->rtfLength <= 0)
        return false;
    payload->assign(r->rtf, r->rtf + r->rtfLength);
    return true;
}

void TitleObjectRead(PlayListEntry* object, ProjektInfo* arrangement, const char* fileName) {
    if (!IsTitle(object) || !GetTitleRecord(object))
        return;
    // The title's project holds the generated picture the video engine shows: rendered by the
    // title code for each output.
    AttachGeneratedTitlePicture(object->ple_PI);
    if (GetTitleFileKind(fileName) == 2)
        SetTitleFileText(arrangement, object, fileName);
    ApplyTitleAlignment(object);
}

void TitleRecordReplaced(PlayListEntry* object, const char*) {
    InvalidatePLEBitmapCache(object, PLE_BITMAPS_ALL);
}

void ReleaseTitle(PlayListEntry* object) {
    FreeTitleRecord(object);
}

bool DuplicateTitle(PlayListEntry* target, const PlayListEntry* source) {
    // Objects without a record (a title not read yet) copy without one.
    return !GetTitleRecord(source) || DuplicateTitleRecord(target, source);
}

// ---- generated pictures ----

bool UsesPicture(const PlayListEntry* o, const void* picture) {
    return IsTitle(o) && o->ple_PI && GetBMPObject(o->ple_PI) == picture;
}

// The picture of the title whose project holds the generated picture, rendered on the calling
// thread (a render thread or a cache worker) with its own hidden edit.
// A rendered title is kept inside its area on the GUI thread, after the render: the placement is
// the model's, edited on the GUI thread alone, and a change of it inside the cache's load (on
// the GUI thread too) would release the entry being made. The notice window is made at
// registration.
struct PendingKeep {
    PlayListEntry* object;
    int64_t id;
    SIZE frame;
    double aspect;
};
const char kKeepNoticeClass[] = "MovantoTitleNotices";
constexpr UINT kKeepNotice = WM_APP + 0x31;
std::mutex g_KeepLock;
std::vector<PendingKeep> g_PendingKeeps; // GUI thread only
std::atomic<HWND> g_KeepWindow{nullptr};

void DeliverPendingKeeps() {
    std::vector<PendingKeep> pending;
    {
        std::lock_guard<std::mutex> lock(g_KeepLock);
        pending.swap(g_PendingKeeps);
    }
    for (const PendingKeep& k : pending)
        // Only objects still in an open arrangement, and not a newer object at the same address.
        if (FindArrangementOfObject(k.object) && k.object->ple_ID == k.id && GetTitleRecord(k.object))
            KeepTitleInArea(k.object, k.frame, k.aspect);
}

LRESULT CALLBACK KeepNoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kKeepNotice) {
        DeliverPendingKeeps();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void KeepRenderedTitleInArea(PlayListEntry* title, LONG width, LONG height, double aspect) {
    if (!IsObjectEffectActive(title, RFX_ANTI_CROPPING, 0))
        return;
    HWND w = g_KeepWindow.load();
    if (!w)
        return;
    bool first;
    {
        std::lock_guard<std::mutex> lock(g_KeepLock);
        first = g_PendingKeeps.empty();
        g_PendingKeeps.push_back(PendingKeep{title, title->ple_ID, SIZE{width, height}, aspect});
    }
    if (first)
        PostMessageA(w, kKeepNotice, 0, 0);
}

// The caption of a JPEG 2000 picture (its side file's heading and text) becomes a ticker over
// the picture from the ticker template; nothing when the picture has no caption to read.
void MakeTitleFromJpxCaption(PlayListEntry* object, const char* /*sideFile*/, uint32_t /*argument*/) {
    char heading[96] = {};
    std::vector<char> body(4096, '\0');
    if (!object || FAILED(GetJpxCaption(object, heading, body.data(), static_cast<uint32_t>(body.size()))))
        return;
    std::string text(heading, strnlen(heading, sizeof heading));
    const std::string rest(body.data(), strnlen(body.data(), body.size()));
    if (!rest.empty())
        text += text.empty() ? rest : "\n" + rest;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    if (ProjektInfo* a = FindArrangementOfObject(object))
        CreateTitleFromText(a, text.c_str(), "ticker1.tfx", object->ple_StartZeit);
}

IWOXVideoFrame* RenderGeneratedPicture(BMPObject* picture, LONG width, LONG height, double aspect) {
    PlayListEntry* title = FindTitleObject(&UsesPicture, picture);
    if (!title)
        return nullptr;
    IWOXVideoFrame* frame = CreateBitmapFromRTF(title, width, height, aspect, nullptr);
    if (frame)
        KeepRenderedTitleInArea(title, width, height, aspect);
    return frame;
}

// ---- the preview player ----

struct Preview {
    std::string fileName;
    PlayListEntry* object = nullptr;
    bool owns = false;
    bool running = false;
    UINT_PTR timer = 0;
    int32_t counter = 0;
    double rate = 25.0;
};
Preview g_Preview; // GUI thread only

std::string SourceFileName(const PlayListEntry* o) {
    return o && o->ple_PI ? std::string(o->ple_PI->pi_FileName, strnlen(o->ple_PI->pi_FileName, 260)) : std::string();
}

void FreePreviewObject(PlayListEntry* o) {
    if (!o)
        return;
    if (o->ple_Sample)
        UnLockSample(o->ple_Sample);
    FreePlayListEntry(o);
}

void CALLBACK PreviewTimer(HWND, UINT, UINT_PTR, DWORD) {
    StepTitlePreview();
}

} // namespace

void CopyTitleRecordIn(PlayListEntry* object, const TitleRecord& stored, bool withText) {
    if (!object || (!GetTitleRecord(object) && !CreateTitleRecord(object)))
        return;
    TitleRecord* r = GetTitleRecord(object);
    r->size = stored.size;
    if (withText)
        SetTitleRecordText(r, stored.rtf, stored.rtfLength);
    CopyFields(r, stored);
    r->flags = (r->flags & 0xFF000000u) | (stored.flags & 0x00FFFFFFu);
}

void CopyTitleRecordOut(const PlayListEntry* object, TitleRecord* stored, bool withText) {
    const TitleRecord* r = GetTitleRecord(object);
    if (!r || !stored)
        return;
    stored->size = r->size;
    if (withText)
        SetTitleRecordText(stored, r->rtf, r->rtfLength);
    CopyFields(stored, *r);
    stored->flags = r->flags;
}

void CopyTitleSettings(PlayListEntry* target, const PlayListEntry* source) {
    if (!IsTitle(target) || !IsTitle(source) || target == source)
        return;
    const TitleRecord* from = GetTitleRecord(source);
    // A new record of the target's own: its old one (never the source's) goes.
    if (!CreateTitleRecord(target))
        return;
    TitleRecord* to = GetTitleRecord(target);
    if (from) {
        SetTitleRecordText(to, from->rtf, from->rtfLength);
        // Words 4 to 13 (offsets 16 to 52, the flags among them) and the effect settings.
        std::memcpy(to->kept16, from->kept16, sizeof to->kept16);
        to->monitorHeight = from->monitorHeight;
        to->monitorWidth = from->monitorWidth;
        std::memcpy(to->kept32, from->kept32, sizeof to->kept32);
        to->flags = from->flags;
        std::memcpy(to->kept44, from->kept44, sizeof to->kept44);
        to->moveStepX = from->moveStepX;
        to->shadowColour = from->shadowColour;
        to->shadowY = from->shadowY;
        to->shadowX = from->shadowX;
        to->depth3DX = from->depth3DX;
        to->outlineColour = from->outlineColour;
        to->outlineWidth = from->outlineWidth;
        to->outlineFilled = from->outlineFilled;
        to->colour3D = from->colour3D;
        to->depth3DY = from->depth3DY;
    }
    for (EffectParamId id : {EffectParamId{RFX_X_POSITION}, EffectParamId{RFX_Y_POSITION}}) {
        const int32_t value = SFXGetValue(source, id, nullptr);
        SFXSetValue(target, id, value, 0);
    }
}

uintptr_t PlayTitlePreview(PlayListEntry* object, bool ownsObject) {
    if (!object)
        return 0;
    StopTitlePreview();
    const std::string name = SourceFileName(object);
    if (!g_Preview.fileName.empty() && strcasecmp(name.c_str(), g_Preview.fileName.c_str()) == 0) {
        // The same template again: the preview stops, and the object handed over goes.
        g_Preview.fileName.clear();
        if (ownsObject)
            FreePreviewObject(object);
        return 0;
    }
    g_Preview.fileName = name;
    g_Preview.object = object;
    g_Preview.owns = ownsObject;
    g_Preview.counter = 0;
    g_Preview.rate = GetCurrentFrameRate();
    if (!(g_Preview.rate > 0))
        g_Preview.rate = 25.0;
    g_Preview.running = true;
    const UINT period = static_cast<UINT>(std::lround(1000.0 / g_Preview.rate));
    g_Preview.timer = SetTimer(nullptr, 0, period ? period : 1, PreviewTimer);
    return g_Preview.timer ? g_Preview.timer : 1;
}

void StepTitlePreview() {
    PlayListEntry* o = g_Preview.object;
    if (!g_Preview.running || !o)
        return;
    const double periods = o->ple_PI && o->ple_PI->pi_Periods > 0 ? o->ple_PI->pi_Periods : 48000.0;
    const auto position = static_cast<int32_t>((periods * g_Preview.counter + g_Preview.rate / 2) / g_Preview.rate);
    if (position > o->ple_EndZeit - o->ple_StartZeit) {
        StopTitlePreview();
        return;
    }
    ++g_Preview.counter;
    DrawPLEFrameToOutput(o, o->ple_StartZeit + position, 0);
}

void StopTitlePreview() {
    if (!g_Preview.running) {
        g_Preview.fileName.clear();
        return;
    }
    if (g_Preview.timer)
        KillTimer(nullptr, g_Preview.timer);
    g_Preview.timer = 0;
    g_Preview.running = false;
    if (g_Preview.owns)
        FreePreviewObject(g_Preview.object);
    g_Preview.object = nullptr;
    g_Preview.owns = false;
}

bool IsTitlePreviewRunning() {
    return g_Preview.running;
}

int32_t GetTitlePreviewFrameCount() {
    return g_Preview.counter;
}

namespace {

// An old file's title rendered for the arrangement's frame while the file is read: its picture
// is attached first when the reader has not done so yet.
void PrepareOldTitleForFrame(PlayListEntry* object, ProjektInfo* arrangement) {
    if (!IsTitle(object) || !GetTitleRecord(object) || !object->ple_PI || !arrangement)
        return;
    AttachGeneratedTitlePicture(object->ple_PI);
    const SIZE frame{arrangement->pi_Res[0], arrangement->pi_Res[1]};
    const double a = GetSampleAspectRatio(arrangement);
    if (frame.cx > 0 && frame.cy > 0)
        PrepareGeneratedBitmap(object, frame, a > 0.0 ? a : double(frame.cx) / frame.cy);
}

} // namespace

void RegisterTitleServices() {
    ObjectPartServices parts = GetObjectPartServices();
    parts.releaseTitle = &ReleaseTitle;
    parts.duplicateTitle = &DuplicateTitle;
    SetObjectPartServices(&parts);
    static const TitleChunkHooks hooks = {&TakeTitleChunk, &GiveTitleChunk, &TitleRecordReplaced, &TitleObjectRead};
    SetTitleChunkHooks(&hooks);
    SetGeneratedPictureSource(&RenderGeneratedPicture);
    SetJpxCaptionTitleMaker(&MakeTitleFromJpxCaption);
    static const OldTitleConversionHooks oldTitles = {&PrepareOldTitleForFrame, &ScaleOldTitleFontSizes,
                                                      &GetOldTitlePosition, &SetOldTitlePosition, &TTL_GetAlignment};
    SetOldTitleConversionHooks(&oldTitles);
    RegisterTitleFileImport(true);
    SetTitlePreviewHook(&PlayTitlePreview);
    // The transport stops a running title preview when a file preview starts.
    TransportNeighbours().stopObjectPreview = &StopTitlePreview;
    if (!g_KeepWindow.load()) {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = KeepNoticeProc;
            wc.lpszClassName = kKeepNoticeClass;
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        g_KeepWindow.store(CreateWindowExA(0, kKeepNoticeClass, kKeepNoticeClass, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                           nullptr, nullptr, nullptr));
    }
}

void UnregisterTitleServices() {
    StopTitlePreview();
    SetTitlePreviewHook(nullptr);
    if (TransportNeighbours().stopObjectPreview == &StopTitlePreview)
        TransportNeighbours().stopObjectPreview = [] {};
    ObjectPartServices parts = GetObjectPartServices();
    parts.releaseTitle = nullptr;
    parts.duplicateTitle = nullptr;
    SetObjectPartServices(&parts);
    SetTitleChunkHooks(nullptr);
    SetGeneratedPictureSource(nullptr);
    SetJpxCaptionTitleMaker(nullptr);
    SetOldTitleConversionHooks(nullptr);
    RegisterTitleFileImport(false);
    if (HWND w = g_KeepWindow.exchange(nullptr))
        DestroyWindow(w);
    std::lock_guard<std::mutex> lock(g_KeepLock);
    g_PendingKeeps.clear();
}
