/*
 * Looks up document commands in a map made of six family tables and runs, updates or describes
 * them. Running, updating and tips share one first-match search, each asking for a different
 * member, so one id can be served by separate entries. The same map supplies the accelerator keys,
 * while the edit and effects menus come from fixed id lists. The rest holds the gates, the
 * after-edit steps and the table of neighbour services that the families share; that state is
 * unguarded and belongs to the GUI thread.
 */
#include "views/DocCommands.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "shell/MainFrameCommands.h"
#include "shell/MainFrameServices.h"
#include "shell/UsageCounters.h"
#include "views/DocCommandConditions.h"
#include "views/DocObjectServices.h"

#include <afxwin.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

namespace {

// The map: the families in the order their entries are searched.
const DocCommandFamily* const* Families(size_t* count) {
    // The order is significant: where two families name the same id with the same member, the
    // earlier one wins. Being a local static, the table is built at the first call, not during
    // program start.
    static const DocCommandFamily* const kFamilies[] = {&EditingCommandFamily(), &MarkerCommandFamily(),
                                                        &EffectCommandFamily(), &AudioCommandFamily(),
                                                        &MovieCommandFamily(),  &ScreenCommandFamily()};
    *count = std::size(kFamilies);
    return kFamilies;
}

// A last of 0 marks a single id; otherwise both ends of the range are included.
bool Covers(const DocCommandEntry& e, UINT id) {
    return e.last ? (id >= e.first && id <= e.last) : id == e.first;
}

// Every entry of the map, in map order, until the visitor answers true; that entry, or null.
template <typename Visit> const DocCommandEntry* ForEachEntry(Visit visit) {
    // A visitor that returns false throughout turns the search into a full walk, which is how the
    // id and key lists are collected.
    size_t n = 0;
    const DocCommandFamily* const* families = Families(&n);
    for (size_t f = 0; f < n; ++f)
        for (size_t i = 0; i < families[f]->count; ++i)
            if (visit(families[f]->entries[i]))
                return &families[f]->entries[i];
    return nullptr;
}

// The first entry of the map for the id that has the member asked for.
template <typename Has> const DocCommandEntry* FindEntry(UINT id, Has has) {
    // An entry that covers the id but lacks the wanted member is passed over, so a later entry can
    // still supply it.
    return ForEachEntry([&](const DocCommandEntry& e) { return Covers(e, id) && has(e); });
}

bool g_strictStates = false;          // GUI thread only
DocumentNeighbours g_neighbours{};    // GUI thread only
// Holds neighbour and command pairs already reported, so repeated tries do not fill the log.
std::set<std::string> g_absentLogged; // GUI thread only

} // namespace

bool HasDocCommandHandler(UINT id) {
    return FindEntry(id, [](const DocCommandEntry& e) { return e.run != nullptr; }) != nullptr;
}

bool RunDocCommand(ProjektInfo* project, UINT id) {
    const DocCommandEntry* e = FindEntry(id, [](const DocCommandEntry& entry) { return entry.run != nullptr; });
    if (!e)
        return false;
    // The id is passed on because one handler may serve a whole range and has to tell its commands
    // apart.
    e->run(project, id);
    return true;
}

bool UpdateDocCommand(ProjektInfo* project, CCmdUI* ui, UINT id) {
    const DocCommandEntry* e =
        FindEntry(id, [](const DocCommandEntry& entry) { return entry.update != nullptr; });
    // A missing ui is refused here, as the shared update handlers use it without a check.
    if (!e || !ui)
        return false;
    e->update(project, ui, id);
    return true;
}

std::vector<UINT> DocCommandIds() {
    std::vector<UINT> ids;
    std::set<UINT> seen;
    ForEachEntry([&](const DocCommandEntry& e) {
        // For a single id last is 0, so the maximum falls back to first and the loop runs once.
        for (UINT id = e.first; id <= std::max(e.first, e.last); ++id)
            if (seen.insert(id).second)
                ids.push_back(id);
        return false;
    });
    return ids;
}

std::vector<ACCEL> DocCommandKeys() {
    std::vector<ACCEL> rows;
    ForEachEntry([&](const DocCommandEntry& e) {
        if (e.key)
            rows.push_back(ACCEL{static_cast<BYTE>(e.keyFlags | FVIRTKEY), e.key, static_cast<WORD>(e.first)});
        return false;
    });
    return rows;
}

