// The transition menus: the fixed items of the menu resources, then the transition files found on
// disk, the object's current transition checked. Every id 50000 + n is the menu index n of the
// descriptions, counted over every entry of the numbering even where the menu shows fewer.
#include "titles/Transitions.h"
#include "titles/TransitionsInternal.h"

#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/TrackQueries.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DrawModeSwitch.h"

#include <strings.h>

namespace transitions {

namespace {

// Item ids are this base plus the running menu index, so an entry with index 7 gets id 50007. The
// checked ids 50000 to 50002 in BuildTransitionMenu are the fixed items at indices 0 to 2.
constexpr UINT kFirstId = 50000;
constexpr UINT kMoreTransitions = 34738;
constexpr UINT kPluginSettings = 33403;
constexpr int kMenuEnd = 20; // the ".vfx" and ".TRP" items stop at this position

TransitionMenuState g_state; // GUI thread only
MenuCounts g_counts;         // GUI thread only

// The strings of the menu's items the program's string table holds.
const char kMoreText[] = "Plus de transitions...";
const char kSettingsText[] = "Paramètres...";

bool IsStyleFolderVideo(const std::string&) {
    // Videos with a ".cfx" companion belong to the style wizard, which the program does not hold.
    return false;
}

// Keeps two running numbers that must not be confused: position is where the next item goes in the
// menu, counter is the index that becomes its id. Separators and submenu headings advance position
// only, entries the menu does not show advance counter only. The lists must therefore be added or
// skipped in the order of the numbering. It holds info by reference, so info must outlive it.
struct Builder {
    HMENU menu;
    int position;
    int32_t counter;
    const CTransitionInfo& info;
    int32_t checkedId;

    // Leaves position and counter alone, because the place may lie in a submenu with its own
    // count; the caller advances both.
    void Insert(HMENU target, int at, const std::string& text, bool check) {
        const UINT id = kFirstId + static_cast<UINT>(counter);
        InsertMenuA(target, static_cast<UINT>(at), MF_BYPOSITION | MF_STRING | (check ? MF_CHECKED : 0u), id,
                    text.c_str());
    }

    // The files of a search: shown until an item reaches the menu's end position, counted always.
    void AddFindResults(const std::vector<std::string>& files) {
        bool stopped = false;
        for (const std::string& file : files) {
            // The end test follows the insert. Starting at position 3, 17 files fill positions 3
            // to 19, position becomes 20 and the remaining files only advance counter, so later
            // ids still match the full numbering.
            if (!stopped) {
                const std::string path = BuildStandardPluginPath(file);
                std::string text;
                if (!GetTransitionDisplayName(path, &text, false))
                    text = Capitalised(file);
                RemoveHyphenBlanks(&text);
                // Files found by search are compared by full path, and only when no fixed item is
                // already checked.
                Insert(menu, position, text,
                       checkedId < 0 && strcasecmp(info.path.c_str(), path.c_str()) == 0);
                stopped = ++position >= kMenuEnd;
            }
            ++counter;
        }
    }

    // The entry's display name, else its capitalised stem; made once while its folders stay unchanged.
    static const std::string& MenuText(const TransitionFileEntry& e, bool hyphens) {
        // The entry caches one text together with the hyphen mode it was made for. A request in
        // the other mode makes it again and replaces it. The returned reference points into the
        // entry, so it must be used before the list is reloaded or its texts are forgotten.
        if (e.menuTextHyphens != static_cast<int8_t>(hyphens)) {
            std::string text;
            if (!GetTransitionDisplayName(e.path, &text, false))
                text = Capitalised(Stem(e.fileName));
            if (hyphens)
                RemoveHyphenBlanks(&text);
            e.menuText = std::move(text);
            e.menuTextHyphens = static_cast<int8_t>(hyphens);
        }
        return e.menuText;
    }

