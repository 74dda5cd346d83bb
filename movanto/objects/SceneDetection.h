// Scene detection: the cuts in the video behind an object become SCENE markers of the object's
// source project. The image detector compares the colour histograms of consecutive frames; the
// DV detector cuts where the recording time stored in the DV frames jumps. Beside them the
// markers' words and their evaluation, the conversions between marker and timeline positions,
// cutting an object at its scenes and saving the scenes as take files.
//
// The sensitivity: every evaluation stores the factor it used in the marker and tests with it.
// The scene dialog's fader sets that factor (10 minus the shown value); outside the dialog it is
// the default 4.0.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "video/FrameStatistics.h"

// The twelve words of a scene marker, kept in the marker's display block.
#define SCENE_WORD_COUNT 12
// Word 10, the flags.
#define SCENE_FLAG_CORRECTABLE 0x2u
#define SCENE_FLAG_HIGHLIGHT 0x4u
#define SCENE_FLAG_FRAME_NUMBER 0x10u
// The factor a new marker carries and the one an evaluation uses by default.
#define SCENE_FACTOR_NEW 5.0
#define SCENE_FACTOR_DEFAULT 4.0
// The words 0 to 5 of a DV scene: it always passes.
#define SCENE_WORD_ALWAYS 0x7fffffff

// Command, usage key and texts.
#define CMD_SCENE_DETECTION 33346
#define IDS_SCENE_IMPROVE 1970
#define IDS_SCENE_NO_VIDEO_OBJECT 1971
#define IDS_SCENE_CORRECTION_EXPLAIN 1972
#define IDS_SCENE_RANGE_TO_END 1973
#define IDS_SCENE_START 1974
#define IDS_SCENE_STOP 1975
#define IDS_SCENE_NONE_FOUND 2076
#define IDS_SCENE_AUTO_DONE 2078
#define IDS_SCENE_ITEM 2528
#define IDS_SCENE_POSITION 2529
#define IDS_SCENE_SAVING_TAKES 2534
#define IDS_SCENE_RANGE_BETWEEN 2766
#define IDS_SCENE_RANGE_FROM_START 2767
#define IDS_SCENE_MANUAL_DONE 5128
#define IDS_SCENE_AUTO 5129
#define IDS_SCENE_MANUAL 5130
#define IDS_SCENE_RUNNING 5221
#define IDS_SCENE_DV_QUESTION 8174
#define IDS_SCENE_DV_DETECTION 8175
#define IDS_SCENE_IMAGE_ANALYSIS 8176
#define IDS_SCENE_DV_DONE 8177
#define IDS_SCENE_DV_NONE 8178

// GetSceneDetectionState's answers.
#define SCENE_STATE_READY 0
#define SCENE_STATE_NO_STREAM_INFO 1
#define SCENE_STATE_NO_READER 2
#define SCENE_STATE_LOOPED 3
#define SCENE_STATE_NO_OBJECT 4

// --- The words of a scene marker ---
struct SceneWords {
    int32_t w[SCENE_WORD_COUNT];
};
SceneWords GetSceneWords(const MarkerListEntry* marker);
void SetSceneWords(MarkerListEntry* marker, const SceneWords& words);
double SceneWordsFactor(const SceneWords& words);
void SetSceneWordsFactor(SceneWords* words, double factor);
int64_t SceneWordsPosition(const SceneWords& words);
void SetSceneWordsPosition(SceneWords* words, int64_t position);
// The words of a new marker: the three differences, the reference, the factor 5.0, the position
// and the flags.
SceneWords MakeSceneWords(const int32_t differences[3], int32_t reference, int64_t position, uint32_t flags);

// --- The sensitivity the evaluation uses (SCENE_FACTOR_DEFAULT until set) ---
void SetSceneSensitivity(double factor);
double GetSceneSensitivity();

// --- The markers ---
int IsSceneMarker(const MarkerListEntry* marker);
int HasSceneMarker(ProjektInfo* project);
int AnyObjectSourceHasSceneMarkers(ProjektInfo* arrangement);
MarkerListEntry* AddSceneMarker(ProjektInfo* project, int32_t position, const SceneWords& words);
// The scene test: the factor in use is stored; the threshold is max(15, mean reference × factor)
// and at least two of the three differences must lie above it.
int EvaluateSceneMarker(MarkerListEntry* marker);
int32_t SceneMarkerPosition(const MarkerListEntry* marker, ProjektInfo* project, double frameRate,
                            const PlayListEntry* object);
MarkerListEntry* FindSceneMarkerAfter(ProjektInfo* project, int32_t position, double frameRate,
                                      const PlayListEntry* object);
MarkerListEntry* FindPassingSceneMarkerAfter(ProjektInfo* project, int32_t position, double frameRate,
                                             const PlayListEntry* object);
