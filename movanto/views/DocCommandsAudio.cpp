// The document's audio commands: offline processing of the selected objects (normalising,
// resampling, pitch, surround, MIDI transposition and tempo, the plug-in chain), the volume steps,
// the tempo, beat and cleaning tools, reversing and splitting wave projects, the audio output
// switch, the mute of every arrangement and the commercial-break markers of recordings.
#include "views/DocCommands.h"
#include "views/WaveInfoDialog.h"

#include "audio/DirectSoundOutput.h"
#include "audio/OfflineProcessing.h"
#include "audio/samples/PlaybackState.h"
#include "core/AppServices.h"
#include "dialogs/NumberRequesters.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "model/records/SampleInfo.h"
#include "shell/UsageCounters.h"
#include "views/DocCommandConditions.h"
#include "views/DocObjectServices.h"
#include "views/DocumentRoutines.h"
#include "views/DrawModeSwitch.h"

#include "WOXUniButton.h"

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kAudioOrVideo = 0x2bu; // memory, hard disk, MIDI or video sound
constexpr uint32_t kMasterMuted = 0x2u;   // mf_Flags of the master section

// The quiet gate of this family: null is tested first, then the type, and IsOpenArrangement last.
// Handlers that use it return without a message, while those that call RequireArrangement leave
// the refusal to that routine.
bool Arrangement(ProjektInfo* p) {
    return p && p->pi_Type == PI_TYPE_ARRANGEMENT && IsOpenArrangement(p);
}

void CountUse(const char* key) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(key, "MODULES", 1, 1, 1);
}

void StopIfPlaying(ProjektInfo* p) {
    if (IsPlaying(p, 0))
        StopPlaybackAndSetMarker(p, 0);
}

uint32_t SourceFlags(const PlayListEntry* o) {
    return modelwalk::KindOf(o);
}

// --- Offline processing of the selected objects ---

// How a processing command asks for its value.
enum class Ask { None, Percentage, Semitones, Transpose };

struct ProcessingRow {
    UINT id;
    Ask ask;
    const char* usageKey; // counted before anything else; null: none
    int condition;        // of the update entry
};

// An id needs a row here as well as one in kEntries: Process returns without doing anything when
// FindDocRow finds no row, and UpdateProcess then falls back to condition 5.
constexpr ProcessingRow kProcessing[] = {
    {33132, Ask::None, nullptr, 5},        {34201, Ask::None, nullptr, 5},
    {33148, Ask::None, "UseNormalize", 5}, {33150, Ask::Percentage, nullptr, 5},
    {33152, Ask::Semitones, nullptr, 5},   {33153, Ask::Transpose, "MidiTransposeDlg", 7},
    {33154, Ask::None, nullptr, 5},        {33155, Ask::None, nullptr, 7},
    {32817, Ask::None, nullptr, 5},        {32818, Ask::None, nullptr, 5},
    {33268, Ask::None, nullptr, 5},
};

#define IDS_RESAMPLE_TITLE 187
#define IDS_PITCH_TITLE 188
#define IDS_RESAMPLE_TEXT 365
#define IDS_PITCH_TEXT 366
#define IDS_TRANSPOSE_TEXT 368
#define IDS_TRANSPOSE_TITLE 369

// The factor of a pitch shift by semitones: the equal-tempered semitone is 2^(1/12), so twelve
// give exactly one octave.
double SemitoneFactor(double semitones) {
    // Minus twelve semitones give 0.5, zero gives 1.0 and seven about 1.498, so the requester's
    // range of -12 to 12 yields factors from 0.5 to 2.0.
    return std::exp2(semitones / 12.0);
}

// The number requester; false when cancelled.
bool AskValue(float* value, UINT title, UINT text, float min, float max) {
    return RunNumberRequester(value, title, text, 0, min, max) == TRUE;
}

