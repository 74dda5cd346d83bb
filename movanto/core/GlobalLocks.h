// The program-wide critical sections, created at start-up and deleted at exit. They are
// entered through EnterCriticalSectionCounted / LeaveCriticalSectionCounted (SystemInfo.h),
// which record the source file and line.
#pragma once

#include <windows.h>

enum TGlobalLock {
    GL_BITMAP_AND_THUMBNAIL = 0, // bitmaps and thumbnails
    GL_BUILTIN_VIDEO_EFFECTS,    // the built-in video effects
    GL_AVI_READER,
    GL_MP3_READER,
    GL_WEB_STREAM_READER,
    GL_UNUSED,                   // kept: the set has always had eleven members
    GL_OUTPUT_POSITION,          // play position, output mixing, frame cache
    GL_FRAME_CACHE_1,
    GL_FRAME_CACHE_2,
    GL_AUDIO_ENGINE,             // audio output, playback reset, project changes, loading and saving
    GL_VIDEO_CLOCK,
    GL_COUNT
};

// Creates every global critical section (again after DeleteGlobalCriticalSections); true when done.
bool InitGlobalCriticalSections();
void DeleteGlobalCriticalSections();
bool GlobalCriticalSectionsReady();
// The section, or null before start-up and after exit.
CRITICAL_SECTION* GetGlobalCriticalSection(TGlobalLock lock);
