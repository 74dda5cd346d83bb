// The free functions around the smart preview: the preview arrangement, the arrangement-preview
// switch and mode, keys, stopping and removing previews, and the type tests.
#include "wizards/SmartPreviewFunctions.h"

#include "audio/samples/PlaybackState.h"
#include "core/ProgramOptionBits.h"
#include "model/ArrangementEditing.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "wizards/ObjectHarmony.h"
#include "wizards/SmartPreview.h"
#include "wizards/SmartPreviewRange.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace modelwalk;

namespace {

// Owns the single preview object and decides where previews go: into the current arrangement while
// it plays and the option is on, otherwise into a separate project named smart.prv. The option
// words and the playback probes are reached through pointers that have built-in defaults, so the
// functions work before start-up sets them. StopSmartPreview resets the preview object and then
// has RemovePreviewObjects sweep the open arrangements for flagged objects. The type tests at the
// end are the filters PreparePreview applies before it touches anything.
CSmartPreviewObject* g_preview = nullptr;     // GUI thread only
uint32_t g_ownOptions = 0, g_ownOptions2 = 0; // GUI thread only
// Never null: SetWizardOptionWords falls back to the private word, so readers need no test.
uint32_t* g_options = &g_ownOptions;          // set at start-up
uint32_t* g_options2 = &g_ownOptions2;        // set at start-up

bool EnginePlaying(ProjektInfo* a) {
    return IsPlaying(a, 0);
}
// Where a preview object may start and be heard from its start: the play position, or the first
// position not mixed yet where the engine mixed ahead of it (a bar line before that is heard
// from the middle of the object).
int32_t EnginePosition(ProjektInfo* a) {
    // With the play position at 1000 and mixing done up to 5000, the answer is 5000.
    return std::max(GetPlayPosition(a), GetNextMixPosition(a));
}
bool (*g_playing)(ProjektInfo*) = EnginePlaying;      // set at start-up
int32_t (*g_position)(ProjektInfo*) = EnginePosition; // set at start-up

bool HasExtensionNoCase(const char* path, const char* extension) {
    // Takes the last dot, so a dot in a folder name does no harm: the rest of the path then fails
    // the comparison.
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return dot && strcasecmp(dot, extension) == 0;
}

} // namespace

// Null restores the engine's own function, each probe separately.
void SetSmartPreviewPlayingProbeForTesting(bool (*playing)(ProjektInfo*), int32_t (*position)(ProjektInfo*)) {
    g_playing = playing ? playing : EnginePlaying;
    g_position = position ? position : EnginePosition;
}

bool SmartPreviewTargetPlaying(ProjektInfo* arrangement) {
    return arrangement && g_playing(arrangement);
}

// Negative positions become 0. Unlike SmartPreviewTargetPlaying, this hands a null arrangement on
// to the probe.
int32_t SmartPreviewPlayPosition(ProjektInfo* arrangement) {
    const int32_t p = g_position(arrangement);
    return p < 0 ? 0 : p;
}

// Keeps the addresses, not the values: the words must live as long as these functions are used,
// and the switch writes into them.
void SetWizardOptionWords(uint32_t* programOptions, uint32_t* programOptions2) {
    g_options = programOptions ? programOptions : &g_ownOptions;
    g_options2 = programOptions2 ? programOptions2 : &g_ownOptions2;
}

uint32_t WizardProgramOptions2() {
    return *g_options2;
}

bool IsArrangementPreviewSwitchOn() {
    return (*g_options & PROGRAM_OPTION_ARRANGEMENT_PREVIEW) != 0;
}

void SetArrangementPreviewSwitch(bool on) {
    if (on)
        *g_options |= PROGRAM_OPTION_ARRANGEMENT_PREVIEW;
    else
        *g_options &= ~PROGRAM_OPTION_ARRANGEMENT_PREVIEW;
    // A preview placed while the switch was on would otherwise stay in the arrangement.
    if (!on && g_preview)
        StopSmartPreview();
}

CSmartPreviewObject* GetSmartPreview() {
    return g_preview;
}

// Made on first use; callers must expect null when memory is short. The object is also a catalogue
// handle, so it keeps the shared catalogue alive until DeleteSmartPreview.
CSmartPreviewObject* CreateSmartPreview() {
    if (!g_preview)
        g_preview = new (std::nothrow) CSmartPreviewObject();
    return g_preview;
}

void DeleteSmartPreview() {
    delete g_preview;
    g_preview = nullptr;
}

bool IsSmartPreviewProject(const ProjektInfo* project) {
    return project && IsArrangement(project) && strcasecmp(project->pi_FileName, "smart.prv") == 0;
}

ProjektInfo* FindSmartPreviewProject() {
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a))
        if (IsSmartPreviewProject(a))
            return a;
    return nullptr;
}

ProjektInfo* SyncSmartPreviewMaster(ProjektInfo* arrangement) {
    ProjektInfo* preview = FindSmartPreviewProject();
    if (preview && arrangement && preview != arrangement)
        preview->pi_MasterFX = arrangement->pi_MasterFX;
    return preview;
}

