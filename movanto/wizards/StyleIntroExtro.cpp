// The intro and extro stages: the style's intro clip laid before the material (or, with the custom
// title on and no intro entry, the first clip turned into an intro under a title from "title.tfx"),
// the extro clip after it; their texts, the music's volume factor and fresh clip numbers.
#include "wizards/StyleProduction.h"

#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "project/StoredVideoEffects.h"
#include "titles/TitleFiles.h"
#include "titles/Transitions.h"
#include "titles/TtlTitleEditor.h"

#include <windows.h>

#include <algorithm>

#define IDS_STYLE_INSERTING_INTRO 3586
#define IDS_STYLE_INSERTING_EXTRO 3588

namespace {

constexpr char kTitlePreset[] = "title.tfx";

// Both values share the same base bits; STYLE_CREATE_NO_QUESTIONS adds 0x2000 to them. The intro
// and the extro are loaded with the same flags.
uint32_t IntroLoadFlags(const StyleRunContext& run) {
    return (run.creation & STYLE_CREATE_NO_QUESTIONS) ? 0x3101u : 0x1101u;
}

// Builds the path of the entry's first file inside the style's folder and accepts it only if it
// exists and isn't a directory. False also covers an entry without files and a path that doesn't
// fit the buffer, so callers may use the path only after true.
bool EntryFile(const StyleRunContext& run, const VideoStyleEffect* e, char* path, size_t size) {
    if (!run.style || !e || e->ve_FileCount <= 0 ||
        !JoinStyleValue(path, size, run.style->vs_Folder, e->ve_Files[0]))
        return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The latest end among the objects linked with the clip (its own end without links).
int32_t LinkedEnd(ProjektInfo* arrangement, PlayListEntry* clip) {
    // A loaded file can bring several linked objects, such as picture and sound of different
    // lengths. The latest end is what the following material has to clear.
    int32_t end = clip->ple_EndZeit;
    if (clip->ple_LinkId != 0)
        for (PlayListEntry* o : CollectLinkedObjects(arrangement, clip->ple_LinkId))
            end = std::max(end, o->ple_EndZeit);
    return end;
}

// Moves every object of the music track right by delta, from the last one backwards.
void MoveMusicTrack(StyleRunContext& run, int32_t delta) {
    // The objects are collected before the first move, so the walk doesn't depend on a list that
    // is being changed. Going from last to first lets each object move into space its successor
    // has already left, provided delta isn't negative.
    std::vector<PlayListEntry*> objects;
    for (PlayListEntry* o = modelwalk::LastObject(StyleTrack(run.arrangement, WIZ_TRACK_MUSIC)); o;
         o = modelwalk::PrevObject(o))
        objects.push_back(o);
    for (PlayListEntry* o : objects)
        MoveObjectOnTrack(run.arrangement, o, delta);
}

void SetText(StyleRunContext& run, PlayListEntry* object, const char* text) {
    // An empty text leaves the object's present text as it is instead of blanking it.
    if (object && text && *text)
        SetTitleText(run.arrangement, object, text, false);
}

// The title over the clip on a track other than the material's, up to the limit.
PlayListEntry* TitleOver(ProjektInfo* arrangement, PlayListEntry* clip, int32_t limit) {
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index) {
        if (index == WIZ_TRACK_MATERIAL)
            continue;
        // This is an overlap test with open borders: a title that ends exactly where the clip
        // starts, or starts exactly at the limit, isn't over the clip. The first hit in track
        // order wins.
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if ((StyleKindOf(o) & WIZ_KIND_TITLE) && o->ple_StartZeit < limit &&
                o->ple_EndZeit > clip->ple_StartZeit)
                return o;
    }
    return nullptr;
}

} // namespace

std::vector<PlayListEntry*> CollectGroupObjects(ProjektInfo* arrangement, int32_t group) {
    std::vector<PlayListEntry*> out;
    // Group numbers of zero or less stand for "no group". Without this test all ungrouped objects
    // would be gathered as if they belonged together.
    if (!arrangement || group <= 0)
        return out;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Group == group && (StyleKindOf(o) & WIZ_KIND_AUDIO_OR_PICTURE))
                out.push_back(o);
    return out;
}

