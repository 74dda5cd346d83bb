// The video style production: the run state the stages share (StyleRunContext), what a run asks
// of the window that drives it (IStyleRunHost), the production marks on the objects, the
// selection and counting functions of the stages, the run's random generator and the stage order.
//
// Track roles: track 0 holds the material and every clip the production makes, track 1 the
// original sound, track 4 the background music. Positions and lengths are samples of the
// arrangement. Everything runs on the GUI thread.
#pragma once

#include "wizards/StyleFiles.h"

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// PlayListEntry::ple_WizardFlags
#define WIZ_HANDLED 0x04u
#define WIZ_COMBI 0x08u
#define WIZ_INSERT 0x10u
#define WIZ_BOUND 0x20u
#define WIZ_MATERIAL 0x100u
#define WIZ_FITTED 0x200u
#define WIZ_RUN_MASK 0x23Cu // cleared on every object before a run

// Kinds of the objects' samples.
#define WIZ_KIND_VIDEO 0x10u
#define WIZ_KIND_PICTURE 0x2000u
#define WIZ_KIND_TITLE 0x10000u
#define WIZ_KIND_AUDIO 0x23u
#define WIZ_KIND_AUDIO_OR_PICTURE 0x2Bu

#define WIZ_TRACK_MATERIAL 0
#define WIZ_TRACK_SOUND 1
#define WIZ_TRACK_MUSIC 4

// StyleRunContext::creation
#define STYLE_CREATE_NO_QUESTIONS 0x01u
#define STYLE_CREATE_REARM 0x04u
#define STYLE_CREATE_RANGE 0x08u
#define STYLE_CREATE_NO_INTRO 0x20u
#define STYLE_CREATE_NO_EXTRO 0x40u
// What the movie properties ask for: no questions, a given range, no intro, no extro.
#define STYLE_CREATE_AUTOMATIC 0x71u

// StyleRunContext::runFlags
#define STYLE_RUN_CANCELLED 0x01u
#define STYLE_RUN_BAR_CUT 0x02u
#define STYLE_RUN_DELETE 0x04u
#define STYLE_RUN_TEST 0x08u
#define STYLE_RUN_LOADING_AUDIO 0x10u
#define STYLE_RUN_FINISHED 0x20u
#define STYLE_RUN_NOTHING 0x40u

// Music states.
#define STYLE_MUSIC_NONE 0
#define STYLE_MUSIC_INSERTED 1
#define STYLE_MUSIC_LONGER 2
#define STYLE_MUSIC_MATCH 3

// Texts of the stages.
#define IDS_STYLE_APPLYING_EFFECTS 3587
#define IDS_STYLE_INSERTING_MUSIC 3589
#define IDS_STYLE_INSERTING_TRANSITIONS 3590
#define IDS_STYLE_CUTTING 3591
#define IDS_STYLE_DELETING 3592
#define IDS_STYLE_SHUFFLING 3593
#define IDS_STYLE_LOOP_QUESTION 3610
#define IDS_STYLE_CUT_QUESTION 3611
#define IDS_STYLE_SCANNING 3866
#define IDS_STYLE_CLEAR_QUESTION 5984
#define IDS_STYLE_SERIES_QUESTION 6574
#define IDS_STYLE_BUTTON_OK 2719
#define IDS_STYLE_BUTTON_IGNORE 1089
#define IDS_STYLE_BUTTON_CANCEL 1583
#define IDS_STYLE_BUTTON_CONTINUE 1633

// What a run asks of the window that drives it.
class IStyleRunHost {
public:
    // Escape was pressed since the last call.
    virtual bool EscapePressed() = 0;
    virtual void SetStatus(const char* text) = 0;
    virtual void SetProgressRange(int32_t from, int32_t to) = 0;
    virtual void SetProgress(int32_t position) = 0;
    // Between the stages: the overall progress (7 .. 98); only timer messages are dispatched.
    virtual void PumpRunMessages(int32_t overall) = 0;
    // A question of two buttons (text and button string ids, the French texts beside them): true
    // for the first button. rememberKey: the remembered-answer key, or null.
    virtual bool Ask(UINT text, const char* defaultText, UINT first, UINT second,
                     const char* rememberKey) = 0;
    virtual void EnableRunControls(bool on) = 0;

protected:
    ~IStyleRunHost() = default;
};

