// The transition stage and its helpers: a transition name to its kind, the search of a
// transition file in the transition folder tree, and the share of a transition before a cut.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"
#include "titles/Transitions.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <sys/stat.h>
#include <dirent.h>
#include <utility>

namespace {

// Turns the transition names of a style into transitions on clips. A name becomes a code (0 cut, 1
// crossfade, 2 through black, 10 a file), ResolveTransition makes a CTransitionInfo of it, and the
// info is applied to the clip before the cut. InsertTransitions either spreads the style's one
// transition over the material or draws an active entry for each clip, from the last to the first.
// LayEntryTransition and ApplyEntryTransitions serve single entries and share the same name and
// file lookup.
constexpr int kMaxTreeDepth = 16;

// Tests the files of a folder before entering its subfolders, so a match higher up wins over one
// further down the same branch. The set of device and inode pairs keeps a folder from being read
// twice; out is written just on a match.
bool SearchTree(const std::string& folder, const char* name, std::string* out, int depth,
                std::set<std::pair<dev_t, ino_t>>& seen) {
    if (depth > kMaxTreeDepth)
        return false;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !seen.insert({st.st_dev, st.st_ino}).second)
        return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> folders;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string path = folder + e->d_name;
        struct stat es {};
        // Links are skipped, so the search cannot be led out of the tree or round in a circle
        // through one.
        if (lstat(path.c_str(), &es) != 0 || S_ISLNK(es.st_mode))
            continue;
        if (S_ISDIR(es.st_mode))
            folders.push_back(path + "/");
        else if (lstrcmpiA(e->d_name, name) == 0) {
            *out = folder;
            // The result is the folder with its closing slash, not the file's path;
            // ResolveTransition appends the name itself.
            found = true;
            break;
        }
    }
    // Closed before the subfolders are entered, so the recursion holds no more than one directory
    // open at a time.
    closedir(dir);
    for (size_t i = 0; !found && i < folders.size(); ++i)
        found = SearchTree(folders[i], name, out, depth + 1, seen);
    return found;
}

int32_t BuiltInKind(int code) {
    return code == 1 ? TRANSITION_CROSSFADE : code == 2 ? TRANSITION_THROUGH_BLACK : TRANSITION_CUT;
}

// The whole-name code of an entry's transition: "cut" 0, "crossfade" 1, "thrublack" 2, else a file.
int EntryTransitionCode(const char* name) {
    // A missing name counts as a cut.
    if (!name || lstrcmpiA(name, "cut") == 0)
        return 0;
    if (lstrcmpiA(name, "crossfade") == 0)
        return 1;
    if (lstrcmpiA(name, "thrublack") == 0)
        return 2;
    return 10;
}

// The info for a code or file; a file not found in the transition folder tree is a hard cut.
void ResolveTransition(CTransitionInfo& info, int code, const char* name) {
    info.Reset();
    if (code == 10) {
        std::string folder;
        if (FindFileInFolderTree(transitions::TransitionsFolder().c_str(), name, &folder) &&
            info.SetType(TRANSITION_NOT_SET, folder + name))
            return;
        // The file was not found or its type was refused, so the info set up below is the built-in
        // cut.
        code = 0;
    }
    info.SetType(BuiltInKind(code), "");
}

} // namespace

// Adds "random" to the names of EntryTransitionCode. A caller must deal with -1 before resolving:
// BuiltInKind would turn it into a plain cut.
int GetTransitionCode(const char* name) {
    // Whole names only: a file whose name merely contains "cut" is a transition file.
    if (name && lstrcmpiA(name, "random") == 0)
        return -1;
    return EntryTransitionCode(name);
}

int FindFileInFolderTree(const char* folder, const char* name, std::string* outFolder) {
    if (!folder || !*folder || !name || !*name || !outFolder)
        return 0;
    std::string base = folder;
    // SearchTree joins folder and name without a separator of its own, so the base needs forward
    // slashes and one at its end.
    for (char& c : base)
        if (c == '\\')
            c = '/';
    if (base.back() != '/')
        base += '/';
    std::set<std::pair<dev_t, ino_t>> seen;
    return SearchTree(base, name, outFolder, 0, seen) ? 1 : 0;
}

void LayTransition(StyleRunContext& run, PlayListEntry* object, int code, const char* name, int32_t length) {
    if (!object)
        return;
    CTransitionInfo info;
    ResolveTransition(info, code, name);
    // A length of 0 or less means the transition's own length.
    info.ApplyToPLE(object, length > 0 ? length : info.GetLength(run.arrangement), false);
}

