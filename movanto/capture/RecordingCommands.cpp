/*
 * Runs the recording dialogs for the document's commands and turns their takes into objects of a
 * movie. A command passes from RunRecordingCommand through RunRecordDialog, which makes the
 * dialog, to ProcessRecordDialog, which shows it, inserts or deletes the takes and destroys it.
 * Commands not handled here go to the handler that was registered before. The DV dialog and the
 * chapter generator come in through hooks, and without them those steps are left out. Hooks,
 * option word and connection state are plain globals without locking.
 */
#include "capture/RecordingCommands.h"

#include "RuViCore/CoreFile.h"
#include "capture/CaptureDlg.h"
#include "capture/CaptureDlgRules.h"
#include "capture/CaptureSystemUtilities.h"
#include "capture/RecordItem.h"
#include "capture/RecordNelk.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/Markers.h"
#include "model/MediaPlacement.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/Ranges.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectLength.h"
#include "objects/SceneDetection.h"
#include "project/CompanionFiles.h"
#include "model/ProjectSaving.h"
#include "project/SaveLinks.h"
#include "shell/MainFrameApp.h"
#include "views/DocCommands.h"

#include <objbase.h>

#include <string>
#include <vector>

namespace {

// The handler that stood in the neighbour table before ConnectRecordingCommands; null when there
// was none.
bool (*g_before)(ProjektInfo*, UINT) = nullptr; // GUI thread only
bool g_connected = false;                       // GUI thread only
DVRecordDialogFactory g_dvDialog = nullptr;     // set at start-up
void (*g_chapters)(ProjektInfo*) = nullptr;     // set at start-up
uint32_t g_optionWord = 0;                      // GUI thread only

// Option flag of the dialog → bit of the option word.
struct OptionBit {
    int flag;
    uint32_t bit;
};
// Dialog flags and stored bits are numbered differently, so both directions go through this table.
// Flags 0x9 become 0x80 | 0x10 = 0x90. A flag without a row, such as 0x10, is not kept.
const OptionBit kOptionBits[] = {{0x1, 0x80}, {0x2, 0x100}, {0x4, 0x200}, {0x8, 0x10}, {0x20, 0x400}};

// A dot counts only after the last slash, so a dot in a folder name is not taken for an extension:
// "my.dir/take" with ".avd" gives "my.dir/take.avd", and "my.dir/take.avi" gives the same.
std::string WithNewExtension(const std::string& path, const char* extension) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + extension;
}

void DeleteIfThere(const std::string& path) {
    if (!path.empty() && CoreFileExists(path.c_str()))
        CoreFileDelete(path.c_str(), 0);
}

// The take goes into a movie named after it when the movie is a fresh one.
void NameArrangementAfterTake(ProjektInfo* target, RecordItem* take) {
    // The base path names the movie; when it is empty the first physical file does. With neither,
    // the movie keeps its name.
    const char* path = take->Info().basePath;
    if (!*path && !take->PhysFiles().empty() && take->PhysFiles().front())
        path = take->PhysFiles().front()->path.c_str();
    if (!*path)
        return;
    std::string name = path;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    char title[MAX_PATH];
    snprintf(title, sizeof title, "%s", name.c_str());
    SetExtensionOVQ(title, true);
    SetProjektFileName(target, title);
}

} // namespace

// Sets or clears just the bits in the table; other bits of the word stay. Flags missing from the
// argument are switched off, so pass the complete set.
void StoreRecordOptions(int optionFlags) {
    for (const auto& b : kOptionBits)
        g_optionWord = (optionFlags & b.flag) ? (g_optionWord | b.bit) : (g_optionWord & ~b.bit);
}

int LoadRecordOptions() {
    int flags = 0;
    for (const auto& b : kOptionBits)
        if (g_optionWord & b.bit)
            flags |= b.flag;
    return flags;
}

uint32_t RecordOptionWord() {
    return g_optionWord;
}