// The host of a run without a window: no questions shown (the first button's answer), Escape
// read from the key state, status lines logged.
class CHeadlessStyleRunHost final : public IStyleRunHost {
public:
    bool EscapePressed() override;
    void SetStatus(const char* text) override;
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgress(int32_t) override {}
    void PumpRunMessages(int32_t overall) override { lastOverall = overall; }
    bool Ask(UINT text, const char* defaultText, UINT first, UINT second, const char* rememberKey) override;
    void EnableRunControls(bool) override {}

    int32_t lastOverall = 0;
    std::vector<UINT> asked; // the questions a run put, in order
};

// The length budget of a run.
struct StyleBudget {
    int32_t maxMovieLength = -1;
    int32_t targetMaterialLength = 0;
    int32_t pictureMinimum = 0;
    int32_t totalOverlap = 0;
    int32_t averageOverlap = 0;
    int32_t totalCombiLength = 0;
    int32_t beatAlignmentLoss = 0;
};

struct StyleRunContext {
    ProjektInfo* arrangement = nullptr;
    VideoStyleListEntry* style = nullptr;
    IStyleRunHost* host = nullptr;

    int32_t rangeStart = 0, rangeEnd = 0;
    int32_t materialStart = 0, materialEnd = 0, previousMaterialEnd = 0, movieEnd = 0;
    int32_t oneSecond = 44100;

    // Options.
    bool useAudioFile = false;
    bool fitToMusic = false;
    bool customTitle = false;
    std::string customText;
    bool betweenMarkers = false;
    bool recogniseScenes = true;
    bool sceneDetection = true;
    bool firstActive = false;
    bool lastActive = false;
    int32_t intensity = 50; // 1..100
    int32_t balance = 50;   // 0..100
    uint32_t creation = 0;

    uint32_t runFlags = 0;
    int32_t musicState = STYLE_MUSIC_MATCH;
    int32_t musicFitMode = 3;
    double originalFactor = -1.0;
    double musicFactor = -1.0;
    StyleBudget budget;
    std::vector<std::string> audioFiles;

    bool Cancelled() const { return (runFlags & STYLE_RUN_CANCELLED) != 0; }
    // Reads Escape from the host; true (and the run cancelled) when it was pressed.
    bool CheckEscape();
    void Status(const char* text);
};

// ---- The run's generator: integers 0 .. 32767 ----
void SeedStyleRandom(uint32_t seed);
int StyleRand();

// ---- Walks ----
SampleInfo* StyleTrack(ProjektInfo* arrangement, int32_t index);
uint32_t StyleKindOf(const PlayListEntry* object);
bool IsInSingleTrackTransition(const PlayListEntry* object);
// The next object of the material walk (marks 0x100 or 0x08), or null.
PlayListEntry* NextMaterialObject(PlayListEntry* object);
int32_t ObjectLength(const PlayListEntry* object);

// ---- Selectors and counters ----
VideoStyleListEntry* GetCurrentStyle();
int SelectStyleByName(const char* name);
PlayListEntry* GetFirstMaterialObject(ProjektInfo* arrangement);
PlayListEntry* GetLastMaterialObject(ProjektInfo* arrangement);
PlayListEntry* GetMaterialObjectAt(ProjektInfo* arrangement, int32_t position);
PlayListEntry* GetFirstMusicObject(ProjektInfo* arrangement);
PlayListEntry* GetLastMusicObject(ProjektInfo* arrangement);
int32_t CountMaterialObjects(ProjektInfo* arrangement, int32_t kindMask, int32_t* totalLength);
bool IsEntryMatch(const VideoStyleEffect* entry, int32_t type, int32_t pass, int32_t frequency);
int32_t CountActiveEntries(VideoStyleListEntry* style, int32_t type);
int32_t CountMatchingEntries(VideoStyleListEntry* style, int32_t type, int32_t frequency);
int32_t CountEntriesInPass(VideoStyleListEntry* style, int32_t type, int32_t pass, int32_t frequency);
int32_t FindEntryPass(VideoStyleListEntry* style, int32_t type, int32_t* pass, int32_t frequency);
int32_t GetIntensityObjectCount(ProjektInfo* arrangement, VideoStyleListEntry* style);
int32_t GetAverageEntryMinLength(VideoStyleListEntry* style, int32_t type, int32_t frequency,
                                 int32_t otherwise);