void SetSceneMarkerHighlight(ProjektInfo* project, int32_t position, double frameRate, int on);
void DeleteSceneMarkersInRange(ProjektInfo* project, int32_t from, int32_t to, int redraw);
int32_t CountPassingSceneMarkersInRange(ProjektInfo* project, int32_t from, int32_t to);
void AddSceneMarkersOfObject(ProjektInfo* arrangement, PlayListEntry* object, int onlySelected);
void RebuildArrangementSceneMarkers(ProjektInfo* arrangement);
void RedrawSceneMarkersIfAny(ProjektInfo* arrangement);
int HasTimelineMarkersToDraw(ProjektInfo* arrangement);
void RedrawMarkersIfNeeded(ProjektInfo* arrangement);

// Whole copies of a project's SCENE markers, and putting them back in place of the markers then
// present (the dialog's Cancel).
std::vector<MarkerListEntry> KeepSceneMarkers(ProjektInfo* project);
void RestoreSceneMarkers(ProjektInfo* project, const std::vector<MarkerListEntry>& kept);

// --- Object positions ---
// The object's time-stretch factor for source positions (1 when it has none).
double ObjectStretch(const PlayListEntry* object);
int32_t SourceToTimeline(const PlayListEntry* object, int32_t sourcePosition);
int32_t TimelineToSource(const PlayListEntry* object, int32_t timelinePosition);
// The frame rate of the object's source reader (0 when it gives none).
double SourceFrameRate(ProjektInfo* source);

// --- Cutting ---
// name := at most 26 characters of the name's file title, followed by n mod 1000 as "%.3d".
void NumberObjectName(PlayListEntry* object, int32_t n);
// One cut: the piece and its audio partner split at the timeline position, the left piece named
// with the number, the pasted groups renumbered. The right piece, or null when nothing was cut.
PlayListEntry* CutSceneAt(ProjektInfo* arrangement, PlayListEntry* piece, int32_t at, int32_t number);
int32_t CutObjectAtScenes(PlayListEntry* object, int32_t from, int32_t to, double frameRate, int keepMarkers);
void CutObjectsAtScenes(PlayListEntry* const* objects, int32_t count);

// --- The image detector ---
// What a run reports to the scene dialog, and how the dialog cancels it.
class ISceneRecognitionListener {
public:
    // A frame at p was analysed; sceneMarker: the passing marker it raised, or null.
    virtual void OnSceneFrame(int32_t p, MarkerListEntry* sceneMarker) = 0;
    // Polled once per frame: true ends the run (the markers found stay).
    virtual bool CancelRequested() = 0;

protected:
    ~ISceneRecognitionListener() = default;
};

class CSceneRecognition {
public:
    CSceneRecognition();
    void Init(PlayListEntry* object);
    // Image detection over the source sample range [from, to]; the last frame analysed is
    // copied into bitmap (a 24-bit DIB of the same size) when one is given. The number of frames
    // analysed.
    int32_t Run(int32_t from, int32_t to, BITMAPINFOHEADER* bitmap, int showProgress);
    void SetListener(ISceneRecognitionListener* listener) { m_listener = listener; }

    PlayListEntry* m_object = nullptr;
    int32_t m_running = 0;
    CImageInfo m_current;
    CImageInfo m_previous;
    float m_samplesPerFrame = 1764.0f;
    double m_frameRate = 25.0;

private:
    ISceneRecognitionListener* m_listener = nullptr;
};
// The "Correction" pass: every SCENE marker is detected again in a window around it.
void ImproveSceneMarkers(CSceneRecognition* recognition, HWND progress);

// --- The DV detector ---
// True when a scene was found; progress: a progress control or null.
bool DetectDVScenes(PlayListEntry* object, HWND progress);

// --- Takes ---
// Each scene of the object between from and to (positions of markerProject) as a take file in
// folder: the number of files written.
int32_t SaveScenesAsTakes(PlayListEntry* object, ProjektInfo* markerProject, int32_t from, int32_t to,
                          const char* folder);

// --- The command ---
int32_t GetSceneDetectionState(PlayListEntry* object);
void ShowSceneDetectionRefusal(int32_t code);
// The DV choice of the command: SCENE markers of the object's range replaced by the DV ones and
// the object cut at them. The message shown (8177 or 8178).
UINT RunDVSceneDetection(ProjektInfo* arrangement, PlayListEntry* object);
void StartSceneDetection(PlayListEntry* object);
// The video file as the first object of the movie's first track, its source read by the AVI
// reader, or with dvDates by the DV date reader (frame rate and length, no pictures): the tools'
// way in. Null with the reason.
PlayListEntry* PlaceVideoFile(ProjektInfo* movie, const char* path, bool dvDates, std::string* why);
// A new movie of two tracks at the rate (25 frames a second) for the tools.
ProjektInfo* NewSceneMovie(int32_t rate);
// The document's scene-detection entries.
void RegisterSceneDetectionNeighbours();
