// The preview of a media file in the video monitor before it is placed in an arrangement: the
// file opened as a wave project of its own (the preview arrangement), its marks snapped to the
// frames of its video, one frame of a video, picture or title painted into the monitor's video
// area, and the end of the preview. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// The preview arrangement while it is still a listed project, else null.
ProjektInfo* GetPreviewVIP();
// Stores the pointer as it is (null allowed); whether it is a listed project.
bool SetPreviewVIP(ProjektInfo* project);
int ClearPreviewVIP();
// An open project of the file, else the file loaded as a new wave project; it becomes the
// preview arrangement (null when loading failed).
ProjektInfo* OpenPreviewProjekt(const char* path, ProjektInfo* reference, void* loaderParameters);
// Forgets the preview arrangement, its start time, the transport's pending file name and the
// monitor's flag, and tells the main frame (0x493); the posting's result.
BOOL EndFilePreview();

// The preview fields of a listed project; 0 (and nothing stored) for any other pointer. The
// marks are snapped to the frames of the project's video (in down, out up); the setters answer
// the previous value.
int32_t SetPreviewMarkIn(ProjektInfo* project, int32_t position);
int32_t SetPreviewMarkOut(ProjektInfo* project, int32_t position);
int32_t GetPreviewMarkIn(ProjektInfo* project);
int32_t GetPreviewMarkOut(ProjektInfo* project);
int32_t SetPreviewPosition(ProjektInfo* project, int32_t position);
int32_t GetPreviewPosition(ProjektInfo* project);

// The frame rate of the project's video source (an arrangement's first video object, a video
// wave project itself). E_INVALIDARG without out value, E_FAIL without reader, or the reader's
// failure; the out value is then unchanged.
HRESULT GetPreviewFrameRate(ProjektInfo* project, double* rate);
// Rounding 0.0: the start of the frame holding the position; 1.0: the next boundary up. The
// position unchanged for a null project or an unknown frame rate.
int32_t SnapPreviewPosToFrame(ProjektInfo* project, int32_t position, double rounding);
// One sample and one millisecond on, unless that reaches the project's range end.
int32_t NextPreviewPosition(ProjektInfo* project, int32_t position);

// The preview's frame at the position painted into the monitor's video area (a video's frame
// through the monitor's display mode); whether a frame was painted or handed on. False without
// project or monitor.
bool DrawPreviewObjectFrame(ProjektInfo* project, int32_t position, PlayListEntry* object);
// The same into any device context and rectangle, by the kind of the project's first sample
// (title, then picture, then video).
bool PaintPreviewObjectFrame(ProjektInfo* project, int32_t position, PlayListEntry* object, HDC dc,
                             const RECT& rect);
// The video project's frame at the position (read by its reader) drawn into the rectangle;
// 0 when painted, a negative result when not.
int32_t PaintAviFrame(ProjektInfo* project, int32_t position, HDC dc, const RECT& rect,
                      PlayListEntry* object);

// The titles' preview player that takes a moving title over (freeing it when the preview ends
// when ownsObject), set by the title code; without it a moving title is not previewed and its
// paint answers false.
using TitlePreviewHook = uintptr_t (*)(PlayListEntry* object, bool ownsObject);
void SetTitlePreviewHook(TitlePreviewHook start); // null: none
// The end of a moving title's preview: four seconds for each multiple of the painted extent
// that the title's output measures in its direction, four at least; the extent is at least 1.
int32_t MovingTitleEnd(int32_t start, int32_t sampleRate, int32_t titleExtent, int32_t paintedExtent);

// The time the media-file preview started (ms, 0 when none) and when it is to stop.
uint32_t GetFilePreviewStartTime();
void SetFilePreviewStartTime(uint32_t ms);
uint32_t GetFilePreviewStopTime();
void SetFilePreviewStopTime(uint32_t ms);

// The monitor's side of the file-preview mark commands (33396 to 33399): the transport's
// command while it is in a file-preview state, else false.
bool MonitorSetPreviewMarkIn();
bool MonitorSetPreviewMarkOut();
bool MonitorGotoPreviewMarkIn();
bool MonitorGotoPreviewMarkOut();
// The mark command of that id (33396 set mark-in, 33397 set mark-out, 33398 and 33399 show
// them); false for any other id.
bool IsFilePreviewMarkCommand(UINT id);
bool RunFilePreviewMarkCommand(UINT id);

// The main frame's preview of a media file: ends a running file preview, opens the file as the
// preview arrangement and shows its first frame in the monitor (a video) or plays its sound
// through the engine from start to end; asked again for the sound that plays, it stops it.
// False when the file cannot be loaded or holds nothing to preview.
bool PlayWave(const char* path);
// The transport's stop forgets the sound last played, so that asking for it again starts it.
void ForgetPlayWaveName();

// The transport's entries of the preview arrangement, its fields, its frames and its times.
void ApplyFilePreviewTransportEntries();
