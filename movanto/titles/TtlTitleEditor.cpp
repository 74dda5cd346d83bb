// The title command and the title editor's opener.
#include "titles/TtlTitleEditor.h"

#include "titles/TitleFiles.h"
#include "titles/TitleObjects.h"
#include "titles/TitlePlacement.h"
#include "titles/TitleRender.h"
#include "titles/TitleText.h"
#include "titles/TitleRecord.h"
#include "titles/TtlVideoTitle.h"

#include "audio/Playback.h"
#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ArrangementEditing.h"
#include "model/Snapping.h"
#include "objects/ObjectOperations.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "model/EffectParams.h"
#include "model/FileImport.h"
#include "model/EffectPointsServices.h"
#include "model/ImportTrackRules.h"
#include "model/ModelFileServices.h"
#include "model/ViewServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/TrackQueries.h"
#include "model/ProjektConstruction.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetCommands.h"
#include "project/EffectPresetFiles.h"
#include "project/ProjectFileHelpers.h"
#include "project/TitlePresetCommands.h"
#include "shell/UsageCounters.h"
#include "views/DocCommands.h"

#include <win32/fileapi.h>
#include <win32/richedit.h>
#include <win32/shellfolders.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Both commands lead TitleCommand to EditTitleAt with the same arguments; other ids are passed on
// to the handler that was there before.
constexpr UINT kEditTitleCommand = 33289;
constexpr UINT kEditTitleObjectCommand = 34742;
// Bytes of the object's name that OpenTitleEditor rewrites, terminator included: a longer display
// name is cut to 29 characters.
constexpr size_t kShortTextField = 30;
constexpr char kStandardTitle[] = "title.tfx";
constexpr char kTickerTitle[] = "ticker1.tfx";
constexpr char kCaptionTitle[] = "font example.tfx";
constexpr char kCaptionNeedsPicture[] =
    "Les sous-titres de diaporama peuvent uniquement être créés pour des objets bitmap. Si vous souhaitez créer "
    "un diaporama, utilisez uniquement les objets bitmap, titre et son.";
// Used as a printf format by InsertTitleFileOnTrack, so this text and the resource string that can
// replace it need exactly one %d. The number shown counts from 1: track index 3 reads as "piste
// 4".
constexpr char kTrackOccupied[] =
    "Impossible d'ouvrir l'éditeur de titres : la piste %d contient déjà un objet.";
constexpr char kCannotCreate[] = "Impossible de créer le titre car un objet se trouve déjà dans la piste %d.\n"
                                 "Cette piste est utilisée par défaut pour le titre.";

// newTitle and applyLastStyle describe a single insert or opening. They are raised just before the
// title is read or the editor opened and lowered again right after; left standing, they would make
// the next ordinary edit look like a new title.
TitleEditorSwitches g_switches; // GUI thread only
// The table as it was before RegisterTitleEditor. TitleCommand hands foreign ids to its handler,
// and UnregisterTitleEditor puts that handler back.
DocumentNeighbours g_before{};  // GUI thread only
bool g_registered = false;      // GUI thread only

// Counting is optional: without a counter object the call does nothing.
void CountUse(const char* key) {
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(key, "MODULES", 1, 1, 1);
}

// The title mark sits on the object's sample, not on the object. Null objects and objects without
// a sample count as no title, so callers can pass the result of a failed lookup straight in.
bool IsTitleObject(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & SI_TITLE);
}

// The first title on any track that overlaps the object's time range.
PlayListEntry* FirstTitleBelow(ProjektInfo* a, const PlayListEntry* object) {
    // Touching ends do not overlap. For an object from 1000 to 2000, a title from 500 to 1000 is
    // passed over and one from 500 to 1001 is taken. Tracks are walked in order, so with several
    // matches the one on the earliest track wins.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o != object && IsTitleObject(o) && o->ple_StartZeit < object->ple_EndZeit &&
                o->ple_EndZeit > object->ple_StartZeit)
                return o;
    return nullptr;
}

// Installed in the document's neighbour table in place of the earlier title handler. Ids it does
// not handle itself must still reach that handler, otherwise registering the editor would silence
// the other title commands.
void TitleCommand(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    if (id == kEditTitleCommand || id == kEditTitleObjectCommand) {
        EditTitleAt(object, arrangement);
        return;
    }
    if (g_before.titleCommand)
        g_before.titleCommand(arrangement, object, id);
    else
        NoteAbsentNeighbour("title editor", id);
}

} // namespace

