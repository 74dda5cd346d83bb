// In and out points of the previewed file: setting them, going to them, playing the range
// between them, saving the range as a take file and taking it into the arrangement (by the
// arranger's insert mode, or into the object slot the media explorer prepared). The in and out
// points of the one file last marked are remembered. GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <cstdint>


// One remembered file: the name (cut to 259 characters), its in and out points and a further
// value that is always 0.
struct _tInOutPointCacheZavirData {
    char name[260];
    int32_t inPoint;
    int32_t outPoint;
    int32_t extra;
};

// Null or unknown names find nothing. Outputs may be null.
bool InOutCacheLookup(const char* fileName, int32_t* in, int32_t* out, int32_t* extra);
// Keeps the values of the record of that name, replaces those given, and makes it the only one.
void InOutCacheStore(const char* fileName, const int32_t* in, const int32_t* out, const int32_t* extra);
void InOutCacheClear();
bool InOutCacheIsEmpty();

// The range handed to the take writer and to the arrangement.
struct PreviewRangeRecord {
    char name[64];              // "Take"
    SampleInfo* sourceSample;   // the source sample of a video arrangement's video object
    ProjektInfo* sourceProject; // otherwise the preview project
    int32_t sourceLength;
    int32_t length;
    int32_t rangeStart; // in point
    int32_t rangeEnd;   // out point
    uint32_t colour;          // 0x323232
    uint32_t takeValue;       // 0x6E0000, handed to the take writer unchanged
    ProjektInfo* fileProject; // the open project of the source file, or null
    char folder[260];         // where the source file lies
    char fileName[260];
};

bool SetPreviewInPoint();
bool SetPreviewOutPoint();
bool GoToPreviewInPoint();
bool GoToPreviewOutPoint();
bool PlayPreviewInOut();
// A new take of the whole project: everything cleared, the name "Take", in 0 and out at the
// project's length, grey 0x323232.
void InitTakeRecord(PreviewRangeRecord* record, ProjektInfo* project);
// False only for a video arrangement without a video object.
bool FillPreviewRangeRecord(PreviewRangeRecord* record, ProjektInfo* previewProject);
bool SavePreviewTake();
bool TakePreviewIntoArrangement();
// True when the replace target took the range; false sends the take the insert-mode way.
bool TakePreviewToReplaceTarget(const char* path, int32_t rangeStart, int32_t rangeEnd);

// The first and the last object of the linked group the object belongs to (its neighbours on the
// track with the same group number); null when it has no group.
PlayListEntry* FirstObjectOfGroup(PlayListEntry* object);
PlayListEntry* LastObjectOfGroup(PlayListEntry* object);

// The replace target set by the media explorer's replace-from-preview action.
void SetReplaceTarget(ProjektInfo* arrangement, int32_t position, int32_t track);
bool GetReplaceTarget(ProjektInfo** arrangement, int32_t* position, int32_t* track);
// Clears it; when a target was set and the video monitor exists, posts WM_COMMAND 35194 to it.
void ClearReplaceTarget();

#define ID_MONITOR_REPLACE_TARGET_CLEARED 35194

struct IAddFileToArrangement;
// Where the replace strategy comes from (the model's add-file factory unless replaced; null puts
// it back).
void SetReplaceStrategyFactory(long (*factory)(IAddFileToArrangement** strategy));
