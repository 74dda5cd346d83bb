/*
 * Finds, applies, retimes and removes decorations on a timeline object, loads the catalogue of
 * decoration files, and runs the dialog page that offers them. Two kinds are handled side by side:
 * a ".tfx" decoration is a linked group with a title found by its time range, a ".cfx" one hangs
 * on the object's clip-effect preset and link id. Nothing here stores the decoration itself; it is
 * searched for in the arrangement on each question. On the page a click goes through OnCommand to
 * ApplyEntry, which removes the old decoration, inserts the new one, lets FollowDecoration pick
 * the part to edit and ends in RefreshControls.
 */
#include "easyfx/ZezaFx_Decorate.h"

#include "easyfx/ZezaFx_Base.h"
#include "easyfx/ZezaFx_DecoPosition.h"

#include "easyfx/ZezaFx_Templates.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "frames/PictureFiles.h"
#include "frames/bm_lpbi.h"
#include "RuViCore/CoreLists.h"
#include "model/ArrangerMouse.h"
#include "model/ObjectSearch.h"
#include "model/RequesterServices.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ViewServices.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/AppliedEffectPresets.h"
#include "project/StoredVideoEffects.h"
#include "project/TitlePresetCommands.h"
#include "core/ProgramOptionBits.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include <win32/profile.h>

namespace {

// Result buffer of CollectTfxDecorationGroup, which hands it out by reference. The next call
// overwrites it, so a caller that goes on to change the project or ask about decorations takes a
// copy of the vector first.
std::vector<PlayListEntry*> g_group; // GUI thread only

// Finds "POS" anywhere in the name, without regard to case. The name field is read with strnlen
// because a name that fills the whole array has no terminator.
bool NamedPos(const PlayListEntry* o) {
    std::string name(o->ple_Name, strnlen(o->ple_Name, sizeof o->ple_Name));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return name.find("POS") != std::string::npos;
}

// Adding half the length to the start keeps the sum of two large positions from overflowing. An
// object from 1000 to 4000 gives 1000 + 3000 / 2 = 2500; null gives -1, which InsertDecoration
// reads as "no place to go to".
int32_t Middle(const PlayListEntry* o) {
    return o ? o->ple_StartZeit + (o->ple_EndZeit - o->ple_StartZeit) / 2 : -1;
}

} // namespace

// Gathers the linked objects that lie within the target's time, sorted by link id, and returns the
// first group holding a title. Objects without a link id and the target itself do not take part.
// Within a group the members keep the order of the walk: track by track, then object by object.
// The reference is good until the next call; a null argument gives an empty group.
const std::vector<PlayListEntry*>& CollectTfxDecorationGroup(PlayListEntry* target, ProjektInfo* a) {
    g_group.clear();
    if (!target || !a)
        return g_group;
    // A member may end a little after the target: with pi_Periods at 44100 the allowance is 22050,
    // so an end of target end + 22050 still counts and one more does not. The start has no such
    // allowance.
    const int32_t halfSecond = int32_t(a->pi_Periods / 2);
    std::map<int32_t, std::vector<PlayListEntry*>> byLink;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* s = modelwalk::FirstObject(t); s; s = modelwalk::NextObject(s))
            if (s != target && s->ple_LinkId && s->ple_StartZeit >= target->ple_StartZeit &&
                s->ple_EndZeit - halfSecond <= target->ple_EndZeit)
                byLink[s->ple_LinkId].push_back(s);
    // The map is ordered by link id, so when several groups with a title lie over the target the
    // lowest id wins, and the answer is the same on each call.
    for (auto& [link, members] : byLink)
        if (std::any_of(members.begin(), members.end(),
                        [](PlayListEntry* m) { return modelwalk::IsKind(m, SI_TITLE); })) {
            g_group = members;
            break;
        }
    return g_group;
}

// One member is not enough: a decoration of this kind is a title together with at least one more
// linked object. The finding, removing and retiming functions use the same limit of two.
bool HasTfxDecoration(PlayListEntry* target, ProjektInfo* a) {
    return CollectTfxDecorationGroup(target, a).size() >= 2;
}

// Takes the source file name of the last title in the group, searching from the back. Without a
// group the result is empty, which OnObjectBound takes as "no decoration".
std::string GetTfxDecorationName(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*>& group = CollectTfxDecorationGroup(target, a);
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        if (modelwalk::IsKind(*it, SI_TITLE))
            return std::string((*it)->ple_SourceFileName,
                               strnlen((*it)->ple_SourceFileName, sizeof (*it)->ple_SourceFileName));
    return {};
}

// Chooses the object that stands for the decoration when it is positioned: the last member whose
// name contains "POS", else the first member that is not a title. Null means no group of two, or
// only titles without such a name.
PlayListEntry* FindTfxDecorationObject(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*>& group = CollectTfxDecorationGroup(target, a);
    if (group.size() < 2)
        return nullptr;
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        if (NamedPos(*it))
            return *it;
    for (PlayListEntry* m : group)
        if (!modelwalk::IsKind(m, SI_TITLE))
            return m;
    return nullptr;
}

int32_t TfxDecorationMidpoint(PlayListEntry* target, ProjektInfo* a) {
    return Middle(FindTfxDecorationObject(target, a));
}

// Earliest start in the group as a fraction of the target's length. For a target from 1000 to 5000
// and a first member at 2000 this is 1000 / 4000 = 0.25. No group or a target without length gives
// 0.0, and since members cannot start before the target the result is not negative.
double TfxDecorationRelStart(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (!target || group.empty() || target->ple_EndZeit <= target->ple_StartZeit)
        return 0.0;
    int32_t s = INT32_MAX;
    for (PlayListEntry* m : group)
        s = std::min(s, m->ple_StartZeit);
    return double(s - target->ple_StartZeit) / double(target->ple_EndZeit - target->ple_StartZeit);
}

// Latest end in the group as a fraction of the target's length. It can pass 1.0 because of the
// half-second allowance: for a target from 0 to 441000 and a member ending at 463050 the result is
// 1.05.
double TfxDecorationRelEnd(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (!target || group.empty() || target->ple_EndZeit <= target->ple_StartZeit)
        return 0.0;
    int32_t e = INT32_MIN;
    for (PlayListEntry* m : group)
        e = std::max(e, m->ple_EndZeit);
    return double(e - target->ple_StartZeit) / double(target->ple_EndZeit - target->ple_StartZeit);
}

namespace {

// The timeline range of relStart..relEnd over the target; a negative fraction gives the object's
// own edge: where it starts, and where it is last seen (before its fade-out, or up to the next
// object when it shows until then).
void DecorationRange(PlayListEntry* target, double relStart, double relEnd, int32_t* start, int32_t* end) {
    // The start is counted from the left edge and the end back from the right edge, so 0.0 and 1.0
    // hit the edges exactly despite the cut to whole numbers. For a target from 1000 to 5000, the
    // fractions 0.25 and 0.75 give 2000 and 5000 - 1000 = 4000.
    const int32_t l = target->ple_StartZeit, r = target->ple_EndZeit, d = r - l;
    *start = relStart >= 0.0 ? l + int32_t(relStart * d) : GetPLEStartPosition(target);
    *end = relEnd >= 0.0 ? r - int32_t((1.0 - relEnd) * d) : GetObjectVisibleEnd(target);
}

} // namespace