// A null argument leaves the stored value as it is, while an empty string overwrites it.
void WriteDVRecordSettings(const char* captureFile, const char* captureFolder, const char* tapeLabel) {
    if (captureFile)
        CAppServices::WriteSettingString("DVRECORDVIDEO", "Capfile", captureFile);
    if (captureFolder)
        CAppServices::WriteSettingString("DVRECORDVIDEO", "RecPath", captureFolder);
    if (tapeLabel)
        CAppServices::WriteSettingString("DVRECORDVIDEO", "TapeLabel", tapeLabel);
}

// With a null factory RunRecordDialog finds no dialog for the DV templates and returns 0.
void SetDVRecordDialogHook(DVRecordDialogFactory factory) {
    NoteServiceSeam("SetDVRecordDialogHook", factory != nullptr);
    g_dvDialog = factory;
}

void SetChapterMarkerHook(void (*generate)(ProjektInfo*)) {
    NoteServiceSeam("SetChapterMarkerHook", generate != nullptr);
    g_chapters = generate;
}

void PlaceSceneMarkers(ProjektInfo* arrangement, PlayListEntry* object, const CPhysFile& file) {
    if (!arrangement || !object || !object->ple_PI)
        return;
    GlobalLogPrintfOwnLevel("4GB Split\n");
    for (const SceneMarkerInfo* scene : file.markers) {
        if (!scene)
            continue;
        // Scene positions are in milliseconds. They are converted to the arrangement's samples and
        // snapped to one of its frames, while the marker's words keep the unsnapped position.
        const double samples = VipMsToSamples(arrangement, static_cast<double>(scene->position));
        const int32_t position = SnapProjektPosToFrame(arrangement, samples, 0.5);
        GlobalLogPrintfOwnLevel("Scene at SamplePos %d\n", position);
        SceneWords words{};
        SetSceneWordsPosition(&words, scene->position);
        // The marker goes into the object's own project, not into the arrangement; the arrangement
        // is only redrawn afterwards.
        AddSceneMarker(object->ple_PI, position, words);
    }
    RedrawArrangement(arrangement, 0);
}

void SetChapterMarkersForRange(ProjektInfo* arrangement, int32_t start, int32_t end) {
    if (!arrangement || !g_chapters)
        return;
    // The generator works on the arrangement's range, so the range is borrowed for the call and
    // put back. A negative old bound counts as no range, and then the new one stays set.
    const int32_t oldStart = GetRangeStartPos(arrangement);
    const int32_t oldEnd = GetRangeEndPos(arrangement);
    SetRangeMarkers(arrangement, start, end);
    g_chapters(arrangement);
    if (oldStart >= 0 && oldEnd >= 0)
        SetRangeMarkers(arrangement, oldStart, oldEnd);
}

// Returns the latest end among objects whose sample carries flag 0x10, over all tracks, or 0 when
// there is none.
int32_t FindVideoEnd(ProjektInfo* arrangement) {
    if (!arrangement)
        return 0;
    int32_t end = 0;
    for (SampleInfo* track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); track;
         track = CountedListNext(track)) {
        // Runs before the ends of this track's objects are compared, since the loop reads the
        // bounds held in the objects.
        CalcTempObjectBounds(arrangement, track);
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & 0x10u) && o->ple_EndZeit > end)
                end = o->ple_EndZeit;
    }
    return end;
}

