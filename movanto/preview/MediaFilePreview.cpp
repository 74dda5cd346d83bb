/*
 * Opens a media file as a project of its own and shows it in the monitor or plays its sound
 * through the engine. PlayWave drives the sequence: it ends the previous preview, opens the
 * project, then either sets the times and draws the first frame or starts playback. The current
 * preview is one shared pointer, checked against the listed projects when GetPreviewVIP reads it.
 * StopSoundPreview relies on that pointer, so it must run before EndFilePreview clears it. The
 * transport reaches these functions through the table that ApplyFilePreviewTransportEntries fills.
 */
#include "preview/MediaFilePreview.h"

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "audio/Playback.h"
#include "audio/TransportInOut.h"
#include "audio/TransportServices.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "frames/PreviewGeometry.h"
#include "model/EffectPointsServices.h"
#include "model/MediaFileLoading.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"
#include "model/Tracks.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoMonitor.h"
#include "shell/MainFrame.h"
#include "video/ObjectFrames.h"
#include "video/SampleGeometry.h"
#include "video/Video1.h"
#include "video/Video3.h"
#include "video/VideoOutput.h"
#include "video/bm_project.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <strings.h>

namespace {

const char kUnit[] = "Graphics";

// Not owned: nothing here frees the project. The pointer may outlast its project, so read it
// through GetPreviewVIP, which tests it again at each call.
ProjektInfo* g_preview = nullptr;
TitlePreviewHook g_titlePreview = nullptr; // set at start-up
// Milliseconds on the timeGetTime clock. EndFilePreview resets the start to 0, which stands for no
// preview, and leaves the stop time as it was.
uint32_t g_startTime = 0;
uint32_t g_stopTime = 0;

// The guard for pointers that may be stale: it has to pass before any field of the project is
// read.
bool Listed(const ProjektInfo* project) {
    return project && IsValidProjekt(project);
}

const SampleInfo* FirstSampleOf(ProjektInfo* project) {
    return project ? CountedListFirst<SampleInfo>(project->pi_SampleInfoList) : nullptr;
}

// The project whose reader gives the preview's frames.
ProjektInfo* VideoSourceOf(ProjektInfo* project) {
    // An arrangement has no reader of its own here, so its first video object's project stands in
    // for it; a wave project qualifies only when its flags include video. Callers must expect
    // null.
    if (!project)
        return nullptr;
    if (project->pi_Type == PI_TYPE_ARRANGEMENT) {
        PlayListEntry* video = FindFirstVideoObject(project);
        return video ? video->ple_PI : nullptr;
    }
    return (GetWaveProjektFlags(project) & SI_VIDEO) ? project : nullptr;
}

// Draws a picture frame into the rectangle through a device of the DC.
void PaintFrameIntoDC(HDC dc, const RECT& rect, ProjektInfo* project, IWOXVideoFrame* frame) {
    // The device lives for this one paint. When none can be made, nothing is drawn and the caller
    // is not told.
    if (VideoOutputDevice* device = MakeVideoOutputDevice(nullptr, dc, rect, VOD_ORIGIN_MONITOR)) {
        PaintVideoDirect(device, project, frame);
        ReleaseVideoOutputDevice(device);
    }
}

} // namespace

// ---- The preview arrangement -----------------------------------------------------------------

ProjektInfo* GetPreviewVIP() {
    return Listed(g_preview) ? g_preview : nullptr;
}

// A pointer that is not listed is stored all the same; GetPreviewVIP then answers null for as long
// as it stays unlisted.
bool SetPreviewVIP(ProjektInfo* project) {
    g_preview = project;
    return Listed(project);
}

int ClearPreviewVIP() {
    g_preview = nullptr;
    return 1;
}