// Applies the file over the range that DecorationRange works out; a negative fraction stands for
// the object's own edge. False means that an argument was null or the file was not applied, and
// then the play cursor is not touched.
bool InsertDecoration(PlayListEntry* target, ProjektInfo* a, const char* path, double relStart, double relEnd,
                      bool redraw) {
    if (!target || !a || !path)
        return false;
    int32_t start = 0, end = 0;
    DecorationRange(target, relStart, relEnd, &start, &end);
    if (!ApplyDecorationToRange(a, target, path, start, end, 0, redraw ? 1 : 0))
        return false;
    // Asked only after the file has been applied, as the lookup searches the arrangement for the
    // new objects. The extension decides which of the two searches fits. A result of -1 leaves the
    // cursor alone, but the insertion still counts as done.
    const int32_t middle =
        HasCfxExtension(path) ? CfxDecorationMidpoint(target, a) : TfxDecorationMidpoint(target, a);
    // The monitor shows the new decoration, except in the simple interface, which leaves the
    // play cursor where the user put it.
    if (middle >= 0 && !(ProgramOptionWord & PROGRAM_OPTION_SIMPLE_INTERFACE))
        MoveRangeStartMarker(a, middle, -1, 0);
    return true;
}

namespace {

// A master has a link id and bit 0 set in its first link word. The ".cfx" functions use this to
// tell the decorated object from the parts that are linked to it.
bool IsMaster(const PlayListEntry* o) {
    return o && o->ple_LinkId != 0 && (o->ple_LinkWords[0] & 1) != 0;
}

// The objects that share the target's link id, less the masters. The list is empty when the target
// is no master itself, so the callers need no separate test for an undecorated object.
std::vector<PlayListEntry*> Parts(PlayListEntry* target, ProjektInfo* a) {
    std::vector<PlayListEntry*> parts;
    if (!IsMaster(target) || !a)
        return parts;
    for (PlayListEntry* o : CollectLinkedObjects(a, target->ple_LinkId))
        if (!IsMaster(o))
            parts.push_back(o);
    return parts;
}

} // namespace

bool HasCfxDecoration(PlayListEntry* target, ProjektInfo* a) {
    return !GetCfxDecorationName(target, a).empty();
}

// The path of the preset on the target, given out only for a master. HasCfxDecoration is defined
// through this string, so an empty path and "not decorated" mean the same.
std::string GetCfxDecorationName(PlayListEntry* target, ProjektInfo* a) {
    return target && a && IsMaster(target) ? GetClipEffectPreset(target)->presetPath : std::string();
}

// Looks for the first linked object with "POS" in its name, then for the first one that is not a
// master. The search runs from the front, while the one for title groups looks for the name from
// the back.
PlayListEntry* FindCfxDecorationObject(PlayListEntry* target, ProjektInfo* a) {
    if (!target || !a || !IsMaster(target))
        return nullptr;
    const std::vector<PlayListEntry*> linked = CollectLinkedObjects(a, target->ple_LinkId);
    for (PlayListEntry* o : linked)
        if (NamedPos(o))
            return o;
    for (PlayListEntry* o : linked)
        if (!IsMaster(o))
            return o;
    return nullptr;
}

int32_t CfxDecorationMidpoint(PlayListEntry* target, ProjektInfo* a) {
    return Middle(FindCfxDecorationObject(target, a));
}

double CfxDecorationRelStart(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> parts = Parts(target, a);
    if (parts.empty() || target->ple_EndZeit <= target->ple_StartZeit)
        return -1.0;
    int32_t s = INT32_MAX;
    for (PlayListEntry* o : parts)
        s = std::min(s, o->ple_StartZeit);
    return double(s - target->ple_StartZeit) / double(target->ple_EndZeit - target->ple_StartZeit);
}

// Latest end of the parts as a fraction of the target's length, or -1.0 without parts. The search
// begins at 0, so parts that all end at or before position 0 also give -1.0.
double CfxDecorationRelEnd(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> parts = Parts(target, a);
    if (parts.empty() || target->ple_EndZeit <= target->ple_StartZeit)
        return -1.0;
    int32_t e = 0;
    for (PlayListEntry* o : parts)
        e = std::max(e, o->ple_EndZeit);
    if (e == 0)
        return -1.0;
    return double(e - target->ple_StartZeit) / double(target->ple_EndZeit - target->ple_StartZeit);
}

// Clears the preset on the target. It returns true for any valid target, decorated or not, so
// callers that need to know ask HasCfxDecoration first. Retiming passes undo as false because the
// removal is just its middle step.
bool RemoveCfxDecoration(PlayListEntry* target, ProjektInfo* a, bool undo) {
    if (!target || !a)
        return false;
    ClearClipEffectPreset(target);
    if (undo)
        PushUndoProjekt(a);
    return true;
}

// Deletes all members of the group and pushes one undo state after the last, so the group counts
// as a single step. False means there was no such group; ApplyEntry and RemoveDecoration then turn
// to the ".cfx" kind.
bool RemoveTfxDecoration(PlayListEntry* target, ProjektInfo* a) {
    // A copy, since the loop below changes the project and the shared buffer must not be relied on
    // meanwhile.
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (group.size() < 2)
        return false;
    for (PlayListEntry* m : group)
        DeleteObjectFromProject(a, m);
    PushUndoProjekt(a);
    return true;
}

namespace {

std::string ObjectName(const PlayListEntry* o) {
    return std::string(o->ple_Name, strnlen(o->ple_Name, sizeof o->ple_Name));
}

} // namespace

// Retimes by replacing: the parts' video effects are kept by name, the decoration is removed, the
// same file is inserted over the new range, and the effects are put back on the new parts of the
// same name. The order matters, as the effects can be read only while the old parts exist.
bool RetimeCfxDecoration(PlayListEntry* target, ProjektInfo* a, double relStart, double relEnd) {
    // Held as an own string because RemoveCfxDecoration clears the preset that it comes from, and
    // the path is needed again for the insertion.
    const std::string name = GetCfxDecorationName(target, a);
    if (name.empty())
        return false;
    // The parts are made anew from the file: what would refuse the new range is checked before the
    // old parts go, so that a refused retiming loses nothing.
    int32_t start = 0, end = 0;
    DecorationRange(target, relStart, relEnd, &start, &end);
    std::error_code error;
    // Refuses an empty or reversed range, one that leaves the target, and a file that is gone. The
    // error code form of is_regular_file reports trouble as false instead of throwing.
    if (start >= end || start < target->ple_StartZeit || end > target->ple_EndZeit ||
        !std::filesystem::is_regular_file(name, error))
        return false;
    // Keyed by object name, the only thing that ties an old part to its successor. With two old
    // parts of one name try_emplace keeps the first, and its effects then go to each new part with
    // that name.
    std::map<std::string, CVideoEffects> kept;
    for (PlayListEntry* part : Parts(target, a))
        kept.try_emplace(ObjectName(part), part, 0u);
    RemoveCfxDecoration(target, a, false);
    // Inserted without redraw; the arrangement is drawn once at the end, when the effects are back
    // in place.
    if (!InsertDecoration(target, a, name.c_str(), relStart, relEnd, false))
        return false;
    // Collected afresh, because the insertion has laid new parts and the pointers of the first
    // loop no longer stand for them.
    for (PlayListEntry* part : Parts(target, a)) {
        const auto it = kept.find(ObjectName(part));
        if (it == kept.end())
            return false;
        it->second.SetPLEVideoEffects(part, true);
    }
    RedrawArrangement(a, 0);
    return true;
}