int32_t GetAverageEntryMaxLength(VideoStyleListEntry* style, int32_t type, int32_t frequency);
int32_t SumEntryMinLength(VideoStyleListEntry* style, uint32_t flagMask, int32_t otherwise);
VideoStyleEffect* FindActiveEntryOfType(VideoStyleListEntry* style, int32_t type);
VideoStyleEffect* FindFirstMatchingEntry(VideoStyleListEntry* style, int32_t type);
void ResetStyleEntryState(VideoStyleListEntry* style);
void AgeStyleEntries(VideoStyleListEntry* style);
// Pass and reuse bookkeeping after an entry was laid.
void NoteEntryUsed(VideoStyleEffect* entry);
bool IsEntryReadyForReuse(const VideoStyleEffect* entry);
// mode 1: not the first or the last material object nor one with mark 0x08; mode 2: none with
// mark 0x10. *count: wanted in, returned out.
std::vector<PlayListEntry*> PickRandomMaterialObjects(ProjektInfo* arrangement, SampleInfo* track, int mode,
                                                      int32_t kindMask, int32_t maxLength, int32_t* count);
PlayListEntry* PickRandomMaterialObject(ProjektInfo* arrangement, SampleInfo* track, int mode,
                                        int32_t kindMask, int32_t maxLength);
int32_t GetRandomCutLength(ProjektInfo* arrangement, const VideoStyleEffect* entry);
void ClearStyleFlags(uint32_t bits);
void ClearWizardMarks(ProjektInfo* arrangement, uint32_t bits);
void FreeStyleEffect(VideoStyleEffect* entry);
void FreeStyleEffects(VideoStyleListEntry* style);
void FreeStyle(VideoStyleListEntry* style);
void FreeAllStyles();

// ---- Arrangement edits the stages share ----
// Moves the object and every object after it on its track, and their partners on the other
// tracks, by delta (the ripple that opens or closes a gap).
void ShiftObjectAndFollowers(StyleRunContext& run, PlayListEntry* object, int32_t delta);
// The same for everything that starts at or after the position.
void ShiftObjectsFrom(StyleRunContext& run, int32_t from, int32_t delta);
// Moves one object by delta on its track, keeping the track in start order.
void MoveObjectOnTrack(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta);
// The audio partner of a video clip: the one of the sound track, else the object of the next
// track that starts and ends within 10 samples of it.
PlayListEntry* FindSoundPartner(ProjektInfo* arrangement, PlayListEntry* clip);
// Splits the clip and its sound partner at the position; the right piece (marked 0x100) or null.
PlayListEntry* SplitClipAndSound(StyleRunContext& run, PlayListEntry* clip, int32_t position);
// Shortens the clip and its sound partner to the length and closes the gap behind them; the
// amount removed.
int32_t TrimClipEnd(StyleRunContext& run, PlayListEntry* clip, int32_t length);
void UpdateMaterialBounds(StyleRunContext& run);
// Finds (checkOnly) or deletes the objects of the other tracks that overlap [start, end) and do
// not belong to the material; whether there was one.
bool ClearForeignObjects(StyleRunContext& run, int32_t start, int32_t end, bool checkOnly);
void ResetTransitionsToCuts(StyleRunContext& run);

// ---- Stages ----
// The style test in place of the stages: every entry of the types 5, 6, 7, 8 and 12 laid once on
// successive objects of the track, a line per pairing appended to "test.tst" of the project folder
// (the effects are laid even when the file cannot be written).
void WriteStyleTest(StyleRunContext& run, VideoStyleListEntry* style, SampleInfo* track);
void ApplyCutFx(StyleRunContext& run);
void DetectScenes(StyleRunContext& run, ProjektInfo* source, PlayListEntry* object, int32_t start,
                  int32_t end, double frameRate, int32_t frameStep, int32_t index, int32_t count);