void SetGroupVolumeFactor(ProjektInfo* arrangement, int32_t group, double factor) {
    // -1.0 means that no factor was chosen, so the volumes stay as they were loaded. Objects of
    // the group that aren't audio are passed over below.
    if (factor == -1.0)
        return;
    for (PlayListEntry* o : CollectGroupObjects(arrangement, group))
        if (StyleKindOf(o) & WIZ_KIND_AUDIO)
            SetObjectVolumeFactor(o, factor);
}

// Gives fresh numbers to the objects of the clip's link that lie on the material track; linked
// objects on other tracks keep theirs. A clip without links is treated as a link of one. When
// GetFreeVIPNumber returns 0, the old number stays.
void AssignVipNumbers(ProjektInfo* arrangement, PlayListEntry* clip) {
    if (!arrangement || !clip)
        return;
    SampleInfo* track0 = StyleTrack(arrangement, WIZ_TRACK_MATERIAL);
    std::vector<PlayListEntry*> linked;
    if (clip->ple_LinkId != 0)
        linked = CollectLinkedObjects(arrangement, clip->ple_LinkId);
    if (linked.empty())
        linked.push_back(clip);
    for (PlayListEntry* o : linked)
        if (FindTrackOfObjectIn(arrangement, o) == track0)
            if (const int32_t n = GetFreeVIPNumber())
                o->ple_Number = n;
}

// Lays the preset title at the range start and ties it to the intro's link and group. If the link
// already holds a title, nothing is inserted, so an intro file that brings its own title doesn't
// get a second one. AddIntroTitle looks for the resulting title afterwards, whichever of the two
// it is.
void PlaceTitleOverIntro(StyleRunContext& run, int32_t linkId, int32_t length) {
    int32_t group = 0;
    if (linkId != 0)
        for (PlayListEntry* o : CollectLinkedObjects(run.arrangement, linkId)) {
            if (StyleKindOf(o) & WIZ_KIND_TITLE)
                return;
            group = o->ple_Group;
        }
    PlayListEntry* t = InsertTitleFileAt(run.arrangement, run.rangeStart, kTitlePreset, false, -1);
    if (!t)
        return;
    // The length is changed only when it is positive and differs from the preset's own. A title
    // starting at 1000 with length 5000 has to end at 6000; if it already does, the call is
    // skipped.
    const int32_t wanted = t->ple_StartZeit + length;
    if (wanted > t->ple_StartZeit && wanted != t->ple_EndZeit)
        transitions::ChangePLELength(run.arrangement, t, length, false, true);
    if (linkId != 0) {
        // The title takes over the link and group numbers of the intro, so later searches by
        // either number can reach it together with the clip.
        t->ple_LinkId = linkId;
        t->ple_LinkWords[0] = 0;
        t->ple_LinkWords[3] |= 0x01;
        t->ple_Group = group;
    }
}

// Finds the intro clip, makes sure a title lies over it and returns that title, or null. It relies
// on run.rangeStart being the intro's start and run.materialStart the start of the real material,
// so ApplyIntro has to set both before the call.
PlayListEntry* AddIntroTitle(StyleRunContext& run) {
    // Equal values mean there is no stretch in front of the material, and so no intro to put a
    // title on.
    if (run.rangeStart == run.materialStart)
        return nullptr;
    PlayListEntry* intro = nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(StyleTrack(run.arrangement, WIZ_TRACK_MATERIAL)); o;
         o = modelwalk::NextObject(o))
        if (o->ple_StartZeit == run.rangeStart && !(o->ple_WizardFlags & WIZ_MATERIAL)) {
            intro = o;
            break;
        }
    if (!intro)
        return nullptr;
    // The title spans the whole stretch before the material: a range start of 0 and a material
    // start of 5000 give a length of 5000.
    PlaceTitleOverIntro(run, intro->ple_LinkId, run.materialStart - run.rangeStart);
    if (PlayListEntry* t = TitleOver(run.arrangement, intro, intro->ple_EndZeit))
        return t;
    if (intro->ple_Group > 0)
        for (PlayListEntry* o : CollectGroupObjects(run.arrangement, intro->ple_Group))
            if (StyleKindOf(o) & WIZ_KIND_TITLE)
                return o;
    return nullptr;
}