// Retimes by moving the edges of the existing members, unlike the ".cfx" kind, which is laid anew.
// All members are steered to the same start and end, as far as the clamps allow; a negative
// fraction leaves that edge where it is. One undo state is pushed after the whole group is done.
bool RetimeTfxDecoration(PlayListEntry* target, ProjektInfo* a, double relStart, double relEnd) {
    if (!target || !a)
        return false;
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (group.size() < 2)
        return false;
    const int32_t l = target->ple_StartZeit, r = target->ple_EndZeit, d = r - l;
    for (PlayListEntry* m : group) {
        // Both values are distances from the present edge, not positions. With a target from 1000
        // to 5000 and fractions 0.25 and 0.75, a member from 1500 to 4500 gets +500 for its start
        // and -500 for its end.
        int32_t startChange = relStart >= 0.0 ? l + int32_t(relStart * d) - m->ple_StartZeit : 0;
        int32_t endChange = relEnd >= 0.0 ? r - int32_t((1.0 - relEnd) * d) - m->ple_EndZeit : 0;
        // The clamp may alter the distance through the pointer, so the test for zero comes after
        // it.
        ClampStartEdgeDelta(m, &startChange);
        if (startChange) {
            MoveObjectStart(m, startChange, a);
            // The track keeps its objects in start order.
            if (SampleInfo* track = FindTrackOfObjectIn(a, m)) {
                ListRemove(&m->ple_Node, &track->si_PlayListEntryList.count, 0);
                InsertObjectSorted(m, track, true);
                ++track->si_ChangeWords[0];
            }
        }
        // Clamped after the start has been dealt with, so that the limits are worked out for the
        // member as the start move left it.
        ClampEndEdgeDelta(m, &endChange);
        if (endChange)
            ExtendObjectEnd(m, endChange, a);
    }
    RedrawArrangement(a, 0);
    PushUndoProjekt(a);
    return true;
}

// Joins a package entry to its folder and accepts only relative entries that stay below it. With
// folder "packs/a", the entry "x\..\b.tfx" becomes "packs/a/b.tfx", while "..\b.tfx" is refused.
// The work is done on the text alone: whether the file exists is for the caller to check. A null
// out just asks whether the entry is acceptable.
bool ResolveDecorationPath(const std::string& folder, const std::string& entry, std::string* out) {
    namespace fs = std::filesystem;
    if (entry.empty())
        return false;
    // Backslashes are turned first, so that the tests below and the path class see the same
    // separators on each system.
    std::string e = entry;
    std::replace(e.begin(), e.end(), '\\', '/');
    // "C:..." and "/..." are absolute on one system or the other.
    if (e[0] == '/' || (e.size() > 1 && e[1] == ':'))
        return false;
    // Normalising folds inner ".." steps away, so any that remain lead out of the folder:
    // "a/../../b" becomes "../b" and is caught by the loop below.
    const fs::path relative = fs::path(e).lexically_normal();
    if (relative.empty() || relative == "." || relative.is_absolute())
        return false;
    for (const fs::path& part : relative)
        if (part == "..")
            return false;
    if (out)
        *out = (fs::path(folder) / relative).lexically_normal().string();
    return true;
}

// ---- Content ----

namespace {

// Longest value taken from a description. The buffer in Profile has one byte more for the
// terminator, and TranslatedName cuts names to the same length.
constexpr size_t kMaxValue = 259;

std::string Profile(const char* section, const char* key, const std::string& file) {
    char buffer[kMaxValue + 1] = {};
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.c_str());
    return std::string(buffer).substr(0, kMaxValue);
}

// Strips spaces and tabs at both ends and nothing else; a text of blanks only becomes empty.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Descriptions may be written with backslashes, which the path class takes for ordinary characters
// outside Windows. Paths go through here before they are split or compared.
std::string Slashed(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// A folder of the description: absolute as written, else below the program's or the content folder.
std::string ResolveFolder(const std::string& f) {
    const std::string s = Slashed(f);
    return !s.empty() && s[0] == '/' ? s : Slashed(ResolveSkinPath(s.c_str()));
}

// The extension is compared in lower case, so "Star.TFX" is taken as well. Other files in a
// content folder, such as its translation table, are passed over.
bool IsDecorationFile(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e == ".tfx" || e == ".cfx";
}

// A length of the translation file: its leading whole number as the C library reads it, or 0
// (which leaves the default) for none and for a number beyond 32 bits, which would wrap into
// another length.
int32_t LengthValue(const std::string& text) {
    char* end = nullptr;
    // strtol sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for one. "12 s" gives 12, "abc" gives 0; the test against the 32-bit limits
    // matters where long is wider.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return 0;
    return int32_t(v);
}

} // namespace

// Turns the number in a description, counted from 1, into a group index counted from 0: 3 gives
// index 2. Anything out of range, including the 0 used for a missing key, goes to index 1, so the
// result can index the group arrays as it is.
int DecorationGroupOfSection(int value) {
    return value >= 1 && value <= kDecorationGroups ? value - 1 : 1;
}

// Gives the display name of a file or folder from the "translation.ini" beside it, in the section
// named like the file without its extension: "deco/Heart.tfx" is looked up under [Heart] in
// "deco". Without an entry the bare name is used. The lengths are written only when the table has
// a usable number, so the caller's defaults stand otherwise; either pointer may be null.
std::string TranslatedName(const std::string& path, int32_t* minLength, int32_t* minLengthDec) {
    namespace fs = std::filesystem;
    fs::path p(Slashed(path));
    // A folder written with a slash at its end has no last name part; "a/b/" is taken back to
    // "a/b" so that its name is "b" and its table is looked for in "a".
    if (!p.has_filename())
        p = p.parent_path();
    const std::string base = p.stem().string();
    const std::string table = (p.parent_path() / "translation.ini").string();
    // The file's section read once: "key=value" entries, keys without regard to case.
    char entries[2048] = {};
    const DWORD length = GetPrivateProfileSectionA(base.c_str(), entries, sizeof entries, table.c_str());
    std::string name;
    // The entries lie one after another, each with its own terminator, and an empty one ends the
    // list. Stepping by the length plus one reaches the next entry, and the returned length bounds
    // the walk. If a key is repeated, the later usable value replaces the earlier one.
    for (const char* e = entries; e < entries + length && *e; e += std::strlen(e) + 1) {
        const char* eq = std::strchr(e, '=');
        if (!eq)
            continue;
        const std::string key = Trim(std::string(e, size_t(eq - e)));
        const std::string value = Trim(eq + 1);
        if (strcasecmp(key.c_str(), "name") == 0)
            name = value.substr(0, kMaxValue);
        else if (strcasecmp(key.c_str(), "min_length") == 0 && minLength && LengthValue(value) != 0)
            *minLength = LengthValue(value);
        else if (strcasecmp(key.c_str(), "min_length_dec") == 0 && minLengthDec && LengthValue(value) != 0)
            *minLengthDec = LengthValue(value);
    }
    return name.empty() ? base : name;
}

// Adds the files listed in a package's "decoration.ini", one section for each file, to the groups
// that the sections name. An entry without a path, leading out of the package or pointing to no
// file is skipped and the rest still load; false means only that there was no content or no
// description. The group folders must be filled in before, as names are looked up there.
bool LoadDecorationPackage(const std::string& package, DecorationContent* content) {
    namespace fs = std::filesystem;
    const std::string ini = (fs::path(Slashed(package)) / "decoration.ini").string();
    std::error_code error;
    if (!content || !fs::is_regular_file(ini, error))
        return false;
    char names[2048] = {};
    const DWORD length = GetPrivateProfileSectionNamesA(names, sizeof names, ini.c_str());
    for (const char* section = names; section < names + length && *section;
         section += std::strlen(section) + 1) {
        const std::string entry = Profile(section, "path", ini);
        std::string path;
        if (entry.empty() || !ResolveDecorationPath(Slashed(package), entry, &path) ||
            !fs::is_regular_file(path, error))
            continue;
        const int group =
            DecorationGroupOfSection(int(GetPrivateProfileIntA(section, "decorate_section", 0, ini.c_str())));
        DecorationContentEntry e;
        e.path = path;
        // Marks that the file does not lie in the group's folder; DecorationIconPath then searches
        // for the icon in that folder instead of beside the file.
        e.fromPackage = 1;
        // Named as if the file lay in the group's folder, with that folder's translations.
        const std::string folder = content->groupFolders[size_t(group)];
        e.name = TranslatedName(
            (fs::path(folder.empty() ? Slashed(package) : folder) / fs::path(path).filename()).string(),
            &e.minLength, &e.minLengthDec);
        content->groups[size_t(group)].push_back(std::move(e));
    }
    return true;
}