// Runs in a fixed order: gates, the neighbour's consent for two ids, the usage count, the number
// requester and at last the processing itself. Each refusal or cancel returns before
// processSelectedObjects is reached, so the objects stay as they were.
void Process(ProjektInfo* p, UINT id) {
    const ProcessingRow* row = FindDocRow(kProcessing, id);
    if (!row || LeaveHelpModeIfActive() || !RequireArrangement(p))
        return;
    // The plug-in host and the spectral filter can decline. Their entry is asked before anything
    // is counted or processed; a null entry is noted as absent and ends the command, the same case
    // in which UpdateProcess greys the item.
    if (id == 32818 || id == 33268) {
        const DocumentNeighbours& n = GetDocumentNeighbours();
        if (!n.acceptsProcessing) {
            NoteAbsentNeighbour(id == 32818 ? "audio plug-in host" : "spectral filter", id);
            return;
        }
        if (!n.acceptsProcessing(p, id))
            return;
    }
    // Counting comes before the requester, so a cancelled transposition still counts under
    // MidiTransposeDlg; MidiTransposeDlgOK is added further down once a value has been confirmed.
    if (row->usageKey)
        CountUse(row->usageKey);
    // What value means depends on the row: a factor for Percentage and Semitones, the asked number
    // itself for Transpose, and an unchanged 1.0 for rows that ask nothing.
    double value = 1.0;
    float asked = 0.0f;
    switch (row->ask) {
    case Ask::None:
        break;
    case Ask::Percentage:
        asked = 100.0f;
        // The test is written as !(asked > 0.0f) so that a NaN is refused along with zero and
        // negative numbers; the division below needs a positive value.
        if (!AskValue(&asked, IDS_RESAMPLE_TITLE, IDS_RESAMPLE_TEXT, 50.0f, 200.0f) || !(asked > 0.0f))
            return;
        // The reciprocal turns the percentage into a factor: 200 gives 0.5, 50 gives 2.0 and the
        // preset 100 leaves 1.0.
        value = 100.0 / asked;
        break;
    case Ask::Semitones:
        asked = 0.0f;
        if (!AskValue(&asked, IDS_PITCH_TITLE, IDS_PITCH_TEXT, -12.0f, 12.0f))
            return;
        value = SemitoneFactor(asked);
        break;
    case Ask::Transpose: {
        // The first MIDI object supplies just the preset of the requester, with 0 when there is
        // none. The answer is not written back here; it travels as value to
        // processSelectedObjects.
        const PlayListEntry* midi = FindFirstMidiObject(p);
        asked = midi ? static_cast<float>(midi->ple_Transpose) : 0.0f;
        if (!AskValue(&asked, IDS_TRANSPOSE_TITLE, IDS_TRANSPOSE_TEXT, -36.0f, 36.0f))
            return;
        CountUse("MidiTransposeDlgOK");
        value = asked;
        break;
    }
    }
    CallDocNeighbour(GetDocObjectServices().processSelectedObjects, "sample processing", id, p, id, value);
}

void UpdateProcess(ProjektInfo* p, CCmdUI* ui, UINT id) {
    const ProcessingRow* row = FindDocRow(kProcessing, id);
    if (!GetDocObjectServices().processSelectedObjects ||
        ((id == 32818 || id == 33268) && !GetDocumentNeighbours().acceptsProcessing)) {
        ui->Enable(FALSE);
        return;
    }
    EvaluateDocCommandCondition(ui, row ? row->condition : 5, p, id);
}

void UpdateCondition5(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 5, p, id);
}

void UpdateCondition7(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 7, p, id);
}

// --- Volume steps ---

void VolumeStep(ProjektInfo* p, UINT id) {
    if (id == 32816) {
        ShowMessage("Not yet implemented.", MB_OK);
        return;
    }
    if (IsOpenArrangement(p))
        RunDocObjectCommand(p, id); // records its own undo step and change count
}

void UpdateVolumeStep(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (id != 32816 && !HasDocObjectCommand(id)) {
        ui->Enable(FALSE);
        return;
    }
    EvaluateDocCommandCondition(ui, 4, p, id);
}

// --- Tools and dialogs ---

bool RunAudioTool(ProjektInfo* p, PlayListEntry* object, UINT id) {
    // object may be null: ArrangementTool and CutsToBeats hand over no object, and AudioCleaning
    // does so when CurrentAudioObject finds nothing. A tool therefore has to cope with the
    // arrangement alone.
    return CallDocNeighbour(GetDocumentNeighbours().audioTool, "tempo, beat and cleaning tools", id, p,
                            object, id);
}

void UpdateAudioTool(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().audioTool) {
        ui->Enable(FALSE);
        return;
    }
    // The conditional operator binds more weakly than ||, so both 33147 and 33625 get condition 5;
    // the other ids sharing this entry, 33425, 33427 and 34177, get condition 0.
    EvaluateDocCommandCondition(ui, id == 33147 || id == 33625 ? 5 : 0, p, id);
}

// The gater (33147), the beat finder (33425) and the loop finder (33427) work on the arrangement.
void ArrangementTool(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    if (id != 33147)
        StopIfPlaying(p);
    RunAudioTool(p, nullptr, id);
}

