// The composer's bridge.
#include "wizards/composer/ComposerBridge.h"

#include "DspNew/BeatMarkers.h"
#include "Formate/ExportEngine.h"
#include "Formate/ExportJob.h"
#include "Formate/WAVExport.h"
#include "audio/TransportCommands.h"
#include "RuViCore/CoreLists.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "dialogs/FileUtilities.h"
#include "dialogs/TimeFormatting.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/DspMarker.h"
#include "model/FileImport.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/ListEntries.h"
#include "model/ProjectFinding.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCopies.h"
#include "objects/TrackEditing.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "wizards/composer/ComposerHelpers.h"
#include "wizards/composer/ComposerMarkers.h"
#include "wizards/composer/ComposerStyleSide.h"
#include "wizards/composer/ComposerStyles.h"
#include "wizards/composer/ComposerUserSide.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Joined to the load flags when RenderPattern places a pattern file; RenderEmotion loads the
// finished piece without it.
constexpr uint32_t kImportKeepTempo = 0x8000u;

// Ends in a separator, because callers append a bare file name: "D:\Media" becomes "D:\Media/".
// Without a configured directory the result is empty.
std::string WorkFolder() {
    char folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder, sizeof folder, 0)) || !folder[0])
        return "";
    std::string f = folder;
    if (f.back() != '/' && f.back() != '\\')
        f += '/';
    return f;
}

bool FileExists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Counts from 0 and gives null past the last track, so callers test the result before they use it.
SampleInfo* TrackAt(ProjektInfo* a, int index) {
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int i = 0; t && i < index; ++i)
        t = modelwalk::NextTrack(t);
    return t;
}

int TrackCount(ProjektInfo* a) {
    int n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        ++n;
    return n;
}

bool IsMusic(const PlayListEntry* o) {
    return (o->ple_Flags2 & PLE2_COMPOSED_MUSIC) != 0;
}

// Empty when the object has no source project or its path cannot be had; callers take empty as "no
// file to remember".
std::string SourcePath(const PlayListEntry* o) {
    char path[MAX_PATH] = {};
    if (o->ple_PI && GetProjektFilePath(o->ple_PI, path, sizeof path))
        return path;
    return "";
}

// The object's source file name without its folder, or its own name without a source.
std::string SourceFileName(const PlayListEntry* o) {
    if (o->ple_PI)
        return o->ple_PI->pi_FileName;
    return o->ple_Name;
}

// Takes the first emotion in list order. GetGroupSegment also starts its walk here, and other
// marker types may still follow in the same list.
MarkerListEntry* FirstEmotion(ProjektInfo* a) {
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == MT_EMOTION)
            return m;
    return nullptr;
}

MarkerListEntry* EndOfEmotions(ProjektInfo* a) {
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        if (IsEmotionEndMarker(m))
            return m;
    return nullptr;
}

// True for an object of the user's arrangement inside the emotion range (music aside).
bool IsCoveredByEmotions(ProjektInfo* a, const PlayListEntry* o) {
    if (IsMusic(o))
        return false;
    const MarkerListEntry* first = FirstEmotion(a);
    const MarkerListEntry* end = EndOfEmotions(a);
    if (!first || !end)
        return false;
    const int32_t f = first->mle_StartSample, e = end->mle_StartSample;
    // Covered means that the start lies inside the range, or the end does, or the object spans all
    // of it. With a range of 1000 to 5000, an object from 500 to 1000 or from 5000 to 6000 only
    // touches the range and is not covered, while one from 0 to 9000 is covered by the last test.
    return (o->ple_StartZeit >= f && o->ple_StartZeit < e) || (o->ple_EndZeit > f && o->ple_EndZeit <= e) ||
           (o->ple_StartZeit <= f && o->ple_EndZeit >= e);
}

// Beat markers on the wave project of the emotion's file: one of kind 32 at its start, then from
// a0 one every beat at the tempo (at least 20 beats per minute), a bar (kind 3) on every fourth
// and a beat (kind 2) between, while they lie inside the project. Its header then goes to disk.
void AddEmotionBeatMarkers(ProjektInfo* wave, int32_t a0, int32_t tempo) {
    if (!wave || wave->pi_Periods <= 0)
        return;
    AddBeatMarker(wave, 0, 32);
    // The step stays fractional and each place is computed from n, so rounding does not add up
    // over a long piece. At 48000 samples per second and tempo 120 the step is 24000: from a0 =
    // 200 the bar falls on 200, beats on 24200, 48200 and 72200, the next bar on 96200. The lower
    // limit of 20 also keeps a tempo of 0 from dividing by zero.
    const double step = wave->pi_Periods * 60.0 / std::max(tempo, 20);
    for (int64_t n = 0;; ++n) {
        const int64_t a = a0 + static_cast<int64_t>(n * step);
        // A negative a0 skips the places before the file but still counts them in n, so every
        // fourth beat remains a bar.
        if (a < 0)
            continue;
        if (a >= wave->pi_Size)
            break;
        if (!AddBeatMarker(wave, static_cast<int32_t>(a), n % 4 == 0 ? 3u : 2u))
            break;
    }
    SaveHdpHeaderIfNeeded(wave);
}

} // namespace

