#include "disc/DiscMenus.h"

#include "audio/Playback.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "core/Exceptions.h"
#include "disc/DiscChapters.h"
#include "disc/DiscContentFormat.h"
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "disc/DiscSizeEstimate.h"
#include "disc/DiscTypes.h"
#include "Formate/ExportInterfaces.h"
#include "project/ProjectWriter.h"
#include "project/SaveLinks.h"
#include "project/ProjectFileName.h"
#include "disc/DiscSpace.h"
#include "shell/AppObject.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/ExportJob.h"
#include "Formate/ExportEngine.h"
#include "model/ArrangementEditing.h"
#include "model/FileImport.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ModelWalk.h"
#include "model/TemplatePlaceholders.h"
#include "model/UndoHistory.h"
#include "model/VirtualClip.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "project/ProjectTrackChunks.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/ArrangementServices.h"
#include "video/ObjectSizes.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MovieDiscLink.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kLoopMarker = "Menuloop";
constexpr int32_t kNamedMarker = 5;

// The marks live beside the tracks: a menu arrangement's tracks only, dropped when it closes.
std::map<const SampleInfo*, uint32_t> g_trackMarks;
int32_t g_callerCode = 0; // GUI thread only

[[noreturn]] void Fail(const char* text) {
    throw CInfoException(E_FAIL, text);
}

int32_t Failed(const CInfoException& e, const char* where) {
    return MapResultForComponent(LogDiscMakerException(e.GetResult(), e.GetInfo(), where));
}

std::vector<SampleInfo*> Tracks(ProjektInfo* a) {
    std::vector<SampleInfo*> tracks;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        tracks.push_back(t);
    return tracks;
}

void DropTrackMarks(ProjektInfo* a) {
    for (SampleInfo* t : Tracks(a))
        g_trackMarks.erase(t);
}

std::string Joined(const char* folder, const char* name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

// A name no open arrangement carries.
std::string UniqueMenuName() {
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Menu%d.OVQ", n);
        bool taken = false;
        if (SampleBase)
            for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p && !taken;
                 p = CountedListNext(p))
                taken = strcasecmp(p->pi_FileName, name) == 0;
        if (!taken)
            return name;
    }
}

int32_t SampleRateOf(ProjektInfo* a) {
    return a->pi_Periods > 0 ? a->pi_Periods : 44100;
}

// The first named marker "Menuloop" in list order, in any case.
MarkerListEntry* FirstLoopMarker(ProjektInfo* a) {
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == kNamedMarker && strcasecmp(m->mle_Name, kLoopMarker) == 0)
            return m;
    return nullptr;
}

constexpr uint32_t kEdgeAlone = 20; // an edge or object moved without its partners
constexpr int32_t kBehindLast = 2147483647;

void LoopOn(PlayListEntry* o) {
    if (o->ple_Flags & PLE_LOOP_SET_UP)
        return;
    o->ple_LoopStart = o->ple_StartSample;
    o->ple_LoopEnd = o->ple_EndSample;
    o->ple_OrigLoopStart = o->ple_OrigStartSample;
    o->ple_OrigLoopEnd = o->ple_OrigEndSample;
    o->ple_Flags |= PLE_LOOP_SET_UP;
}

void SetLength(ProjektInfo* a, PlayListEntry* o, int64_t length) {
    const int64_t delta = o->ple_StartZeit + length - o->ple_EndZeit;
    if (delta != 0 && delta > INT32_MIN && delta < INT32_MAX)
        TrimObjectEnd(a, static_cast<int32_t>(delta), o, kEdgeAlone);
}

// The start edge moved by trim (the content stays where it is), then the object moved to start.
void TrimAndPlace(ProjektInfo* a, PlayListEntry* o, int32_t trim, int32_t start) {
    if (trim > 0)
        TrimObjectStart(a, trim, o, kEdgeAlone);
    if (o->ple_StartZeit != start)
        MoveObjectBy(a, start - o->ple_StartZeit, 0, o, kEdgeAlone);
}

int32_t Snapped(ProjektInfo* a, const TDiscTime& t, double raster) {
    const int64_t samples = DiscTimeToSamples(t, a);
    if (samples < INT32_MIN || samples > INT32_MAX)
        Fail("time out of range");
    return SnapProjektPosToFrame(a, static_cast<double>(samples), raster);
}

void MarkTrack(ProjektInfo* a, int32_t track, uint32_t mark) {
    if (SampleInfo* t = GetTrackByIndex(a, track))
        SetMenuTrackMarks(t, GetMenuTrackMarks(t) | mark);
}

constexpr uint32_t kMuxHintParameter = 43;

// A menu encoding's settings that last as long as it does: the caller code 11, the multiplexer's
// hint and the encoder's parameter 43, all set back when the encoding ends, whichever way.
struct TMenuEncoding {
    TMenuEncoding() { g_callerCode = 11; }
    ~TMenuEncoding() {
        if (parameters) {
            const uint32_t off = 0;
            parameters->SetParameter(kMuxHintParameter, 5, &off, sizeof off, 0);
            parameters->Release();
        }
        GetDiscBurnerUI().ClearMuxHint();
        g_callerCode = 0;
    }
    // The hint record: +4 must be 0, +16 ticks of 48000 Hz, +32 and +36 the answers.
    void Hint(const TEncodeOptions& o, const TContentFormat* format) {
        if (!o.muxHintEnabled || !o.muxHint || !format || !(format->rate > 0))
            return;
        const auto* record = static_cast<const uint8_t*>(o.muxHint);
        uint32_t must = 0, answers[2] = {};
        int64_t ticks = 0;
        std::memcpy(&must, record + 4, 4);
        std::memcpy(&ticks, record + 16, 8);
        std::memcpy(answers, record + 32, 8);
        if (must != 0)
            return;
        GetDiscBurnerUI().SetMuxHint(std::llround(static_cast<double>(ticks) * format->rate / 48000.0), answers[0],
                                     answers[1]);
        IWOXParameter* p = nullptr;
        const uint32_t on = 1;
        IWOXVideoExport* exporter = GetDiscEncoderModule();
        if (!exporter || FAILED(exporter->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&p))) || !p ||
            FAILED(p->SetParameter(kMuxHintParameter, 5, &on, sizeof on, 0))) {
            if (p)
                p->Release();
            GetDiscBurnerUI().ClearMuxHint();
            return;
        }
        parameters = p;
    }
    IWOXParameter* parameters = nullptr;
};

} // namespace