    // Entries of the group with an empty name go straight into the menu; a named group gets a
    // submenu. Ids run on across groups without a gap.
    void AddList(CTransitionFilesList& list, bool checks, bool hyphens, bool separatorFirst) {
        if (separatorFirst && list.Count() > 0)
            InsertMenuA(menu, static_cast<UINT>(position++), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        std::string group;
        for (bool more = list.FirstGroup(&group); more; more = list.NextGroup(&group)) {
            std::string folder;
            list.GetGroupFolder(&folder);
            HMENU target = menu;
            int at = position;
            // Points at whichever position is to advance: the menu's own, or the submenu's, which
            // starts at 0. Entries without a group thus push along everything added after them.
            int* where = &position;
            int subPosition = 0;
            if (!group.empty()) {
                std::string text;
                if (!GetTransitionDisplayName(folder, &text, true))
                    text = Capitalised(group);
                if (hyphens)
                    RemoveHyphenBlanks(&text);
                // The submenu is attached while still empty and filled through its handle
                // afterwards. Once attached it belongs to the parent menu and is destroyed with
                // it.
                target = CreatePopupMenu();
                InsertMenuA(menu, static_cast<UINT>(position++), MF_BYPOSITION | MF_POPUP,
                            reinterpret_cast<UINT_PTR>(target), text.c_str());
                where = &subPosition;
            }
            // A group's entries stand together in the list, in their order.
            const int32_t groupIndex = list.CurrentGroupIndex();
            const std::vector<TransitionFileEntry>& entries = list.Entries();
            size_t i = 0;
            while (i < entries.size() && entries[i].groupIndex != groupIndex)
                ++i;
            for (; i < entries.size() && entries[i].groupIndex == groupIndex; ++i) {
                const TransitionFileEntry& e = entries[i];
                // Only the stem of the file name is compared here, ignoring case, not the whole
                // path as for the searched files.
                const bool check = checks && checkedId < 0 && strcasecmp(info.name.c_str(), Stem(e.fileName).c_str()) == 0 &&
                                   IsStyleFolderVideo(info.path) == IsStyleFolderVideo(e.path);
                at = *where;
                Insert(target, at, MenuText(e, hyphens), check);
                ++*where;
                ++counter;
            }
        }
    }

    // A list the menu leaves out still takes its ids.
    void Skip(const CTransitionFilesList& list) { counter += list.Count(); }
};

HMENU SubMenuWithFirstId(HMENU menu, UINT id) {
    // Looks at direct submenus only and at just the first item of each. An item that opens a
    // submenu itself reports no command id and cannot match.
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (HMENU sub = GetSubMenu(menu, i))
            if (GetMenuItemCount(sub) > 0 && GetMenuItemID(sub, 0) == id)
                return sub;
    return nullptr;
}

int FirstSeparator(HMENU menu) {
    const int n = GetMenuItemCount(menu);
    // The GetSubMenu test is needed because for an item with a submenu GetMenuState returns the
    // submenu's item count in the high byte. Eight items give 0x800, the same bit as MF_SEPARATOR.
    // Without a separator the item count is returned, so insertion goes to the end.
    for (int i = 0; i < n; ++i)
        if ((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) && !GetSubMenu(menu, i))
            return i;
    return n;
}

} // namespace

const TransitionMenuState& GetTransitionMenuState() {
    return g_state;
}

// Leaves counts untouched when it returns false.
bool LastMenuCounts(MenuCounts* counts) {
    if (!g_state.open)
        return false;
    *counts = g_counts;
    return true;
}

namespace {

bool MenuMarksApply(ProjektInfo* arrangement) {
    return arrangement && IsVisibleArrangement(arrangement) && !views::IsStoryboardDrawMode(arrangement);
}

// A callback returning true ends the whole walk over all tracks, not just the current track.
template <typename F> void ForEachObject(ProjektInfo* arrangement, F&& each) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (each(o))
                return;
}

} // namespace

// Clears the mark everywhere first, so at most one object carries it. The mark goes to the
// preceding clip if there is one, as the transition between two clips is looked up there. A
// preceding clip that is not visual leaves nothing marked.
void MarkTransitionMenuObject(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!object || !MenuMarksApply(arrangement))
        return;
    ForEachObject(arrangement, [](PlayListEntry* o) {
        o->ple_Word3 &= ~PLE_WORD3_MENU_MARK;
        return false;
    });
    if (PlayListEntry* prev = GetPrevClipObject(object)) {
        if (IsVisualClip(prev))
            prev->ple_Word3 |= PLE_WORD3_MENU_MARK;
    } else if (!IsHolder(object) && !modelwalk::IsKind(object, SI_EFFECTLIB)) {
        object->ple_Word3 |= PLE_WORD3_MENU_MARK;
    }
}

// Besides searching, this changes the model: a marked object that is selected and has no
// predecessor is set to be treated as first.
PlayListEntry* FindTransitionMenuObject(ProjektInfo* arrangement) {
    if (!MenuMarksApply(arrangement))
        return nullptr;
    PlayListEntry* found = nullptr;
    ForEachObject(arrangement, [&](PlayListEntry* o) {
        if (o->ple_Word3 & PLE_WORD3_MENU_MARK)
            found = o;
        return found != nullptr;
    });
    if (found && !GetPrevClipObject(found) && modelwalk::IsSelected(found))
        SetTreatAsFirst(found, true);
    return found;
}