// Each way out sets the preview pointer, so an empty path or a failed load does not leave the
// previous preview in place. A file that is already open is reused with the marks and position its
// project holds.
ProjektInfo* OpenPreviewProjekt(const char* path, ProjektInfo* reference, void* loaderParameters) {
    if (!path || !*path) {
        ClearPreviewVIP();
        return nullptr;
    }
    if (ProjektInfo* open = FindProjektForPath(path)) {
        SetPreviewVIP(open);
        return open;
    }
    // The array starts zeroed and at most MAX_PATH - 1 characters are copied, so the name handed
    // to the loader is terminated whatever the length of the path.
    char copy[MAX_PATH] = {};
    std::strncpy(copy, path, sizeof copy - 1);
    // The program keeps no open flags of its own: the preview's bit alone.
    ProjektInfo* loaded =
        LoadMediaFileAsWaveProjekt(copy, loaderParameters, reference, 0, nullptr, 0x1000u, 1);
    if (!loaded)
        TraceLog("%s(%ld) OpenPreviewProjekt: WARNING %s could not be loaded\n", kUnit, LONG(__LINE__), path);
    SetPreviewVIP(loaded);
    return loaded;
}

// Does not stop playback and keeps the name of the sound last played. SoundPreviewPlays compares
// with the pointer cleared here, so a caller that wants the sound stopped calls StopSoundPreview
// first.
BOOL EndFilePreview() {
    ClearPreviewVIP();
    g_startTime = 0;
    if (CGraphics* monitor = GetGraphicsWindow())
        monitor->SetFilePreviewShown(false);
    // With an empty pending name the transport leaves its pending file-preview state; the name of
    // the file previewed stays the transport's (a pending preview is made of it).
    SetPendingPreviewFile(nullptr);
    // Posted, not sent: the main frame handles it after this function has returned, and the result
    // tells only whether the message was queued.
    HWND main = GetMainFrameHwnd();
    return main ? PostMessageA(main, WM_MAINFRAME_PREVIEW_STATE, 0, 0) : FALSE;
}

// ---- The preview fields ----------------------------------------------------------------------

namespace {

// Stores a preview field of a listed project; the previous value, or 0 and nothing stored.
int32_t StoreField(ProjektInfo* project, int32_t ProjektInfo::*field, int32_t value) {
    // The answer 0 is ambiguous: the project was not listed, or the field held 0 before.
    if (!Listed(project))
        return 0;
    const int32_t previous = project->*field;
    project->*field = value;
    return previous;
}

} // namespace

// The list is checked here as well as in StoreField because the argument is worked out before
// StoreField runs, and the snapping reads the project after no more than a null test. At 48000
// samples and 25 frames a second a frame is 1920 samples long, so 2000 is stored as 1920.
int32_t SetPreviewMarkIn(ProjektInfo* project, int32_t position) {
    return StoreField(project, &ProjektInfo::pi_PreviewMarkIn,
                      Listed(project) ? SnapPreviewPosToFrame(project, position, SNAP_ROUND_DOWN) : 0);
}

// Rounds up so that the frame holding the position stays inside the marked range: with frames of
// 1920 samples, 2000 is stored as 3840.
int32_t SetPreviewMarkOut(ProjektInfo* project, int32_t position) {
    return StoreField(project, &ProjektInfo::pi_PreviewMarkOut,
                      Listed(project) ? SnapPreviewPosToFrame(project, position, SNAP_ROUND_UP) : 0);
}

int32_t GetPreviewMarkIn(ProjektInfo* project) {
    return Listed(project) ? project->pi_PreviewMarkIn : 0;
}

int32_t GetPreviewMarkOut(ProjektInfo* project) {
    return Listed(project) ? project->pi_PreviewMarkOut : 0;
}

// Unlike the marks, the position is stored as given, without snapping to a frame.
int32_t SetPreviewPosition(ProjektInfo* project, int32_t position) {
    return StoreField(project, &ProjektInfo::pi_PreviewPosition, position);
}

int32_t GetPreviewPosition(ProjektInfo* project) {
    return Listed(project) ? project->pi_PreviewPosition : 0;
}