// Writes the arrangement as one wave file and reports success only if the file is really there
// afterwards. RenderPattern calls it with the style's sample rate, RenderEmotion with the user's.
// A rate of 0 or less sets no override.
bool ExportComposerWav(ProjektInfo* arrangement, const char* path, int32_t rate) {
    if (!arrangement || !path || !*path)
        return false;
    IWOXVideoExport* writer = CreateWAVExport();
    if (!writer)
        return false;
    ExportJobParams job;
    InitExportJobParams(&job);
    job.ejp_pProject = arrangement;
    job.ejp_pExporter = writer;
    job.SetTargetFile(path);
    job.SetExtension("wav");
    job.ejp_PrepareMode = 1;
    job.ejp_ModeFlags = EJM_QUIET | EJM_NO_POST_ACTIONS;
    job.ejp_OutputFlags = EJO_OVERWRITE;
    SetWavRateOverride(rate > 0 ? static_cast<uint32_t>(rate) : 0);
    HRESULT hr;
    {
        // The inner block ends the export object before the writer it uses is released.
        CExport run;
        hr = run.Run(&job);
    }
    // The override is not part of the job, so it is taken back whether the run succeeded or not;
    // otherwise it would still be set for the next export.
    SetWavRateOverride(0);
    writer->Release();
    // Everything but S_OK counts as failure, also success codes such as S_FALSE.
    if (hr != S_OK) {
        ::DeleteFileA(path); // a failed export leaves no file
        return false;
    }
    return FileExists(path);
}

// Marks the undo state on which the composer opens. RevertComposition later returns to this copy
// or adds a step after it, so a state is pushed first when the arrangement has none yet.
CECAWrapper::CECAWrapper(ProjektInfo* user) : m_user(user) {
    if (m_user) {
        if (!GetCurrentUndoProjekt(m_user))
            PushUndoProjekt(m_user);
        m_undoCopy = MarkCurrentUndoProjekt(m_user);
    }
    m_patternFolder = m_emotionFolder = WorkFolder();
    ResetEmotionMarkerTables();
}

CECAWrapper::~CECAWrapper() {
    // The sample projects are closed before the files collected in m_discarded are deleted, since
    // a file still held open could resist deletion.
    CloseAllSampleProjekts();
    for (const std::string& f : m_discarded)
        DeleteMediaFileAndCompanions(f.c_str());
    m_user = nullptr;
    SetEmotionMarkerCaptions({});
    // The style copy shares the engine's records: only the lists go.
    m_styleCopy.emotions.RemoveAll();
    m_styleCopy.instruments.RemoveAll();
    m_styleCopy.tracks.RemoveAll();
}

// Converts from the user arrangement's sample rate to the style's. Without both arrangements, or
// with a user rate of 0, the position comes back unchanged.
int32_t CECAWrapper::UserToStyle(int32_t position) const {
    if (!m_user || !m_styleVIP || m_user->pi_Periods == 0)
        return position;
    return UserToStylePosition(position, m_user->pi_Periods, m_styleVIP->pi_Periods);
}

// The way back from UserToStyle. Negative positions pass unchanged, so a -1 for "none" is not
// scaled into another value.
int32_t CECAWrapper::StyleToUser(int32_t position) const {
    if (!m_user || !m_styleVIP || position < 0 || m_styleVIP->pi_Periods == 0)
        return position;
    return StyleToUserPosition(position, m_user->pi_Periods, m_styleVIP->pi_Periods);
}

ComposerObjectRecord* GetObjectComposerRecord(PlayListEntry* object, bool create) {
    return static_cast<ComposerObjectRecord*>(GetObjectPictureBlock(object, create ? 1 : 0));
}

// Gives -1 both for objects that are no composed music and for music without a record. It looks
// without creating a record, so asking changes nothing in the object.
int CECAWrapper::MusicIdOf(const PlayListEntry* object) const {
    if (!object || !IsMusic(object))
        return -1;
    const ComposerObjectRecord* record = GetObjectComposerRecord(const_cast<PlayListEntry*>(object), false);
    return record ? record->musicId : -1;
}