uint32_t GetMenuTrackMarks(const SampleInfo* track) {
    const auto it = g_trackMarks.find(track);
    return it == g_trackMarks.end() ? 0u : it->second;
}

void SetMenuTrackMarks(SampleInfo* track, uint32_t marks) {
    if (!track)
        return;
    if (marks)
        g_trackMarks[track] = marks;
    else
        g_trackMarks.erase(track);
}

int32_t GetLastUsedTrackNumber(ProjektInfo* arrangement) {
    if (!arrangement)
        return -1;
    int32_t last = -1, n = 0;
    for (SampleInfo* t : Tracks(arrangement)) {
        if (t->si_PlayListEntryList.count > 0)
            last = n;
        ++n;
    }
    return last;
}

int32_t ClearMarkedTracks(ProjektInfo* arrangement, uint32_t marks) {
    if (!arrangement || !IsOpenArrangement(arrangement))
        return -1;
    int32_t count = 0;
    for (SampleInfo* t : Tracks(arrangement)) {
        const uint32_t had = GetMenuTrackMarks(t);
        if (!(had & marks))
            continue;
        while (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList))
            if (!DeleteObjectFromTrack(t, o))
                break;
        SetMenuTrackMarks(t, had & ~marks);
        ++count;
    }
    return count;
}

double NearestMenuAspect(double aspect) {
    const double wide = 16.0 / 9.0, normal = 4.0 / 3.0;
    return std::fabs(aspect - wide) < std::fabs(aspect - normal) ? wide : normal;
}

int32_t GetMenuEncodingCallerCode() {
    return g_callerCode;
}

bool WritePackedBitmapFile(const char* path, const void* packed) {
    if (!path || !packed)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, packed, sizeof h);
    const uint32_t headerSize = h.biSize ? h.biSize : 40;
    if (headerSize < 40 || h.biWidth <= 0 || h.biHeight == 0)
        return false;
    uint32_t image = h.biSizeImage;
    if (image == 0) {
        const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
        image = static_cast<uint32_t>(stride * static_cast<uint64_t>(std::abs(h.biHeight)));
    }
    uint32_t table = 0;
    if (h.biCompression == BI_BITFIELDS)
        table = 12;
    else if (h.biBitCount <= 8)
        table = (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) * 4;
    else
        table = h.biClrUsed * 4;
    // The colour table (or the three bit-field masks) goes along: without it a palette picture's
    // indices, or a bit-field picture's pixels, would be read wrongly by every viewer.
    const auto* bytes = static_cast<const uint8_t*>(packed);
    const uint32_t offset = 54 + table;
    const uint32_t fileSize = image + offset;
    uint8_t file[14] = {'B', 'M'};
    std::memcpy(file + 2, &fileSize, 4);
    std::memcpy(file + 10, &offset, 4);
    BITMAPINFOHEADER out = h;
    out.biSize = 40;
    out.biSizeImage = image;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(file), sizeof file);
    f.write(reinterpret_cast<const char*>(&out), sizeof out);
    f.write(reinterpret_cast<const char*>(bytes + headerSize), table + image);
    return static_cast<bool>(f);
}

void* CBNewMenuArrangement() {
    const std::string name = UniqueMenuName();
    char folder[MAX_PATH] = {};
    if (const DiscProjectInfo* disc = GetDiscProjectInfo(); disc && disc->pi_DirName[0])
        std::snprintf(folder, sizeof folder, "%s", disc->pi_DirName);
    else
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, sizeof folder, 0);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_ARRANGEMENT;
    d.pd_TrackCount = 16;
    d.pd_SampleRate = GetDefaultSampleRate();
    d.pd_Sample.sd_Length = 1323000;
    d.pd_FileName = name.c_str();
    d.pd_Folder = folder;
    ProjektInfo* a = NewProjekt(&d, NP_KEEP_DISPLAY_MODE);
    if (!a)
        return nullptr;
    a->pi_Flags2 |= PI2_MENU_ARRANGEMENT;
    return a;
}

int32_t CBCloseMenuArrangement(void* arrangement) {
    if (!arrangement)
        return 1;
    if (IsOpenArrangement(arrangement)) {
        auto* a = static_cast<ProjektInfo*>(arrangement);
        a->pi_Flags2 &= ~PI2_MENU_PENDING;
        a->pi_ChangeCount = 0;
        DropTrackMarks(a);
        CloseProjekt(a);
        CloseAllSampleProjekts();
    }
    return 0;
}

int32_t CBMenuLoop(void* arrangement, TDiscMenuInfo* info) {
    if (!arrangement || !info)
        return 1;
    try {
        if (info->cbSize < sizeof(TDiscMenuInfo))
            Fail("wrong TDiscMenuInfo::cbSize");
        if (!IsOpenArrangement(arrangement))
            return 1;
        auto* a = static_cast<ProjektInfo*>(arrangement);
        SamplesToDiscTime(&info->length, GetEndOfLastObject(a, 1), a);
        info->length.unit = 0;
        info->frameRate = static_cast<float>(a->pi_FrameRate);
        int64_t loop = 0;
        for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
            if (m->mle_Type == kNamedMarker && strcasecmp(m->mle_Name, kLoopMarker) == 0)
                loop = m->mle_StartSample;
        SamplesToDiscTime(&info->loopStart, loop, a);
        info->loopStart.unit = 0;
        info->width = static_cast<uint32_t>(a->pi_Res[0]);
        info->height = static_cast<uint32_t>(a->pi_Res[1]);
        info->aspectRatio = static_cast<float>(a->pi_AspectRatio);
        if (info->fileName && info->fileNameLen && a->pi_FileName[0]) {
            const std::string path = Joined(a->pi_DirName, a->pi_FileName);
            if (info->fileNameLen < path.size() + 1)
                Fail("wrong TDiscMenuInfo::saveFileName or fileNameLen");
            std::memcpy(info->fileName, path.c_str(), path.size() + 1);
        }
        return 0;
    } catch (const CInfoException& e) {
        return Failed(e, "CDiscMaker::CBMenuLoop");
    }
}