// Loads the take's files, then sets flags, markers and lengths, then adds the sound file, and last
// handles scenes or chapters. True does not mean that anything was loaded: that is told by
// *inserted, which is only ever set to 1, so the caller has to clear it first.
bool InsertTakeIntoArrangement(RecordItem* take, ProjektInfo* arrangement, int* inserted, uint32_t loadFlags,
                               int deleteFlag) {
    if (!take || !arrangement)
        return false;
    const RecordItemBaseInfo& info = take->Info();
    const uint32_t flags = info.flags;
    std::vector<PlayListEntry*> objects;
    std::vector<const CPhysFile*> files;
    std::string firstName;
    // The first value applies only when separate sound and one file are both set; either flag
    // alone gives the second. A deleteFlag with a non-zero low byte adds bit 0.
    const uint32_t fileFlags =
        ((flags & (kTakeSeparateSound | kTakeOneFile)) == (kTakeSeparateSound | kTakeOneFile) ? 0x40A004u
                                                                                              : 0x402004u) |
        ((deleteFlag & 0xFF) ? 1u : 0u) | loadFlags;
    for (const CPhysFile* file : take->PhysFiles()) {
        if (!file || file->path.empty())
            continue;
        if (firstName.empty())
            firstName = file->path;
        // The description goes before the load, so the file is not loaded beside one left from an
        // earlier take of the same name.
        DeleteIfThere(WithNewExtension(file->path, ".avd"));
        PlayListEntry* o = LoadFileIntoArrangement(file->path.c_str(), nullptr, 0, 0x7FFFFFFF, arrangement, 2,
                                                   1, 0, fileFlags, -1);
        if (!o) {
            GlobalLogPrintfOwnLevel("take file could not be loaded: %s", file->path.c_str());
            continue;
        }
        GlobalLogPrintfOwnLevel("capture take inserted: %s", file->path.c_str());
        // Both lists grow together and a file that failed to load enters neither, so the same
        // index always pairs an object with its own file.
        objects.push_back(o);
        files.push_back(file);
    }
    int32_t firstStart = objects.empty() ? 0 : objects.front()->ple_StartZeit;
    int32_t lastEnd = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        PlayListEntry* o = objects[i];
        o->ple_Flags |= info.objectFlags;
        if (inserted)
            *inserted = 1;
        if (flags & (kTakeSceneMarkers | kTakeSplitScenesA | kTakeSplitScenesB))
            PlaceSceneMarkers(arrangement, o, *files[i]);
        // ProcessRecordDialog sets this bit for single-frame takes. The object then gets the
        // take's end position as its length; a position of 0 leaves the length alone.
        if (loadFlags & 0x1000000u) {
            uint64_t end = 0;
            take->GetEndPosition(&end);
            if (end)
                ChangePLELength(arrangement, o, static_cast<int32_t>(end), 0, 0);
        }
        // Read after the length change, because lastEnd closes the range for the chapter markers.
        if (o->ple_EndZeit > lastEnd)
            lastEnd = o->ple_EndZeit;
    }
    // The sound starts where the first loaded video object starts, or at 0 when no video could be
    // loaded. In that case it is still inserted, but neither linked nor aligned.
    if (info.secondPath[0] && (flags & kTakeSeparateSound)) {
        PlayListEntry* sound = LoadFileIntoArrangement(info.secondPath, nullptr, 1, firstStart, arrangement,
                                                       2, 1, 0, 0x2004u, -1);
        if (sound) {
            if (inserted)
                *inserted = 1;
            // The sound's project records the path of the first video file. Path and sample flag
            // are set before the header is saved, so the saved state can include them.
            if (!firstName.empty() && sound->ple_PI) {
                snprintf(sound->ple_PI->pi_ParentVideoFilePath, sizeof sound->ple_PI->pi_ParentVideoFilePath,
                         "%s", firstName.c_str());
                if (sound->ple_Sample)
                    sound->ple_Sample->si_Flags |= 0x2000000u;
                SaveHdpHeaderIfNeeded(sound->ple_PI);
            }
            if (!objects.empty())
                AlignSoundToVideoObjects(arrangement, objects.data(), static_cast<int32_t>(objects.size()),
                                         sound, nullptr, 1);
        }
    }
    if ((flags & kTakeDetectScenes) && (deleteFlag & 0xFF))
        for (PlayListEntry* o : objects) {
            // The sound is looked up through its video object, so it has to be found and deleted
            // before that object goes.
            if (PlayListEntry* s = GetAudioOfVideoObject(arrangement, o))
                DeleteObjectFromProject(arrangement, s);
            DeleteObjectFromProject(arrangement, o);
        }
    else if ((flags & kTakeChapters) && !objects.empty())
        SetChapterMarkersForRange(arrangement, firstStart, lastEnd);
    return true;
}

