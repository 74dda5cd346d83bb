// The document's command map: every command the arrangement document takes, family by family
// (editing; markers, view, grid and transport; later families add a file of their own and one
// line in DocCommands.cpp). An entry names an id or an id range, its command handler, its update
// handler, its key in the program's accelerator table and the string whose tip line the tool
// bars show. The document's OnCmdMsg asks the map first: for a command the first entry with a
// handler runs, for an update the first entry with an update handler answers (so the order of
// the entries matters where two name one id). GUI thread only.
#pragma once

#include "model/Forward.h"

#include <afx.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class CCmdUI;

using DocCommandRun = void (*)(ProjektInfo* project, UINT id);
using DocCommandUpdate = void (*)(ProjektInfo* project, CCmdUI* ui, UINT id);

struct DocCommandEntry {
    UINT first;
    UINT last;               // the last id of a range; 0 for one id
    DocCommandRun run;       // null: the entry only updates
    DocCommandUpdate update; // null: the entry only runs
    BYTE keyFlags;           // FVIRTKEY with FCONTROL, FSHIFT, FALT
    WORD key;                // 0: no key
    UINT tip;                // the string of the tool tip (its second line); 0: none
};

struct DocCommandFamily {
    const char* name;
    const DocCommandEntry* entries;
    size_t count;
};

// The families, in map order.
const DocCommandFamily& EditingCommandFamily();
const DocCommandFamily& MarkerCommandFamily();
const DocCommandFamily& EffectCommandFamily();
const DocCommandFamily& AudioCommandFamily();
const DocCommandFamily& MovieCommandFamily();
const DocCommandFamily& ScreenCommandFamily();

// Whether some entry runs the id.
bool HasDocCommandHandler(UINT id);
// Runs the first handler of the id on the project; false when no entry runs it.
bool RunDocCommand(ProjektInfo* project, UINT id);
// The first update entry of the id answers for the item; false when none has one.
bool UpdateDocCommand(ProjektInfo* project, CCmdUI* ui, UINT id);
// Every id the map names, in map order, each once.
std::vector<UINT> DocCommandIds();
// The key rows of the map for the main frame's accelerator table.
std::vector<ACCEL> DocCommandKeys();
// Adds the map's keys to the main frame's table, once per program run.
void AddDocCommandKeys();
// Puts the map's commands into the main frame's edit and effects menus (after the keys, whose
// names the entries show), or takes them away.
void SetDocCommandMenus(bool on);
// The tool tip of a command: its string's tip with the key that is really bound to it in the
// main frame's table (none when no key is bound), "" without a string.
CString DocCommandTip(UINT id);

// --- Gates and after-edit steps shared by the families ---

// The after-edit steps, always run in this order.
#define DOC_AFTER_REDRAW 0x01u // redraw the arrangement
#define DOC_AFTER_UNDO 0x02u   // record an undo step (unless the operation recorded its own)
#define DOC_AFTER_COUNT 0x04u  // raise the change count
#define DOC_AFTER_FILL 0x08u   // the main frame's disc fill level
#define DOC_AFTER_MARKS 0x10u  // the media explorer's marks of used files
// newestBefore: the newest undo copy before the operation ran (GetCurrentUndoProjekt); the undo
// step is left out when the operation made a newer one itself.
void RunDocAfterEdit(ProjektInfo* project, uint32_t steps, const ProjektInfo* newestBefore);

// pi_Flags: the project is locked against changes of its samples.
#define DOC_PROJECT_LOCKED 0x10u

// An open arrangement, else message 1509; 0/1.
int RequireArrangement(ProjektInfo* project);
// 0 for a null project, 0 with message 1584 for a locked one, else 1.
int CheckProjektNotLocked(ProjektInfo* project);
// START differs from END; and the same for a project that is not locked.
bool HasWaveRange(const ProjektInfo* project);
bool HasEditableWaveRange(const ProjektInfo* project);
// The program's option for strict command states (off at start; no command sets it).
#define DOC_OPTION_STRICT_STATES 0x80u
bool StrictCommandStates();
void SetStrictCommandStates(bool on);