void ComputeLengthBudget(StyleRunContext& run);
// The [Transition] "file" value of the style's description; false when the key is absent.
bool ReadStyleTransitionFile(const VideoStyleListEntry* style, std::string* out);
void ReadBalance(StyleRunContext& run);
void InsertAudioFiles(StyleRunContext& run);
void CheckMusicLength(StyleRunContext& run, PlayListEntry* music, int* keepLoading, bool firstRound);
int32_t GetMusicLength(StyleRunContext& run);
PlayListEntry* AppendNextAudioFile(StyleRunContext& run);
void FitMusicToMovie(StyleRunContext& run);
void ShiftTrailingMusic(StyleRunContext& run, int32_t delta);
void ApplyOriginalSoundVolume(StyleRunContext& run);
void SetObjectVolumeFactor(PlayListEntry* object, double factor);
void ApplyDeleteFx(StyleRunContext& run);
void ApplyShuffleFx(StyleRunContext& run);
int GetTransitionCode(const char* name);
// Lays a built-in transition (code 0, 1, 2) or the transition file (code 10, searched in the
// transition folder tree; not found: a hard cut) from the object into the next clip.
void LayTransition(StyleRunContext& run, PlayListEntry* object, int code, const char* name, int32_t length);
void LayEntryTransition(StyleRunContext& run, PlayListEntry* object, VideoStyleEffect* entry);
// The entry's transition_in from the previous clip into the clip and transition_out from the clip
// into the next, with the fades their names ask for.
void ApplyEntryTransitions(StyleRunContext& run, PlayListEntry* clip, const VideoStyleEffect* entry);
// The running mean of the bar distances of the object's source (2 s without bars, -1 without
// source).
int32_t GetAverageBarLength(StyleRunContext& run, PlayListEntry* object);
int FindFileInFolderTree(const char* folder, const char* name, std::string* outFolder);
void InsertTransitions(StyleRunContext& run);
// The 3D series: the spacing of an intensity (1..10), whether the series may be laid over the
// material from first to last (short clips counted; the question asked when too many are), the stage.
int32_t SeriesSpacing(int32_t intensity);
int ConfirmSeriesSpacing(StyleRunContext& run, PlayListEntry* first, PlayListEntry* last, int32_t d, int32_t k);
void Insert3DSeriesTransitions(StyleRunContext& run);
int32_t GetTransitionOverlap(StyleRunContext& run, const VideoStyleEffect* entry, PlayListEntry* object);
PlayListEntry* ApplyStyleEntryToObject(StyleRunContext& run, PlayListEntry* clip, VideoStyleEffect* entry,
                                       uint32_t flags);
int32_t GetBeatAlignmentLoss(StyleRunContext& run, PlayListEntry* music);

// ---- The music grid (positions in the music's source unless named timeline) ----
int32_t ScaleByFactor(int32_t value, double factor);
int32_t UnscaleByFactor(int32_t value, double factor);
// The music object's stretch factor (1.0 unchanged).
double MusicStretchFactor(const PlayListEntry* music);
// The unstretched source position of a timeline position in the object, and back (the stretch
// is applied apart, with ScaleByFactor).
int32_t TimelinePosToSamplePos(const PlayListEntry* object, int32_t timeline);
int32_t SamplePosToTimelinePos(const PlayListEntry* object, int32_t source);
// The arrangement's frame length in samples, rounded up.
int32_t OneFrame(const StyleRunContext& run);
// The tempo tools' attack finders (the attack strictly after / before a source position of the
// music, -1 when none), handed over at start-up; without them no attack is found.
typedef int32_t (*StyleAttackFinder)(PlayListEntry* music, int32_t sourcePosition);
void SetStyleAttackFinders(StyleAttackFinder next, StyleAttackFinder prev);
int32_t FindNextAttack(PlayListEntry* music, int32_t position);
int32_t FindPrevAttack(PlayListEntry* music, int32_t position);
int32_t NextBeat(PlayListEntry* music, int32_t position, double factor);
int32_t PrevBeat(PlayListEntry* music, int32_t position, double factor);
int32_t NearestBpmMarker(ProjektInfo* source, int32_t target, int32_t from, int32_t to, bool allowBeats,
                         double factor);