// Removes files only; the take object itself stays with its owner. Missing files and empty paths
// are skipped.
void DeleteTakeFiles(RecordItem* take) {
    if (!take)
        return;
    for (const CPhysFile* file : take->PhysFiles()) {
        if (!file || file->path.empty())
            continue;
        char avd[MAX_PATH] = {};
        // The description may carry the name made by MakeAvdFileName or the plain one with the
        // extension exchanged, so both are tried.
        if (MakeAvdFileName(avd, file->path.c_str(), FALSE))
            DeleteIfThere(avd);
        DeleteIfThere(WithNewExtension(file->path, ".avd"));
        DeleteIfThere(file->path);
    }
    if (take->Info().secondPath[0]) {
        DeleteIfThere(take->Info().secondPath);
        DeleteIfThere(WithNewExtension(take->Info().secondPath, ".H0"));
    }
}

int ProcessRecordDialog(CCaptureDlgBase* dialog, int templateId, ProjektInfo* target) {
    if (!dialog)
        return 0;
    // The current arrangement takes precedence over the one passed in; target is used only when
    // none is current.
    ProjektInfo* current = GetCurrentArrangement();
    if (current)
        target = current;
    dialog->SetTargetProject(target);
    const INT_PTR answer = dialog->RunModal();
    const int count = dialog->GetTakeCount();
    // Discard mode goes to the other branch even after OK, so its takes are never inserted.
    if (answer == IDOK && dialog->GetModeValue() != kDiscardTakesMode) {
        StoreRecordOptions(dialog->GetCurrentTakeFlags());
        bool separate = false;
        // Asks only for several takes outside the single-frame dialog and in main screen mode 0.
        // Burning after recording means separate movies without a question; otherwise they are
        // separate when the question returns false.
        if (count > 1 && templateId != IDD_CAPTURE_SINGLE_FRAMES && GetMainScreenMode() == 0)
            separate = dialog->BurnsAfterRecording() || !AskQuestionByID(2667, 2594, 2595);
        ProjektInfo* named = nullptr;
        bool any = false;
        // Takes are handled from the highest index down to 0, which also fixes the order in which
        // they enter the movie.
        for (int i = count - 1; i >= 0; --i) {
            // A new movie is made only when the target already holds objects, so an empty one
            // receives the first take. If none can be made, the take goes into the same target.
            if (count > 1 && separate && CountArrangementObjects(target) > 0) {
                if (ProjektInfo* fresh = CreateNewArrangement(nullptr, 0, nullptr))
                    target = fresh;
            }
            RecordItem* take = nullptr;
            if (!dialog->GetTakeByIndex(i, &take) || !take || !dialog->IsTakeReady(take))
                continue;
            // This reference keeps the take alive through loading and naming; the Release at the
            // end of the pass balances it.
            take->AddRef();
            int inserted = 0;
            InsertTakeIntoArrangement(take, target, &inserted,
                                      templateId == IDD_CAPTURE_SINGLE_FRAMES ? 0x1000000u : 0u, 0);
            any = any || inserted;
            // Remembering the target means a movie is named after the first take inserted into it
            // and not renamed by later ones. The movie that was current at the start keeps its
            // name, and disc projects are left out.
            if (target != named && inserted && !VIPHasDiscProject(target)) {
                if (target != current)
                    NameArrangementAfterTake(target, take);
                named = target;
            }
            take->Release();
        }
        if (any) {
            RedrawArrangement(target, 0);
            PushUndoProjekt(target);
        }
        if (any && dialog->GetBurnAfterRecording()) {
            GlobalLogPrintfOwnLevel("burn after recording, disc type %d", dialog->GetDirectBurnDiscType());
            ShowDiscScreen();
        }
    } else if (count > 0) {
        // The mode is tested first, so discard mode deletes without asking. In the other modes the
        // takes are deleted only when the question returns true.
        if (dialog->GetModeValue() == kDiscardTakesMode || AskQuestionByID(3338, 1580, 1940)) {
            for (int i = count - 1; i >= 0; --i) {
                RecordItem* take = nullptr;
                if (dialog->GetTakeByIndex(i, &take) && take)
                    DeleteTakeFiles(take);
            }
        } else {
            for (int i = count - 1; i >= 0; --i) {
                RecordItem* take = nullptr;
                if (dialog->GetTakeByIndex(i, &take) && take)
                    GlobalLogPrintfOwnLevel("take kept on disk: %s", take->Info().basePath);
            }
        }
    }
    // Comes last because the takes, the mode and the burn settings are all read from the dialog.
    // The result is 1 whatever the user answered.
    dialog->DestroyDialog();
    return 1;
}