bool BuildTransitionMenu(HMENU menu, UINT menuId, PlayListEntry* object, bool withAlpha) {
    if (!menu)
        return false;
    HMENU target = nullptr;
    switch (menuId) {
    case 987:
    case 1009:
    case 1010:
        target = menu;
        break;
    case 1011:
        target = SubMenuWithFirstId(menu, kFirstId);
        break;
    case 4397:
        target = object && GetPrevClipObject(object) ? menu : nullptr;
        break;
    default:
        break;
    }
    // Returning here leaves the state of the previously built menu as it was.
    if (!target)
        return false;
    g_state = TransitionMenuState{};
    g_state.open = true;
    // New items go in front of this separator and push it down.
    const int position = FirstSeparator(target);
    // With the separator at position 3 the first file gets id 50003, or 50004 in menus 1009 and
    // 1010, whose numbering runs one ahead of the positions.
    const int32_t counter = position + ((menuId == 1009 || menuId == 1010) ? 1 : 0);
    if (!object)
        return true;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    CTransitionInfo info;
    PlayListEntry* prev = GetPrevClipObject(object);
    // The transition is read from the preceding clip unless the object is flagged as having its
    // own.
    info.UpdateForPLE(prev && !(object->ple_Word3 & PLE_WORD3_OWN_TRANSITION) ? prev : object);
    // Stays -1 for other kinds, which lets the file items compare themselves with info. The range
    // test below relies on the fade kinds being consecutive; they all share item 50002.
    int32_t checked = -1;
    if (info.kind == TRANSITION_CUT)
        checked = 50000;
    else if (info.kind == TRANSITION_CROSSFADE)
        checked = 50001;
    else if (info.kind >= TRANSITION_FADE_IN && info.kind <= TRANSITION_THROUGH_BLACK)
        checked = 50002;
    if (checked >= 0)
        CheckMenuItem(target, static_cast<UINT>(checked), MF_BYCOMMAND | MF_CHECKED);

    // The 3D lists are read afresh for every menu whose folders changed since the last; the alpha
    // and plug-in lists keep their start-up contents. Within the menu each folder is read once.
    const DisplayNameRound names;
    if (names.FoldersChanged()) {
        ThreeDList().ForgetLoaded();
        SeriesList().ForgetLoaded();
        AlphaList().ForgetMenuTexts();
        PluginList().ForgetMenuTexts();
    }
    ThreeDList().Load();
    SeriesList().Load();
    AlphaList().Load();
    PluginList().Load();

    Builder b{target, position, counter, info, checked};
    const std::vector<std::string> vfx = VfxFiles();
    b.AddFindResults(vfx);
    const std::vector<std::string> trp = TrpFiles();
    if (!trp.empty()) {
        InsertMenuA(target, static_cast<UINT>(b.position++), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        b.AddFindResults(trp);
    }
    if (withAlpha)
        b.AddList(AlphaList(), true, true, true);
    else
        b.Skip(AlphaList());
    // From here on the order is 3D, plug-ins, series. Series come last in the numbering, so a menu
    // without them needs no Skip.
    b.AddList(ThreeDList(), true, true, false);
    b.AddList(PluginList(), true, true, false);
    if (menuId == 987)
        b.AddList(SeriesList(), false, false, false);
    InsertMenuA(target, static_cast<UINT>(b.position++), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(target, static_cast<UINT>(b.position++), MF_BYPOSITION | MF_STRING, kMoreTransitions, kMoreText);
    // Appended at the very end of the menu, after whatever follows the original separator, while
    // the items above were inserted before it.
    if (info.kind == TRANSITION_PLUGIN || info.kind == TRANSITION_3D)
        AppendMenuA(target, MF_STRING, kPluginSettings, kSettingsText);

    // The numbering the ids stand for, for the command that decodes them.
    g_counts = {static_cast<int32_t>(vfx.size()), static_cast<int32_t>(trp.size()), AlphaList().Count(),
                ThreeDList().Count(), PluginList().Count(), SeriesList().Count()};
    g_state.checkedId = checked;
    g_state.lengthEditable = info.kind != TRANSITION_CUT && info.GetMaxLength(arrangement, object) > 0;
    return true;
}

} // namespace transitions