int32_t NthBpmMarker(ProjektInfo* source, int32_t from, int32_t to, int32_t n, int32_t kind, double factor);
int32_t GetBeatsPerBar(ProjektInfo* source);
// The source holds both BPM BAR and BPM QUARTER markers.
bool HasBarGrid(ProjektInfo* source);
double GetMusicFitRatio(StyleRunContext& run, int32_t musicLength);
// Sets the clip's length, its sound partner's with it, and moves what follows on the other tracks
// along; a video clip only with alsoVideo, and never beyond its source. False when refused.
bool SetClipLength(StyleRunContext& run, PlayListEntry* clip, int32_t length, bool alsoVideo);
bool SplitVideoAtBeat(StyleRunContext& run, PlayListEntry* object, int32_t position);
void FitObjectLengthToMusic(StyleRunContext& run, PlayListEntry* object, const VideoStyleEffect* entry);

// ---- The bar stage ----
bool ShortenToBeats(StyleRunContext& run, PlayListEntry* music, int32_t beat, VideoStyleEffect* entry);
bool CutAtBars(StyleRunContext& run, PlayListEntry* music, int32_t bars, int32_t insertCount,
               VideoStyleEffect* entry);
bool MarkBarInsertPoints(StyleRunContext& run, int32_t* insertCount, int32_t bars);
void InsertPicturesAtBars(StyleRunContext& run, int32_t beatsPerBar);
void FitObjectsToBars(StyleRunContext& run);

// ---- Laying entries: effects kept across a load, length fitting of inserts ----
struct StyleSavedEffects {
    int32_t values[119] = {};
    uint32_t switchWord = 0;
    bool effect90On = false;
};
StyleSavedEffects SaveObjectEffects(const PlayListEntry* clip);
void RestoreObjectEffects(PlayListEntry* clip, const StyleSavedEffects& saved);
void SetLinkedMarks(ProjektInfo* arrangement, PlayListEntry* clip, uint32_t bits);
VideoStyleEffect* PickEntryForLength(VideoStyleListEntry* style, int32_t length, int32_t type,
                                     bool lengthTest);
int FitInsertLength(StyleRunContext& run, VideoStyleEffect* entry, PlayListEntry* clip, bool noReplace,
                    VideoStyleEffect** replacement);

// ---- Combi and insert effects ----
void BindPositionedEntries(StyleRunContext& run, int32_t type);
void PickEffectPoints(StyleRunContext& run);
void ApplyCombiFx(StyleRunContext& run, PlayListEntry* clip, VideoStyleEffect* entry);
void ApplyInsertFx(StyleRunContext& run, PlayListEntry* clip, VideoStyleEffect* entry);
void ApplyCombiAndInsertFx(StyleRunContext& run);
void FadeAroundObject(StyleRunContext& run, PlayListEntry* clip);
void FadeGroupEdges(StyleRunContext& run);

// ---- Intro, extro and title ----
void ApplyIntro(StyleRunContext& run);
void ApplyExtro(StyleRunContext& run);
PlayListEntry* AddIntroTitle(StyleRunContext& run);
void PlaceTitleOverIntro(StyleRunContext& run, int32_t linkId, int32_t length);
void AssignVipNumbers(ProjektInfo* arrangement, PlayListEntry* clip);
std::vector<PlayListEntry*> CollectGroupObjects(ProjektInfo* arrangement, int32_t group);
void SetGroupVolumeFactor(ProjektInfo* arrangement, int32_t group, double factor);

// The stages in their order, from the cut stage to the original sound's volume.
void RunStyleStages(StyleRunContext& run);

// The logger item "ASP: StyleWizard" and a status line "Style Wizard Status : <text>".
void LogStyleStatus(const char* text);