// Needs a target even though a current arrangement may replace it later. The dialog made here is
// handed to ProcessRecordDialog, which destroys it, so it must not be touched after that call.
int RunRecordDialog(int templateId, ProjektInfo* target, IUnknown* device, const RecordDialogSetup& setup,
                    int optionFlags) {
    if (!target)
        return 0;
    CCaptureDlgBase* dialog = nullptr;
    switch (templateId) {
    case kDVRecordTemplateOld:
    case kDVRecordTemplate:
    case kDVRecordTemplateBatch:
        if (g_dvDialog)
            dialog = g_dvDialog(templateId, device, LoadRecordOptions(), setup);
        break;
    case IDD_CAPTURE_SINGLE_FRAMES:
    case IDD_CAPTURE_VIDEO:
        dialog = new CCaptureDlg(templateId, nullptr, setup.modeValue, optionFlags);
        break;
    default:
        break;
    }
    if (!dialog)
        return 0;
    return ProcessRecordDialog(dialog, templateId, target);
}

// Both capture commands open the same template and differ only in the mode value, 5 or 50. That
// value is also passed on as the option flags.
bool RunRecordingCommand(ProjektInfo* target, UINT command) {
    RecordDialogSetup setup;
    int templateId = 0;
    switch (command) {
    case 33405:
        templateId = IDD_CAPTURE_VIDEO;
        setup.modeValue = 5;
        break;
    case 35298:
        templateId = IDD_CAPTURE_VIDEO;
        setup.modeValue = 50;
        break;
    case 33192:
        // Returns before the capture set-up: the audio recorder stays open beside the movie and
        // needs neither the COM call nor the wake lock made here.
        return OpenAudioRecorder(target ? target : GetCurrentArrangement(), nullptr, nullptr, -1) != nullptr;
    default:
        if (g_before)
            return g_before(target, command);
        NoteAbsentNeighbour("recording", command);
        return false;
    }
    if (!target)
        target = GetCurrentArrangement();
    // One recording dialog at a time: the audio recorder goes before a capture dialog opens.
    CloseAudioRecorder();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BOOL awake = FALSE;
    KeepSystemAwake(&awake);
    const int result = RunRecordDialog(templateId, target, nullptr, setup, setup.modeValue);
    AllowSystemSleep(awake);
    // Each successful CoInitializeEx needs its own CoUninitialize, including S_FALSE when COM was
    // already running on this thread. A failure, such as a different threading model, must not be
    // balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return result != 0;
}

void ConnectRecordingCommands(bool connect) {
    // Connecting twice would store this file's own handler in g_before, and an unknown command
    // would then call itself without end.
    if (connect == g_connected)
        return;
    DocumentNeighbours n = GetDocumentNeighbours();
    if (connect) {
        g_before = n.runRecordingCommand;
        // Only this one entry changes; the rest of the table is written back as it was read.
        n.runRecordingCommand = &RunRecordingCommand;
    } else if (n.runRecordingCommand == &RunRecordingCommand) {
        // The old handler returns only while this one is still in place. If another has been put
        // in front since, the entry is left to it.
        n.runRecordingCommand = g_before;
    }
    SetDocumentNeighbourServices(&n);
    g_connected = connect;
}