TitleEditorSwitches& GetTitleEditorSwitches() {
    return g_switches;
}

// Runs the editor modally and reports through *object which title the caller may go on using: the
// edited one after OK, null when it was deleted in the dialog, the looked-up original after
// Cancel. True means OK, so true together with a null *object is a valid result.
bool OpenTitleEditor(PlayListEntry** object, ProjektInfo* arrangement) {
    if (!object || !*object || !arrangement)
        return false;
    PlayListEntry* start = *object;
    // The id is taken before the dialog runs, because after Cancel the start pointer may no longer
    // belong to the arrangement and must not be read.
    const int64_t startId = start->ple_ID;
    // The edited title becomes the sole selection before the dialog sees the arrangement.
    DeselectObjectsInRange(arrangement, nullptr, INT32_MIN / 2, INT32_MAX);
    start->ple_Flags |= PLE_SELECTED;
    CWnd* parent = g_switches.parent ? CWnd::FromHandle(g_switches.parent) : AfxGetMainWnd();
    CVideoTitle dialog(parent);
    dialog.InitPrevNext(arrangement, start, SI_TITLE, PREVNEXT_UNDO_MODE, nullptr);
    CountUse("UseTitleEditor");
    if (IsPlayingFlagSet())
        StopPlaybackNow();
    StopTitlePreview();
    const INT_PTR answer = dialog.DoModal();
    // Lowered on both ways out of the dialog, before the answer is looked at, so neither switch
    // outlives this opening.
    g_switches.newTitle = false;
    g_switches.applyLastStyle = false;
    if (answer == IDOK) {
        CountUse("UseTitleEditorOK");
        PlayListEntry* edited = dialog.GetCurrentObject();
        // A title on the same track that carries the being-edited mark takes precedence over the
        // object the dialog names; without such a mark the dialog's object stays.
        if (PlayListEntry* marked = edited ? FindEditedTitle(arrangement, edited) : nullptr)
            edited = marked;
        if (dialog.IsDeleted() && edited) {
            DeleteObjectFromProject(arrangement, edited);
            edited = nullptr;
        } else if (edited) {
            // The field is zeroed first and at most 29 characters are copied, so byte 30 stays the
            // terminator and nothing of a longer earlier name remains behind a shorter one.
            std::memset(edited->ple_Name, 0, kShortTextField);
            std::strncpy(edited->ple_Name, dialog.GetDisplayName().c_str(), kShortTextField - 1);
            edited->ple_Flags |= PLE_CHANGED;
        }
        *object = edited;
        // Reached after a deletion as well as after an edit: both are a change with its own undo
        // step. The Cancel road below neither counts a change nor adds a step.
        ++arrangement->pi_ChangeCount;
        RedrawDirtyTrackViews(arrangement);
        PushUndoProjekt(arrangement);
        return true;
    }
    // Cancel restored the arrangement: the object is looked up again.
    *object = FindObjectById(arrangement, startId);
    RedrawDirtyTrackViews(arrangement);
    return false;
}