int32_t CBMenuCommon(void* arrangement, const TMenuCommon* common) {
    if (!arrangement || !common || !IsOpenArrangement(arrangement))
        return 1;
    try {
        if (common->cbSize < sizeof(TMenuCommon))
            Fail("wrong TMenuCommon::cbSize");
        TMenuCommon c;
        std::memcpy(&c, common, sizeof c);
        auto* a = static_cast<ProjektInfo*>(arrangement);
        a->pi_AspectRatio = c.aspectRatio;
        if (c.length.value > 0) {
            const int64_t samples = DiscTimeToSamples(c.length, a);
            // The length's sample memory stays below 2^31 bytes.
            if (samples <= 0 || samples * 4 > INT32_MAX)
                Fail("menu length out of range");
            a->pi_Size = static_cast<int32_t>(samples);
        } else if (c.length.value == 0) {
            a->pi_Size = GetVIPSampleRate(a) * 8;
        }
        const int64_t loop = DiscTimeToSamples(c.loopStart, a);
        if (loop >= 0 && loop <= INT32_MAX) {
            if (MarkerListEntry* m = FirstLoopMarker(a))
                MoveCursorEntry(a, m, static_cast<int32_t>(loop), 0, MCE_NO_REDRAW | MCE_NO_FRAME, nullptr);
            else
                SetCursorEntry(a, kLoopMarker, kNamedMarker, static_cast<int32_t>(loop), 0);
        }
        return 0;
    } catch (const CInfoException& e) {
        return Failed(e, "CDiscMaker::CBMenuCommon");
    }
}

int32_t CBClearMenuContentTracks(void* arrangement) {
    return ClearMarkedTracks(static_cast<ProjektInfo*>(arrangement), MENU_TRACK_CONTENT) < 0 ? 1 : 0;
}

int32_t CBClearMenuLayerTracks(void* arrangement) {
    return ClearMarkedTracks(static_cast<ProjektInfo*>(arrangement), MENU_TRACK_LAYER) < 0 ? 1 : 0;
}

int32_t CBClearMenuOverlayTracks(void* arrangement) {
    return ClearMarkedTracks(static_cast<ProjektInfo*>(arrangement), MENU_TRACK_OVERLAY) < 0 ? 1 : 0;
}

int32_t CBCopyMenuOverlayTracks(void* source, void* destination) {
    if (!source || !destination || !IsOpenArrangement(source) || !IsOpenArrangement(destination))
        return 1;
    auto* from = static_cast<ProjektInfo*>(source);
    auto* to = static_cast<ProjektInfo*>(destination);
    std::vector<SampleInfo*> overlays;
    for (SampleInfo* t : Tracks(from))
        if (GetMenuTrackMarks(t) & MENU_TRACK_OVERLAY)
            overlays.push_back(t);
    if (overlays.empty())
        return 0;
    const std::vector<SampleInfo*> targets = Tracks(to);
    const int32_t n = static_cast<int32_t>(overlays.size()), count = static_cast<int32_t>(targets.size());
    if (count - GetLastUsedTrackNumber(to) - 1 < n)
        return 1;
    for (int32_t i = 0; i < n; ++i) {
        SampleInfo* target = targets[static_cast<size_t>(count - n + i)];
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(overlays[static_cast<size_t>(i)]->si_PlayListEntryList); o;
             o = CountedListNext(o))
            if (PlayListEntry* c = DuplicateObjectToTrack(to, target, -1, o, 0); c && c->ple_StartZeit != o->ple_StartZeit)
                MoveObjectBy(to, o->ple_StartZeit - c->ple_StartZeit, 0, c, kEdgeAlone);
        SetMenuTrackMarks(target, GetMenuTrackMarks(overlays[static_cast<size_t>(i)]));
    }
    return 0;
}

int32_t CBMenuUnsupported(void*, void*, void*) {
    return 1;
}

SampleInfo* FindMainVideoTrack(ProjektInfo* movie) {
    if (!movie)
        return nullptr;
    const int64_t longestPicture = static_cast<int64_t>(SampleRateOf(movie)) * 15;
    int32_t total = 0, picturesOnFirst = 0, n = 0, bestPicture = 0, bestVideo = 0;
    int64_t bestPictureLength = 0, bestVideoLength = 0;
    for (SampleInfo* t : Tracks(movie)) {
        int64_t pictureLength = 0, videoLength = 0;
        int32_t pictures = 0;
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            if (o->ple_Flags2 & PLE2_STYLE_ELEMENT) // the style wizard's elements are not the movie
                continue;
            const int64_t length = static_cast<int64_t>(o->ple_EndZeit) - o->ple_StartZeit;
            const uint32_t kind = modelwalk::KindOf(o);
            if (kind & SI_PICTURE) {
                SIZE size{};
                GetPLEMediaSize(&size, o);
                if (size.cx >= 480 && size.cy >= 480 && length <= longestPicture) {
                    ++pictures;
                    pictureLength += length;
                    ++total;
                }
            } else if (kind & SI_VIDEO) {
                videoLength += length;
                ++total;
            }
        }
        if (n == 0)
            picturesOnFirst = pictures;
        if (pictureLength > bestPictureLength) {
            bestPictureLength = pictureLength;
            bestPicture = n;
        }
        if (videoLength > bestVideoLength) {
            bestVideoLength = videoLength;
            bestVideo = n;
        }
        ++n;
    }
    int32_t chosen = bestVideo;
    if (total / 3 < picturesOnFirst)
        chosen = 0;
    else if (static_cast<double>(bestVideoLength) * 1.25 < static_cast<double>(bestPictureLength))
        chosen = bestPicture;
    return GetTrackByIndex(movie, chosen);
}

int32_t FindFreeMenuTrack(ProjektInfo* a, int32_t position) {
    const std::vector<SampleInfo*> tracks = Tracks(a);
    const int32_t count = static_cast<int32_t>(tracks.size());
    int32_t t = std::max(GetLastUsedTrackNumber(a), 0);
    for (; t < count - 1; ++t) {
        bool busy = false;
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(tracks[static_cast<size_t>(t)]->si_PlayListEntryList);
             o && !busy; o = CountedListNext(o))
            busy = o->ple_EndZeit > position;
        if (!busy)
            return t;
    }
    return -1;
}

