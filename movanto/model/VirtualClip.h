// The virtual clip: a private, never shown arrangement that carries files, sections of projects
// and the marked ranges of other arrangements on their way into a real arrangement, and the
// placements that bring its content there (paste, insert, insert a range, overwrite, replace).
// GUI thread; only the use count is changed with interlocked operations.
#pragma once

#include "model/AddFileToArrangement.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The clip arrangement is made on first use and closed when the last use is given back.
struct CVirtClip {
    CVirtClip() = default;
    CVirtClip(const CVirtClip&) = delete;
    CVirtClip& operator=(const CVirtClip&) = delete;

    // The clip arrangement, made when there is none (null when it cannot be made).
    ProjektInfo* GetClipArrangement();
    // Loads the file into the clip on the track at the position; the new object or null. Takes
    // one use.
    PlayListEntry* LoadFile(const char* path, int32_t position, int32_t track, uint32_t loaderFlags);
    // LoadFile, then the object trimmed to the file range. E_INVALIDARG for a range whose start is
    // at or behind its end, E_FAIL when no object was made.
    HRESULT AddFile(const AddFileRange& file, int32_t position, int32_t track, uint32_t loaderFlags);
    // Every file behind the clip's last object on track 0: 0 all, 1 some, E_FAIL none,
    // E_INVALIDARG for an empty list.
    HRESULT AddFiles(const AddFileList& files);
    // The marked ranges of the open listed arrangements, pasted one behind the other; 0 when any
    // contributed. E_FAIL when the clip is missing or not empty.
    HRESULT AddArrangements(const AddArrangementList& arrangements);
    // A copy of the object behind the clip's last object on the first track, its start edge at
    // from (on the frame raster) and looped up to the length to - from when that is longer.
    HRESULT AddObjectSection(PlayListEntry* object, int32_t from, int32_t to);
    // Last used track - first used track + 1; 0 without a clip or without objects.
    int32_t GetTrackSpan();
    // The end of the clip's last object less the start of its first; 0 when empty.
    int32_t GetLength();
    void AddUse();
    // Drops one use; at 0 the clip is closed.
    void Release();
    // Closes the clip arrangement (logged when it stays open); the use count becomes 0.
    void Close();

    // Preparing the clip for a template placeholder (every clip object): a reference to the
    // object's description, first replaced by a filled copy when it is not filled yet.
    void AttachPlaceholder(PlayListEntry* object);
    // The object's video effects added, fades left as they are.
    void ApplyVideoEffectsOf(PlayListEntry* object);
    // The pictures cropped to the aspect ratio of the object's description (0.1..10, else none).
    void FitToPlaceholderAspect(PlayListEntry* object);
    // The clip's objects moved (not copied) into the target from the track on, the first one to
    // start at the position; paste-locked target tracks are passed over. The target's size stays.
    HRESULT MoveInto(ProjektInfo* target, int32_t position, int32_t track);

    LONG m_useCount = 0;
    ProjektInfo* m_clip = nullptr;
    ProjektInfo* m_model = nullptr; // always null: the clip takes the current arrangement's shape

private:
    // The clip's own name: a clip closed by someone else is never taken for another arrangement
    // that comes to lie at its address.
    bool IsOwnClipOpen() const;
    std::string m_name;
};

// The placements: (clip, target, position, track index, flags); each takes one use of the clip
// and gives it back.
typedef HRESULT (*VirtClipPlacement)(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                     uint32_t flags);