// A negative id finds nothing; without that test, -1 would match the first piece of music that has
// no id yet. The track is written only on success.
PlayListEntry* CECAWrapper::FindMusicObject(int id, SampleInfo** track) const {
    if (!m_user || id < 0)
        return nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(m_user); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsMusic(o) && MusicIdOf(o) == id) {
                if (track)
                    *track = t;
                return o;
            }
    return nullptr;
}

// The path is read before the object goes. The file itself stays on disk until the destructor,
// which first closes the sample projects.
void CECAWrapper::DiscardObject(SampleInfo* track, PlayListEntry* object) {
    const std::string path = SourcePath(object);
    if (!path.empty())
        m_discarded.push_back(path);
    DeleteObjectFromTrack(track, object);
}

void CECAWrapper::RemoveMarkedMusic() {
    if (!m_user)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(m_user); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o;) {
            // The successor is fetched first, because DiscardObject may take the current object
            // out of the list.
            PlayListEntry* next = modelwalk::NextObject(o);
            if (IsMusic(o))
                DiscardObject(t, o);
            o = next;
        }
}

// --- IStyleVIP ---

bool CECAWrapper::LoadStyleVIP(const char* path) {
    if (!path || !*path)
        return false;
    // The later of the two separators ends the folder, so paths that mix both kinds work:
    // "a\b/c.mvp" gives "c.mvp". Without a separator the whole path is the name.
    const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    const char* name = slash ? slash + 1 : path;
    // Composed music is removed as soon as a path is given, before it is known whether the style
    // can be loaded.
    RemoveMarkedMusic();
    // An arrangement already open under this file name is taken as the style instead of being read
    // again. The user's own arrangement is left out, so it can never become its own style.
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
        if (p != m_user && std::strcmp(p->pi_FileName, name) == 0) {
            m_styleVIP = p;
            return true;
        }
    if (m_styleVIP) {
        CloseProjekt(m_styleVIP);
        m_styleVIP = nullptr;
    }
    // A style file that is no arrangement is refused without a word: the reader would say so.
    if (!FileExists(path))
        return false;
    if (const int32_t type = ProjectFileTypeOf(path);
        type != IFI_TYPE_ARRANGEMENT && type != IFI_TYPE_MOVIE_FILE)
        return false;
    // Reading an arrangement takes its display into the program's view state (the storyboard
    // indicator): the user's arrangement keeps what it shows, its draw mode and that mode's flags.
    ProjektInfo* current = GetCurrentArrangement();
    const uint32_t viewState = GetViewStateWord();
    const int32_t userMode = m_user ? m_user->pi_DrawMode : -1;
    const uint64_t userModeFlags = GetDrawModeProperties(userMode);
    ProjektInfo* loaded = LoadProjektFileByType(path, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    // The style arrangement is read, never shown: the user's arrangement stays the current one.
    SetCurrentArrangement(current);
    // Only the storyboard bit returns to its former value; all other bits keep what they hold
    // after loading.
    SetViewStateWord((GetViewStateWord() & ~VIEWSTATE_STORYBOARD) | (viewState & VIEWSTATE_STORYBOARD));
    if (m_user && userMode >= 0 && userMode < DRAWMODE_COUNT) {
        m_user->pi_DrawMode = userMode;
        SetDrawModeProperties(userMode, userModeFlags);
    }
    if (!loaded || !modelwalk::IsArrangement(loaded))
        return false;
    m_styleVIP = loaded;
    return true;
}

double CECAWrapper::GetStyleTempo() {
    return StyleArrangementTempo(m_styleVIP);
}

bool CECAWrapper::GetNextStyleMarker(const char*, int32_t& position, SECAVIPMarker* marker) {
    return NextStyleMarker(m_styleVIP, position, marker);
}

bool CECAWrapper::GetNextStyleTrack(SECATrack* track) {
    return NextStyleTrack(m_styleVIP, track);
}

bool CECAWrapper::FindDominantGroup(int32_t& position, int32_t& group) {
    return DominantGroup(m_styleVIP, position, group);
}

void CECAWrapper::CountGroupObjects(int32_t group, int32_t& count) {
    count = CountStyleGroupObjects(m_styleVIP, group);
}

bool CECAWrapper::GetNextGroupObject(int32_t group, SECALoop* loop, int32_t& ordinal, int32_t& trackNumber) {
    return NextStyleGroupObject(m_styleVIP, m_styleCopy.tempo, group, loop, ordinal, trackNumber);
}

// Finds the emotion markers around an object of the group: the last one at or before its start and
// the first at or after it, -1 where there is none. With markers at 0, 1000 and 2000, an object
// from 1200 to 1800 gives 1000 and 2000. If several objects qualify, the last one walked decides;
// if none does, both outputs stay as they were.
void CECAWrapper::GetGroupSegment(int32_t group, SECAVIPMarker* first, SECAVIPMarker* second) {
    if (!m_styleVIP || !first || !second)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(m_styleVIP); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o->ple_Group != group)
                continue;
            int32_t before = -1, after = -1;
            bool straddles = false;
            for (MarkerListEntry* m = FirstEmotion(m_styleVIP); m; m = CountedListNext(m)) {
                if (m->mle_Type != MT_EMOTION)
                    continue;
                const int32_t p = m->mle_StartSample;
                if (p <= o->ple_StartZeit)
                    before = p;
                if (p >= o->ple_StartZeit && after < 0)
                    after = p;
                if (p > o->ple_StartZeit && p < o->ple_EndZeit)
                    straddles = true;
            }
            // An object with a marker strictly inside belongs to no single segment: one from 1200
            // to 2300 over a marker at 2000 is passed over.
            if (straddles)
                continue;
            first->position = before;
            second->position = after;
        }
}