int32_t CBInsertMenuVisual(void* arrangement, const TMenuVisual* visual, const TInsertInfo* insert) {
    if (!arrangement || !visual || !insert || !IsOpenArrangement(arrangement))
        return 1;
    try {
        if (visual->cbSize < sizeof(TMenuVisual))
            Fail("wrong TMenuVisual::cbSize");
        if (insert->cbSize < sizeof(TInsertInfo))
            Fail("wrong TInsertInfo::cbSize");
        TMenuVisual v{};
        std::memcpy(&v, visual, sizeof v);
        TInsertInfo in{};
        std::memcpy(&in, insert, sizeof in);
        auto* a = static_cast<ProjektInfo*>(arrangement);
        const int32_t F = Snapped(a, in.position, 0.0);
        const int32_t t = FindFreeMenuTrack(a, F);
        if (t < 0)
            Fail("too many tracks");
        SampleInfo* track = GetTrackByIndex(a, t);
        int32_t N = Snapped(a, in.inPoint, 0.0);
        int32_t P = Snapped(a, in.playLength, 1.0);
        TDiscTime lengthTime = in.length;
        if (lengthTime.value == 0)
            SamplesToDiscTime(&lengthTime, static_cast<int64_t>(a->pi_Size) - DiscTimeToSamples(in.position, a), a);
        const int32_t S = Snapped(a, lengthTime, 1.0);
        const bool loop = in.loop != 0;
        if (v.kind == 0) {
            const auto* path = static_cast<const char*>(v.source);
            if (!path || !*path)
                return 1;
            PlayListEntry* o = nullptr;
            if (!v.separateLayer || v.stillPicture) {
                o = LoadFileIntoArrangement(path, path, t, F, a, 0, 1, 0, v.importChoice ? 0x4102461u : 0x410A461u, -1);
                if (!o)
                    Fail("the file was not imported");
                TrimAndPlace(a, o, N, F);
                if (P > 0 && P < S) {
                    SetLength(a, o, P);
                    if (loop)
                        LoopOn(o);
                }
                if (S > 0)
                    SetLength(a, o, S);
            } else {
                if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
                    Fail("the file does not exist");
                o = LoadFileIntoArrangement(path, path, t, F, a, 2, 1, 0, 0x4101461u, -1);
                if (!o)
                    Fail("the file was not imported");
            }
            MarkTrack(a, t, v.separateLayer ? MENU_TRACK_LAYER : MENU_TRACK_CONTENT);
            return 0;
        }
        auto* movie = static_cast<ProjektInfo*>(const_cast<void*>(v.source));
        if (!movie)
            return 1;
        if (!IsOpenArrangement(movie))
            Fail("the movie is not open");
        // A play length of nothing would copy excerpts of no length for ever.
        if (P <= 0)
            Fail("the play length is not positive");
        SampleInfo* main = FindMainVideoTrack(movie);
        const int32_t firstN = N, firstP = P;
        const int32_t frame = std::max(SnapProjektPosToFrame(a, 1.0, 1.0), 1);
        while (main) {
            PlayListEntry* o = CountedListFirst<PlayListEntry>(main->si_PlayListEntryList);
            while (o && o->ple_EndZeit <= N)
                o = CountedListNext(o);
            if (!o)
                break;
            const int32_t u = std::min<int32_t>(o->ple_EndZeit, N + P) - std::max<int32_t>(N, o->ple_StartZeit);
            const int32_t target = track->si_PlayListEntryList.count > 0 ? GetTrackEnd(track) : F;
            const int32_t before = target;
            PlayListEntry* c = DuplicateObjectToTrack(a, track, kBehindLast, o, 0);
            if (!c)
                Fail("the excerpt was not copied");
            TrimAndPlace(a, c, std::max(N - o->ple_StartZeit, 0), target);
            if (v.moving) {
                const int32_t W = SnapProjektPosToFrame(a, static_cast<double>(std::max(u, 0)), 1.0);
                if (P < W) {
                    SetLength(a, c, P);
                    LoopOn(c);
                }
                SetLength(a, c, W);
            } else {
                SetLength(a, c, frame);
                LoopOn(c);
                SetLength(a, c, S);
            }
            MarkTrack(a, t, MENU_TRACK_CONTENT);
            const int32_t added = GetTrackEnd(track) - before;
            // A round that adds nothing would never reach the menu's end.
            // A still frame is held over the whole length once.
            if (added <= 0 || u <= 0 || !v.moving)
                break;
            if (u < P) {
                N += u;
                P -= u;
                continue;
            }
            if (!loop || GetTrackEnd(track) >= F + S)
                break;
            N = firstN;
            P = firstP;
        }
        return 0;
    } catch (const CInfoException& e) {
        return Failed(e, "CDiscMaker::CBInsertMenuVisual");
    }
}

int32_t CBAddMenuAudio(void* arrangement, const char* file, const TInsertInfo* insert) {
    if (!arrangement || !insert)
        return 1;
    try {
        if (insert->cbSize < sizeof(TInsertInfo))
            Fail("wrong TInsertInfo::cbSize");
        if (!IsOpenArrangement(arrangement))
            return 1;
        TInsertInfo in{};
        std::memcpy(&in, insert, sizeof in);
        auto* a = static_cast<ProjektInfo*>(arrangement);
        if (!file || !*file)
            return 0;
        const int32_t u = Snapped(a, in.inPoint, 0.0);
        const int32_t v = Snapped(a, in.playLength, 1.0);
        const int32_t w = Snapped(a, in.length, 1.0);
        const int64_t position = DiscTimeToSamples(in.position, a);
        if (position < 0 || position > INT32_MAX)
            Fail("position out of range");
        const int32_t t = FindFreeMenuTrack(a, static_cast<int32_t>(position));
        if (t < 0)
            Fail("too many tracks");
        PlayListEntry* o = LoadFileIntoArrangement(file, file, t, static_cast<int32_t>(position), a, 0, 1, 0,
                                                   0x100461u, -1);
        if (!o)
            Fail("the sound was not imported");
        if (modelwalk::KindOf(o) & SI_VIDEO) {
            LogDiscMaker("DiskMaker: %s holds no sound of its own for the menu", file);
            return 0;
        }
        if (in.loop)
            LoopOn(o);
        MarkTrack(a, t, MENU_TRACK_CONTENT);
        TrimAndPlace(a, o, u, static_cast<int32_t>(position));
        if (v > 0 && v < w) {
            SetLength(a, o, v);
            if (in.loop)
                LoopOn(o);
        }
        if (w > 0)
            SetLength(a, o, w);
        return 0;
    } catch (const CInfoException& e) {
        return Failed(e, "CB_AddMenuAudio");
    }
}

