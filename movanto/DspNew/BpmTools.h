// The BPM tools' shared state: the beat finder and the BPM and bar wizard work on one wave
// project at a time through one process-wide record (the analysis result with its tempo sets
// and phase alternatives, the action flags, the taps, the collected bar and beat positions and
// the click settings the preview reads). Also the wizard's tempo analysis of a project and the
// write-back of the analysed bars and beats as DSP markers. GUI thread; the preview's fill
// reads the click settings only through `PublishedChoices`.
#pragma once

#include "project/Forward.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace bpm {

constexpr int32_t kEmpty = -999;
constexpr int32_t kMaxSets = 20;

// BpmActionFlags.
constexpr uint32_t kEscapeKeepsWizard = 0x1;
constexpr uint32_t kLocked = 0x2;
constexpr uint32_t kUseMarkers = 0x4;
constexpr uint32_t kNoArrangement = 0x8;
constexpr uint32_t kActionSplit = 0x10;
constexpr uint32_t kActionAdapt = 0x20;
constexpr uint32_t kActionFileInfo = 0x40;
constexpr uint32_t kSplitTempoFirst = 0x800;
constexpr uint32_t kAdaptArrangementTempo = 0x1000;
constexpr uint32_t kAdaptObjectTempo = 0x2000;
constexpr uint32_t kAdaptVariant1 = 0x10000;
constexpr uint32_t kAdaptVariant2 = 0x20000;
constexpr uint32_t kAdaptVariant3 = 0x40000;
constexpr uint32_t kFactorToRestore = 0x100000;
constexpr uint32_t kApplying = 0x200000;
constexpr uint32_t kKeepMarkers = 0x400000;
constexpr uint32_t kMarkersForActionsOnly = 0x800000;
constexpr uint32_t kFirstPieceSelected = 0x1000000;

// One phase candidate of a tempo set: where its beats lie.
struct PhaseEntry {
    int32_t phase = kEmpty; // reference beat position (samples from the analysis start)
    int32_t subPhase = 0;
    int32_t kind = 0;
};

struct AlternativeTempoSet {
    double tempo = 0.0;
    int32_t slots[4] = {kEmpty, kEmpty, kEmpty, kEmpty}; // entry indices; slot 0 chosen, 1 alternative
    int32_t currentEntry = 0;
    int32_t alternatives = 0;
    PhaseEntry entries[4];
};

struct BpmAnalysisResult {
    int32_t taps[4] = {}; // second tap / 4, current tap / 4, span ms / 4, tap count
    int32_t phase = kEmpty;
    int32_t subPhase = 0;
    int32_t phaseKind = 0;
    float tempo = 0.0f;
    int32_t currentSet = 0;
    int32_t barStart[2] = {};
    int32_t barStartCompanion = 0;
    int32_t analysisStart = 0, analysisEnd = 0;
    int32_t setCount = 0;
    int32_t lockedIndex = -1;
    int32_t status = 0;      // 0 found, 1 fallback, 2 the default 120 BPM, 3 nothing to relock
    int32_t markerValue = 0; // -999: the analysis found no beats to relock on
    int32_t previewStopped = 0;
    AlternativeTempoSet sets[kMaxSets];
};

// What the preview's fill reads of the user's choices; the GUI publishes a whole copy.
struct PreviewChoices {
    float clickGain = 1.0f;
    float musicGain = 0.5f;
    bool clicksMuted = false;
    bool lowClick = false; // downbeats with the 500 Hz click
    int32_t barStartBeat = 0;
    double tempo = 0.0;
    int32_t phase = kEmpty;
};

// A single-writer snapshot: the GUI writes, the feeder copies without waiting.
class PublishedChoices {
public:
    void Publish(const PreviewChoices& c);
    // False when the writer was in the middle of a publication on every try (the last good copy
    // stays in out).
    bool Read(PreviewChoices* out) const;

private:
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<float> m_clickGain{1.0f}, m_musicGain{0.5f};
    std::atomic<bool> m_muted{false}, m_lowClick{false};
    std::atomic<int32_t> m_barStart{0}, m_phase{kEmpty};
    std::atomic<double> m_tempo{0.0};
};

// What the tools ask of their surroundings (the dialog, its timers and the audio engine).
class BpmHost {
public:
    virtual ~BpmHost() = default;
    virtual bool EnginePlaying() = 0;
    virtual int32_t PlayPosition() = 0; // samples since the preview start
    virtual void StartPreview() = 0;    // the dialog's play command
    virtual void SetTimer(int id, uint32_t ms) = 0;
    virtual void KillTimer(int id) = 0;
};