namespace {

// The document's commands in the menu-bar buttons' edit and effects menus (0: a separator), with
// the frame's commands that belong beside them: undo, the clipboard, selecting and grouping,
// cutting scenes, ranges, tracks, playback and the position, the preview's in and out points, the
// object's properties, the movie's properties; the effects of the objects and the processing of their sound.
// The submenus' titles.
constexpr UINT IDS_MENU_RANGE = 16111;
constexpr UINT IDS_MENU_PLAYBACK = 16112;
constexpr UINT IDS_MENU_PREVIEW = 16113;
// Closes a submenu opened by MainFrameSubmenu; the ids after it belong to the parent menu again.
constexpr UINT kEnd = kMainFrameSubmenuEnd;
// clang-format off
constexpr UINT kEditMenu[] = {
    33070, 33071, 0, 33485, 33486, 33487, 33120, 33121, 0, 33058, 33051, 0, 32983, 32984, 0, 33482, 33060,
    33483, 33484, 33259, 33260, 33481, 0, MainFrameSubmenu(IDS_MENU_RANGE), 57634, 57635, 57637, 32978, 32979,
    kEnd, MainFrameSubmenu(IDS_MENU_PLAYBACK), 52373, 52374, 52376, 52377, 0, 52370, 33257, 34649, 34650, 34651,
    34652, 36847, 36848, kEnd, MainFrameSubmenu(IDS_MENU_PREVIEW), 33396, 33397, 33398, 33399, 33400, 33401,
    34559, kEnd, 0, 33302, 0, 33072, 35282};
// clang-format on
constexpr UINT kEffectsMenu[] = {33267, 34310, 34183, 0, 33444, 33449, 33502, 33517, 33584, 0, 36876, 0,
                                 33148, 33150, 33152, 33153, 33154, 33155, 33268,
                                 // the BPM and bar wizard
                                 0, 33625, 34177,
                                 // the step gater and the loop finder
                                 33147, 33427};

// Every entry stays on the menu; one that cannot run now is greyed when the menu opens.
void SetOwnMenu(UINT menuId, const UINT* ids, size_t count) {
    SetMainFrameOwnerMenu(menuId, ids, static_cast<int>(count));
}

} // namespace

void SetDocCommandMenus(bool on) {
    if (!on) {
        // A null list with count 0 withdraws the document's entries from the menu.
        SetMainFrameOwnerMenu(IDR_MENU_EDIT, nullptr, 0);
        SetMainFrameOwnerMenu(IDR_MENU_EFFECTS, nullptr, 0);
        return;
    }
    SetOwnMenu(IDR_MENU_EDIT, kEditMenu, std::size(kEditMenu));
    SetOwnMenu(IDR_MENU_EFFECTS, kEffectsMenu, std::size(kEffectsMenu));
}

void AddDocCommandKeys() {
    // Adding the rows again would duplicate them in the frame's table, so the flag lasts for the
    // whole program run.
    static bool added = false;
    if (added)
        return;
    added = true;
    const std::vector<ACCEL> rows = DocCommandKeys();
    AddMainFrameKeys(rows.data(), static_cast<int>(rows.size()));
}

CString DocCommandTip(UINT id) {
    // Without a tip entry the command id itself serves as the string id.
    const DocCommandEntry* e = FindEntry(id, [](const DocCommandEntry& entry) { return entry.tip != 0; });
    const CString text = GetShortcutText(e ? e->tip : id);
    // The tip is the second line of the text.
    const int first = text.Find('\n');
    const int second = first < 0 ? -1 : text.Find('\n', first + 1);
    // For "A\nB\nC" the breaks are at 1 and 3, so Mid(2, 1) gives "B". A text with no break is
    // used whole, and one with a single break gives all that follows it.
    CString tip = first < 0 ? text : second < 0 ? text.Mid(first + 1) : text.Mid(first + 1, second - first - 1);
    tip.TrimRight();
    return tip;
}

void RunDocAfterEdit(ProjektInfo* p, uint32_t steps, const ProjektInfo* newestBefore) {
    if (!p)
        return;
    if (steps & DOC_AFTER_REDRAW)
        RedrawArrangement(p, 0);
    // A newest copy that differs from the one seen before the operation means the operation
    // recorded its own undo step, and a second would make the user undo twice for one edit.
    if ((steps & DOC_AFTER_UNDO) && IsOpenArrangement(p) && GetCurrentUndoProjekt(p) == newestBefore)
        PushUndoProjekt(p);
    if (steps & DOC_AFTER_COUNT)
        IncProjektChangeCount(p);
    if (steps & DOC_AFTER_FILL) {
        // The neighbour entries may be empty, and an absent one is noted while the remaining steps
        // still run.
        if (g_neighbours.updateDiscFillLevel)
            g_neighbours.updateDiscFillLevel();
        else
            NoteAbsentNeighbour("disc fill level", 0);
    }
    if (steps & DOC_AFTER_MARKS) {
        if (g_neighbours.explorerRefreshUsedMarks)
            g_neighbours.explorerRefreshUsedMarks();
        else
            NoteAbsentNeighbour("explorer used-file marks", 0);
    }
}