namespace {

// A profile's number as a rectangle edge: one out of range stops at the range's end.
LONG ClampedLong(long v) {
    return LONG(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// Reads left, top, right and bottom, as in "0,0,48,36". Unless all four numbers are there the
// rectangle stays empty, which ShowIcon takes as "the whole picture".
RECT ProfileRect(const char* key, const std::string& file) {
    RECT r{};
    long v[4] = {};
    if (std::sscanf(Profile("easyfx", key, file).c_str(), "%ld,%ld,%ld,%ld", &v[0], &v[1], &v[2], &v[3]) == 4)
        r = RECT{ClampedLong(v[0]), ClampedLong(v[1]), ClampedLong(v[2]), ClampedLong(v[3])};
    return r;
}

// An empty name stays empty instead of turning into the path of the "Bitmaps" folder, so that
// later code sees that no picture is set.
std::string BitmapsFile(const std::string& name) {
    if (name.empty())
        return {};
    return Slashed(ResolveSkinPath(("Bitmaps/" + Slashed(name)).c_str()));
}

} // namespace

// The icon for "deco/Heart.tfx" is "deco/icons/Heart.jpg"; if that is missing, the standard icon
// serves. A package entry uses the icons of its group's folder, for which group must be a valid
// index. The catalogue entry has its own icon, and an entry without a path has none.
std::string DecorationIconPath(const DecorationContent& content, const DecorationContentEntry& entry, int group) {
    namespace fs = std::filesystem;
    if (entry.path.empty())
        return {};
    if (entry.path == "TIRLink")
        return content.catalogueIcon;
    const fs::path file(entry.path);
    const std::string folder = entry.fromPackage && group >= 0 && group < kDecorationGroups
                                   ? content.groupFolders[size_t(group)]
                                   : file.parent_path().string();
    std::error_code error;
    const fs::path icon = fs::path(folder) / "icons" / (file.stem().string() + ".jpg");
    if (!folder.empty() && fs::is_regular_file(icon, error))
        return icon.string();
    return content.standardIcon;
}

// Fills the content in a fixed order: icons, the folders of each group, the packages, and last the
// catalogue entry. The description is checked before anything is reset, so a false result leaves
// the old content as it was. A fixedGroup of 0 or more limits the folders that are read to that
// one group; a negative one reads all.
bool LoadDecorationContent(const std::string& description, int fixedGroup, DecorationContent* content) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!content || !fs::is_regular_file(description, error))
        return false;
    *content = DecorationContent{};
    content->standardIcon = BitmapsFile(Profile("easyfx", "fun_content.standardfile", description));
    content->catalogueIcon = BitmapsFile(Profile("easyfx", "fun_content.tyr_icon", description));
    content->iconOffset = ProfileRect("fun_content.icon_offset", description);
    content->iconSize = ProfileRect("fun_content.icon_size", description);
    for (int g = 0; g < kDecorationGroups; ++g) {
        if (fixedGroup >= 0 && g != fixedGroup)
            continue;
        // Keys count from 1 and groups from 0, so group 0 reads "fun_content_dir_1".
        const std::string key = "fun_content_dir_" + std::to_string(g + 1);
        const std::string value = Profile("easyfx", key.c_str(), description);
        std::vector<std::string> folders;
        if (value.find('|') == std::string::npos) {
            folders.push_back(value);
        } else {
            // In a list each folder is closed by its own bar: "a|b|" gives "a" and then "b". A
            // value without a bar is one folder.
            for (size_t at = 0, bar; (bar = value.find('|', at)) != std::string::npos; at = bar + 1)
                folders.push_back(value.substr(at, bar - at));
        }
        for (const std::string& f : folders) {
            const std::string folder = f.empty() ? std::string() : ResolveFolder(f);
            if (folder.empty())
                continue;
            // The first folder that resolves stands for the group: it gives the tab its name and
            // is where packages look for translations and icons. Further folders only add files.
            if (content->groupFolders[size_t(g)].empty())
                content->groupFolders[size_t(g)] = folder;
            if (content->tabNames[size_t(g)].empty())
                content->tabNames[size_t(g)] = TranslatedName(folder, nullptr, nullptr);
            std::vector<fs::path> files;
            // Uses the error code forms throughout, so a folder that is missing or cannot be read
            // ends the loop and adds nothing instead of throwing.
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file(error) && IsDecorationFile(it->path()))
                    files.push_back(it->path());
            // A directory is listed in no particular order; sorting keeps each decoration on the
            // same button from one start to the next.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                DecorationContentEntry e;
                e.path = file.string();
                e.name = TranslatedName(e.path, &e.minLength, &e.minLengthDec);
                content->groups[size_t(g)].push_back(std::move(e));
            }
        }
    }
    const std::string packages = Profile("easyfx", "fun_content_add", description);
    // The upper bound includes the size so that the piece after the last comma is read too. For
    // "a, b" the pieces run from 0 to 1 and from 2 to 4, after which at is 5 and the loop ends.
    // Empty pieces are skipped.
    for (size_t at = 0; at <= packages.size();) {
        const size_t comma = std::min(packages.find(',', at), packages.size());
        const std::string piece = Trim(packages.substr(at, comma - at));
        if (!piece.empty())
            LoadDecorationPackage(ResolveFolder(piece), content);
        at = comma + 1;
    }
    // Each group gets the catalogue entry after the packages have been added, so it is the last
    // one. RefreshControls relies on this when it looks at the back of the group to leave the
    // entry out.
    for (auto& group : content->groups) {
        DecorationContentEntry catalogue;
        catalogue.path = "TIRLink";
        group.push_back(catalogue);
    }
    return true;
}

// ---- The decoration page ----

namespace {

constexpr char kDecorateSkin[] = "CZezaFx_DecorateSubPage.ini";
// The path that marks the catalogue entry; it must equal the text written by LoadDecorationContent
// and tested in DecorationIconPath, as it names no file.
constexpr char kCatalogue[] = "TIRLink";
constexpr UINT IDS_FIRST_TRACK_ONLY = 8523, IDS_TOO_SHORT = 5923, IDS_YES = 1638, IDS_NO = 1940;

// Builds the page's layout once; later pages find it registered and return. Buttons fill row by
// row: button 4 is in column 1 of row 1, at x = 4 + 86 = 90 and y = 20 + 26 = 46. The ids run on
// from IDC_FIRST_CONTENT, which lets OnCommand turn an id back into a button number.
void RegisterDecorateTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_DECORATE)))
        return;
    win32::DialogTemplate t = easyfx::PageTemplate();
    for (int g = 0; g < kDecorationGroups; ++g)
        easyfx::Push(t, CZezaFx_DecorateSubPage::kTabs[g], "", short(4 + g * 32), 2, 30);
    // The content buttons, three a row: each as tall as an entry's icon (48 x 36 pixels) with room
    // beside it for the entry's name on two lines.
    for (int k = 0; k < CZezaFx_DecorateSubPage::kButtons; ++k)
        t.AddItem("Button", "", WS_VISIBLE | WS_TABSTOP | BS_MULTILINE,
                  static_cast<int>(CZezaFx_DecorateSubPage::IDC_FIRST_CONTENT) + k, 4 + (k % 3) * 86,
                  20 + (k / 3) * 26, 84, 25);
    easyfx::Push(t, CZezaFx_DecorateSubPage::IDC_BACK, "<", 4, 126, 20);
    easyfx::Push(t, CZezaFx_DecorateSubPage::IDC_NEXT, ">", 28, 126, 20);
    easyfx::Push(t, CZezaFx_DecorateSubPage::IDC_POSITION, "Position...", 132, 126);
    easyfx::Push(t, CZezaFx_DecorateSubPage::IDC_RESET, "Réinitialiser", 196, 126);
    win32::RegisterDialogTemplate(IDD_EASYFX_DECORATE, t);
}

} // namespace