HRESULT GetPreviewFrameRate(ProjektInfo* project, double* rate) {
    if (!rate)
        return E_INVALIDARG;
    ProjektInfo* source = VideoSourceOf(project);
    if (!source || !source->pi_VideoReader)
        return E_FAIL;
    // Zeroed and given its size before the call, so a field the reader does not fill reads as 0.
    // Any success code passes and is handed back to the caller; a failure leaves the out value
    // alone.
    VideoStreamInfo info;
    std::memset(&info, 0, sizeof info);
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    const HRESULT hr = source->pi_VideoReader->GetStreamInfo(&info);
    if (FAILED(hr))
        return hr;
    *rate = info.vsi_FrameRate;
    return hr;
}

int32_t SnapPreviewPosToFrame(ProjektInfo* project, int32_t position, double rounding) {
    double fps = 0.0;
    // The negated comparison also catches a rate that is not a number, and isfinite catches
    // infinity; neither may reach the snapping.
    if (!project || FAILED(GetPreviewFrameRate(project, &fps)) || !(fps > 0.0) || !std::isfinite(fps))
        return position; // no stream information: the marks stay where they were set
    // The rate of samples comes from the project itself, since the position counts its samples,
    // while the frame rate may come from another project, that of an arrangement's first video
    // object.
    return SnapSamplePosToFrame(project->pi_Periods, position, fps, rounding);
}

int32_t NextPreviewPosition(ProjektInfo* project, int32_t position) {
    if (!project)
        return position;
    // At 44100 samples a second, 1000 leads to 1000 + 1 + 44.1 = 1045.1, cut to 1045. At the range
    // end the position comes back unchanged, which is how a caller can tell that there is no
    // further step.
    const double next = position + 1 + project->pi_Periods * 0.001;
    return next < project->RangeInfo.ri_Right ? static_cast<int32_t>(next) : position;
}

// ---- Frames ------------------------------------------------------------------------------------

void SetTitlePreviewHook(TitlePreviewHook start) {
    NoteServiceSeam("SetTitlePreviewHook", start != nullptr);
    g_titlePreview = start;
}

// A title of 1440 lines painted into 576 gets 4 * 1440 / 576 = 10 seconds, which is 480000 samples
// at 48000 a second; one of 300 lines would get 2 and is raised to 4. The sum is formed in 64 bits
// and clamped, so a late start cannot overflow the position.
int32_t MovingTitleEnd(int32_t start, int32_t sampleRate, int32_t titleExtent, int32_t paintedExtent) {
    const int64_t d = std::max(1, paintedExtent);
    const int64_t seconds = std::max<int64_t>(4, 4 * int64_t{titleExtent} / d);
    const int64_t end = start + seconds * sampleRate;
    return static_cast<int32_t>(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
}

namespace {

// The video project's frame at the position as its reader gives it (a reference), or null.
IWOXVideoFrame* ReadAviFrame(ProjektInfo* project, int32_t position, PlayListEntry* object) {
    // The position is divided by the sample rate below, so a rate of 0 or less is refused. At
    // 48000 samples a second, position 2000 is 41.67 ms and is asked for as 41.
    if (!project || !project->pi_VideoReader || project->pi_Periods <= 0)
        return nullptr;
    // The frame the position lies in, asked of the reader in milliseconds.
    const int64_t ms = static_cast<int64_t>(std::floor(position * 1000.0 / project->pi_Periods));
    // The project's picture size, else the size the reader states.
    SIZE size{project->pi_Res[0], project->pi_Res[1]};
    // One missing dimension is enough to replace both, so width and height come from the same
    // source. Here only S_OK counts; after any other answer the size goes into the request as it
    // was.
    if (size.cx <= 0 || size.cy <= 0) {
        VideoStreamInfo info;
        std::memset(&info, 0, sizeof info);
        info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
        if (project->pi_VideoReader->GetStreamInfo(&info) == S_OK)
            size = SIZE{info.vsi_Source.right - info.vsi_Source.left,
                        info.vsi_Source.bottom - info.vsi_Source.top};
    }
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, size, -1.0, 0);
    // A reader reads frames only once asked to begin.
    if (!(GetRecordedStateFlags(project->pi_VideoReader) & RWS_FRAME_READING))
        project->pi_VideoReader->BeginFrameRead(2, 0, 0);
    // The caller must release the frame. Both the milliseconds and the sample position are passed
    // on.
    return GetVideoFrameFromPhysicalPI(project, ms, position, &request, 0, object);
}

} // namespace