// The current object, or for a video or picture object its audio partner on the track below.
PlayListEntry* CurrentAudioObject(ProjektInfo* p) {
    PlayListEntry* o = GetCurrentObject(p);
    if (!o)
        return nullptr;
    if (SourceFlags(o) & SI_AUDIO_MASK)
        return o;
    if (!(SourceFlags(o) & (SI_VIDEO | SI_PICTURE)))
        return nullptr;
    // The walk finds the track that holds o, because the partner is looked for on the very next
    // track and no further. Start times must be equal: for a video at 48000 an audio object at
    // 48000 matches, one at 48001 does not. The first match in list order wins.
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* x = modelwalk::FirstObject(t); x; x = modelwalk::NextObject(x))
            if (x == o) {
                SampleInfo* below = modelwalk::NextTrack(t);
                for (PlayListEntry* y = below ? modelwalk::FirstObject(below) : nullptr; y;
                     y = modelwalk::NextObject(y))
                    if (y->ple_StartZeit == o->ple_StartZeit && (SourceFlags(y) & SI_AUDIO_MASK))
                        return y;
                return nullptr;
            }
    return nullptr;
}

void AudioCleaning(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        RunAudioTool(p, CurrentAudioObject(p), id);
}

void UpdateAudioCleaning(ProjektInfo* p, CCmdUI* ui, UINT) {
    // Sound anywhere in the arrangement is enough to enable the item. When the current object
    // leads to none, AudioCleaning still calls the tool, with a null object.
    ui->Enable(GetDocumentNeighbours().audioTool && Arrangement(p) &&
               (CurrentAudioObject(p) || FindFirstAudioObject(p)));
}

// The BPM wizard: mode 0 (33625) for an object with sound, mode 1 (34177) for any object with a
// source; otherwise the message.
void BpmWizard(ProjektInfo* p, UINT id) {
    if (!Arrangement(p))
        return;
    // Playback stops before the object is judged, so it has ended even when the command finishes
    // with the message.
    StopIfPlaying(p);
    PlayListEntry* o = GetCurrentObject(p);
    // o and its ple_PI are tested before the flags are read. 34177 passes with that alone; 33625
    // also needs one of the bits in kAudioOrVideo.
    const bool fits = o && o->ple_PI && (id == 34177 || (SourceFlags(o) & kAudioOrVideo));
    if (!fits) {
        ShowMessageByID(id == 34177 ? 5637 : 5645, MB_OK);
        return;
    }
    RunAudioTool(p, o, id);
}

void CutsToBeats(ProjektInfo* p, UINT id) {
    // Leaving help mode counts as the whole action: the command that ends it does not start the
    // tool as well.
    if (LeaveHelpModeIfActive() || !RequireArrangement(p))
        return;
    RunAudioTool(p, nullptr, id);
}

void UpdateCutsToBeats(ProjektInfo* p, CCmdUI* ui, UINT) {
    if (!GetDocumentNeighbours().audioTool) {
        ui->Enable(FALSE);
        return;
    }
    EnableDocStrict(ui, p && p->pi_Type == PI_TYPE_ARRANGEMENT);
}

void WaveInfo(ProjektInfo* p, UINT) {
    if (!Arrangement(p))
        return;
    PlayListEntry* o = GetCurrentObject(p);
    if (!o || !o->ple_PI)
        return;
    std::string path = o->ple_PI->pi_DirName;
    // A separator is added when the folder lacks one, so "C:/a" and "b.wav" become "C:/a/b.wav".
    // An empty folder gets none, since a leading slash would turn the bare file name into a path
    // from the root.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += o->ple_PI->pi_FileName;
    ShowWaveInfoDialog(nullptr, path.c_str());
}

void UpdateWaveInfo(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(Arrangement(p));
}

// A stereo wave project split into two mono ones over START..END (the whole project when they
// are equal). In an arrangement the split of an object into two objects belongs to the arranger,
// which does not take it yet.
void SplitStereo(ProjektInfo* p, UINT id) {
    if (modelwalk::IsArrangement(p)) {
        NoteAbsentNeighbour("stereo split of objects", id);
        return;
    }
    if (!CanSplitStereo(p))
        return;
    // The edges are put in order first, so 900 and 300 become 300..900. Equal edges mean no range,
    // and the block below then takes 0..pi_Size.
    int64_t from = std::min(p->RangeInfo.ri_Left, p->RangeInfo.ri_Right);
    int64_t to = std::max(p->RangeInfo.ri_Left, p->RangeInfo.ri_Right);
    if (from == to) {
        from = 0;
        to = p->pi_Size;
    }
    SampleInfo* first = modelwalk::FirstTrack(p);
    const int ram = first && (first->si_Flags & SI_MEMORY) ? 1 : 0;
    ProjektInfo* left = nullptr;
    ProjektInfo* right = nullptr;
    SplitStereoProjekt(p, from, to, 0, 0, ram, &left, &right);
}