namespace {
// The timeline under the content: rows with the range bar and length, a click on a range marker
// leaves the cursor.
constexpr uint32_t kTimelineStyle = 0x29;
// In pixels, as it goes to SetWindowPos, while the template's positions above are in dialog units.
constexpr int kTimelineTop = 216;
} // namespace

// A negative fixedGroup gives the page with tabs for all groups; otherwise it is tied to one. The
// group shown falls back to 0 when the number is out of range, because m_group is used as an index
// without further checks.
CZezaFx_DecorateSubPage::CZezaFx_DecorateSubPage(int fixedGroup)
    : CZezaFx_Base_VideoFx(IDD_EASYFX_DECORATE), m_fixed(fixedGroup),
      m_group(fixedGroup >= 0 && fixedGroup < kDecorationGroups ? fixedGroup : 0) {
    RegisterDecorateTemplate();
    m_cacheLevel = 5;
}

// The tracker owner must drop this listener before the page is gone. The icons belong to the page,
// as a button does not take over a bitmap set with BM_SETIMAGE.
CZezaFx_DecorateSubPage::~CZezaFx_DecorateSubPage() {
    DetachTracker();
    for (HBITMAP& icon : m_icons)
        if (icon)
            DeleteObject(std::exchange(icon, nullptr));
}

// Puts the picture of a file on a button, cut to the icon rectangle of the description. The last
// file name is remembered for each button, so a refresh that changes nothing loads nothing. An
// empty name takes the icon away.
void CZezaFx_DecorateSubPage::ShowIcon(int button, const std::string& file) {
    if (file == m_iconFiles[size_t(button)])
        return;
    // Noted before loading, so that a picture that cannot be read is not tried again at each
    // refresh.
    m_iconFiles[size_t(button)] = file;
    HBITMAP icon = nullptr;
    BITMAPINFOHEADER* dib = nullptr;
    DWORD flags = PICTURE_LOAD_QUIET;
    // A picture that cannot be read leaves the button without icon.
    if (!file.empty() && LoadImageFileToDIB(&dib, nullptr, file.c_str(), &flags) && dib) {
        // The height is negative in a bitmap stored from the top down; the size needed here is its
        // absolute value.
        const LONG width = dib->biWidth, height = std::abs(dib->biHeight);
        const RECT picture{0, 0, width, height};
        RECT part = m_content.iconSize;
        if (IsRectEmpty(&part))
            part = picture;
        // Keeps the copy within the picture: a rectangle of 48 x 36 on a picture of 40 x 30 gives
        // an icon of 40 x 30. If the two do not meet, the part is empty and the button gets no
        // icon.
        IntersectRect(&part, &part, &picture);
        HDC screen = ::GetDC(nullptr);
        HBITMAP whole =
            CreateDIBitmap(screen, dib, CBM_INIT, GetDIBBits(dib), reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
        if (whole && !IsRectEmpty(&part)) {
            icon = CreateCompatibleBitmap(screen, part.right - part.left, part.bottom - part.top);
            HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
            HGDIOBJ oldFrom = SelectObject(from, whole), oldTo = SelectObject(to, icon);
            BitBlt(to, 0, 0, part.right - part.left, part.bottom - part.top, from, part.left, part.top, SRCCOPY);
            // The bitmaps are taken out of the device contexts first: the icon is about to be used
            // by the button, and a bitmap that is still selected cannot be deleted.
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            DeleteDC(from);
            DeleteDC(to);
        }
        if (whole)
            DeleteObject(whole);
        ::ReleaseDC(nullptr, screen);
        FreePictureDIB(dib);
    }
    if (CWnd* b = GetDlgItem(static_cast<int>(IDC_FIRST_CONTENT + UINT(button))))
        b->SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(icon));
    // The old icon is deleted only after the button has received the new one, so the button does
    // not hold a deleted bitmap.
    if (HBITMAP old = std::exchange(m_icons[size_t(button)], icon))
        DeleteObject(old);
}

bool CZezaFx_DecorateSubPage::Decorated() const {
    return m_object && m_arrangement &&
           (HasCfxDecoration(m_object, m_arrangement) || HasTfxDecoration(m_object, m_arrangement));
}

// Can be called at any time: it does nothing when already attached, and when there is no monitor
// owner yet a later call tries again. Users of m_trackerOwner therefore test it even after this
// call.
void CZezaFx_DecorateSubPage::AttachTracker() {
    if (m_trackerOwner)
        return;
    m_trackerOwner = GetVideoMonitorTrackerOwner();
    if (m_trackerOwner)
        m_trackerOwner->TrackerListeners().AddListenerWithMask(static_cast<CTrackerOwnerListener*>(this), 0);
}

// The pointer is cleared as it is read, so a second call, as from the destructor after the page
// was deactivated, does nothing.
void CZezaFx_DecorateSubPage::DetachTracker() {
    if (CEasyFxTrackerOwner* owner = std::exchange(m_trackerOwner, nullptr))
        owner->TrackerListeners().RemoveListener(static_cast<CTrackerOwnerListener*>(this));
}

// Switches the monitor to drag handles and remembers the mode that was set before. Only the first
// call saves it; a second one would get the handle mode back as "before" and RestoreTrackerMode
// could no longer return to the user's mode.
void CZezaFx_DecorateSubPage::TakeTrackerMode() {
    if (!m_trackerOwner)
        return;
    const int before = m_trackerOwner->SetTrackerMode(MONITOR_TRACKER_MODE_HANDLES);
    if (m_savedTrackerMode < 0)
        m_savedTrackerMode = before;
}

// Setting the saved mode back to -1 while reading it makes a repeated call harmless and lets the
// next TakeTrackerMode save afresh.
void CZezaFx_DecorateSubPage::RestoreTrackerMode() {
    if (m_trackerOwner && m_savedTrackerMode >= 0)
        m_trackerOwner->SetTrackerMode(std::exchange(m_savedTrackerMode, -1));
}

// Makes an object the one whose placement the monitor edits. An object that is on no track of the
// arrangement counts as none. The view rectangle comes from the tracker owner, so without one the
// placement keeps the view it has.
void CZezaFx_DecorateSubPage::EditObject(PlayListEntry* object) {
    SampleInfo* track = object && m_arrangement ? FindTrackOfObjectIn(m_arrangement, object) : nullptr;
    m_decorationObject = track ? object : nullptr;
    if (!m_decorationObject)
        return;
    m_decorationPlacement.SetObject(object, m_arrangement, track, object->ple_StartZeit);
    RECT view;
    if (m_trackerOwner && m_trackerOwner->GetTrackerViewRect(&view))
        m_decorationPlacement.SetViewRect(view);
}