namespace virtclip {
// The clip's tracks copied to the target from the track on (paste-locked target tracks are passed
// over, each still taking a clip track), starts moved by the position.
HRESULT PasteInto(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags);
// The append rule for clips of several tracks, then PasteInto.
HRESULT PasteAtPosition(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                        uint32_t flags);
// A gap of the clip's length opened on all tracks, then pasted.
HRESULT InsertRange(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags);
// A gap opened on the tracks the clip covers (linked: with the tracks bound to them), then pasted.
// 1 (logged) for an empty clip.
HRESULT InsertTracks(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, int linked);
// The clip's span cleared on the covered tracks, then pasted. 1 (logged) for an empty clip.
HRESULT Overwrite(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags);
// Replaces the object found at the position, or pastes when there is none.
HRESULT ReplaceAt(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags);
// Replaces the old object (with its audio or video partner) by the clip's first object.
HRESULT Replace(CVirtClip* clip, PlayListEntry* oldObject, SampleInfo* oldTrack, ProjektInfo* target,
                uint32_t flags);
} // namespace virtclip

// The clip receives the monitor's section of a project (and its audio project on track 1).
HRESULT AddFilesToClip(CVirtClip* clip, const AddSourceRange& range);

// 0 found, 1 none; E_INVALIDARG without object out or for a negative position; E_FAIL without
// such a track or, unless the position is an object index (0x80), for an empty clip.
HRESULT FindObjectToReplace(CVirtClip* clip, PlayListEntry** object, SampleInfo** track, ProjektInfo* target,
                            int32_t position, int32_t trackIndex, uint32_t flags);
// Brings the clip's new object to the old start and fits its end (see the replace placement).
void PlaceReplacement(PlayListEntry* newObject, SampleInfo* clipTrack, PlayListEntry* newPartner,
                      CVirtClip* clip, ProjektInfo* target, SampleInfo* targetTrack, int32_t oldStart,
                      int32_t oldEnd, bool ripple);
// Replaces the first object with the clip's material, then every further object (the same
// source file with flag 0x2, else the next selected one), loading the material again for each.
// 0 after the first success, E_FAIL when the first replacement failed.
HRESULT ReplaceSelectedObjects(CVirtClip* clip, PlayListEntry* first, SampleInfo* track, ProjektInfo* target,
                               uint32_t flags);
// Loads the file into the clip at the object's start and replaces the object; finishes the edit.
HRESULT ReplaceObjectWithFile(CVirtClip* clip, PlayListEntry* object, SampleInfo* track, ProjektInfo* target,
                              const AddFileRange& file, uint32_t flags);

// The path of the object's project (folder and file name); empty without a project.
std::string GetObjectSourcePath(const PlayListEntry* object);
// The first object, tracks and objects in order, whose source path equals the path (no case).
PlayListEntry* FindObjectWithSourcePath(ProjektInfo* arrangement, const char* path, SampleInfo** track,
                                        const PlayListEntry* after = nullptr);
// The first draw mode that is not storyboard-type and has the default bit; else the last that is
// not storyboard-type; else 0.
int32_t GetDefaultDrawMode();

// The source of the clips' GUIDs (CoCreateGuid; null: that again). A failing source gives the
// fixed name with the running number.
typedef HRESULT (*ClipGuidSource)(GUID* guid);
void SetClipGuidSource(ClipGuidSource source);
// The clip file name for a GUID (null: the fixed one) and a running number.
std::string MakeClipFileName(const GUID* guid, uint32_t number);
// The import flags of a file's kind: 160 for the style wizard's files, else 32.
uint32_t GetFileKindLoadFlags(const char* path);

// Template placeholders fill the clip's material into a template arrangement; their subsystem
// registers the two operations. Until it does both answer E_NOTIMPL (logged) and change nothing.
struct TemplatePlaceholderServices {
    HRESULT(*findTemplatePlaceholder)
    (CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track, uint32_t flags);
    HRESULT (*replaceSelectedPlaceholder)(CVirtClip* clip, ProjektInfo* target, uint32_t flags);
};
void SetTemplatePlaceholderServices(const TemplatePlaceholderServices* services); // null: none
HRESULT FindTemplatePlaceholder(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                uint32_t flags);
HRESULT ReplaceSelectedPlaceholder(CVirtClip* clip, ProjektInfo* target, uint32_t flags);
