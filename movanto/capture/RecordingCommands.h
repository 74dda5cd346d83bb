// The document's record commands: each runs its recording dialog over the current movie while the
// computer is kept awake, then puts the recorded takes into the movie as objects (their split
// files in order, a separate sound file grouped with them on the track below, scene and chapter
// markers), or, after a cancel, deletes their files when the user says so or keeps them on disk.
// « Audio » (33192) opens the audio recorder beside the movie.
#pragma once

#include <com/unknown.h>
#include <windows.h>

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;
class RecordItem;
struct CPhysFile;
class CCaptureDlgBase;

// Template ids the entry knows.
constexpr int kDVRecordTemplate = 2670;
constexpr int kDVRecordTemplateOld = 896;
constexpr int kDVRecordTemplateBatch = 2672;
// The mode value of a dialog whose takes go without asking.
constexpr int32_t kDiscardTakesMode = 35190;

// Take flags (the flags word of a take's information).
constexpr uint32_t kTakeSeparateSound = 0x4;
constexpr uint32_t kTakeSceneMarkers = 0x8;
constexpr uint32_t kTakeFolder = 0x200;
constexpr uint32_t kTakeDetectScenes = 0x400;
constexpr uint32_t kTakeCommercials = 0x800;
constexpr uint32_t kTakeChapters = 0x1000;
constexpr uint32_t kTakeSplitScenesA = 0x4000;
constexpr uint32_t kTakeSplitScenesB = 0x8000;
constexpr uint32_t kTakeOneFile = 0x10000;
constexpr uint32_t kTakeSplitScenesC = 0x40000;
constexpr uint32_t kTakeImportedDescription = 0x80000;

// What a recording dialog is shown with.
struct RecordDialogSetup {
    const char* title = nullptr;
    const char* skinFile = nullptr;
    int32_t modeValue = 0;
};

bool RunRecordingCommand(ProjektInfo* target, UINT command);
// 1 when the dialog ran, else 0.
int RunRecordDialog(int templateId, ProjektInfo* target, IUnknown* device, const RecordDialogSetup& setup,
                    int optionFlags);
// Runs a dialog that is made already and handles its takes; destroys it. 1.
int ProcessRecordDialog(CCaptureDlgBase* dialog, int templateId, ProjektInfo* target);
// The take's files into the arrangement; false only without take or arrangement.
bool InsertTakeIntoArrangement(RecordItem* take, ProjektInfo* arrangement, int* inserted, uint32_t loadFlags,
                               int deleteFlag);
void PlaceSceneMarkers(ProjektInfo* arrangement, PlayListEntry* object, const CPhysFile& file);
void SetChapterMarkersForRange(ProjektInfo* arrangement, int32_t start, int32_t end);
int32_t FindVideoEnd(ProjektInfo* arrangement);
// Deletes every file of the take: each physical file with its video description, the sound file
// and its peak file.
void DeleteTakeFiles(RecordItem* take);
void WriteDVRecordSettings(const char* captureFile, const char* captureFolder, const char* tapeLabel);

// The recording options kept while the program runs (five bits of the option word).
void StoreRecordOptions(int optionFlags);
int LoadRecordOptions();
uint32_t RecordOptionWord();

// The DV recording dialog, made by the DV code for templates 896, 2670 and 2672 (template, device
// object, option flags, setup); null when there is none.
using DVRecordDialogFactory = CCaptureDlgBase* (*)(int templateId, IUnknown* device, int optionFlags,
                                                   const RecordDialogSetup& setup);
void SetDVRecordDialogHook(DVRecordDialogFactory factory);
// The chapter-marker generator of the disc code over the arrangement's range (kind 3).
void SetChapterMarkerHook(void (*generate)(ProjektInfo* arrangement));

// Puts the entry in front of the document's recording neighbour (the one it finds stays behind it
// for every other command), or takes it out again.
void ConnectRecordingCommands(bool connect);