// Looks the decoration's object up again and takes or gives back the monitor's mode to match. Call
// it after each change that may replace the parts, since m_decorationObject would otherwise point
// to an object that has been removed.
void CZezaFx_DecorateSubPage::FollowDecoration() {
    EditObject(Decorated() ? FindDecorationObject(m_object, m_arrangement) : nullptr);
    if (m_decorationObject)
        TakeTrackerMode();
    else
        RestoreTrackerMode();
}

// Sends the placement of the edited object to the monitor as a quadrangle in view units. It
// returns quietly when there is nothing to show, so RefreshControls can call it at the end of any
// change.
void CZezaFx_DecorateSubPage::ShowDecorationQuad() {
    if (!m_arrangement || !m_object || !m_decorationObject)
        return;
    // The object may have left the arrangement since (removed, or a part laid anew).
    if (!FindTrackOfObjectIn(m_arrangement, m_decorationObject)) {
        m_decorationObject = nullptr;
        return;
    }
    // A hidden page does not take the tracker from the page that shows.
    if (!m_trackerOwner && !(GetSafeHwnd() && IsWindowVisible()))
        return;
    AttachTracker();
    if (m_trackerOwner)
        m_trackerOwner->SetTrackerQuadrangle(m_decorationPlacement.GetDstQuad(SIZEPOS_UNITS_VIEW), 1);
}

void CZezaFx_DecorateSubPage::Activate(bool active) {
    CZezaFx_Base_VideoFx::Activate(active);
    if (active) {
        AttachTracker();
        if (m_trackerOwner && Decorated()) {
            // An object already chosen, for instance by a click in the monitor, stays the edited
            // one when the page comes back.
            if (!m_decorationObject)
                EditObject(FindDecorationObject(m_object, m_arrangement));
            TakeTrackerMode();
            ShowDecorationQuad();
        }
    } else {
        // The mode is restored first, because DetachTracker clears the owner through which it has
        // to be set.
        RestoreTrackerMode();
        DetachTracker();
    }
}

// Finds the current path in the loaded content and takes over the name listed there, which is what
// RefreshControls compares. For a package file that name can differ from the one found beside the
// file. A path that is not listed changes nothing.
void CZezaFx_DecorateSubPage::SelectCurrentEntry() {
    if (m_currentName.empty())
        return;
    for (int g = 0; g < kDecorationGroups; ++g) {
        const auto& group = m_content.groups[size_t(g)];
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i].path != m_currentPath)
                continue;
            m_currentName = group[i].name;
            // A variant turns its page only to a decoration of its own group.
            if (m_fixed < 0 || g == m_group) {
                m_group = g;
                // Goes to the first entry of the page that holds the match: with 12 buttons, entry
                // 14 gives 14 - 2 = 12.
                m_first = int(i) - int(i) % kButtons;
            }
            return;
        }
    }
}

void CZezaFx_DecorateSubPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    CZezaFx_Base_VideoFx::OnObjectBound(arrangement, object);
    // The page shows the decoration the object carries.
    m_currentPath = GetCfxDecorationName(object, arrangement);
    // The clip-effect preset is asked first and the title group only if there is none. Both paths
    // empty means an undecorated object, and no button will be checked.
    if (m_currentPath.empty())
        m_currentPath = GetTfxDecorationName(object, arrangement);
    m_currentName = m_currentPath.empty() ? std::string() : TranslatedName(m_currentPath, nullptr, nullptr);
    SelectCurrentEntry();
    if (!m_trackerOwner)
        return;
    m_decorationObject = nullptr;
    FollowDecoration();
}

void CZezaFx_DecorateSubPage::OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle&, const Quadrangle&,
                                                         UINT) {
    // The new placement has been set during the drag by OnTrackerAdjustQuadrangle; what remains is
    // to commit it.
    if (m_arrangement && m_object && m_trackerOwner)
        CommitChange(true);
}

// Called during a drag to correct the quadrangle before it is shown. The proposal goes into the
// placement, which keeps the aspect ratio, and the result is read back into dragged, so that
// handles and picture agree. Handles outside -1 to 8 are refused and leave the quadrangle as it
// is.
bool CZezaFx_DecorateSubPage::OnTrackerAdjustQuadrangle(const CWOX_Sender&, int handle, const Quadrangle& before,
                                                        Quadrangle* dragged, bool) {
    if (handle < -1 || handle > 8 || !dragged)
        return false;
    const int h = handle < 0 ? 255 : handle;
    Quadrangle next = *dragged;
    // Handle 8 moves the whole quadrangle. If its edges have changed on the way, the shape from
    // before is used again and shifted by the distance between the bounds: from (10, 10) to (25,
    // 12) is a shift of 15 and 2.
    if (h == 8 && next != before && QuadrangleEdgeVectors(next) != QuadrangleEdgeVectors(before)) {
        // A move never deforms the decoration.
        const RECT nb = QuadrangleBounds(next), ob = QuadrangleBounds(before);
        next = before;
        OffsetQuadrangle(&next, nb.left - ob.left, nb.top - ob.top);
    }
    // The edited object may have been removed while the handles were still showing; then the
    // quadrangle is reset and the placement is not touched.
    if (!m_arrangement || !m_object || !m_decorationObject ||
        !FindTrackOfObjectIn(m_arrangement, m_decorationObject)) {
        InitQuadrangle(dragged);
        return true;
    }
    m_decorationPlacement.SetKeepAspect(true);
    m_decorationPlacement.SetDstQuad(next, SIZEPOS_UNITS_VIEW, m_decorationPlacement.GetTrackerHandleCode(h, false));
    *dragged = m_decorationPlacement.GetDstQuad(SIZEPOS_UNITS_VIEW);
    return true;
}

// The placement works in view units, so it must learn the new size before the quadrangle is worked
// out again. This is also an occasion to attach if no owner was there before.
void CZezaFx_DecorateSubPage::OnTrackerOwnerSized(const CWOX_Sender&, int width, int height) {
    AttachTracker();
    if (!m_arrangement || !m_object || !m_trackerOwner)
        return;
    m_decorationPlacement.SetViewRect(RECT{0, 0, width, height});
    ShowDecorationQuad();
}

// The owner is going, so it is forgotten without removing the listener or restoring its mode. With
// the saved mode at -1, the next owner starts from a fresh state.
void CZezaFx_DecorateSubPage::OnTrackerOwnerDestroyed() {
    m_trackerOwner = nullptr;
    m_savedTrackerMode = -1;
}

// Lets the user choose another object for editing by clicking it in the monitor. The search uses a
// placement of its own, so a click that hits nothing, or the decorated object itself, leaves the
// present choice unchanged.
void CZezaFx_DecorateSubPage::OnTrackerClick(const CWOX_Sender&, POINT point, const RECT& ownerClient) {
    if (!m_arrangement || !m_object)
        return;
    CSizePos lookup;
    lookup.SetObject(m_object, m_arrangement);
    RECT view = m_decorationPlacement.GetViewRect();
    if (m_trackerOwner)
        m_trackerOwner->GetTrackerViewRect(&view);
    lookup.SetViewRect(view);
    // Moves the point from the owner's client area into the view: x = 120 with a client left of 0
    // and a view left of 20 becomes 100.
    const POINT at{point.x + ownerClient.left - view.left, point.y + ownerClient.top - view.top};
    PlayListEntry* hit = lookup.ObjectAt(at, GetCursorPosition(m_arrangement), SIZEPOS_UNITS_VIEW);
    if (!hit || hit == m_object)
        return;
    EditObject(hit);
    ShowDecorationQuad();
}