int RequireArrangement(ProjektInfo* p) {
    // A null project, a wave project and a closed arrangement all lead to the same message.
    if (p && p->pi_Type == PI_TYPE_ARRANGEMENT && IsOpenArrangement(p))
        return 1;
    ShowMessageByID(IDS_ONLY_FOR_MOVIES, MB_OK);
    return 0;
}

int CheckProjektNotLocked(ProjektInfo* p) {
    // A null project fails silently; the message is kept for a project that is really locked.
    if (!p)
        return 0;
    if (p->pi_Flags & DOC_PROJECT_LOCKED) {
        ShowMessageByID(IDS_PROJECT_LOCKED, MB_OK);
        return 0;
    }
    return 1;
}

bool HasWaveRange(const ProjektInfo* p) {
    // Equal ends mean an empty range. The order of the ends does not matter here, so a reversed
    // range also counts.
    return p && p->RangeInfo.ri_Left != p->RangeInfo.ri_Right;
}

bool HasEditableWaveRange(const ProjektInfo* p) {
    return p && !(p->pi_Flags & DOC_PROJECT_LOCKED) && HasWaveRange(p);
}

bool StrictCommandStates() {
    return g_strictStates;
}

void SetStrictCommandStates(bool on) {
    g_strictStates = on;
}

void SetDocumentNeighbourServices(const DocumentNeighbours* neighbours) {
    NoteServiceSeam("SetDocumentNeighbourServices", neighbours != nullptr);
    // The table is copied whole, so the caller's may be a local one, as in
    // CDocumentNeighbourTakeover. Null resets every entry to empty.
    g_neighbours = neighbours ? *neighbours : DocumentNeighbours{};
    NoteServiceTable("SetDocumentNeighbourServices", &g_neighbours);
}

const DocumentNeighbours& GetDocumentNeighbours() {
    return g_neighbours;
}

void NoteAbsentNeighbour(const char* neighbour, UINT id) {
    // The key joins name and id, for example "disc fill level/0", so the same neighbour is
    // reported again for a different command.
    const std::string key = std::string(neighbour ? neighbour : "?") + "/" + std::to_string(id);
    if (!g_absentLogged.insert(key).second)
        return;
    GlobalLogPrintfOwnLevel("NELK4DOC: command %u: %s is not available\n", id, neighbour ? neighbour : "?");
}

void ResetAbsentNeighbourLog() {
    g_absentLogged.clear();
}

void DocNoAction(ProjektInfo*, UINT) {}

void UpdateDocEnabled(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(TRUE);
}

void UpdateDocDisabled(ProjektInfo*, CCmdUI* ui, UINT) {
    ui->Enable(FALSE);
}

void UpdateDocArrangementStrict(ProjektInfo* p, CCmdUI* ui, UINT) {
    EnableDocStrict(ui, p && p->pi_Type == PI_TYPE_ARRANGEMENT);
}

void UpdateDocCondition17(ProjektInfo* p, CCmdUI* ui, UINT id) {
    EvaluateDocCommandCondition(ui, 17, p, id);
}

bool DocCondition(ProjektInfo* p, int n) {
    // Calls the gatherer and the table directly, bypassing EvaluateDocCommandCondition, which
    // could leave help mode.
    return DocConditionHolds(n, GatherDocConditionFacts(p, DocConditionFactGroups(n))) != 0;
}

void EnableDocStrict(CCmdUI* ui, bool condition) {
    // With strict states off the item is enabled whatever the condition says, so a handler cannot
    // rely on the greyed item and must check for itself.
    ui->Enable(!StrictCommandStates() || condition);
}

bool RunDocObjectOperation(ProjektInfo* p, UINT operation, uint32_t afterSteps) {
    // Must be read before the operation runs; taken afterwards it would equal the current copy,
    // and RunDocAfterEdit would push a second undo step.
    const ProjektInfo* newest = p ? GetCurrentUndoProjekt(p) : nullptr;
    // When the operation does not run, the after-edit steps are skipped, so no undo step or change
    // count is recorded for it.
    if (!RunDocObjectCommand(p, operation))
        return false;
    RunDocAfterEdit(p, afterSteps, newest);
    return true;
}

void CountDocUse(const char* name, const char* section, int flags, int value) {
    // Without usage counters the call does nothing, so callers need not test for them.
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(name, section, flags | USAGE_NAME_AS_IS, value, 1);
}