// Renders one pattern of the style to a wave file and places it in the pattern arrangement, where
// the patterns of an emotion gather until RenderEmotion exports them as one piece. The steps are:
// copy the heard loops into a temporary arrangement, export it, then load the file at the running
// cursor. All positions here count in the style's sample rate.
bool CECAWrapper::RenderPattern(SECAPattern* pattern, int32_t, SECARenderRecord*) {
    if (!pattern || !m_styleVIP)
        return false;
    // Created with the first pattern and closed by RenderEmotion or FinishComposition, so each
    // emotion starts with an empty arrangement and the cursor at 0.
    if (!m_patternVIP) {
        m_patternVIP = NewProjektLike("WOXPatternProjekt", m_styleVIP);
        if (!m_patternVIP)
            return false;
        m_patternVIP->pi_Flags &= ~0x4000000u;
        m_patternCursor = 0;
    }
    // A pattern heard twice in one emotion gets a file of its own: a file in use is never overwritten.
    char name[64];
    std::snprintf(name, sizeof name, "PatternNr%d.wav", pattern->group);
    std::string file = m_patternFolder + name;
    // Group 3 heard a second time in the emotion gets "PatternNr3-2.wav" after "PatternNr3.wav".
    for (int n = 2; std::find(m_patternFiles.begin(), m_patternFiles.end(), file) != m_patternFiles.end();
         ++n) {
        std::snprintf(name, sizeof name, "PatternNr%d-%d.wav", pattern->group, n);
        file = m_patternFolder + name;
    }
    ProjektInfo* temp = NewProjektLike(name, m_styleVIP);
    if (!temp)
        return false;
    temp->pi_Flags &= ~0x4000000u;
    // The mixer of the style arrangement: track levels and the master.
    for (SampleInfo *s = modelwalk::FirstTrack(m_styleVIP), *d = modelwalk::FirstTrack(temp); s && d;
         s = modelwalk::NextTrack(s), d = modelwalk::NextTrack(d)) {
        d->si_MixerBlock.tf_Volume = s->si_MixerBlock.tf_Volume;
        d->si_MixerBlock.tf_Pan = s->si_MixerBlock.tf_Pan;
    }
    temp->pi_MasterFX.mf_GainLeft = m_styleVIP->pi_MasterFX.mf_GainLeft;
    temp->pi_MasterFX.mf_GainRight = m_styleVIP->pi_MasterFX.mf_GainRight;

    // The span heard: the loops present, on and not muted.
    std::vector<std::pair<int, PlayListEntry*>> heard; // track index, object
    int32_t spanStart = pattern->start.position, spanEnd = pattern->end.position;
    bool any = false;
    for (POSITION pos = pattern->loops.GetHeadPosition(); pos;) {
        const SECALoop* loop = pattern->loops.GetNext(pos);
        if (!loop || loop->off || (loop->track && loop->track->muted))
            continue;
        int running = 0, trackIndex = 0;
        PlayListEntry* found = nullptr;
        // loop->index numbers the objects through the whole style arrangement, not within a track,
        // so the running count goes on from one track to the next.
        for (SampleInfo* t = modelwalk::FirstTrack(m_styleVIP); t && !found;
             t = modelwalk::NextTrack(t), ++trackIndex)
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o), ++running)
                if (running == loop->index) {
                    found = o;
                    break;
                }
        if (!found)
            continue;
        // The outer loop steps once more after the inner break, so the index is one too high here.
        --trackIndex;
        if (!any) {
            spanStart = found->ple_StartZeit;
            spanEnd = found->ple_EndZeit;
            any = true;
        } else {
            spanStart = std::min(spanStart, found->ple_StartZeit);
            spanEnd = std::max(spanEnd, found->ple_EndZeit);
        }
        heard.emplace_back(trackIndex, found);
    }
    m_pendingTail = 0;
    bool rendered = !any; // a pattern without loops is silence of its length
    if (any) {
        // The copies go to the same track numbers, moved so that the earliest heard loop starts at
        // 0. A span from 1200 to 9200 thus becomes 0 to 8000.
        for (const auto& [index, object] : heard)
            if (SampleInfo* track = TrackAt(temp, index))
                InsertObjectCopySorted(temp, track, object, -spanStart);
        UpdateArrangementLength(temp, 1, 0, 0);
        // Set after the length update, which could otherwise replace it: the size is to be exactly
        // the span heard.
        temp->pi_Size = spanEnd - spanStart;
        rendered = ExportComposerWav(temp, file.c_str(), m_styleVIP->pi_Periods);
    }
    CloseProjekt(temp);
    if (!rendered)
        return false;

    // The place of the file in the pattern arrangement: the cursor plus the distance by which the
    // sound starts after the pattern's nominal start, negative when a loop starts earlier.
    int32_t h = m_patternCursor + (spanStart - pattern->start.position);
    if (h < 0) {
        m_pendingOffset = h;
        std::fprintf(stderr, "Offset for Emotion %s (%d Samples)\n",
                     pattern->emotion ? pattern->emotion->name : "", h);
    }
    // A lead-in before the start of the piece moves everything back by its length. With the cursor
    // at 0, a pattern start of 1000 and a span start of 800, h is -200, is kept as the offset and
    // becomes 0; a later pattern due at 4000 then goes to 4200. RenderEmotion hands the offset on
    // in the record.
    h += std::abs(m_pendingOffset);
    // The sound that rings on past the pattern's nominal end. It is reset for each pattern, so the
    // record receives that of the last one.
    if (spanEnd - pattern->end.position > 0)
        m_pendingTail = spanEnd - pattern->end.position;
    if (any) {
        // The first track from the second on whose objects all end by h, else a new one.
        int target = 1, index = 0;
        bool found = false;
        for (SampleInfo* t = modelwalk::FirstTrack(m_patternVIP); t; t = modelwalk::NextTrack(t), ++index) {
            if (index < 1)
                continue;
            const PlayListEntry* last = modelwalk::LastObject(t);
            if (!last || last->ple_EndZeit <= h) {
                target = index;
                found = true;
                break;
            }
        }
        if (!found) {
            target = std::max(1, TrackCount(m_patternVIP));
            while (TrackCount(m_patternVIP) <= target)
                if (!InsertTracksByFlags(m_patternVIP, INSERT_TRACKS_APPEND, 1))
                    return false;
        }
        m_patternFiles.push_back(file);
        PlayListEntry* o = LoadFileIntoArrangement(file.c_str(), file.c_str(), target, h, m_patternVIP, 2, 0,
                                                   0, 0x703103u | kImportKeepTempo, -1);
        if (!o)
            return false;
    }
    // The cursor moves by the nominal length, not by the sound's length, and also for a silent
    // pattern, which leaves a gap. Lead-ins and tails may therefore overlap the neighbouring
    // patterns, which is why the file above looks for a free track.
    m_patternCursor += pattern->end.position - pattern->start.position;
    return true;
}