void ResetTransitionsToCuts(StyleRunContext& run) {
    if (PlayListEntry* f = GetFirstMaterialObject(run.arrangement)) {
        // The cut is laid on the first clip and then spread from there, the same two steps
        // InsertTransitions takes for a named transition.
        LayTransition(run, f, 0, nullptr, 0);
        transitions::ApplyTransitionToAll(run.arrangement, f, 0);
    }
}

void InsertTransitions(StyleRunContext& run) {
    ProjektInfo* a = run.arrangement;
    if (!a || run.Cancelled())
        return;
    LogStyleStatus("inserting transitions");
    run.Status(LoadResStringDefault(IDS_STYLE_INSERTING_TRANSITIONS, "Insertion de transitions..."));
    std::string name;
    PlayListEntry* f = GetFirstMaterialObject(a);
    // A transition named by the style itself covers the whole material and ends the stage here;
    // the entries are not drawn then.
    if (ReadStyleTransitionFile(run.style, &name)) {
        if (!f)
            return;
        if (run.host)
            run.host->SetProgressRange(0, 2);
        const int c = GetTransitionCode(name.c_str());
        if (c == -1) {
            transitions::ApplyRandomTransitions(a, f);
        } else {
            LayTransition(run, f, c, name.c_str(), c == 10 ? run.oneSecond : 0);
            transitions::ApplyTransitionToAll(a, f, 0);
        }
        if (run.host)
            run.host->SetProgress(1);
        // Random and named transitions are all brought to one second. Cuts are left out, since a
        // length would make no sense for them.
        if (c != 0)
            transitions::SetTransitionLengthOfAll(a, run.oneSecond);
        if (run.host)
            run.host->SetProgress(2);
        return;
    }
    SampleInfo* track = StyleTrack(a, 0);
    // The objects are gathered before any transition is laid, so the loop does not depend on track
    // links that laying may change.
    std::vector<PlayListEntry*> objects;
    for (PlayListEntry* o = modelwalk::LastObject(track); o; o = modelwalk::PrevObject(o))
        objects.push_back(o);
    if (run.host)
        run.host->SetProgressRange(0, static_cast<int32_t>(objects.size()));
    int32_t step = 0;
    for (PlayListEntry* x : objects) {
        if (run.Cancelled())
            break;
        if (IsInSingleTrackTransition(x) || !(x->ple_WizardFlags & WIZ_MATERIAL))
            continue;
        const int32_t c = CountActiveEntries(run.style, STYLE_TYPE_TRANSITION);
        VideoStyleEffect* entry = nullptr;
        if (c > 0) {
            // k counts down over the matching entries: with c = 3 and k = 1 the second match is
            // taken. If the list ends first, entry stays null and the clip keeps what it has.
            int32_t k = StyleRand() % c;
            for (VideoStyleEffect* e = CountedListFirst<VideoStyleEffect>(run.style->vs_Entries); e;
                 e = CountedListNext(e))
                if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && e->ve_Type == STYLE_TYPE_TRANSITION &&
                    e->ve_Pass != 0 && k-- == 0) {
                    entry = e;
                    break;
                }
        }
        // A "random" entry covers the material in one go, so the loop ends here and the remaining
        // clips are not drawn for.
        if (entry && entry->ve_FileCount > 0 && lstrcmpiA(entry->ve_Files[0], "random") == 0) {
            transitions::ApplyRandomTransitions(a, x);
            transitions::SetTransitionLengthOfAll(a, entry->ve_MinLength > 0 ? entry->ve_MinLength
                                                                             : run.oneSecond);
            break;
        }
        if (entry)
            ApplyStyleEntryToObject(run, x, entry, 0);
        run.CheckEscape();
        if (run.host)
            run.host->SetProgress(++step);
    }
    if (!run.Cancelled()) {
        PlayListEntry* first = GetFirstMaterialObject(a);
        if (first && first == GetFirstClipObject(track)) {
            // The mark is set for this one call and must come off again, or later calls would
            // still treat the clip as the first.
            transitions::SetTreatAsFirst(first, true);
            LayTransition(run, first, 0, nullptr, 0);
            transitions::SetTreatAsFirst(first, false);
        }
        LayTransition(run, GetLastMaterialObject(a), 0, nullptr, 0);
    }
}