CPlaceholderDistribution::CPlaceholderDistribution(int32_t placeholders, int32_t movies)
    : m_movies(std::max(movies, 1)), m_per(placeholders / std::max(movies, 1)),
      m_extra(placeholders % std::max(movies, 1)) {}

int32_t CPlaceholderDistribution::NextMovie(double* fraction) {
    if (m_given >= m_per + (m_movie < m_extra ? 1 : 0)) {
        m_given = 0;
        if (m_movie + 1 < m_movies)
            ++m_movie;
    }
    if (fraction) {
        const double step = m_per > 0 ? static_cast<double>(m_given) / m_per : 0.0;
        *fraction = step - std::floor(step);
    }
    return m_movie;
}

void PlaceExcerpt(int64_t start, int64_t end, double fraction, int64_t length, int64_t* from, int64_t* to) {
    int64_t p = start + static_cast<int64_t>(fraction * static_cast<double>(end - start));
    int64_t r = p + length;
    if (r > end) {
        r = end;
        p = std::max<int64_t>(end - length, 0);
    }
    *from = p;
    *to = r;
}

namespace {

// A movie of the disc: an open arrangement with objects that is no menu (a movie opened without a
// window, as the headless tools do, counts as well as a shown one).
bool IsMenuMovie(ProjektInfo* p, ProjektInfo* menu) {
    return p && p != menu && modelwalk::IsArrangement(p) && !(p->pi_Flags2 & PI2_MENU_ARRANGEMENT) &&
           GetEndOfLastObject(p, 0) > 0;
}

// The object of the track under the position that shows a picture, or null.
PlayListEntry* PictureObjectAt(SampleInfo* track, int64_t position) {
    for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        if (o->ple_StartZeit <= position && position < o->ple_EndZeit && (modelwalk::KindOf(o) & (SI_VIDEO | SI_PICTURE)))
            return o;
    return nullptr;
}

// One open placeholder filled with an excerpt of the movie, cut from as many of its objects as it
// takes to within a frame. False when no object lies under the excerpt (it stays open).
bool FillPlaceholder(ProjektInfo* menu, SampleInfo* track, PlayListEntry* placeholder, ProjektInfo* movie,
                     double fraction) {
    SampleInfo* main = FindMainVideoTrack(movie);
    int64_t spanStart = 0, spanEnd = movie->pi_Size;
    if (main) {
        PlayListEntry* first = GetFirstClipObject(main);
        PlayListEntry* last = GetLastClipObject(main);
        if (first && last) {
            spanStart = first->ple_StartZeit;
            spanEnd = last->ple_EndZeit;
        }
    }
    if (!main)
        return false;
    int64_t len = static_cast<int64_t>(placeholder->ple_EndZeit) - placeholder->ple_StartZeit;
    int64_t P = 0, R = 0;
    PlaceExcerpt(spanStart, spanEnd, fraction, len, &P, &R);
    const int32_t frame = std::max(SnapProjektPosToFrame(menu, 1.0, 1.0), 1);
    CVirtClip clip;
    bool any = false;
    for (int guard = 0; guard < 64 && len > 0; ++guard) {
        PlayListEntry* o = PictureObjectAt(main, P);
        if (!o)
            break;
        // Portrait pictures are passed over for the next landscape object of the track.
        for (PlayListEntry* start = o; GetPLEDisplayAspect(o) < 1.0;) {
            o = CountedListNext(o) ? CountedListNext(o) : CountedListFirst<PlayListEntry>(main->si_PlayListEntryList);
            if (o == start)
                break;
            P = o->ple_StartZeit;
            R = std::min<int64_t>(spanEnd, P + len);
        }
        const int64_t os = o->ple_StartZeit, oe = o->ple_EndZeit;
        int64_t from = 0, to = len;
        if (!(modelwalk::KindOf(o) & SI_PICTURE)) {
            if (R - P < oe - os) {
                if (P < os) {
                    P = os;
                    R = os + len;
                }
                if (R > oe) {
                    R = oe;
                    P = oe - len;
                }
                from = P - os;
                to = R - os;
            } else {
                from = 0;
                to = std::min<int64_t>(len, oe - os);
            }
        }
        const int64_t W = to - from;
        if (W <= 0 || clip.AddObjectSection(o, static_cast<int32_t>(from), static_cast<int32_t>(to)) != S_OK)
            break;
        any = true;
        if (W < len && len - W >= frame) {
            P += W;
            len -= W;
            R = P + len;
            continue;
        }
        break;
    }
    const bool filled = any && SUCCEEDED(ReplacePlaceholder(&clip, placeholder, track, menu, 0));
    clip.Close();
    return filled;
}

} // namespace