bool CZezaFx_DecorateSubPage::LoadSkin() {
    return LoadPageDescription(kDecorateSkin);
}

// The timeline is made once; if its window cannot be created the pointer is reset, and
// UpdateTimeline does without it. The content is loaded before the first RefreshControls, which
// fills the buttons from it.
BOOL CZezaFx_DecorateSubPage::OnInitDialog() {
    const BOOL result = CZezaFx_Base_VideoFx::OnInitDialog();
    if (!m_timeline) {
        m_timeline = std::make_unique<CTimeLineCtrl>();
        m_timeline->SetStyle(kTimelineStyle);
        if (m_timeline->Create(IDD_TIMELINE_CTRL, this)) {
            m_timeline->SetWindowPos(nullptr, 0, kTimelineTop, 400, 100,
                                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            m_timeline->SetControlsHidden(false);
        } else {
            m_timeline.reset();
        }
    }
    LoadContent();
    // A page tied to one group has no tabs. RefreshControls shows tabs only for a page without a
    // fixed group, so they stay hidden.
    if (m_fixed >= 0)
        ShowControls({kTabs[0], kTabs[1], kTabs[2], kTabs[3], kTabs[4], kTabs[5], kTabs[6], kTabs[7]}, false);
    RefreshControls();
    return result;
}

// Reads the given description, or the skin's own when the text is empty. If loading fails the
// content is emptied, so that no entries of an earlier description remain on offer.
void CZezaFx_DecorateSubPage::LoadContent(const std::string& description) {
    const std::string ini = description.empty()
                                ? ResolveSkinPath("Bitmaps/woxgui.4.0/" EASYFX_SKIN_SUBFOLDER "easyfx.ini")
                                : description;
    if (!LoadDecorationContent(ini, m_fixed, &m_content))
        m_content = DecorationContent{};
    if (GetSafeHwnd())
        for (int g = 0; g < kDecorationGroups; ++g)
            if (CWnd* tab = GetDlgItem(static_cast<int>(kTabs[g])))
                tab->SetWindowText(m_content.tabNames[size_t(g)].c_str());
}

// All content buttons share the help text of the first one.
bool CZezaFx_DecorateSubPage::GetToolTipText(std::string& text, UINT controlId) {
    const bool content = controlId >= IDC_FIRST_CONTENT && controlId < IDC_FIRST_CONTENT + kButtons;
    return CZezaFx_Base_VideoFx::GetToolTipText(text, content ? UINT(IDC_FIRST_CONTENT) : controlId);
}

// Needs an object of the kinds that the page works on, and no title, since titles are themselves
// what a ".tfx" decoration is made of. Both pointers are checked, so callers may use them after a
// true result.
bool CZezaFx_DecorateSubPage::Decoratable() const {
    return m_arrangement && m_object && modelwalk::IsKind(m_object, EASYFX_COPY_KINDS) &&
           !modelwalk::IsKind(m_object, SI_TITLE);
}

void CZezaFx_DecorateSubPage::ShowGroup(int group) {
    if (m_fixed >= 0 || group < 0 || group >= kDecorationGroups)
        return;
    m_group = group;
    m_first = 0;
    RefreshControls();
}

// Moves by whole pages and refuses a step that would show no entry. With 30 entries and 12 buttons
// the pages begin at 0, 12 and 24; 36 is refused.
void CZezaFx_DecorateSubPage::Page(int delta) {
    const int count = int(m_content.groups[size_t(m_group)].size());
    const int first = m_first + delta * kButtons;
    if (first < 0 || first >= count)
        return;
    m_first = first;
    RefreshControls();
}

// Applies the entry on button k of the page shown. The checks come before the old decoration is
// removed, so a refusal costs the user nothing. True means that the click has been dealt with,
// even if only by a message; false lets OnCommand pass it on to the base class.
bool CZezaFx_DecorateSubPage::ApplyEntry(int k) {
    const auto& group = m_content.groups[size_t(m_group)];
    const int d = m_first + k;
    if (k < 0 || k >= kButtons || d >= int(group.size()))
        return false;
    // A reference into m_content, good only as long as the content is not loaded again.
    const DecorationContentEntry& e = group[size_t(d)];
    m_currentName = e.name;
    m_currentPath = e.path;
    if (e.path == kCatalogue) {
        // The online catalogue's suggestions for decorations; the content is read again after it.
        constexpr int32_t kDecorationSuggestions = 16;
        OpenOnlineSuggestion(this, kDecorationSuggestions);
        m_currentName.clear();
        m_currentPath.clear();
        return true;
    }
    if (!Decoratable()) {
        RefreshControls();
        return true;
    }
    SampleInfo* track = FindTrackOfObjectIn(m_arrangement, m_object);
    if (track != modelwalk::FirstTrack(m_arrangement)) {
        ShowMessageByID(IDS_FIRST_TRACK_ONLY, MB_ICONINFORMATION);
        return true;
    }
    if (e.minLength > 0) {
        // The length is compared in whole seconds, cut down: with 44100 a second, 220499 samples
        // count as 4 and fall short of a minimum of 5. The fixed rate stands in when the project
        // has none, which also avoids a division by zero.
        const int32_t rate = m_arrangement->pi_Periods < 1 ? 44100 : int32_t(m_arrangement->pi_Periods);
        if ((m_object->ple_EndZeit - m_object->ple_StartZeit) / rate < e.minLength &&
            AskTwoWayRemembered(LoadResText(IDS_TOO_SHORT).c_str(), IDS_YES, IDS_NO,
                                "TEXT_DONT_SHOW_MSGBOX_EASYFX_WARNING_PLE_TOO_SHORT") != 1)
            return false;
    }
    // The decoration before goes (a title group first, else the clip-effect kind), but not for a
    // file that is no longer there to take its place.
    std::error_code error;
    if (!std::filesystem::is_regular_file(e.path, error)) {
        RefreshControls();
        return true;
    }
    if (!RemoveTfxDecoration(m_object, m_arrangement) && HasCfxDecoration(m_object, m_arrangement))
        RemoveCfxDecoration(m_object, m_arrangement, true);
    // Both fractions are negative, so the decoration runs between the object's own visible edges.
    InsertDecoration(m_object, m_arrangement, e.path.c_str(), -1.0, -1.0, true);
    // Comes after the insertion, because m_decorationObject may still point to a part of the
    // decoration just removed; RefreshControls then draws the quadrangle of the new one.
    FollowDecoration();
    RefreshControls();
    return true;
}

bool CZezaFx_DecorateSubPage::RemoveDecoration() {
    if (!m_object || !m_arrangement)
        return false;
    // A title decoration first; an object without one falls back to the ".CFX" kind.
    const bool removed =
        RemoveTfxDecoration(m_object, m_arrangement) ||
        (HasCfxDecoration(m_object, m_arrangement) && RemoveCfxDecoration(m_object, m_arrangement, true));
    if (removed) {
        m_currentName.clear();
        m_currentPath.clear();
        CommitChange(false);
    }
    // The handles have nothing left to edit, so the monitor's mode is given back and the pointer
    // dropped, whether or not something was removed.
    RestoreTrackerMode();
    m_decorationObject = nullptr;
    return removed;
}

bool CZezaFx_DecorateSubPage::PositionDecoration() {
    if (!m_object || !m_arrangement || !RunDecorationPositionDialog(m_object, m_arrangement, this))
        return false;
    CommitChange(false);
    // The edited object is looked up again instead of kept, since a retimed ".cfx" decoration
    // consists of new parts.
    FollowDecoration();
    RefreshControls();
    return true;
}

// Brings the tabs, buttons, timeline and monitor handles in line with the page's state; methods
// that change the state end here. Without a window only the base class is called.
void CZezaFx_DecorateSubPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool decoratable = Decoratable();
        for (int g = 0; g < kDecorationGroups; ++g) {
            SetChecked(kTabs[g], g == m_group);
            // A group without a folder has no name and nothing to offer: no tab.
            if (m_fixed < 0)
                ShowControls({kTabs[g]}, !m_content.groupFolders[size_t(g)].empty());
        }
        const auto& group = m_content.groups[size_t(m_group)];
        // The catalogue's entry only where the program has a catalogue to open.
        const bool catalogue = OnlineSuggestionAvailable();
        for (int k = 0; k < kButtons; ++k) {
            const UINT id = IDC_FIRST_CONTENT + UINT(k);
            const int d = m_first + k;
            // Past the end of the group the button is emptied and hidden. The catalogue entry is
            // the last of its group, so leaving it out makes no gap between the others.
            const bool has = d < int(group.size()) && (catalogue || group[size_t(d)].path != kCatalogue);
            if (CWnd* b = GetDlgItem(static_cast<int>(id))) {
                b->SetWindowText(has ? group[size_t(d)].name.c_str() : "");
                b->ShowWindow(has && decoratable ? SW_SHOW : SW_HIDE);
                ShowIcon(k, has ? DecorationIconPath(m_content, group[size_t(d)], m_group) : std::string());
                // The current entry is recognised by its name, which is why SelectCurrentEntry
                // takes over the name from the list.
                SetChecked(id, has && decoratable && group[size_t(d)].name == m_currentName);
            }
        }
        EnableControl(IDC_BACK, m_first != 0);
        // The entries that can really be shown. With 12 files, the catalogue entry and 12 buttons
        // the group has 13 entries; without a catalogue 12 are offered and the button for the next
        // page stays off.
        const int offered =
            int(group.size()) - (!catalogue && !group.empty() && group.back().path == kCatalogue);
        EnableControl(IDC_NEXT, m_first + kButtons < offered);
        const bool decorated = decoratable && (HasCfxDecoration(m_object, m_arrangement) ||
                                               HasTfxDecoration(m_object, m_arrangement));
        EnableControl(IDC_RESET, decorated);
        // A decoration can be there without an object to position, for example a group of titles
        // with no "POS" in their names.
        EnableControl(IDC_POSITION, decorated && FindDecorationObject(m_object, m_arrangement));
        UpdateTimeline();
        ShowDecorationQuad();
    }
    CZezaFx_Base_VideoFx::RefreshControls();
}