// Gives the part of the clip's present transition that lies before the cut. The entry's alignment
// goes before the style's, and 0 in both means 3. For a length of 44100, alignment 1 gives 44100,
// 3 gives 22050 and any other value 0.
int32_t GetTransitionOverlap(StyleRunContext& run, const VideoStyleEffect* entry, PlayListEntry* object) {
    if (!object)
        return 0;
    CTransitionInfo info;
    info.UpdateForPLE(object);
    const int32_t length = info.GetLength(run.arrangement);
    if (length <= 0)
        return 0;
    int32_t align = entry && entry->ve_BeatAlign != 0 ? entry->ve_BeatAlign
                    : run.style                       ? run.style->vs_BeatAlign
                                                      : 3;
    if (align == 0)
        align = 3;
    return align == 1 ? length : align == 3 ? length / 2 : 0;
}

// The transition branch of laying a style entry: the entry's first file names the transition,
// its minlength the length. A clip too short for it grows when it may; a video clip cannot, and
// gets a hard cut.
void LayEntryTransition(StyleRunContext& run, PlayListEntry* x, VideoStyleEffect* entry) {
    const char* name = entry->ve_FileCount > 0 ? entry->ve_Files[0] : "cut";
    int code = EntryTransitionCode(name);
    // -1 stands for no set length: the room test is skipped and LayTransition takes the
    // transition's own length. With t = 1000 a clip of 1500 is under 2000 and has to grow to 2000,
    // or it gets the cut.
    const int32_t t = entry->ve_MinLength;
    if (t != -1 && ObjectLength(x) < 2 * t &&
        !transitions::ChangePLELength(run.arrangement, x, 2 * t, false, false))
        code = 0;
    LayTransition(run, x, code, name, code == 0 ? 0 : t);
}

namespace {

// Lowers the case of the text alone, so part must be given in lower case.
bool Contains(const char* text, const char* part) {
    std::string a = text ? text : "", b = part;
    for (char& c : a)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

// The fade a "fade", "fadein" or "fadeout" name asks for: the clip's fade-in or the previous
// clip's fade-out, the default fade length of the info's kind.
void ApplyNamedFade(StyleRunContext& run, const char* name, PlayListEntry* before, PlayListEntry* after) {
    // "crossfade" passes this test too, but holds neither "fadein" nor "fadeout", so no clip edge
    // is changed for it.
    if (!Contains(name, "fade"))
        return;
    CTransitionInfo info;
    info.UpdateForPLE(after);
    const int32_t fade = info.GetDefaultFadeLength(run.arrangement);
    // The fade is capped at the clip's length: a default of 2000 on a clip of 1200 becomes 1200.
    if (Contains(name, "fadein"))
        after->ple_StartOffset = std::min(fade, ObjectLength(after));
    else if (Contains(name, "fadeout"))
        before->ple_EndOffset = std::min(fade, ObjectLength(before));
}

PlayListEntry* PreviousClipOf(PlayListEntry* clip) {
    for (PlayListEntry* o = modelwalk::PrevObject(clip); o; o = modelwalk::PrevObject(o))
        if (!IsInSingleTrackTransition(o))
            return o;
    return nullptr;
}

} // namespace

// A transition sits on the clip before its cut, so the entry's incoming one goes to the previous
// clip and the outgoing one to clip itself. Without a neighbour on that side nothing is laid.
void ApplyEntryTransitions(StyleRunContext& run, PlayListEntry* clip, const VideoStyleEffect* entry) {
    if (!clip || !entry)
        return;
    if (entry->ve_TransitionIn[0])
        if (PlayListEntry* p = PreviousClipOf(clip)) {
            CTransitionInfo info;
            ResolveTransition(info, EntryTransitionCode(entry->ve_TransitionIn), entry->ve_TransitionIn);
            info.ApplyToPLE(p, info.GetLength(run.arrangement), false);
            // A previous clip that is already handled or part of a combination still gets the
            // transition, but its fades stay as they are.
            if (!(p->ple_WizardFlags & (WIZ_HANDLED | WIZ_COMBI)))
                ApplyNamedFade(run, entry->ve_TransitionIn, p, clip);
        }
    // The outgoing side is laid just when the very next object is a plain clip: a transition
    // object, an insert, a combination or a bound clip there keeps its start untouched.
    if (entry->ve_TransitionOut[0])
        if (PlayListEntry* n = modelwalk::NextObject(clip);
            n && !IsInSingleTrackTransition(n) &&
            !(n->ple_WizardFlags & (WIZ_COMBI | WIZ_INSERT | WIZ_BOUND))) {
            CTransitionInfo info;
            ResolveTransition(info, EntryTransitionCode(entry->ve_TransitionOut), entry->ve_TransitionOut);
            info.ApplyToPLE(clip, info.GetLength(run.arrangement), false);
            ApplyNamedFade(run, entry->ve_TransitionOut, clip, n);
        }
}