// Exports the gathered patterns as one piece, puts it into the user's arrangement and writes the
// resulting name, id and positions back to the record. Needs RenderPattern to have run before.
// Once past the first test, the pattern arrangement and its files are cleared away even when the
// export or the loading fails.
bool CECAWrapper::RenderEmotion(SECARenderRecord*, int, int32_t position, SECARenderRecord* record) {
    if (!m_patternVIP || !m_user || !record)
        return false;
    // A new piece gets the next id; a piece rendered again replaces its object.
    int id = record->musicId;
    if (id < 0) {
        // One more than the highest id of the music present; music without an id gets the next
        // ones on the way.
        int highest = -1;
        // With ids 0 and 3 present and one piece without an id, that piece gets 4 and the new one
        // 5. Without any music the new piece gets 0.
        for (SampleInfo* t = modelwalk::FirstTrack(m_user); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (IsMusic(o)) {
                    const int music = MusicIdOf(o);
                    if (music >= 0)
                        highest = std::max(highest, music);
                }
        for (SampleInfo* t = modelwalk::FirstTrack(m_user); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (IsMusic(o) && MusicIdOf(o) < 0)
                    if (ComposerObjectRecord* r = GetObjectComposerRecord(o, true))
                        r->musicId = ++highest;
        id = highest + 1;
    } else {
        SampleInfo* track = nullptr;
        if (PlayListEntry* old = FindMusicObject(id, &track))
            DiscardObject(track, old);
    }
    // The place of the end marker is noted before the piece is loaded, so that it can be put back
    // below if it has moved by then.
    MarkerListEntry* end = EndOfEmotions(m_user);
    const int32_t endAt = end ? end->mle_StartSample : -1;

    // The file name is counted on until it is free: an existing file is never overwritten.
    const unsigned stamp = static_cast<unsigned>(std::time(nullptr) % 100000);
    std::string file;
    for (unsigned n = 0;; ++n) {
        char name[400];
        std::snprintf(name, sizeof name, "Emotion %s %u.wav", record->name, stamp + n);
        file = m_emotionFolder + name;
        if (!FileExists(file))
            break;
    }
    UpdateArrangementLength(m_patternVIP, 1, 0, 0);
    const bool exported = ExportComposerWav(m_patternVIP, file.c_str(), m_user->pi_Periods);

    PlayListEntry* o = nullptr;
    if (exported) {
        // Track numbers count from 0, so 5 is the sixth track; it is used when ClearComposerTrack
        // has not chosen one. An arrangement with three tracks gets three more.
        if (m_composerTrack < 0)
            m_composerTrack = 5;
        while (TrackCount(m_user) <= m_composerTrack)
            if (!InsertTracksByFlags(m_user, INSERT_TRACKS_APPEND, 1))
                break;
        o = LoadFileIntoArrangement(file.c_str(), file.c_str(), m_composerTrack, position, m_user, 2, 0, 0,
                                    0x3103u, -1);
        if (!o)
            ::DeleteFileA(file.c_str());
    }
    if (o) {
        o->ple_Flags |= 0x800u;
        // This mark is what all searches for composed music go by; together with the id below it
        // lets a later call find the piece again.
        o->ple_Flags2 |= PLE2_COMPOSED_MUSIC;
        if (ComposerObjectRecord* r = GetObjectComposerRecord(o, true))
            r->musicId = id;
        if (o->ple_PI) {
            // The object shows the caption, while the record takes the source's file name.
            // RemoveComposedObjectsNamed compares with that same file name, so the two must stay
            // in step.
            CopyField(o->ple_Name, sizeof o->ple_Name, record->caption);
            CopyField(record->name, o->ple_PI->pi_FileName);
        } else {
            CopyField(record->name, o->ple_Name);
        }
        // The record holds positions in the style's sample rate; MoveComposedObject converts them
        // back with StyleToUser.
        record->start = UserToStyle(o->ple_StartZeit);
        record->end = UserToStyle(o->ple_EndZeit);
        record->sourceStart = UserToStyle(o->ple_StartSample);
        record->musicId = id;
        record->group = o->ple_Group;
        record->offset = m_pendingOffset;
        record->tail = m_pendingTail;
        // The beats start after the lead-in: an offset of -200 starts them at 200, converted to
        // the user's sample rate.
        AddEmotionBeatMarkers(o->ple_PI, StyleToUser(-std::min(record->offset, 0)), record->tempo);
    }
    // Cleared on failure too, so the next emotion does not inherit the shift.
    m_pendingOffset = m_pendingTail = 0;
    if (end && endAt >= 0 && end->mle_StartSample != endAt)
        MoveCursorEntry(m_user, end, endAt, -1, MCE_NO_REDRAW, nullptr);

    // The pattern arrangement goes with its files.
    for (SampleInfo* t = modelwalk::FirstTrack(m_patternVIP); t; t = modelwalk::NextTrack(t))
        while (PlayListEntry* p = modelwalk::FirstObject(t)) {
            // The source is noted before its object goes and then closed, so that no pattern file
            // is still open when the files are deleted below.
            ProjektInfo* source = p->ple_PI;
            DeleteObjectFromTrack(t, p);
            if (source && IsOpenSampleProjekt(source))
                CloseProjekt(source);
        }
    CloseProjekt(m_patternVIP);
    m_patternVIP = nullptr;
    for (const std::string& f : m_patternFiles)
        ::DeleteFileA(f.c_str());
    m_patternFiles.clear();
    return o != nullptr;
}

void CECAWrapper::CloseStyleVIP() {
    if (m_styleVIP) {
        CloseProjekt(m_styleVIP);
        m_styleVIP = nullptr;
    }
    CloseAllSampleProjekts();
}

// --- IUserProject ---

int CECAWrapper::GetNextUserEmotionMarker(SECAMarkerInfo* info, int32_t& position) {
    if (!m_styleSet)
        return 4;
    if (!m_user)
        return 1;
    const int32_t styleRate = m_styleVIP ? m_styleVIP->pi_Periods : 0;
    return NextUserEmotionMarker(m_user, &m_styleCopy, styleRate, m_varyAll, info, position);
}

// The buffer must hold MAX_PATH characters. The result counts the closing zero: a folder of 12
// characters gives 13, a missing buffer 0.
int CECAWrapper::GetStyleRootFolder(char* buffer) {
    if (!buffer)
        return 0;
    GetComposerStyleRoot(buffer, MAX_PATH);
    return static_cast<int>(std::strlen(buffer)) + 1;
}

// Copies the lists but not what they point to: the emotions and instruments still belong to the
// caller and must outlive their use here. GetNextUserEmotionMarker answers 4 until this has run
// with a style.
void CECAWrapper::SetStyle(SECAStyle* style) {
    if (!style)
        return;
    m_styleCopy.emotions.RemoveAll();
    m_styleCopy.instruments.RemoveAll();
    m_styleCopy.tempo = style->tempo;
    for (POSITION pos = style->emotions.GetHeadPosition(); pos;)
        m_styleCopy.emotions.AddTail(style->emotions.GetNext(pos));
    for (POSITION pos = style->instruments.GetStartPosition(); pos;) {
        CString key;
        SECAInstrument* value = nullptr;
        style->instruments.GetNextAssoc(pos, key, value);
        m_styleCopy.instruments.SetAt(key, value);
    }
    CopyField(m_styleCopy.name, style->name);
    m_styleSet = true;
}

// Moves and trims a piece already placed, without rendering it again. The record's positions are
// in the style's sample rate; an unknown id or an empty span changes nothing.
void CECAWrapper::MoveComposedObject(SECARenderRecord record, int32_t) {
    SampleInfo* track = nullptr;
    PlayListEntry* o = FindMusicObject(record.musicId, &track);
    if (!o || !track)
        return;
    const int32_t sourceStart = StyleToUser(record.sourceStart);
    const int32_t start = StyleToUser(record.start);
    const int32_t end = StyleToUser(record.end);
    if (end <= start)
        return;
    // The object leaves the list before its start changes and is then inserted anew, because the
    // track keeps its objects sorted.
    ListRemove(&o->ple_Node, &track->si_PlayListEntryList.count, 0);
    o->ple_StartSample = sourceStart;
    // Source and arrangement span keep the same length: a source start of 1000 with a place from
    // 5000 to 9000 gives a source end of 5000.
    o->ple_EndSample = sourceStart + (end - start);
    o->ple_StartZeit = start;
    o->ple_EndZeit = o->ple_TempEndZeit = end;
    InsertObjectSorted(o, track, false);
    UpdateTrackCrossfades(m_user, false);
    o->ple_Flags |= 0x800u;
    UpdateArrangementLength(m_user, 1, 0, 1);
    UpdateProjektViews(m_user, 0);
    RedrawArrangement(m_user, 0);
}

void CECAWrapper::FinishComposition() {
    if (m_user) {
        UpdateTrackCrossfades(m_user, false);
        UpdateProjektViews(m_user, 0);
        RedrawArrangement(m_user, 0);
    }
    // Still there when patterns were rendered but no emotion took them up.
    if (m_patternVIP) {
        CloseProjekt(m_patternVIP);
        m_patternVIP = nullptr;
    }
}

bool CECAWrapper::AddEmotionMarker(SECAEmotion* emotion, int32_t rangeStart, int32_t rangeEnd,
                                   int32_t position) {
    if (!m_user || !emotion)
        return true;
    return PlaceEmotionMarker(m_user, emotion->index, rangeStart, rangeEnd, position);
}

bool CECAWrapper::RemoveEmotionMarker(int32_t position) {
    return m_user && RemoveEmotionMarkerNear(m_user, position);
}

// The body needs the leading "::" to reach the free function; without it the name would mean this
// method.
void CECAWrapper::CheckEmotionLength(const SStyleInfo* style, SECAEmotion* emotion, int32_t, int32_t rangeEnd,
                                     int32_t& position) {
    ::CheckEmotionLength(m_user, style, emotion, rangeEnd, position);
}

int CECAWrapper::StartPreview(const char* path) {
    // A preview still running is ended before the new file is started.
    ExecuteTransportCommand(TRANSPORT_CMD_END_PREVIEW, nullptr);
    return ExecuteTransportCommand(TRANSPORT_CMD_PREVIEW_FILE_PENDING, path) ? 1 : 0;
}

void CECAWrapper::StopPreview() {
    ExecuteTransportCommand(TRANSPORT_CMD_END_PREVIEW, nullptr);
    TransportStop(GetCurrentArrangement());
}

// An empty list keeps the present captions; the destructor is what clears them.
void CECAWrapper::SetEmotionNames(const CStringArray& names) {
    if (names.GetSize() == 0)
        return;
    std::vector<std::string> captions;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        captions.emplace_back(static_cast<const char*>(names[i]));
    SetEmotionMarkerCaptions(captions);
    if (m_user)
        RedrawArrangement(m_user, 0);
}

// Makes the fifth track the composer's and frees it of the user's own objects in the emotion
// range, after asking. False means only that the user declined; with no arrangement, no such track
// or nothing in the way it is true. Composed music does not count as in the way.
bool CECAWrapper::ClearComposerTrack() {
    m_composerTrack = 4;
    if (!m_user)
        return true;
    SampleInfo* track = TrackAt(m_user, 4);
    if (!track)
        return true;
    bool covered = false;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o && !covered; o = modelwalk::NextObject(o))
        covered = IsCoveredByEmotions(m_user, o);
    if (!covered)
        return true;
    char question[1024];
    std::snprintf(question, sizeof question, LoadResStringDefault(6260, "%s"), "4");
    if (AskQuestion(question, 1638, 1940, MB_ICONEXCLAMATION) != 1)
        return false;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o;) {
        PlayListEntry* next = modelwalk::NextObject(o);
        // Tested again for each object, so those outside the emotion range remain on the track.
        if (IsCoveredByEmotions(m_user, o))
            DeleteObjectFromTrack(track, o);
        o = next;
    }
    RedrawArrangement(m_user, 0);
    return true;
}

