// The document's video-effect commands: copying one object's video effects to a clipboard and
// pasting them on the selection, spreading the current object's effects over the arrangement or
// the rest of its track, and effect files dropped on a multiple selection.
#pragma once

#include "model/Forward.h"

#include <cstdint>

class CVideoEffects;

// The effect sets themselves belong to the project-file code, which registers these. Without
// them nothing is copied or added (the operations answer false or 0).
struct VideoEffectSetServices {
    // The object's effect set (a new one the caller destroys), or null when it has none.
    CVideoEffects* (*readObjectEffects)(const PlayListEntry* object);
    CVideoEffects* (*copyEffects)(const CVideoEffects* set);
    // Adds the set's effects to the object (merging the effects that are set).
    void (*addToObject)(const CVideoEffects* set, PlayListEntry* object);
    void (*destroyEffects)(CVideoEffects* set);
};
void SetVideoEffectSetServices(const VideoEffectSetServices* services); // null: none
// The registered services (all null without them).
const VideoEffectSetServices& GetVideoEffectSetServices();

// For a video or picture object: its set becomes the clipboard (the previous one destroyed).
// True when the clipboard took a set.
bool CopyVideoEffects(PlayListEntry* object);
// The clipboard set added to every selected video or picture object; the number of objects.
int32_t PasteVideoEffects(ProjektInfo* arrangement);
// The current object's set added to every visual object of the arrangement, or to those behind
// it on its track, with one undo step; the number of objects (-1: nothing to spread).
int32_t ApplyVideoEffectsToAll(ProjektInfo* arrangement);
int32_t ApplyVideoEffectsToFollowing(ProjektInfo* arrangement);
// Whether the spreading reaches another object: a visual current object, and a visual object
// behind it on its track (followingOnly) or anywhere else in the arrangement.
bool CanSpreadVideoEffects(ProjektInfo* arrangement, bool followingOnly);
bool HasVideoEffectClipboard();
// At program end.
void FreeVideoEffectClipboard();

// An existing ".IFX" or ".CFX" file (visual objects) or ".AFX" or ".3FX" file (audio objects)
// dropped on each fitting selected object of the current arrangement, after one question when
// ask is set. False with at most one fitting object (the caller takes the single one itself), for
// another file, or when the answer is the current object only.
bool ApplyEffectFileToSelection(const char* path, bool ask);
// A drop on a selected object of the file's kind: ApplyEffectFileToSelection with the question.
bool DropEffectFileOnObject(const char* path, int32_t position, int32_t track);

#define IDS_APPLY_TO_ALL_SELECTED 4266
#define IDS_APPLY_TO_CURRENT_ONLY 4267
#define IDS_APPLY_EFFECT_FILE_TO_SELECTION 8243