void ApplyIntro(StyleRunContext& run) {
    if (!run.style || run.Cancelled() || (run.creation & STYLE_CREATE_NO_INTRO))
        return;
    LogStyleStatus("applying intro");
    run.Status(LoadResStringDefault(IDS_STYLE_INSERTING_INTRO, "Insertion de l'intro..."));
    const int32_t entries = static_cast<int32_t>(run.style->vs_Entries.count);
    if (run.host)
        run.host->SetProgressRange(0, entries);
    int32_t step = 0;
    for (auto* e = CountedListFirst<VideoStyleEffect>(run.style->vs_Entries); e; e = CountedListNext(e)) {
        // The first active intro entry decides. The return at the end of this block keeps further
        // intro entries from being used and also skips the custom title part below, even if the
        // entry's file couldn't be loaded.
        if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && e->ve_Type == STYLE_TYPE_INTRO) {
            char path[STYLE_PATH_SIZE * 2];
            PlayListEntry* f = GetFirstMaterialObject(run.arrangement);
            if (EntryFile(run, e, path, sizeof path) && f) {
                const int32_t room = std::max(0, e->ve_MinLength);
                // The first material object is pushed right by its incoming transition plus the
                // entry's minimum length, which opens a gap for the clip. With materialStart 0, a
                // transition of 200 and a minimum of 5000, the object moves by 5200 and the intro
                // is loaded at 200.
                const int32_t b = std::max(0, transitions::GetIncomingTransitionLength(run.arrangement, f));
                run.materialStart += b;
                ShiftObjectAndFollowers(run, f, b + room);
                MoveMusicTrack(run, room);
                PlayListEntry* c = LoadFileIntoArrangement(path, path, WIZ_TRACK_MATERIAL, run.materialStart,
                                                           run.arrangement, 2, 1, 0, IntroLoadFlags(run), -1);
                if (c) {
                    // The gap was only an estimate from the style entry; now the real end is known
                    // and the material is closed up to it. If the material starts at 5200 and the
                    // intro ends at 6000, it moves by 800; with an end of 4700 it moves by -500.
                    const int32_t x = LinkedEnd(run.arrangement, c);
                    if (x != f->ple_StartZeit)
                        ShiftObjectsFrom(run, f->ple_StartZeit, x - f->ple_StartZeit);
                    // The range now begins at the intro. This has to precede AddIntroTitle, which
                    // searches for an object starting exactly at rangeStart.
                    run.rangeStart = run.materialStart;
                    UpdateMaterialBounds(run);
                    SetGroupVolumeFactor(run.arrangement, c->ple_Group, run.musicFactor);
                    AssignVipNumbers(run.arrangement, c);
                    if (run.customTitle) {
                        if (PlayListEntry* t = AddIntroTitle(run))
                            SetText(run, t, run.customText.c_str());
                    } else {
                        SetText(run, c, e->ve_Text);
                    }
                }
            }
            if (run.host)
                run.host->SetProgress(entries);
            return;
        }
        if (run.CheckEscape())
            return;
        if (run.host)
            run.host->SetProgress(++step);
    }
    // This point is reached only when the style has no active intro entry. With a custom title,
    // the first material clip then serves as the intro.
    if (run.Cancelled() || !run.customTitle)
        return;
    PlayListEntry* s = GetFirstMaterialObject(run.arrangement);
    if (!s)
        return;
    // The second material clip is fetched before anything is inserted or resized. It limits the
    // search for an old title here and marks the new material start at the end.
    PlayListEntry* next = NextMaterialObject(s);
    if (PlayListEntry* old = TitleOver(run.arrangement, s, next ? next->ple_StartZeit : s->ple_EndZeit))
        DeleteObjectFromProject(run.arrangement, old);
    PlayListEntry* p = InsertTitleFileAt(run.arrangement, s->ple_StartZeit, kTitlePreset, false, -1);
    if (!p)
        return;
    SetText(run, p, run.customText.c_str());
    // If the title is longer than the clip, both get one common length. A video can't be stretched
    // past its footage here, so the title shrinks to it; a picture grows to the title. Clip 3000
    // and title 5000 give 3000 for a video and 5000 for a picture.
    if (ObjectLength(s) < ObjectLength(p)) {
        const int32_t common = (StyleKindOf(s) & WIZ_KIND_VIDEO) ? ObjectLength(s) : ObjectLength(p);
        SetClipLength(run, s, common, true);
        transitions::ChangePLELength(run.arrangement, p, common, false, true);
    }
    transitions::ApplyTransitionToPLE(run.arrangement, s, 0, 0);
    MoveMusicTrack(run, ObjectLength(s));
    // Both offsets are limited to one second, or to the title's length if that is shorter, so
    // neither can reach beyond the title itself.
    p->ple_StartOffset = std::min(run.oneSecond, ObjectLength(p));
    p->ple_EndOffset = std::min(run.oneSecond, ObjectLength(p));
    // The clip loses its material flag only when another material clip follows. With a single clip
    // the flag and the bounds stay, because otherwise no material would be left for the later
    // stages.
    if (next) {
        run.rangeStart = s->ple_StartZeit;
        run.materialStart = next->ple_StartZeit;
        s->ple_WizardFlags &= ~WIZ_MATERIAL;
    }
}