void CECAWrapper::RemoveComposedObjectsNamed(const SECARenderRecord* record) {
    if (!m_user || !record)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(m_user); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o;) {
            PlayListEntry* next = modelwalk::NextObject(o);
            if (IsMusic(o) && SourceFileName(o) == record->name)
                DiscardObject(t, o);
            o = next;
        }
}

void CECAWrapper::SetEmotionMarkerColours(const COLORREF* colours, int count) {
    SetEmotionMarkerColourTable(colours, count);
}

// Reports the use as style, emotion, start and end joined by dots, for example
// "Style.Emotion.00:00:10:00.00:00:25:12". Without an arrangement or a sample rate both times stay
// empty; longer texts are cut at 199 characters.
void CECAWrapper::CountStyleUse(const char* style, const char* emotion, int32_t start, int32_t end) {
    char from[32] = {}, to[32] = {};
    if (m_user && m_user->pi_Periods > 0) {
        int32_t h, m, s, f;
        SplitVipTimecode(m_user, start, &h, &m, &s, &f);
        std::snprintf(from, sizeof from, "%02d:%02d:%02d:%02d", h, m, s, f);
        SplitVipTimecode(m_user, end, &h, &m, &s, &f);
        std::snprintf(to, sizeof to, "%02d:%02d:%02d:%02d", h, m, s, f);
    }
    char text[200];
    std::snprintf(text, sizeof text, "%s.%s.%s.%s", style ? style : "", emotion ? emotion : "", from, to);
    ImportCountUsage("CADENZO", text);
}