struct BpmWrapper {
    uint32_t actionFlags = kEscapeKeepsWizard;
    std::string statusText;
    PlayListEntry* analysedObject = nullptr;
    ProjektInfo* targetArrangement = nullptr;
    PlayListEntry* createdObject = nullptr;
    ProjektInfo* project = nullptr; // the wave project of the registered dialog
    double tempoToApply = 0.0;
    std::string mixdownPath;
    int32_t mixdownStart = 0, mixdownEnd = 0;
    int32_t cursor = -1;
    bool analysisDone = false;
    std::vector<int32_t> barPositions;
    std::vector<int32_t> markerKinds;
    std::vector<int32_t> tapPositions;
    std::vector<int32_t>* collectPositions = nullptr;
    std::vector<int32_t>* collectKinds = nullptr;
    int32_t tapState = -1;
    uint32_t firstTapTime = 0, secondTapTime = 0;
    int32_t firstTapPosition = 0, secondTapPosition = 0;
    int32_t tapReference = 0;
    BpmAnalysisResult result, saved;
    uint32_t barColour1 = 0, barColour2 = 0xC0C0C0;
    uint32_t waveColour = 0, backgroundColour = 0xC0C0C0;
    int32_t viewWindowLength = 330750;
    int32_t beatsPerBar = 4;
    int32_t gridRate = 44100;
    int32_t positionFactor = 1;
    PreviewChoices choices; // the GUI's copy; PublishChoices hands it to the preview
    PublishedChoices published;
    int32_t startMarker = 0, endMarker = 0x7FFFFFFF;
};

BpmWrapper& Bpm();
void PublishChoices();

void ResetBpmWrapper();
void ClearAnalysisResult();
bool TestActionFlag(uint32_t bits);
void SetActionFlag(uint32_t bits);
void ClearActionFlag(uint32_t bits);
// Flag kLocked follows the text: clear when empty or holding "nlocked".
void SetAnalysisStatusText(const std::string& text);
double GetWizardTempo();

// Click settings of the preview.
float FaderClickGain(int32_t position); // 10^((trunc(p / 5) - 20) x 0.05)
void SetClickGain(float factor);
void SetClicksMuted(bool muted);
bool AreClicksMuted();
void SetBarEmphasis(bool on);
bool IsBarEmphasis();

// Tempo sets and phase alternatives of the result.
bool GetCurrentTempoSet(int32_t* index, int32_t* count);
bool SelectTempoSet(int32_t i);
bool SelectNextTempoSet();
bool FindTempoSet(double low, double high, bool select);
bool SelectDoubleTempo(bool select);
bool SelectHalfTempo(bool select);
bool GetPhaseAlternative(int32_t* index, int32_t* count);
bool SelectPhaseAlternative(int32_t i);
bool SetBarStartBeat(int32_t i, int32_t beatsPerBar);
int32_t GetBarStartBeat();
void RestoreAnalysisResult();

// A typed tempo: a number clamped into 20 to 300 (empty or not a number: 20.0). When it lies
// within 3.5 BPM of a tempo set, that set becomes current.
double EnterTypedTempo(const std::string& text);

// One tap at now (milliseconds); timers and the preview through the host.
void TapBeatAt(BpmHost* host, uint32_t now);
// The tap timers 100, 101 and 103 (ids outside are ignored).
void HandleTapTimer(BpmHost* host, int id);

// min(10 r, max(r, min(length, max(visible, r)))).
int32_t ComputePreviewLength(int32_t rate, int32_t visible, int32_t length);

// The wizard's analysis of [analysisStart, analysisEnd] of the project's first track: tempo,
// phase and the tempo sets (the main one with its off-beat alternative, then its double, half
// and other ratios). False when the user stopped it with Escape or the project has no 16-bit
// track.
bool AnalyseTempoForWizard(ProjektInfo* project, BpmAnalysisResult* result, int32_t mode);
// The locked re-run: the beats of the chosen tempo, phase and bar start, collected into the
// collection targets (positions from the analysis start; kind 3 a downbeat, 2 a beat).
void RelockForWizard(ProjektInfo* project, BpmAnalysisResult* result);

// Markers of the project.
bool CopyBarPositionsFromPhysicalProject(ProjektInfo* project, int32_t count);
int32_t FirstBarMarkerPosition(const ProjektInfo* project);
void AppendBarPosition(int32_t position);
int32_t CollectBeatMarkerPositions(ProjektInfo* project, bool withKinds);
// Writes the collected positions as DSP markers (3 bar, 2 beat); 0 when the kinds and the
// positions differ in length.
int32_t WriteBeatMarkers(ProjektInfo* project);
// Writes the positions given (the same rule) after removing the project's bars and beats.
int32_t WriteBeatMarkerList(ProjektInfo* project, const std::vector<int32_t>& positions,
                            const std::vector<int32_t>& kinds);
void StoreAnalysisInProject(ProjektInfo* project);

} // namespace bpm