namespace {

// The decoration's range as fractions of its object; a new range retimes the decoration.
class DecorationRangeOfObject final : public IDecorationRangeStore {
public:
    DecorationRangeOfObject(PlayListEntry* object, ProjektInfo* arrangement, std::function<void()> changed)
        : m_object(object), m_arrangement(arrangement), m_changed(std::move(changed)) {}
    // Reads the range from the arrangement at each call, so it also holds after the decoration has
    // been replaced by one of the other kind. False means there is no usable range: the -1.0 of a
    // missing ".cfx" part ends up here too.
    bool GetFractions(double* start, double* end) override {
        if (HasTfxDecoration(m_object, m_arrangement)) {
            *start = TfxDecorationRelStart(m_object, m_arrangement);
            *end = TfxDecorationRelEnd(m_object, m_arrangement);
        } else {
            *start = CfxDecorationRelStart(m_object, m_arrangement);
            *end = CfxDecorationRelEnd(m_object, m_arrangement);
        }
        return *start >= 0.0 && *end > *start;
    }
    // Retimes with the function for the kind found now. The callback runs only after success and
    // may be empty.
    bool SetFractions(double start, double end) override {
        const bool done = HasTfxDecoration(m_object, m_arrangement)
                              ? RetimeTfxDecoration(m_object, m_arrangement, start, end)
                              : RetimeCfxDecoration(m_object, m_arrangement, start, end);
        if (done && m_changed)
            m_changed();
        return done;
    }

private:
    // Neither pointer is owned; the object and the arrangement must outlive this store.
    PlayListEntry* m_object;
    ProjektInfo* m_arrangement;
    std::function<void()> m_changed;
};

} // namespace

// The caller gets just the interface, so the choice between the two kinds stays inside this store.
// The callback is kept for as long as the store lives, and whatever it captures must last as long.
std::unique_ptr<IDecorationRangeStore> MakeDecorationRangeStore(PlayListEntry* target, ProjektInfo* arrangement,
                                                                std::function<void()> changed) {
    return std::make_unique<DecorationRangeOfObject>(target, arrangement, std::move(changed));
}

// Shows the range row for a decorated object and hides the timeline otherwise. The row is rebuilt
// only when the object changes; for the same object its store reads the range anew, so an update
// is enough.
void CZezaFx_DecorateSubPage::UpdateTimeline() {
    if (!m_timeline)
        return;
    const bool decorated = Decoratable() && (HasCfxDecoration(m_object, m_arrangement) ||
                                             HasTfxDecoration(m_object, m_arrangement));
    PlayListEntry* object = decorated ? m_object : nullptr;
    if (object != m_timelineObject) {
        // The old row is taken out of the timeline before the reference is dropped, and the range
        // object is cleared as well, as both were made for the object that is no longer shown.
        if (m_rangeRow)
            m_timeline->RemoveRow(m_rangeRow.Get());
        m_rangeRow.Reset();
        m_timeline->SetRangeObject(nullptr);
        m_timelineObject = object;
        if (object) {
            const int32_t frame = int32_t(VipFramesToSamples(m_arrangement, 1.0));
            // The callback captures the page, which owns both the row and the timeline. After a
            // retiming it commits, looks for the part to edit again and only then draws the
            // handles, since the old part may be gone.
            m_rangeRow = CountedRef<ITimeLineMarkerData>(new CTimeLineDecoObjectRangeData(
                object, frame, MakeDecorationRangeStore(object, m_arrangement, [this] {
                    CommitChange(false);
                    FollowDecoration();
                    ShowDecorationQuad();
                })));
            m_timeline->SetRangeObject(std::make_unique<PLERangeObject>(object, m_arrangement));
            m_timeline->AddRow(m_rangeRow, 0);
        }
    }
    m_timeline->ShowWindow(object ? SW_SHOWNA : SW_HIDE);
    m_timeline->UpdateAll();
}

// Sends clicks to the tabs, the content buttons and the four commands. A click that ApplyEntry
// declines, and a tab's id on a page with a fixed group, match no case below and go on to the base
// class like other commands.
BOOL CZezaFx_DecorateSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED || code == 5) {
        for (int g = 0; g < kDecorationGroups; ++g)
            if (id == kTabs[g] && m_fixed < 0) {
                ShowGroup(g);
                return TRUE;
            }
        if (id >= IDC_FIRST_CONTENT && id < IDC_FIRST_CONTENT + kButtons &&
            ApplyEntry(int(id - IDC_FIRST_CONTENT)))
            return TRUE;
        switch (id) {
        case IDC_BACK:
            Page(-1);
            return TRUE;
        case IDC_NEXT:
            Page(1);
            return TRUE;
        case IDC_RESET:
            RemoveDecoration();
            return TRUE;
        case IDC_POSITION:
            PositionDecoration();
            return TRUE;
        default:
            break;
        }
    }
    return CZezaFx_Base_VideoFx::OnCommand(wParam, lParam);
}