void UpdateSplitStereo(ProjektInfo* p, CCmdUI* ui, UINT) {
    if (!p || modelwalk::IsArrangement(p)) {
        ui->Enable(FALSE);
        return;
    }
    EnableDocStrict(ui, CanSplitStereo(p));
}

// A wave project whose samples may change: a size, and not a locked hard-disk project.
bool PhysicalWaveProject(const ProjektInfo* p) {
    if (!p || p->pi_Type != PI_TYPE_WAVE)
        return false;
    // DOC_PROJECT_LOCKED excludes a project here only when its first track is on hard disk; one
    // without tracks, or with its samples in memory, passes. ReverseWave asks
    // CheckProjektNotLocked afterwards for each project that gets through.
    const SampleInfo* first = modelwalk::FirstTrack(p);
    return !(first && (first->si_Flags & SI_HARDDISK) && (p->pi_Flags & DOC_PROJECT_LOCKED));
}

void ReverseWave(ProjektInfo* p, UINT) {
    if (!PhysicalWaveProject(p) || !CheckProjektNotLocked(p))
        return;
    ReverseProjekt(p);
    IncProjektChangeCount(p);
}

void UpdateReverseWave(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (id == 33054 && p && views::IsStoryboardDrawMode(p)) {
        ui->Enable(FALSE);
        return;
    }
    EnableDocStrict(ui, PhysicalWaveProject(p) && p->pi_Size > 0);
}

void ToggleOff(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        RunDocObjectCommand(p, id);
}

void UpdateToggleOff(ProjektInfo* p, CCmdUI* ui, UINT id) {
    // The state follows the active object, and when there is none the first MIDI object. o stays
    // null outside an arrangement, which is why it is tested before SourceFlags reads it.
    PlayListEntry* o = Arrangement(p) ? FindActiveObject(p, nullptr) : nullptr;
    if (!o && Arrangement(p))
        o = FindFirstMidiObject(p);
    ui->Enable(HasDocObjectCommand(id) && o && (SourceFlags(o) & (SI_MEMORY | SI_HARDDISK | SI_MIDI)) != 0);
}

std::vector<PlayListEntry*> SelectedPictures(ProjektInfo* p) {
    std::vector<PlayListEntry*> out;
    if (!Arrangement(p))
        return out;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o) && (SourceFlags(o) & SI_PICTURE))
                out.push_back(o);
    return out;
}

void EditPictures(ProjektInfo* p, UINT id) {
    const std::vector<PlayListEntry*> pictures = SelectedPictures(p);
    if (pictures.empty())
        return;
    // The pointer leads into the local vector and is valid during this call alone; a neighbour
    // that goes on working later has to copy the entries.
    CallDocNeighbour(GetDocumentNeighbours().editPicturesExternally, "external picture editor", id, p,
                     pictures.data(), static_cast<int32_t>(pictures.size()));
}

void UpdateEditPictures(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(GetDocumentNeighbours().editPicturesExternally && !SelectedPictures(p).empty());
}

// --- Audio output ---

void ToggleOutput(ProjektInfo*, UINT) {
    OnToggleOutputCommand();
}

void UpdateToggleOutput(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(IsToggleOutputCommandEnabled());
    ui->SetCheck(IsToggleOutputCommandChecked() ? 1 : 0);
}

// The mute of the master section, switched for every arrangement of the program.
void Mute(ProjektInfo*, UINT) {
    // The walk can meet other project types too, hence the type test. Each flag is flipped on its
    // own, so arrangements that differ still differ afterwards: muted and sounding become sounding
    // and muted. The document passed in plays no part.
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (a->pi_Type == PI_TYPE_ARRANGEMENT)
            a->pi_MasterFX.mf_Flags ^= kMasterMuted;
}

void UpdateMute(ProjektInfo* p, CCmdUI* ui, UINT) {
    ui->Enable(TRUE);
    // While Mute switches all arrangements, the item shows the state of this document alone; null
    // or another project type counts as not muted.
    const bool muted = p && p->pi_Type == PI_TYPE_ARRANGEMENT && (p->pi_MasterFX.mf_Flags & kMasterMuted);
    // A skinned button of the tool bars is checked through itself; a plain item shows "muted" as
    // the indeterminate state.
    if (CWOX_UniButton* button = DYNAMIC_DOWNCAST(CWOX_UniButton, ui->m_pOther))
        button->SetCheck(muted ? TRUE : FALSE);
    else
        ui->SetCheck(muted ? 2 : 0);
}

