// Operations on title objects the project files, the model and the title dialogs share: the
// record moved between an object and a stored copy, title settings copied between objects, the
// preview player of title templates; and the registration of the title code with the program.
#pragma once

#include "titles/TitleRecord.h"

#include <cstdint>

// The stored record goes into the object (a record made when it has none): the size, with text
// a copy of the stored text, every other field, the flag word's bits 24-31 staying the object's.
void CopyTitleRecordIn(PlayListEntry* object, const TitleRecord& stored, bool withText);
// The object's record into the stored one (with text its own copy of the object's text, the
// stored record's former text freed). Nothing without a record.
void CopyTitleRecordOut(const PlayListEntry* object, TitleRecord* stored, bool withText);
// Both title objects: the target gets a record of its own with a copy of the source's text and
// the source's settings and positions (effects 6 and 7). The target's former record is freed
// (never the source's).
void CopyTitleSettings(PlayListEntry* target, const PlayListEntry* source);

// The preview player: draws the object's frames into the video output, one per frame period,
// from a thread timer. Asking twice for the same template file stops the preview; the object is
// freed by the player only when it was handed over (ownsObject). 0 without object, else the
// timer id (0 when the preview stopped).
uintptr_t PlayTitlePreview(PlayListEntry* object, bool ownsObject);
void StopTitlePreview();
// The timer's step (also called by tests): the next frame, or the end of the preview.
void StepTitlePreview();
bool IsTitlePreviewRunning();
// The frames the preview has drawn since it started.
int32_t GetTitlePreviewFrameCount();

// The title code's parts of the program: the object copies and frees, the project files' title
// chunks. Unregister removes them again.
void RegisterTitleServices();
void UnregisterTitleServices();