void* CBLoadMenuTemplate(const char* path, void* movieArgument, int32_t flags) {
    if (!path || !*path)
        return nullptr;
    ProjektInfo* a = LoadProjektFileByType(path, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    if (!a)
        return nullptr;
    if (flags & 1) {
        std::snprintf(a->pi_FileName, sizeof a->pi_FileName, "%s", UniqueMenuName().c_str());
        return a;
    }
    if (a->pi_Size <= 0 || GetEndOfLastObject(a, 0) <= 0) {
        CloseProjekt(a);
        return nullptr;
    }
    a->pi_Flags2 &= ~PI2_PLACEHOLDERS_FROM_INI;
    a->pi_Flags2 |= PI2_MENU_ARRANGEMENT;
    // The placeholders come from the ini beside the template, whatever name the reader gave it.
    {
        const std::string full = path;
        const size_t slash = full.find_last_of('/');
        std::snprintf(a->pi_DirName, sizeof a->pi_DirName, "%s",
                      slash == std::string::npos ? "" : full.substr(0, slash + 1).c_str());
        std::snprintf(a->pi_FileName, sizeof a->pi_FileName, "%s",
                      (slash == std::string::npos ? full : full.substr(slash + 1)).c_str());
    }
    ApplyPlaceholderIni(a);
    if (!(a->pi_Flags2 & PI2_PLACEHOLDERS_FROM_INI))
        return a;
    // A template loaded for the first time: a menu of its own name beside the disc project.
    std::snprintf(a->pi_FileName, sizeof a->pi_FileName, "%s", UniqueMenuName().c_str());
    if (const DiscProjectInfo* disc = GetDiscProjectInfo(); disc && disc->pi_DirName[0])
        std::snprintf(a->pi_DirName, sizeof a->pi_DirName, "%s", disc->pi_DirName);
    std::vector<std::pair<SampleInfo*, PlayListEntry*>> open;
    for (SampleInfo* t : Tracks(a)) {
        if (t->si_PlayListEntryList.count > 0)
            SetMenuTrackMarks(t, GetMenuTrackMarks(t) | MENU_TRACK_CONTENT);
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            if (IsUnfilledPlaceholder(o)) {
                // The fill restores a placeholder from the template's own copy of it.
                if (const PlaceholderInfo* p = PlaceholderOf(o); p && !FindTemplateObject(a, p->ph_Id))
                    AddTemplateObject(a, o);
                open.emplace_back(t, o);
            }
    }
    std::vector<ProjektInfo*> movies;
    if (movieArgument && IsOpenArrangement(movieArgument))
        movies.push_back(static_cast<ProjektInfo*>(movieArgument));
    else if (SampleBase)
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
            if (IsMenuMovie(p, a))
                movies.push_back(p);
    if (open.empty() || movies.empty())
        return a;
    CPlaceholderDistribution share(static_cast<int32_t>(open.size()), static_cast<int32_t>(movies.size()));
    for (const auto& [track, placeholder] : open) {
        double fraction = 0;
        ProjektInfo* movie = movies[static_cast<size_t>(share.NextMovie(&fraction))];
        if (FillPlaceholder(a, track, placeholder, movie, fraction))
            share.Done();
        else
            LogDiscMaker("DiskMaker: a place holder of %s stays open", path);
    }
    PushUndoProjekt(a);
    return a;
}

int32_t CBRenderMenuBitmaps(void* arrangement, const void* picture, const void* alpha) {
    if (!arrangement)
        return 1;
    try {
        if (!IsOpenArrangement(arrangement))
            return 1;
        auto* a = static_cast<ProjektInfo*>(arrangement);
        char temp[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, temp, sizeof temp, 0);
        // Without a configured one, the system's temporary folder (never the working folder).
        std::error_code ec;
        const std::string folder = temp[0] ? std::string(temp) : std::filesystem::temp_directory_path(ec).string();
        const std::string picturePath = Joined(folder.c_str(), "_MenuPicture_.bmp");
        const std::string alphaPath = Joined(folder.c_str(), "_MenuAlpha_.bmp");
        if (picture && !WritePackedBitmapFile(picturePath.c_str(), picture))
            Fail("the menu picture was not written");
        if (alpha && !WritePackedBitmapFile(alphaPath.c_str(), alpha))
            Fail("the menu mask was not written");
        TDiscMenuInfo info{};
        info.cbSize = sizeof info;
        const int32_t result = CBMenuLoop(a, &info);
        const int64_t loop = DiscTimeToSamples(info.loopStart, a);
        const int64_t end = DiscTimeToSamples(info.length, a);
        const std::vector<SampleInfo*> tracks = Tracks(a);
        const int32_t count = static_cast<int32_t>(tracks.size());
        int32_t last = GetLastUsedTrackNumber(a);
        std::vector<PlayListEntry*> placed;
        auto place = [&](const std::string& path, int32_t track) {
            PlayListEntry* o = LoadFileIntoArrangement(path.c_str(), path.c_str(), track, static_cast<int32_t>(loop),
                                                       a, 0, 0, 0, 0x4100461u, -1);
            if (!o)
                Fail("the menu bitmap was not imported");
            if (o->ple_PI)
                o->ple_PI->pi_AspectRatio = a->pi_AspectRatio;
            SetMenuTrackMarks(tracks[static_cast<size_t>(track)],
                              GetMenuTrackMarks(tracks[static_cast<size_t>(track)]) | MENU_TRACK_OVERLAY);
            placed.push_back(o);
            return o;
        };
        // Both lie from the loop start to the menu's end, above every content track: the mask on
        // the second-to-last track, the picture on the last.
        PlayListEntry* mask = nullptr;
        if (alpha) {
            const int32_t c = count - 2;
            if (last >= c)
                Fail("too many tracks");
            mask = place(alphaPath, c);
            last = c;
        }
        if (picture) {
            const int32_t c = count - 1;
            if (last >= c)
                Fail("too many tracks");
            PlayListEntry* o = place(picturePath, c);
            if (end > o->ple_StartZeit)
                ExtendObjectEnd(o, static_cast<int32_t>(end - o->ple_EndZeit), a);
        }
        if (mask && end > mask->ple_StartZeit)
            ExtendObjectEnd(mask, static_cast<int32_t>(end - mask->ple_EndZeit), a);
        return result;
    } catch (const CInfoException& e) {
        return Failed(e, "CDiscMaker::CBRenderMenuBitmaps");
    }
}

int32_t SetEncodeOptions(TEncodeOptions* local, const TEncodeOptions* given) {
    if (!local || !given)
        return E_FAIL;
    if (given->cbSize < sizeof(TEncodeOptions)) {
        LogDiscMaker("%sSetEncodeOptions (sizeof(TEncodeOptions) > pDvdEncode->cbSize)!", "DiskMaker: ");
        return E_FAIL;
    }
    *local = TEncodeOptions{};
    std::memcpy(local, given, sizeof *local);
    local->cbSize = sizeof *local;
    return S_OK;
}

namespace {

template <typename T> struct TReleased {
    void operator()(T* p) const { p->Release(); }
};
template <typename T> using TInterface = std::unique_ptr<T, TReleased<T>>;

// The exporter's interface: a failed query throws its code, a missing one E_FAIL.
template <typename T> TInterface<T> QueryExporter(IUnknown* exporter, REFIID iid, const char* what) {
    T* p = nullptr;
    const HRESULT hr = exporter->QueryInterface(iid, reinterpret_cast<void**>(&p));
    if (FAILED(hr)) {
        if (p)
            p->Release();
        throw CInfoException(hr, what);
    }
    if (!p)
        throw CInfoException(E_FAIL, what);
    return TInterface<T>(p);
}

constexpr uint32_t kReadFlags = ESV_CAPABILITIES | ESV_CHECK;                      // 0x2001
constexpr uint32_t kWriteFlags = ESV_CAPABILITIES | ESV_SET;                       // 0x2010
constexpr uint32_t kReadAll = 0x1FF00u | ESV_READ;                                 // 0x1FF08
constexpr uint32_t kWriteFrame = ESV_RESOLUTION | ESV_FRAME_RATE | ESV_ASPECT | ESV_SET; // 0x710
constexpr uint32_t kAutoAspect = 0x400u;
constexpr int32_t kNtsc = 2;
constexpr uint32_t kMenuPreset = 68;
constexpr int32_t kBluRayMovieType = 12;

// The preset the exporter's settings are kept under: that of the current disc type.
uint8_t CurrentPresetMode() {
    return static_cast<uint8_t>(GetCurrentDiscPreset() & 0xFF);
}

// The exporter's settings put back whatever happened meanwhile; Restore reports how it went.
class TSettingsKept {
public:
    TSettingsKept(IUnknown* exporter) : m_exporter(exporter) {
        if (const HRESULT hr = m_backup.Store(exporter, CurrentPresetMode()); FAILED(hr))
            throw CInfoException(hr, "the exporter's settings were not stored");
    }
    ~TSettingsKept() {
        if (!m_restored)
            m_backup.Restore(m_exporter, true);
    }
    HRESULT Restore() {
        m_restored = true;
        const HRESULT hr = m_backup.Restore(m_exporter, true);
        return hr == 1 ? S_OK : hr;
    }
    TSettingsKept(const TSettingsKept&) = delete;
    TSettingsKept& operator=(const TSettingsKept&) = delete;

private:
    IUnknown* m_exporter;
    CExporterSettingsBackup m_backup;
    bool m_restored = false;
};

// A copy of every encoded menu arrangement for inspection, when the settings name a file for it.
void KeepMenuArrangementCopy(ProjektInfo* a) {
    char path[MAX_PATH] = {};
    CNelk4App::ReadSettingRaw("DiscMaker", "DebugMenuVipPath", "", path, sizeof path);
    if (!path[0] || !a)
        return;
    const CProjectFileName name(path);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    for (int part = 1; part < 1000; ++part) {
        char numbered[MAX_PATH] = {};
        name.GetNumberedPartPath(numbered, part, 2);
        if (!numbered[0] || !std::filesystem::remove(numbered, ec))
            break;
    }
    std::snprintf(a->pi_DirName, sizeof a->pi_DirName, "%s", name.GetFolder());
    SetProjektFileName(a, name.GetFileName());
    SetVIPHasDiscProject(a, 1);
    if (SaveProjektFile(a, path, 1, 0) != 1)
        LogDiscMaker("DiscMaker: the menu arrangement was not kept in %s", path);
}

} // namespace

void ConfigureExportForDvdMenu(IUnknown* exporter, const TContentFormat* format, double aspect) {
    if (!exporter)
        throw CInfoException(E_FAIL, "no exporter");
    if (!format)
        throw CInfoException(E_FAIL, "no content format");
    auto settings = QueryExporter<IWOXExportSettings>(exporter, IID_IWOXExportSettings, "IWOXExportSettings");
    auto parameters = QueryExporter<IWOXParameter>(exporter, IID_IWOXParameter, "IWOXParameter");
    auto status = QueryExporter<IWOXStatus>(exporter, IID_IWOXStatus, "IWOXStatus");
    // The menu has the aspect it is given, never the movie's own.
    ExportSettingValues flags{};
    flags.esv_Size = sizeof flags;
    if (settings->DoWithSettings(&flags, kReadFlags) == S_OK && (flags.esv_AutoAspectAllowed & kAutoAspect)) {
        ExportSettingValues off{};
        off.esv_Size = sizeof off;
        off.esv_AutoAspectAllowed = kAutoAspect;
        off.esv_AutoAspect = 0;
        if (settings->DoWithSettings(&off, kWriteFlags) != S_OK)
            LogDiscMaker("%s: pSettings->DoWithSettings: reset AutoAspectRatio failed!",
                         "CDiscMaker::ConfigureExportForDvdMenu");
    }
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    if (settings->DoWithSettings(&v, kReadAll) != S_OK)
        throw CInfoException(E_FAIL, "the exporter's settings were not read");
    const bool ntsc = v.esv_Reserved[0] == kNtsc;
    if (format->layout) {
        v.esv_Width = static_cast<int32_t>(format->width);
        v.esv_Height = static_cast<int32_t>(format->height);
        v.esv_FrameRate = format->rate;
    } else {
        static const int32_t kWidths[] = {720, 704, 352, 352};
        if (format->frameSize > 3)
            throw CInfoException(E_FAIL, "unknown frame size");
        v.esv_Width = kWidths[format->frameSize];
        const bool half = format->frameSize == 3;
        v.esv_Height = ntsc ? (half ? 240 : 480) : (half ? 288 : 576);
        v.esv_FrameRate = ntsc ? 29.97 : 25.0;
    }
    v.esv_AspectRatio = NearestMenuAspect(aspect);
    if (settings->DoWithSettings(&v, kWriteFrame) != S_OK)
        throw CInfoException(E_FAIL, "the menu's frame was not set");
    if (const HRESULT hr = status->SetStatus(nullptr, 0, kMenuPreset); FAILED(hr))
        throw CInfoException(hr, "the menu preset was not loaded");
}

HRESULT EncodeDvdMenu(const ExportJobParams& job, TContentFormat* format, double aspect) {
    KeepMenuArrangementCopy(job.ejp_pProject);
    if (!job.ejp_pExporter)
        return E_FAIL;
    HRESULT result = S_OK;
    std::unique_ptr<TSettingsKept> kept;
    try {
        kept = std::make_unique<TSettingsKept>(job.ejp_pExporter);
        ConfigureExportForDvdMenu(job.ejp_pExporter, format, aspect);
        CExportEngine engine;
        if (const HRESULT hr = engine.Run(job); FAILED(hr))
            throw CInfoException(hr, "the export failed");
        if (format && !FillContentFormatFromEncoderSettings(format, false, nullptr))
            throw CInfoException(E_FAIL, "content format");
    } catch (const CInfoException& e) {
        result = e.GetResult() < 0 ? e.GetResult() : E_FAIL;
        LogDiscMaker("DiscMaker: cannot encode dvd menu");
    } catch (...) {
        result = E_FAIL;
        LogDiscMaker("DiscMaker: cannot encode dvd menu");
    }
    if (kept)
        if (const HRESULT restored = kept->Restore(); FAILED(restored) && result >= 0)
            result = restored;
    return result;
}

int32_t CBEncodeMenu(void* arrangement, const char* file, const TEncodeOptions* options, TContentFormat* format) {
    if (!arrangement)
        return 1;
    try {
        TDiscMenuInfo info{};
        info.cbSize = sizeof info;
        if (const int32_t r = CBMenuLoop(arrangement, &info); r != 0)
            return r;
        auto* a = static_cast<ProjektInfo*>(arrangement);
        if (format && !FillContentFormatFromEncoderSettings(format, true, a))
            Fail("content format");
        TEncodeOptions o{};
        if (const HRESULT hr = SetEncodeOptions(&o, options); FAILED(hr))
            throw CInfoException(hr, "TEncodeOptions");
        const int64_t length = DiscTimeToSamples(info.length, a);
        if (length <= 0)
            Fail("the menu holds nothing");
        const double aspect = info.aspectRatio > 0 ? info.aspectRatio : 4.0 / 3.0;
        int32_t type = 0;
        GetCurrentDiscType(&type);
        if (!file || !*file) {
            // The estimate: the exporter set to the menu for the encoder's rates, then put back.
            IWOXVideoExport* exporter = GetDiscEncoderModule();
            if (!exporter)
                Fail("no disc encoder module");
            TSettingsKept kept(exporter);
            ConfigureExportForDvdMenu(exporter, format, aspect);
            if (!FillContentFormatFromEncoderSettings(format, true, a))
                Fail("content format");
            int32_t bytesPerSecond = 0;
            const int32_t rate = SampleRateOf(a);
            const int64_t size = GetEncoderBytesPerSecond(&bytesPerSecond) && bytesPerSecond > 0
                                     ? static_cast<int64_t>(bytesPerSecond) * length / rate
                                     : -1;
            if (size >= 0)
                AddMenuEstimate(static_cast<double>(length / rate) + 0.3, static_cast<uint64_t>(size));
            std::memcpy(reinterpret_cast<uint8_t*>(format) + 32, &size, sizeof size);
            if (const HRESULT hr = kept.Restore(); FAILED(hr))
                throw CInfoException(hr, "the exporter's settings were not restored");
            return 0;
        }
        if (o.skip)
            return 0;
        IWOXVideoExport* exporter = GetDiscEncoderModule();
        if (!exporter)
            Fail("no disc encoder module");
        // The menu is as long as its content, at the disc's aspect nearest to its own.
        a->pi_Size = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
        a->pi_AspectRatio = NearestMenuAspect(aspect);
        TMenuEncoding encoding;
        encoding.Hint(o, format);
        CloseFlaggedArrangements();
        CloseAllSampleProjekts();
        CDiscBurnerUI& ui = GetDiscBurnerUI();
        const TProgressParms parms{sizeof(TProgressParms), o.progress, o.status, o.user};
        ui.Attach(&parms);
        struct Detach {
            ~Detach() { GetDiscBurnerUI().Detach(); }
        } detach;
        // The export steps its progress in milliseconds of the menu.
        ui.SetRange(0, static_cast<int32_t>(std::min(static_cast<double>(length) * 1000.0 / SampleRateOf(a), 2.0e9)));
        const std::string extension = std::filesystem::path(file).extension().string();
        LogDiscMaker("EstimateMovieSize %ld Bytes\n", static_cast<long>(static_cast<int32_t>(EstimateMovieSize(a))));
        if (type != kBluRayMovieType && !PrepareEncoderForDisc(file, -1, false))
            Fail("the encoder was not prepared for the disc");
        ExportJobParams job;
        InitExportJobParams(&job);
        job.ejp_pProject = a;
        job.ejp_pExporter = exporter;
        job.SetTargetFile(file);
        job.SetExtension(extension.c_str());
        job.ejp_pUserInterface = &ui;
        job.ejp_PrepareMode = 1;
        job.ejp_ExporterFlags = static_cast<uint32_t>(GetConversionPreset());
        job.ejp_ModeFlags = static_cast<uint32_t>(GetConversionFlags());
        job.ejp_OutputFlags = EJO_NO_SPLIT_SIZE | EJO_OVERWRITE;
        job.ejp_RangeMode = EJR_EXPLICIT;
        job.ejp_RangeStart = 0;
        job.ejp_RangeLength = length;
        if (const HRESULT hr = EncodeDvdMenu(job, format, aspect); FAILED(hr))
            throw CInfoException(hr, "the menu was not encoded");
        if (ui.AbortCode() < 0)
            throw CInfoException(ui.AbortCode(), "stopped by the component");
        return 0;
    } catch (const CInfoException& e) {
        return Failed(e, "CDiscMaker::CBEncodeMenu");
    }
}

int32_t CBMenuEditInfo(void* arrangement, TMenuEditInfo* info) {
    if (!arrangement)
        return 1;
    try {
        if (!info || info->cbSize < sizeof(TMenuEditInfo))
            Fail("wrong TMenuEditInfo::cbSize");
        if (IsOpenArrangement(arrangement)) {
            info->arrangement = arrangement;
            info->modified = static_cast<ProjektInfo*>(arrangement)->pi_ChangeCount != 0;
        } else {
            info->arrangement = nullptr;
            info->modified = 0;
        }
        return 0;
    } catch (const CInfoException& e) {
        return Failed(e, "CDiscMaker::CBMenuEditInfo");
    }
}