namespace {

// A title read from the title file onto the track (-1: the file's default track, the last track
// at most) at the position: with the check, a track that holds an object at the position takes
// none and the message (a format with the track counted from 1) says so.
PlayListEntry* InsertTitleFileOnTrack(ProjektInfo* arrangement, int32_t position, const char* name, bool check,
                                      int32_t track, UINT messageId, const char* message,
                                      uint32_t loadFlags = 0x1103u) {
    // The name is resolved to a full path first; if no title file is found, nothing is touched and
    // no message appears.
    char path[MAX_PATH] = {};
    if (!FindTitleFile(path, name))
        return nullptr;
    if (!arrangement || arrangement->pi_SampleInfoList.count <= 0)
        return nullptr;
    const int32_t last = static_cast<int32_t>(arrangement->pi_SampleInfoList.count) - 1;
    // The index is capped at the last track. In an arrangement of 4 tracks, a file whose default
    // track is 5 lands on index 3. The cap comes before the occupancy check, so the track tested
    // and named in the message is the one the title would go to.
    track = std::min(track < 0 ? GetDefaultTrackForFile(arrangement, path) : track, last);
    if (check && FindObjectAtPosOnTrack(arrangement, position, track)) {
        char text[512];
        std::snprintf(text, sizeof text, LoadResStringDefault(messageId, message), static_cast<int>(track + 1));
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The file import's road for title files: finished there as every title read from one, the
    // editor opened on it unless the load flags have 0x100. While it is read the title is new to
    // the editor, which gives it the last confirmed style.
    const uint32_t flags = loadFlags | ((QueryProgramOptionWord() & 0x10000000u) ? 0x8000u : 0u);
    g_switches.newTitle = g_switches.applyLastStyle = true;
    PlayListEntry* o = LoadFileIntoArrangement(path, nullptr, track, position, arrangement, 2, 1, 0, flags, -1);
    // An editor opened during the load has already lowered both switches. This line covers loads
    // that open none, such as those with 0x100 in the flags.
    g_switches.newTitle = g_switches.applyLastStyle = false;
    if (!modelwalk::IsKind(o, SI_TITLE))
        return nullptr;
    // Callers recognise success by the title record, so a title that came without one gets it
    // here.
    if (!GetTitleRecord(o))
        CreateTitleRecord(o);
    return o;
}

} // namespace

// The insert for program code: the default load flags contain 0x100, so no editor opens, and the
// title is marked as made by the program. A null arrangement stands for the current one.
PlayListEntry* InsertTitleFileAt(ProjektInfo* arrangement, int32_t position, const char* name, bool check,
                                 int32_t track) {
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    // The counter is remembered so that a call which ends without a title record leaves the
    // arrangement's change count as it found it.
    const int32_t changes = arrangement ? arrangement->pi_ChangeCount : 0;
    PlayListEntry* o = InsertTitleFileOnTrack(arrangement, position, name, check, track, IDS_TITLE_CANNOT_CREATE,
                                              kCannotCreate);
    // With keep set, the title just inserted stays the result and is not exchanged for one marked
    // as being edited. It can still come back null if its record asks for removal.
    FinishTitleInsert(&o, arrangement, true);
    if (TitleRecord* r = GetTitleRecord(o))
        r->flags |= TTL_MADE_BY_PROGRAM;
    else if (arrangement)
        arrangement->pi_ChangeCount = changes;
    return o;
}

// The insert for the user: 0x1003 lacks 0x100, so the editor runs while the file is read. The
// result is therefore null not just when the track is occupied, but also when the title was
// removed on closing the editor.
PlayListEntry* InsertDefaultTitle(ProjektInfo* arrangement, int32_t position) {
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    PlayListEntry* o = arrangement ? InsertTitleFileOnTrack(arrangement, position, kStandardTitle, true, -1,
                                                            IDS_TITLE_TRACK_OCCUPIED, kTrackOccupied, 0x1003u)
                                   : nullptr;
    FinishTitleInsert(&o, arrangement, false);
    return o;
}

// Picks what to edit in three steps: the object itself if it is a title, else the first title that
// overlaps it in time, else a new standard title. The new one starts at the object's start, or
// without an object at the left end of the range, never before 0.
bool EditTitleAt(PlayListEntry* object, ProjektInfo* arrangement) {
    if (!arrangement)
        return false;
    PlayListEntry* title = IsTitleObject(object) ? object : object ? FirstTitleBelow(arrangement, object) : nullptr;
    if (!title) {
        // The new title's editor runs as it is read.
        const int32_t at = object ? object->ple_StartZeit : std::max(0, arrangement->RangeInfo.ri_Left);
        return InsertDefaultTitle(arrangement, at) != nullptr;
    }
    const bool ok = OpenTitleEditor(&title, arrangement);
    // Runs after Cancel too, since the edit marks have to go and a title flagged for removal has
    // to be deleted in either case. The answer returned is the editor's own, taken before this.
    FinishTitleInsert(&title, arrangement, false);
    return ok;
}

// Searches just the track that holds the object and returns the first title there with
// TTL_BEING_EDITED, which may be a different one from the object passed in. Null means no mark was
// found, and callers then keep their own pointer.
PlayListEntry* FindEditedTitle(ProjektInfo* arrangement, PlayListEntry* object) {
    SampleInfo* track = arrangement && object ? FindTrackOfObjectIn(arrangement, object) : nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (const TitleRecord* r = IsTitleObject(o) ? GetTitleRecord(o) : nullptr; r && (r->flags & TTL_BEING_EDITED))
            return o;
    return nullptr;
}

// Covers the whole arrangement rather than one track, so no mark is left over for a later
// FindEditedTitle to pick up.
void ClearTitleEditMarks(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (TitleRecord* r = IsTitleObject(o) ? GetTitleRecord(o) : nullptr)
                r->flags &= ~(TTL_MADE_BY_FILE_INFO | TTL_BEING_EDITED);
}

// Closing step after an insert or an edit: settles which title is meant, clears the edit marks and
// carries out a removal the record asks for. *object is null afterwards if the title was deleted.
// Null, non-title or recordless objects are left alone.
void FinishTitleInsert(PlayListEntry** object, ProjektInfo* arrangement, bool keep) {
    if (!object || !IsTitleObject(*object) || !GetTitleRecord(*object) || !arrangement)
        return;
    // This lookup has to come before ClearTitleEditMarks, which wipes the very mark it searches
    // for.
    if (!keep)
        if (PlayListEntry* edited = FindEditedTitle(arrangement, *object))
            *object = edited;
    ClearTitleEditMarks(arrangement);
    PlayListEntry* title = *object;
    if (!(GetTitleRecord(title)->flags & (TTL_REMOVE_ON_CLOSE | TTL_REMOVE_ON_CLOSE2)))
        return;
    // The title goes with the objects linked to it.
    std::vector<PlayListEntry*> removed{title};
    // Link id 0 means not linked; without this test a title without links would take every other
    // unlinked object with it. The objects are collected first and deleted afterwards, because
    // deleting during the walk would pull the current object out from under NextObject.
    if (title->ple_LinkId)
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (o != title && o->ple_LinkId == title->ple_LinkId)
                    removed.push_back(o);
    for (PlayListEntry* o : removed)
        DeleteObjectFromProject(arrangement, o);
    RedrawArrangement(arrangement, 0);
    *object = nullptr;
    ++arrangement->pi_ChangeCount;
    PushUndoProjekt(arrangement);
}

// Moves the object to later tracks when a template spanning several tracks would meet foreign
// objects on the tracks before it. Returns the number of tracks moved, 0 when nothing was in the
// way or the file has no SCOI chunk.
int32_t MakeRoomForTemplateTracks(ProjektInfo* arrangement, PlayListEntry* object, const char* templatePath) {
    if (!arrangement || !object || !templatePath || !HasScoiChunk(templatePath))
        return 0;
    const int32_t span = ReadScoiWord(templatePath, SCOI_TRACK_SPAN);
    const int32_t index = GetTrackIndexOfObject(arrangement, object);
    // A span below 2 needs no track besides the object's own, and a negative index means the
    // object is not in the arrangement.
    if (span < 2 || index < 0)
        return 0;
    int32_t tracks = 0;
    // Walks outwards from the nearest track and stops at the first obstacle. With a span of 3 and
    // an obstacle one track before the object, the move is 3 - 1 = 2, which leaves the obstacle 3
    // tracks away. The limit min(span, index) keeps the track index from going below 0. Objects
    // from the same source file as the title are no obstacle; objects without a file name are.
    for (int32_t d = 1; d <= std::min(span, index) && tracks == 0; ++d)
        for (PlayListEntry* o = modelwalk::FirstObject(GetTrackByIndex(arrangement, index - d)); o;
             o = modelwalk::NextObject(o))
            if (o->ple_StartZeit < object->ple_EndZeit && o->ple_EndZeit > object->ple_StartZeit &&
                (!o->ple_SourceFileName[0] ||
                 strcasecmp(o->ple_SourceFileName, object->ple_SourceFileName) != 0)) {
                tracks = span - d;
                break;
            }
    if (tracks <= 0)
        return 0;
    MoveObjectBy(arrangement, 0, tracks, object, 0);
    return tracks;
}

// Takes a copy of the title's record and text before the length changes, for Apply to put back
// after the template was reloaded. For anything but a title with a record, m_kept is not set and
// Apply refuses.
SetTitleLengthKeepingTemplate::SetTitleLengthKeepingTemplate(ProjektInfo* arrangement, PlayListEntry* title)
    : m_arrangement(arrangement), m_title(title) {
    const TitleRecord* r = IsTitleObject(title) ? GetTitleRecord(title) : nullptr;
    if (!r)
        return;
    m_objectFile = title->ple_SourceFileName[0] && HasScoiChunk(title->ple_SourceFileName);
    m_record = *r;
    // The struct copy brought along the title's own text pointer. It is cleared before the text is
    // set, otherwise the destructor's FreeTitleRecordText would free text that the title still
    // uses.
    m_record.rtf = nullptr;
    m_record.rtfLength = 0;
    m_kept = SetTitleRecordText(&m_record, r->rtf, r->rtf ? r->rtfLength : 0);
}

SetTitleLengthKeepingTemplate::~SetTitleLengthKeepingTemplate() {
    FreeTitleRecordText(&m_record);
}

// The order matters: new length first, then the reload from the object's file, then the kept text
// and look over whatever the reload brought in. Returns false for a length of 0 or less, with the
// title unchanged.
bool SetTitleLengthKeepingTemplate::Apply(int32_t length) {
    if (!m_kept || !m_title || length <= 0)
        return false;
    PlayListEntry* o = m_title;
    // Keeps the end time within 32 bits: a title starting at 2147483000 gets at most 647, whatever
    // length was asked for.
    length = std::min(length, INT32_MAX - o->ple_StartZeit);
    o->ple_EndZeit = o->ple_StartZeit + length;
    o->ple_EndSample = o->ple_StartSample + length;
    // Titles whose file has a SCOI chunk go back to that file's default track and are loaded from
    // it again; others keep their track and skip the reload.
    if (m_objectFile && m_arrangement) {
        const int32_t track = GetTrackIndexOfObject(m_arrangement, o);
        const int32_t wanted = GetDefaultTrackForFile(m_arrangement, o->ple_SourceFileName);
        if (track >= 0 && wanted >= 0 && track != wanted)
            MoveObjectBy(m_arrangement, 0, wanted - track, o, 0);
        char path[MAX_PATH] = {};
        SafeStrCopy(path, o->ple_SourceFileName, MAX_PATH);
        LoadTitleOrClipPreset(o, path, 1, 0, 0);
    }
    // Fetched after the reload, not before it, as loading a preset may give the object another
    // record.
    TitleRecord* r = GetTitleRecord(o);
    if (!r && !CreateTitleRecord(o))
        return false;
    r = GetTitleRecord(o);
    if (!SetTitleRecordText(r, m_record.rtf, m_record.rtfLength))
        return false;
    // The fields are copied one by one on purpose. Assigning the whole struct would make the title
    // share m_record's text, which the destructor frees.
    r->size = kTitleRecordFileSize;
    std::memcpy(r->kept16, m_record.kept16, sizeof r->kept16);
    r->monitorHeight = m_record.monitorHeight;
    r->monitorWidth = m_record.monitorWidth;
    r->flags = m_record.flags;
    r->oldPosX = m_record.oldPosX;
    r->oldPosY = m_record.oldPosY;
    r->shadowColour = m_record.shadowColour;
    r->shadowY = m_record.shadowY;
    r->shadowX = m_record.shadowX;
    r->outlineColour = m_record.outlineColour;
    r->outlineWidth = m_record.outlineWidth;
    r->outlineFilled = m_record.outlineFilled;
    r->colour3D = m_record.colour3D;
    r->depth3DY = m_record.depth3DY;
    r->depth3DX = m_record.depth3DX;
    InvalidatePLEBitmapCache(o, PLE_BITMAPS_ALL);
    return true;
}

// Stops a moving title whose text is larger than the title area along its direction of movement,
// and centres it. Returns true just when it changed something, which the ticker code uses to
// correct its own position.
bool StopTitleOutgrowingItsArea(PlayListEntry* title, HWND edit, ProjektInfo* arrangement) {
    if (!title || !edit)
        return false;
    // The extent of the characters against the title area of the formatting rectangle.
    RECT bounds, format{}, area;
    GetTitleTextBounds(&bounds, edit);
    ::SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    GetTitleSafeRect(&area, arrangement, format);
    const uint32_t motion = title->ple_TitleMotion;
    // Size counts only on an axis the title moves along. With an area 400 high, a text 450 high is
    // too tall when it moves vertically, but passes when it moves just sideways; a text of exactly
    // 400 fits.
    const bool tooTall = (motion & PLE_TITLE_MOVES_Y) && bounds.bottom - bounds.top > area.bottom - area.top;
    const bool tooWide = (motion & PLE_TITLE_MOVES_X) && bounds.right - bounds.left > area.right - area.left;
    if (!tooTall && !tooWide)
        return false;
    // Motion is cleared before layout, alignment and position are set, so the title ends up as a
    // still one in the middle, at 0.5 on both axes.
    title->ple_TitleMotion = 0;
    SetTitleEditLayout(edit, arrangement, true);
    SetTitleAlignment(edit, PFA_CENTER);
    SetTitlePosX(title, 0.5f);
    SetTitlePosY(title, 0.5f);
    return true;
}

// Builds a title from a template without opening the editor and puts the text in through the
// shared edit control. The track is not checked for other objects. If no edit control is to be
// had, the title is returned with the template's own text.
PlayListEntry* CreateTitleFromText(ProjektInfo* arrangement, const char* text, const char* templateName,
                                   int32_t position) {
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    if (!arrangement || !text)
        return nullptr;
    PlayListEntry* o = InsertTitleFileOnTrack(arrangement, position, templateName ? templateName : kStandardTitle,
                                              false, -1, IDS_TITLE_CANNOT_CREATE, kCannotCreate);
    TitleRecord* r = GetTitleRecord(o);
    HWND edit = r ? GetSharedTitleEdit(o) : nullptr;
    if (!edit)
        return o;
    // The template's text is loaded first so that the edit control holds its formatting when the
    // words are replaced. The size test needs the new text, and storing comes last so that a
    // layout changed by that test is saved too.
    LoadTitleText(o, edit);
    SetTitleEditLayout(edit, arrangement, !(o->ple_TitleMotion & PLE_TITLE_MOVES_X));
    ReplaceTitleText(edit, text, true);
    StopTitleOutgrowingItsArea(o, edit, arrangement);
    StoreTitleText(o, edit);
    r->flags |= TTL_MADE_BY_PROGRAM;
    InvalidatePLEBitmapCache(o, PLE_BITMAPS_ALL);
    return o;
}

PlayListEntry* AddPictureCaption(ProjektInfo* arrangement) {
    if (!arrangement)
        arrangement = GetCurrentArrangement();
    PlayListEntry* picture = arrangement ? GetCurrentObject(arrangement) : nullptr;
    int selected = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            selected += (o->ple_Flags & PLE_SELECTED) ? 1 : 0;
    const bool isPicture = picture && picture->ple_Sample && (picture->ple_Sample->si_Flags & SI_PICTURE) &&
                           !(picture->ple_Sample->si_Flags & SI_TITLE);
    // The current object must be a picture and at the same time the sole selected object: with a
    // second one selected the count is 2 and the message appears. A sample that also carries the
    // title flag does not pass as a picture.
    if (!isPicture || !(picture->ple_Flags & PLE_SELECTED) || selected != 1) {
        ShowMessage(LoadResStringDefault(IDS_TITLE_CAPTION_NEEDS_PICTURE, kCaptionNeedsPicture),
                    MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    // The caption goes on its own track above the picture, the title's default one.
    PlayListEntry* title = InsertTitleFileOnTrack(arrangement, picture->ple_StartZeit, kCaptionTitle, false, -1,
                                                  IDS_TITLE_CANNOT_CREATE, kCannotCreate);
    const TitleRecord* r = GetTitleRecord(title);
    if (!r)
        return nullptr;
    // A caption without motion ends with the picture; a moving one gets its end from its speed
    // below.
    int64_t end = picture->ple_EndZeit;
    if (title->ple_TitleMotion != 0) {
        SIZE original{};
        GetPLEOriginalSize(&original, picture);
        RECT out{};
        GetPLEOutputRect(&out, picture, picture->ple_FXFlags, original, 0);
        // The caption's own movement decides which extent of the picture it runs over (a
        // picture never moves: its word would always pick the height and the vertical step).
        const bool across = (title->ple_TitleMotion & PLE_TITLE_MOVES_X) != 0;
        const int64_t e = across ? out.right - out.left : out.bottom - out.top;
        // The step is the divisor in the next line, so a step of 0 is raised to 1.
        const int64_t step = std::max<int64_t>(1, across ? r->moveStepX : r->moveStepY);
        // Four times the extent divided by the step, at least 4 frames. For an extent of 576 and a
        // step of 2 this gives 1152 frames, multiplied by the frame length below. The sums run in
        // 64 bits and the end is capped at INT32_MAX.
        const int64_t frames = std::max<int64_t>(e * 4 / step, 4);
        end = std::min<int64_t>(title->ple_StartZeit + frames * std::max(1, GetFrameLength(arrangement)), INT32_MAX);
        // The picture is lengthened when the caption needs more time, but not shortened: a faster
        // caption simply ends before it. Its sample end grows by the same amount as its time end.
        if (picture->ple_EndZeit < end) {
            picture->ple_EndSample += static_cast<int32_t>(end - picture->ple_EndZeit);
            picture->ple_EndZeit = static_cast<int32_t>(end);
        }
    }
    title->ple_EndZeit = static_cast<int32_t>(end);
    title->ple_EndSample = title->ple_StartSample + (title->ple_EndZeit - title->ple_StartZeit);
    picture->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
    title->ple_Flags |= PLE_SELECTED | PLE_CHANGED;
    GroupObjects({picture, title});
    ++arrangement->pi_ChangeCount;
    RedrawDirtyTrackViews(arrangement);
    return title;
}

int CreateTickerTitle(PlayListEntry* object, uint32_t extraFlags) {
    // The video engine has no built-in text effect to supply a text yet: no ticker.
    (void)object, (void)extraFlags;
    return 0;
}

// Makes a ticker over the object's time range and returns 1, or 0 without one. An object that
// already has a title anywhere in its range gets no second one, so repeated calls do not pile up
// tickers.
int CreateTickerTitleFrom(PlayListEntry* object, uint32_t extraFlags, const char* text, TickerTextFormat format,
                          TickerPlacement placement) {
    ProjektInfo* a = object ? FindArrangementOfObject(object) : nullptr;
    if (!a || !text || !*text || FirstTitleBelow(a, object))
        return 0;
    // An invalid placement is not an error; it falls back to automatic.
    if (!placement.Valid())
        placement.automatic = 1;
    PlayListEntry* title = InsertTitleFileOnTrack(a, object->ple_StartZeit, kTickerTitle, false, -1,
                                                  IDS_TITLE_CANNOT_CREATE, kCannotCreate);
    TitleRecord* r = GetTitleRecord(title);
    HWND edit = r ? GetSharedTitleEdit(title) : nullptr;
    if (!edit)
        return 0;
    LoadTitleText(title, edit);
    SetTitleEditLayout(edit, a, !(title->ple_TitleMotion & PLE_TITLE_MOVES_X));
    // At most 1024 bytes are read, so a longer or unterminated text is cut there. The line break
    // is added on top of that.
    std::string line(text, strnlen(text, 1024));
    line += "\n";
    ReplaceTitleText(edit, line.c_str(), false);
    CHARFORMAT2A cf = GetTitleCharFormat(edit, SCF_ALL);
    // The mask names the attributes to be written. Height and font name stay as read from the
    // control when the format leaves them empty, so the template's values survive.
    cf.dwMask = CFM_FACE | CFM_COLOR | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    cf.dwEffects = format.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    cf.crTextColor = format.colour;
    if (format.height > 0)
        cf.yHeight = format.height;
    if (format.fontName[0])
        std::snprintf(cf.szFaceName, sizeof cf.szFaceName, "%.*s", static_cast<int>(sizeof format.fontName),
                      format.fontName);
    SetTitleCharFormat(edit, SCF_ALL, cf);
    // The background opposite to the text.
    const uint32_t backgrounds = TTL_OBJ_BLACK_BACKGROUND | TTL_OBJ_WHITE_BACKGROUND;
    // Just pure white and pure black text force a background. Any other colour, even 0xFFFFFE,
    // keeps the flags the template brought.
    if ((format.colour & 0xFFFFFF) == 0xFFFFFF)
        title->ple_Flags = (title->ple_Flags & ~backgrounds) | TTL_OBJ_BLACK_BACKGROUND;
    else if ((format.colour & 0xFFFFFF) == 0)
        title->ple_Flags = (title->ple_Flags & ~backgrounds) | TTL_OBJ_WHITE_BACKGROUND;
    TickerLimits limits;
    // The limits are measured once here, with text and font already in place, and serve both
    // placing calls below. The text is stored after the size test and before the placing.
    FitTickerText(&limits, edit, &placement, &format, object, a);
    // A text too long to run across the title area stands still, centred in the middle.
    if (StopTitleOutgrowingItsArea(title, edit, a))
        format.x = 0.5;
    StoreTitleText(title, edit);
    PlaceTickerX(title, object, a, format, placement, limits);
    PlaceTickerY(title, object, a, format, placement, limits);
    if (format.shadow) {
        r->shadowColour = format.shadowColour;
        r->shadowX = format.shadowX;
        r->shadowY = format.shadowY;
    } else {
        // Without a shadow, the template's values are overwritten with colour 0 and an offset of 1
        // each way, so none of its own shadow settings remain.
        r->shadowColour = 0;
        r->shadowX = r->shadowY = 1;
    }
    r->flags &= ~TTL_OUTLINE;
    r->outlineColour = 0;
    r->outlineWidth = 0;
    r->outlineFilled = 1;
    r->flags |= TTL_MADE_BY_PROGRAM;
    title->ple_Flags |= extraFlags;
    InvalidatePLEBitmapCache(title, PLE_BITMAPS_ALL);
    return 1;
}

void RegisterTitleEditor() {
    // A second registration would save TitleCommand itself as the earlier handler, and a foreign
    // id would then call it without end.
    if (g_registered)
        return;
    // Without a title folder of the content folder or the configuration, the templates shipped
    // with the program's data stand in.
    char folder[MAX_PATH] = {};
    GetEffectPresetFolder(PresetFolder::Title, folder, MAX_PATH);
    if (!*folder) {
        const std::string shipped = win32::ProgramDataFolder() + "/Titles/standard/";
        const DWORD a = GetFileAttributesA(shipped.c_str());
        // The shipped folder is set just when it exists as a directory; otherwise the setting
        // stays empty.
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            SetEffectPresetFolder(PresetFolder::Title, shipped.c_str());
    }
    g_before = GetDocumentNeighbours();
    DocumentNeighbours n = g_before;
    n.titleCommand = &TitleCommand;
    SetDocumentNeighbourServices(&n);
    g_registered = true;
}

void UnregisterTitleEditor() {
    if (!g_registered)
        return;
    // Starts from the current table instead of restoring g_before whole, so entries that others
    // changed since registration are kept.
    DocumentNeighbours n = GetDocumentNeighbours();
    n.titleCommand = g_before.titleCommand;
    SetDocumentNeighbourServices(&n);
    g_registered = false;
}

// Applies a title file to an existing object. Returns 0 for a file that is not taken, 1 after
// loading, and 2 when the file would be taken but no object was given, which lets a caller ask
// without changing anything.
int InsertTitleFile(PlayListEntry* object, const char* path, uint32_t importFlags) {
    if (!path)
        return 0;
    TraceLog("Filename: %s\n", path);
    if (object)
        TraceLog("PLE:\t\t %s\n", object->ple_PI ? object->ple_PI->pi_FileName : "");
    // Both tests are needed: kind 2 also includes ".cfx" files, which are turned away here.
    if (GetTitleFileKind(path) != 2 || !HasExtension(path, ".tfx"))
        return 0;
    if (!object)
        return 2;
    // Bit 1 of the import flags suppresses redrawing, both inside the load and for the arrangement
    // afterwards.
    const bool redraw = !(importFlags & 1u);
    LoadTitleOrClipPreset(object, path, 1, redraw ? 1 : 0, (importFlags & 0x10000000u) ? 0x8000u : 0u);
    if (redraw)
        RedrawArrangement(GetCurrentArrangement(), 0);
    return 1;
}

// Last step for a title read from a file: sets the flags that depend on settings and opens the
// editor if asked. Callers must go on with the returned pointer, as the editor may have exchanged
// the title or removed it, which gives null.
PlayListEntry* FinishLoadedTitle(PlayListEntry* title, ProjektInfo* arrangement, bool edit) {
    if (!title || !arrangement)
        return title;
    if (TitleRecord* r = GetTitleRecord(title)) {
        const bool highResolution = (CNelk4App::ReadSettingInt("system", "defsettings", 1) & 1) != 0;
        // Both bits are cleared before the resolution bit is set anew, so values stored in the
        // file do not count. InsertTitleFileAt sets the made-by-program mark again after the load.
        r->flags = (r->flags & ~(TTL_HIGH_RESOLUTION | TTL_MADE_BY_PROGRAM)) |
                   (highResolution ? TTL_HIGH_RESOLUTION : 0u);
    }
    // The bit is set or cleared explicitly, so the title follows the arrangement even if the file
    // brought a different state.
    if (arrangement->pi_Flags2 & PI2_ANTICROP_TITLES)
        title->ple_FXActive.AtomicSetBit(RFX_ANTI_CROPPING);
    else
        title->ple_FXActive.AtomicClearBit(RFX_ANTI_CROPPING);
    if (!edit)
        return title;
    // The title is new to the user: Cancel takes it away again, as with the title command.
    GetTitleEditorSwitches().newTitle = true;
    OpenTitleEditor(&title, arrangement);
    FinishTitleInsert(&title, arrangement, false);
    return title;
}

// Changes just these two entries in a copy of the service table and hands it back, leaving the
// other services as they are. Switching off sets both to null.
void RegisterTitleFileImport(bool on) {
    TModelFileServices services = ModelFileServices();
    services.applyTitleFile = on ? &InsertTitleFile : nullptr;
    services.finishLoadedTitle = on ? &FinishLoadedTitle : nullptr;
    SetModelFileServices(&services);
}