#define IDS_ONLY_FOR_MOVIES 1509
#define IDS_PROJECT_LOCKED 1584

// After a fast wind stopped playback: true once, when the view's resume timer should start
// playback again.
bool TakeResumeAfterWind();

// The movie command "delete": asks, then takes the movie off the disc project and closes it;
// true when it went.
bool AskAndDeleteMovie(ProjektInfo* arrangement, UINT id);
#define IDT_RESUME_PLAYBACK 6002

// --- The neighbours of the document that the program does not hold yet ---
// Each empty entry answers as absent: its item is disabled and a try to run it is logged once.
struct DocumentNeighbours {
    void (*updateDiscFillLevel)();      // the main frame's disc fill display
    void (*explorerRefreshUsedMarks)(); // the media explorer's marks of used files
    void (*explorerSelectPage)(int32_t page);
    // A new movie from the span of the arrangement (the disc project's maker).
    bool (*createMovieFromRange)(ProjektInfo* arrangement, int32_t from, int32_t to, uint32_t flags);
    void (*openObjectProperties)(ProjektInfo* arrangement);
    bool (*hasObjectVariants)(ProjektInfo* arrangement);
    void (*stepObjectVariant)(ProjektInfo* arrangement, int32_t step);
    bool (*hasNextStoryboardItem)(ProjektInfo* arrangement);
    void (*nextStoryboardItem)(ProjektInfo* arrangement);
    // The stored effect preset n for the current object.
    bool (*loadObjectPreset)(ProjektInfo* arrangement, int32_t n);
    // The colour requester: true with the chosen colour.
    bool (*chooseColour)(COLORREF* colour);
    // The view's active draw-mode window: true when it handled select-all / the zoom.
    bool (*drawModeSelectAll)(ProjektInfo* arrangement);
    bool (*drawModeZoom)(ProjektInfo* arrangement, int32_t direction);