// Ends the composer's work on the arrangement, with the music kept or dropped. The emotion markers
// and the music marks go in both cases, so kept pieces become ordinary objects that later searches
// no longer find.
void CECAWrapper::RevertComposition(bool keep) {
    if (!m_user || !IsOpenArrangement(m_user))
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(m_user); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!keep && IsMusic(o)) {
                const std::string path = SourcePath(o);
                // Only remembered here: the objects go when the undo state is restored below, the
                // files when the wrapper is destroyed.
                if (!path.empty())
                    m_discarded.push_back(path);
            }
            o->ple_Flags2 &= ~PLE2_COMPOSED_MUSIC;
        }
    RemoveAllEmotionMarkers(m_user);
    if (m_undoCopy) {
        // Releases the hold that the constructor put on this state, whichever way the composition
        // ends.
        m_undoCopy->pi_StateFlags &= ~PI_STATE_UNDO_IN_USE;
        if (keep) {
            // The music is one step of the history after the state the composer opened on.
            IncProjektChangeCount(m_user);
            PushUndoProjekt(m_user);
        } else {
            RestoreUndoProjekt(m_user, m_undoCopy);
            RedrawArrangement(m_user, 0);
        }
    }
    // With the copy forgotten, a second call can neither restore nor push a state again.
    m_undoCopy = nullptr;
}