ProjektInfo* GetSmartPreviewProject() {
    ProjektInfo* current = GetCurrentArrangement();
    ProjektInfo* preview = FindSmartPreviewProject();
    if (!preview) {
        // The current arrangement is the model for the new project, unless it is itself a preview
        // project.
        preview = NewProjektLike("smart.prv", IsSmartPreviewProject(current) ? nullptr : current);
        if (!preview)
            return nullptr;
        SetSmartPreviewProjekt(preview);
    }
    // Reset on each call so that the tempo of an earlier arrangement does not linger. At 120 BPM
    // with at least one tempo object the value becomes 120; without such objects it stays -1.
    preview->pi_BPM = -1.0;
    if (current && current != preview) {
        SetCursorEntry(preview, nullptr, MT_START, 0, 0);
        SetCursorEntry(preview, nullptr, MT_END, GetEndOfLastObject(preview, 0), 0);
        if (CountObjectsWithTempo(current) > 0 && std::fabs(current->pi_BPM - preview->pi_BPM) > 1e-6)
            preview->pi_BPM = current->pi_BPM;
        if (current->pi_Res[0] > 0 && current->pi_Res[1] > 0) {
            preview->pi_Res[0] = current->pi_Res[0];
            preview->pi_Res[1] = current->pi_Res[1];
        }
        // Implausible ratios are skipped: 1.78 is taken over, 0 leaves the preview's own value.
        if (current->pi_AspectRatio > 0.1 && current->pi_AspectRatio < 10.0)
            preview->pi_AspectRatio = current->pi_AspectRatio;
        SyncSmartPreviewMaster(current);
    }
    return preview;
}

// Worked out anew on each call, so the answer changes as soon as playback starts or stops.
bool IsArrangementPreviewMode() {
    if (!IsArrangementPreviewSwitchOn())
        return false;
    ProjektInfo* a = GetCurrentArrangement();
    return a && IsArrangement(a) && !IsPreviewProjekt(a) && !IsSmartPreviewProject(a) &&
           SmartPreviewTargetPlaying(a);
}

// Can be null when the preview project could not be created.
ProjektInfo* GetPreviewTarget() {
    return IsArrangementPreviewMode() ? GetCurrentArrangement() : GetSmartPreviewProject();
}

bool HandlePreviewKey(UINT key, WPARAM a, LPARAM b) {
    if (IsArrangementPreviewMode()) {
        CSmartPreviewObject* preview = CreateSmartPreview();
        if (preview && preview->HandleKey(key, a, b))
            return true;
    }
    return HandleSmartRangeKey(key, a, b, nullptr);
}

bool StopSmartPreview() {
    ProjektInfo* target = nullptr;
    if (g_preview) {
        // Read before Reset, which clears it.
        target = g_preview->Target();
        g_preview->Reset();
        g_preview->ClearStarted();
    }
    bool open = false;
    // The target may have been closed meanwhile, so its address is only compared with the open
    // arrangements and not followed.
    for (ProjektInfo* a = FirstArrangement(); a && target; a = NextProjekt(a))
        open = open || a == target;
    // Null merely suppresses the redraw; flagged objects are removed from all open arrangements
    // either way.
    return RemovePreviewObjects(open ? target : nullptr, nullptr);
}

bool RemovePreviewObjects(ProjektInfo* arrangement, SampleInfo* track) {
    bool any = false, outsideTrack = false;
    for (ProjektInfo* a = FirstArrangement(); a; a = NextProjekt(a)) {
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t)) {
            // Collected first and deleted afterwards, because deleting during the walk would
            // remove the object NextObject continues from.
            std::vector<PlayListEntry*> marked;
            for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
                if (o->ple_Flags & PLE_SMART_PREVIEW)
                    marked.push_back(o);
            for (PlayListEntry* o : marked) {
                if (DeleteObjectFromTrack(t, o)) {
                    any = true;
                    // With a null track every track counts as outside. When a track is given and
                    // only its objects went, no redraw happens here.
                    if (a == arrangement && t != track)
                        outsideTrack = true;
                }
            }
        }
    }
    if (any && outsideTrack && arrangement)
        RedrawArrangementWindow(arrangement);
    return any;
}

void SetPreviewInPlaceMode(bool on) {
    CSmartPreviewObject* preview = CreateSmartPreview();
    if (!preview)
        return;
    preview->SetInPlaceMode(on);
    if (on)
        return;
    // Only switching the mode off gets here: the started mark goes, and the preview is stopped
    // unless its target is a preview project.
    preview->ClearStarted();
    if (!IsPreviewProjekt(preview->Target()))
        StopSmartPreview();
}

bool IsStreamUrl(const char* path) {
    if (!path)
        return false;
    const char* sep = std::strstr(path, "://");
    if (!sep || sep == path)
        return false;
    // Only letters may stand before the separator, and at least one. The cast is needed because
    // isalpha is undefined for negative char values.
    for (const char* c = path; c < sep; ++c)
        if (!std::isalpha(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

bool IsPreviewableType(const char* path, int32_t type) {
    if (IsStreamUrl(path))
        return false;
    switch (type) {
    case 40:
    case 45:
    case 48:
    case 49:
    case 50:
    case 51:
    case 104:
    case 124:
    case 206:
    case 207:
    case 103:
    case 200:
    case 201:
    case 202:
    case 203:
        return true;
    // This type alone does not decide; the extension must be MP3 in any case of letters.
    case 105:
        return HasExtensionNoCase(path, ".MP3");
    default:
        return false;
    }
}

// Narrower than IsPreviewableType, which PreparePreview asks first. Type 51, for example, passes
// there but not here, so during arrangement preview it only stops the running one.
bool IsArrangementPreviewType(const char* path, int32_t type) {
    switch (type) {
    case 40:
    case 48:
    case 49:
    case 50:
    case 124:
        return true;
    case 45:
        return HasExtensionNoCase(path, ".vis");
    case 105:
        return HasExtensionNoCase(path, ".MP3");
    default:
        return false;
    }
}

bool SmartPreviewTakesFiles() {
    return g_preview && g_preview->LastInserted() != nullptr;
}

// Uses neither the arrangement nor the position handed in: InsertFile works with the prepared
// state or finds its own target.
PlayListEntry* SmartPreviewTakeOver(ProjektInfo*, const char* path, int32_t) {
    CSmartPreviewObject* preview = CreateSmartPreview();
    return preview ? preview->InsertFile(path, true) : nullptr;
}