    // --- Effects, titles, transitions and the audio tools ---
    // The effect commands on one object that the video engine does not take yet (zoom, pan and
    // zoom, deinterlacing, switching its video effects off), by command id: true when the object
    // changed.
    bool (*videoEffectCommand)(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
    // The check state of such a command for the object (for id 0: whether it carries any
    // effect): 1 or 0.
    int (*videoEffectState)(const PlayListEntry* object, UINT id);
    // The effect, cleaning, plug-in and movie-effect dialogs, by command id.
    void (*openEffectDialog)(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
    // The object's audio effects back to none.
    void (*resetAudioEffects)(PlayListEntry* object);
    // The title editor, the title wizard and the title conversions, by command id; object: the
    // title to edit (null: a new one).
    void (*titleCommand)(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
    // The transition with the number applied to the object; the program's table of transitions.
    bool (*applyTransition)(ProjektInfo* arrangement, PlayListEntry* object, int32_t number);
    int32_t (*transitionTableSize)();
    // Appends the transitions on disk to an object's transition menu (987, 1009, 1010, 1011,
    // 4397) before it opens, checking the object's own; false when the menu takes none.
    bool (*buildTransitionMenu)(HMENU menu, UINT menuId, ProjektInfo* arrangement, PlayListEntry* object);
    // The object a context menu opens on becomes the menu object of the transitions' menus.
    void (*markObjectForMenu)(ProjektInfo* arrangement, PlayListEntry* object);
    // Copying transitions over the cuts, random transitions, the storyboard's transitions and the
    // transition and object length dialogs, by command id.
    void (*transitionCommand)(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
    // Scene detection: 0 when it can run for the object; starting it.
    int32_t (*sceneDetectionState)(PlayListEntry* object);
    void (*startSceneDetection)(ProjektInfo* arrangement, PlayListEntry* object);
    // Tools for one object: the audio/video offset and the waveform display, by id.
    void (*objectTool)(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
    // The media explorer's view with one of its sub-pages shown.
    void (*explorerShowSubPage)(int32_t view, const char* page);
    // The online catalogue's suggestion page; non-zero when something was taken from it.
    int32_t (*openOnlineSuggestion)(int32_t request, int32_t kind);
    // The tempo, beat and cleaning tools (gater, cleaning, beat finder, loop finder, the BPM
    // wizard, cuts to beats), by command id.
    void (*audioTool)(ProjektInfo* arrangement, PlayListEntry* object, UINT id);
    // Whether the plug-in host (32818) or the spectral filter (33268) takes the arrangement.
    bool (*acceptsProcessing)(ProjektInfo* arrangement, UINT id);
    // The external picture editor for the objects.
    void (*editPicturesExternally)(ProjektInfo* arrangement, PlayListEntry* const* objects, int32_t count);
    // The commercial-break search and markers, by command id.
    void (*commercialCommand)(ProjektInfo* arrangement, UINT id);
    // --- Movies, discs, export and online services ---
    // The disc project: marking a movie as one of its movies or not, taking its menu off (true
    // when it had one).
    void (*setMovieOnDisc)(ProjektInfo* movie, bool on);
    bool (*takeDiscMenuOff)(ProjektInfo* movie);
    // The export engine: an export type with a default job (jobValue 0 for the default), the batch
    // export of the type whose export command is exportId, the movie file export; the batch
    // exporter and whether it can run.
    bool (*runExportType)(ProjektInfo* movie, int32_t type, int32_t jobValue);
    bool (*runQuickExport)(ProjektInfo* movie, UINT exportId);
    bool (*exportMovieFile)(ProjektInfo* movie);
    // "Exporter le film...": the person picks the format, the export runs and its end is told.
    bool (*exportMovieAs)(ProjektInfo* movie);
    bool (*openBatchExporter)(ProjektInfo* movie, int32_t mode);
    bool (*canRunBatchExporter)();
    // Information files of the selected objects, usable as media files.
    bool (*saveObjectInfoFiles)(ProjektInfo* arrangement);
    bool (*canSaveObjectInfoFiles)(ProjektInfo* arrangement);
    // The disc host: whether its burner is there, its burns, backups and imports by command id,
    // the disc shrinker in a working folder, the chapter-marker generator (dialog and markers;
    // true when markers were made).
    bool (*isBurnerAvailable)();
    bool (*runDiscTask)(ProjektInfo* movie, UINT id);
    bool (*runDiscShrinker)(const char* workFolder);
    bool (*generateChapterMarkers)(ProjektInfo* movie);
    // The online services by command id, and whether one can run.
    bool (*runOnlineCommand)(ProjektInfo* movie, UINT id);
    bool (*canRunOnlineCommand)(ProjektInfo* movie, UINT id);

    // --- Screens, monitor, recording and companion programs ---
    bool (*isMixerVisible)();
    void (*toggleMixer)();
    bool (*isDiscEditTabActive)();
    void (*setMixerTrackDisplay)(uint32_t bit);
    void (*redrawVideoMonitor)();
    void (*showMovieInMonitor)(ProjektInfo* arrangement);
    // The recording and capture dialogs, the file preview's marks and the disc host's import, by
    // command id.
    bool (*runRecordingCommand)(ProjektInfo* arrangement, UINT id);
    // The media explorer's views, folders, buttons and commands, by command id.
    bool (*runExplorerCommand)(UINT id);
    // The program's diagnostics, performance and cache windows, wizards and helper tools, by id,
    // and whether the program has the tool of an id (its command is greyed without).
    bool (*runProgramTool)(ProjektInfo* arrangement, UINT id);
    bool (*canRunProgramTool)(UINT id);
    // A companion program: started from its stored path, else its download offered.
    bool (*runOrDownload)(const char* linkKey, const char* programPath);
};
void SetDocumentNeighbourServices(const DocumentNeighbours* neighbours); // null: none
const DocumentNeighbours& GetDocumentNeighbours();
// Logs once per neighbour that the command cannot run without it.
void NoteAbsentNeighbour(const char* neighbour, UINT id);
// The object length dialog (command 33509) on the object, then the disc fill display follows.
void AskObjectLengthDialog(ProjektInfo* arrangement, PlayListEntry* object);
// Forgets which absences were logged (tests).
void ResetAbsentNeighbourLog();

// A registration that takes entries of the document neighbours over. It keeps the table it found,
// so that the ids its entries do not know pass on to what stood there (`Before()`), and gives the
// entries it took back to that when it goes. GUI thread, at start-up and shut-down.
class CDocumentNeighbourTakeover {
public:
    // Member and entry pairs: `Take(&DocumentNeighbours::audioTool, &AudioTool, ...)`; false when
    // this registration holds its entries already.
    template <typename... Pairs> bool Take(Pairs... pairs) {
        if (m_taken)
            return false;
        m_before = GetDocumentNeighbours();
        m_giveBack.clear();
        DocumentNeighbours n = m_before;
        Set(n, pairs...);
        SetDocumentNeighbourServices(&n);
        m_taken = true;
        return true;
    }
    // The entries taken go back to what stood there before; false when none are held.
    bool GiveBack() {
        if (!m_taken)
            return false;
        DocumentNeighbours n = GetDocumentNeighbours();
        for (const auto& restore : m_giveBack)
            restore(n, m_before);
        SetDocumentNeighbourServices(&n);
        m_taken = false;
        return true;
    }
    // The table as this registration found it.
    const DocumentNeighbours& Before() const { return m_before; }

private:
    void Set(DocumentNeighbours&) {}
    template <typename F, typename... Rest>
    void Set(DocumentNeighbours& n, F DocumentNeighbours::*member, std::type_identity_t<F> entry,
             Rest... rest) {
        n.*member = entry;
        m_giveBack.push_back(
            [member](DocumentNeighbours& to, const DocumentNeighbours& from) { to.*member = from.*member; });
        Set(n, rest...);
    }
    DocumentNeighbours m_before{};
    std::vector<std::function<void(DocumentNeighbours&, const DocumentNeighbours&)>> m_giveBack;
    bool m_taken = false;
};

// --- Handlers shared by the families ---
// The row of a family's table whose id member is the id; null when none is.
template <typename Row, size_t N> const Row* FindDocRow(const Row (&rows)[N], UINT id) {
    for (const Row& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

void DocNoAction(ProjektInfo* project, UINT id); // accepted without action
void UpdateDocEnabled(ProjektInfo* project, CCmdUI* ui, UINT id);
void UpdateDocDisabled(ProjektInfo* project, CCmdUI* ui, UINT id);
// Enabled for an arrangement while the states are strict, else enabled.
void UpdateDocArrangementStrict(ProjektInfo* project, CCmdUI* ui, UINT id);
// Enabled by condition 17 (the arrangement holds objects).
void UpdateDocCondition17(ProjektInfo* project, CCmdUI* ui, UINT id);
// The condition n without leaving help mode and without touching an item.
bool DocCondition(ProjektInfo* project, int n);
// Enabled when the states are not strict, else by the condition.
void EnableDocStrict(CCmdUI* ui, bool condition);
// The object editing's operation, then the after-edit steps; false (nothing done) when the
// operation is absent.
bool RunDocObjectOperation(ProjektInfo* project, UINT operation, uint32_t afterSteps);

// A neighbour's entry with its arguments; an empty entry is logged once as absent: false. For an
// entry answering bool its answer, else true.
template <typename R, typename... P, typename... A>
bool CallDocNeighbour(R (*entry)(P...), const char* neighbour, UINT id, A&&... args) {
    if (!entry) {
        NoteAbsentNeighbour(neighbour, id);
        return false;
    }
    if constexpr (std::is_same_v<R, bool>)
        return entry(std::forward<A>(args)...);
    else {
        entry(std::forward<A>(args)...);
        return true;
    }
}
// Counts one use of the feature in the usage counters (the counters keep the name as it is).
void CountDocUse(const char* name, const char* section, int flags = 0, int value = 1);