int32_t PaintAviFrame(ProjektInfo* project, int32_t position, HDC dc, const RECT& rect,
                      PlayListEntry* object) {
    if (!dc)
        return -1;
    IWOXVideoFrame* frame = ReadAviFrame(project, position, object);
    if (!frame)
        return -1;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    int32_t result = -1;
    // The result stays -1 unless the frame has a header to paint with; the frame is released
    // either way.
    if (header) {
        // The height in a bitmap header is negative for rows stored top down, so its absolute
        // value gives the source rectangle.
        const RECT source{0, 0, header->biWidth, std::abs(header->biHeight)};
        PaintVideo(GetSampleDrawDib(project), dc, rect, header, frame->GetBits(), source, false);
        result = 0;
    }
    frame->Release();
    return result;
}

// What becomes of the object depends on the kind. A moving title goes to the preview player, a
// still title's object is freed here, and for a picture, a video or an early refusal it remains
// the caller's.
bool PaintPreviewObjectFrame(ProjektInfo* project, int32_t position, PlayListEntry* object, HDC dc,
                             const RECT& rect) {
    if (!project || !dc || dc == reinterpret_cast<HDC>(static_cast<intptr_t>(-1)) ||
        rect.right == rect.left || rect.bottom == rect.top)
        return false;
    const SampleInfo* sample = FirstSampleOf(project);
    if (!sample)
        return false;
    const uint32_t kind = sample->si_Flags;
    if (kind & SI_TITLE) {
        if (object && object->ple_TitleMotion) {
            // The direction of movement decides which side is measured, width or height, and it
            // must be the same side for the painted area and the title's output.
            const bool horizontal = (object->ple_TitleMotion & PLE_TITLE_MOVES_X) != 0;
            const int32_t painted = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
            const SIZE size =
                SwapSizeForRotation(GetPLEOriginalSize(object), object->ple_FXFlags & PLE_FX_ROTATION_MASK);
            // The crop flag is masked out so that the title is measured at its uncropped extent;
            // the size was already swapped to suit the rotation.
            const RECT out = GetPLEOutputRect(object, object->ple_FXFlags & ~PLE_FX_CROP_PICTURE, size);
            const int32_t extent = horizontal ? out.right - out.left : out.bottom - out.top;
            const int32_t rate = object->ple_PI ? object->ple_PI->pi_Periods : project->pi_Periods;
            // The end has to be set before the hook is called, because the object belongs to the
            // player from then on.
            object->ple_EndZeit = MovingTitleEnd(object->ple_StartZeit, rate, extent, painted);
            // The titles' preview player takes the object over and frees it when it ends.
            if (!g_titlePreview) {
                TraceLog(
                    "%s(%ld) PaintPreviewObjectFrame: INFO the moving title's preview is not available\n",
                    kUnit, LONG(__LINE__));
                return false;
            }
            g_titlePreview(object, true);
            return true;
        }
        // A still title is drawn through the object's own output path at its start time, not into
        // the given device context. The sample is unlocked first because its pointer is read from
        // the entry that is freed next.
        if (object) {
            DrawPLEFrameToOutput(object, object->ple_StartZeit, 0);
            UnLockSample(object->ple_Sample);
            FreePlayListEntry(object);
        }
        return true;
    }
    if (kind & SI_PICTURE) {
        if (IWOXVideoFrame* frame = object ? GetPictureObjectFrame(object) : nullptr) {
            PaintFrameIntoDC(dc, rect, project, frame);
            frame->Release();
        }
        return true;
    }
    if (kind & SI_VIDEO)
        return PaintAviFrame(project, position, dc, rect, object) >= 0;
    return false;
}