// --- Commercial breaks ---

void Commercials(ProjektInfo* p, UINT id) {
    if (Arrangement(p))
        CallDocNeighbour(GetDocumentNeighbours().commercialCommand, "commercial-break search", id, p, id);
}

void UpdateCommercials(ProjektInfo* p, CCmdUI* ui, UINT id) {
    if (!GetDocumentNeighbours().commercialCommand) {
        ui->Enable(FALSE);
        return;
    }
    // 33590, the command with the Shift+C key, is judged by condition 13; the other four ids need
    // nothing more than an open arrangement.
    if (id == 33590)
        EvaluateDocCommandCondition(ui, 13, p, id);
    else
        ui->Enable(Arrangement(p));
}

constexpr BYTE kShift = FVIRTKEY | FSHIFT;

// 32807 to 32816 share the volume row, while a second number of 0 stands for a single id. Rows
// with a null handler exist for their update entry, and DocNoAction fills the place where a
// command has a state but nothing to run here.
const DocCommandEntry kEntries[] = {
    // Offline processing of the selected objects.
    {33132, 0, &Process, &UpdateProcess, 0, 0, 0},
    {34201, 0, &Process, &UpdateProcess, 0, 0, 0},
    {33148, 0, &Process, &UpdateProcess, 0, 0, 33148},
    {33150, 0, &Process, &UpdateProcess, 0, 0, 33150},
    {33152, 0, &Process, &UpdateProcess, 0, 0, 33152},
    {33153, 0, &Process, &UpdateProcess, 0, 0, 33153},
    {33154, 0, &Process, &UpdateProcess, 0, 0, 33154},
    {33155, 0, &Process, &UpdateProcess, 0, 0, 33155},
    {32817, 0, &Process, &UpdateProcess, 0, 0, 0},
    {32818, 0, &Process, &UpdateProcess, 0, 0, 0},
    {33268, 0, &Process, &UpdateProcess, 0, 0, 33268},
    {33579, 0, &DocNoAction, &UpdateCondition7, 0, 0, 0},
    {33151, 0, nullptr, &UpdateCondition5, 0, 0, 0},
    {33210, 0, nullptr, &UpdateCondition5, 0, 0, 0},
    {33269, 0, nullptr, &UpdateCondition5, 0, 0, 0},
    // Volume steps.
    {32807, 32816, &VolumeStep, &UpdateVolumeStep, 0, 0, 0},
    // Tools and dialogs.
    {33147, 0, &ArrangementTool, &UpdateAudioTool, 0, 0, 0},
    {33472, 0, &AudioCleaning, &UpdateAudioCleaning, 0, 0, 0},
    {33425, 0, &ArrangementTool, &UpdateAudioTool, 0, 0, 0},
    {33427, 0, &ArrangementTool, &UpdateAudioTool, 0, 0, 0},
    {33625, 0, &BpmWizard, &UpdateAudioTool, 0, 0, 0},
    {34177, 0, &BpmWizard, &UpdateAudioTool, 0, 0, 0},
    {34307, 0, &CutsToBeats, &UpdateCutsToBeats, 0, 0, 0},
    {33149, 0, &WaveInfo, &UpdateWaveInfo, 0, 0, 0},
    {33322, 0, &SplitStereo, &UpdateSplitStereo, 0, 0, 0},
    {33035, 0, &ReverseWave, &UpdateReverseWave, 0, 0, 0},
    {33054, 0, &DocNoAction, &UpdateReverseWave, 0, 0, 0},
    {35147, 0, &ToggleOff, &UpdateToggleOff, 0, 0, 0},
    {34505, 0, &EditPictures, &UpdateEditPictures, 0, 0, 0},
    // Audio output.
    {PLAY_COMMAND_TOGGLE_OUTPUT, 0, &ToggleOutput, &UpdateToggleOutput, 0, 0, 0},
    {34963, 0, &Mute, &UpdateMute, 0, 0, 0},
    // Commercial breaks.
    {33590, 0, &Commercials, &UpdateCommercials, kShift, 'C', 0},
    {33592, 0, &Commercials, &UpdateCommercials, 0, 0, 0},
    {33593, 0, &Commercials, &UpdateCommercials, 0, 0, 0},
    {33613, 0, &Commercials, &UpdateCommercials, 0, 0, 0},
    {33615, 0, &Commercials, &UpdateCommercials, 0, 0, 0},
};

} // namespace

const DocCommandFamily& AudioCommandFamily() {
    static const DocCommandFamily family{"audio", kEntries, std::size(kEntries)};
    return family;
}