void ApplyExtro(StyleRunContext& run) {
    if (!run.style || run.Cancelled() || (run.creation & STYLE_CREATE_NO_EXTRO))
        return;
    LogStyleStatus("applying extro");
    run.Status(LoadResStringDefault(IDS_STYLE_INSERTING_EXTRO, "Insertion de l'outro..."));
    const int32_t entries = static_cast<int32_t>(run.style->vs_Entries.count);
    if (run.host)
        run.host->SetProgressRange(0, entries);
    int32_t step = 0;
    for (auto* e = CountedListFirst<VideoStyleEffect>(run.style->vs_Entries); e; e = CountedListNext(e)) {
        // As with the intro, the first active entry ends the search, whether or not its clip could
        // be loaded.
        if ((e->ve_Flags & STYLE_ENTRY_ACTIVE) && e->ve_Type == STYLE_TYPE_EXTRO) {
            char path[STYLE_PATH_SIZE * 2];
            if (EntryFile(run, e, path, sizeof path)) {
                const int32_t room = std::max(0, e->ve_MinLength);
                // Space is needed only if something follows the last material clip on its track.
                // That object and its followers move right by the entry's minimum length, and the
                // freed stretch is cleared: with materialEnd 60000 and a minimum of 4000, it runs
                // from 60000 to 64000.
                if (PlayListEntry* last = GetLastMaterialObject(run.arrangement))
                    if (PlayListEntry* n = modelwalk::NextObject(last)) {
                        ShiftObjectAndFollowers(run, n, room);
                        ClearForeignObjects(run, run.materialEnd, run.materialEnd + room, false);
                    }
                PlayListEntry* c = LoadFileIntoArrangement(path, path, WIZ_TRACK_MATERIAL, run.materialEnd,
                                                           run.arrangement, 2, 1, 0, IntroLoadFlags(run), -1);
                if (c) {
                    // The style's own text goes onto the extro; the custom title text is used for
                    // the intro alone.
                    SetText(run, c, e->ve_Text);
                    run.movieEnd += room;
                    SetGroupVolumeFactor(run.arrangement, c->ple_Group, run.musicFactor);
                    AssignVipNumbers(run.arrangement, c);
                }
            }
            if (run.host)
                run.host->SetProgress(entries);
            return;
        }
        if (run.CheckEscape())
            return;
        if (run.host)
            run.host->SetProgress(++step);
    }
}