// Needs a monitor with an existing window. Videos go through the monitor's output device; the
// other kinds are painted into the window's device context, limited to the video area.
bool DrawPreviewObjectFrame(ProjektInfo* project, int32_t position, PlayListEntry* object) {
    CGraphics* monitor = GetGraphicsWindow();
    if (!project || !monitor || !monitor->GetSafeHwnd())
        return false;
    const SampleInfo* sample = FirstSampleOf(project);
    // Set before any frame is read, so it stays set even when reading fails; EndFilePreview takes
    // it back.
    if (sample && (sample->si_Flags & SI_VIDEO))
        monitor->SetFilePreviewShown(true);
    // A video's frame goes where the monitor shows video: its display mode, which owns the
    // picture area (a paint into the monitor's own DC there would be hidden by the mode's window).
    if (sample && (sample->si_Flags & SI_VIDEO) && !(sample->si_Flags & (SI_TITLE | SI_PICTURE))) {
        IWOXVideoFrame* frame = ReadAviFrame(project, position, object);
        if (!frame)
            return false;
        bool painted = false;
        if (VideoOutputDevice* device = MonitorOutputDevice(project)) {
            PaintVideoDirect(device, project, frame);
            ReleaseVideoOutputDevice(device);
            painted = true;
        }
        // Reached with or without a device, so the reader's reference is given back in both cases.
        frame->Release();
        return painted;
    }
    HWND window = monitor->GetSafeHwnd();
    HDC dc = GetDC(window);
    RECT area{};
    monitor->GetVideoRect(&area, nullptr);
    // A failed GetDC needs no test of its own before this: the paint refuses a null device context
    // and answers false, and the release below is skipped.
    const bool painted = PaintPreviewObjectFrame(project, position, object, dc, area);
    if (dc)
        ReleaseDC(window, dc);
    return painted;
}

// ---- Times, commands, the main frame's preview ---------------------------------------------------

uint32_t GetFilePreviewStartTime() {
    return g_startTime;
}

void SetFilePreviewStartTime(uint32_t ms) {
    g_startTime = ms;
}

uint32_t GetFilePreviewStopTime() {
    return g_stopTime;
}

void SetFilePreviewStopTime(uint32_t ms) {
    g_stopTime = ms;
}

// The activity test comes first in these four functions, so outside a file preview the transport's
// command is not called.
bool MonitorSetPreviewMarkIn() {
    return IsPreviewActive() && SetPreviewInPoint();
}

bool MonitorSetPreviewMarkOut() {
    return IsPreviewActive() && SetPreviewOutPoint();
}

bool MonitorGotoPreviewMarkIn() {
    return IsPreviewActive() && GoToPreviewInPoint();
}

bool MonitorGotoPreviewMarkOut() {
    return IsPreviewActive() && GoToPreviewOutPoint();
}

// The range must match the cases of RunFilePreviewMarkCommand. It tells only that the id is a mark
// command, not that the command can run now.
bool IsFilePreviewMarkCommand(UINT id) {
    return id >= 33396 && id <= 33399;
}

bool RunFilePreviewMarkCommand(UINT id) {
    switch (id) {
    case 33396:
        return MonitorSetPreviewMarkIn();
    case 33397:
        return MonitorSetPreviewMarkOut();
    case 33398:
        return MonitorGotoPreviewMarkIn();
    case 33399:
        return MonitorGotoPreviewMarkOut();
    default:
        return false;
    }
}

namespace {

// The sound file the last PlayWave plays through the engine; empty when none or forgotten.
std::string g_playWaveName;

// Playback counts only when the current project is the preview itself, so an arrangement that is
// playing is not taken for the preview's sound.
bool SoundPreviewPlays() {
    ProjektInfo* current = GetCurrentVIP();
    return current && current == GetPreviewVIP() && IsPlaying(current, 0);
}

// Playback is stopped before the current project is cleared, since the playing test looks at the
// current project. The clearing is limited to preview projects, so a user's arrangement stays
// current.
void StopSoundPreview() {
    if (SoundPreviewPlays())
        StopPlaybackNow();
    if (ProjektInfo* current = GetCurrentVIP(); current && IsPreviewProjekt(current))
        ClearCurrentVIP();
    g_playWaveName.clear();
}

} // namespace

void ForgetPlayWaveName() {
    g_playWaveName.clear();
}

bool PlayWave(const char* path) {
    if (!path || !*path)
        return false;
    // Asking again for the sound that plays stops it.
    if (!g_playWaveName.empty() && strcasecmp(g_playWaveName.c_str(), path) == 0 && SoundPreviewPlays()) {
        // This order matters: once EndFilePreview has cleared the preview pointer,
        // StopSoundPreview would no longer recognise the sound as playing and would leave it
        // running.
        StopSoundPreview();
        EndFilePreview();
        return true;
    }
    EndFilePreview();
    ProjektInfo* project = OpenPreviewProjekt(path, GetCurrentArrangement(), nullptr);
    if (!project)
        return false;
    SetPreviewFile(path);
    // Video is tested before sound, so a file with both is shown as pictures and its sound is not
    // started here.
    if (GetWaveProjektFlags(project) & SI_VIDEO) {
        // The transport's preview step paints on from here while the monitor shows the file.
        const uint32_t now = timeGetTime();
        // 240000 samples at 48000 a second make 5000 ms; without a valid rate the length is 0 and
        // the stop time equals the current time.
        const double ms = project->pi_Periods > 0 ? project->pi_Size * 1000.0 / project->pi_Periods : 0.0;
        // The clock can read 0 when it wraps, and 0 means no preview, so 1 is stored instead.
        g_startTime = now ? now : 1;
        // The cap of 4.0e9 keeps the conversion within 32 bits. The unsigned sum may wrap past
        // zero, just as the clock does.
        g_stopTime = now + static_cast<uint32_t>(std::min(ms, 4.0e9));
        DrawPreviewObjectFrame(project, 0, nullptr);
        return true;
    }
    if (!(GetWaveProjektFlags(project) & SI_AUDIO_MASK) || project->pi_Size <= 0) {
        TraceLog("%s(%ld) PlayWave: INFO %s holds neither pictures nor sound to preview\n", kUnit,
                 LONG(__LINE__), path);
        return false;
    }
    // The sound plays through the engine from its start to its end, in place of what played.
    if (IsPlayingFlagSet())
        StopPlaybackNow();
    if (!ToggleRangePlayback(project, 1)) {
        TraceLog("%s(%ld) PlayWave: WARNING %s did not start playing\n", kUnit, LONG(__LINE__), path);
        return false;
    }
    // Stored only after playback has started, because the next request for the same path is read
    // as a wish to stop it.
    g_playWaveName = path;
    return true;
}

// Sets only the entries named here and leaves the rest of the transport's table alone. The lambdas
// fit functions to the entries' signatures, mostly by dropping a result the transport does not
// take.
void ApplyFilePreviewTransportEntries() {
    TTransportNeighbours& n = TransportNeighbours();
    n.getPreviewVIP = &GetPreviewVIP;
    n.stopMonitorFilePreview = [] { EndFilePreview(); };
    n.previewStartTime = &GetFilePreviewStartTime;
    n.previewStopTime = &GetFilePreviewStopTime;
    n.setPreviewStopTime = &SetFilePreviewStopTime;
    n.setPreviewInPosition = &SetPreviewMarkIn;
    n.setPreviewOutPosition = &SetPreviewMarkOut;
    n.getPreviewInPosition = &GetPreviewMarkIn;
    n.getPreviewOutPosition = &GetPreviewMarkOut;
    n.setPreviewCurrentPosition = [](ProjektInfo* project, int32_t position) {
        SetPreviewPosition(project, position);
    };
    n.getPreviewCurrentPosition = &GetPreviewPosition;
    // The transport supplies no object, so null is passed and its third argument is ignored. With
    // a null object a video frame can still be drawn, whereas titles and pictures take their
    // content from the object.
    n.drawPreviewFrame = [](ProjektInfo* project, int32_t position, int) {
        return DrawPreviewObjectFrame(project, position, nullptr);
    };
    n.playWave = [](const char* path) { PlayWave(path); };
    n.forgetPlayWaveName = &ForgetPlayWaveName;
}
