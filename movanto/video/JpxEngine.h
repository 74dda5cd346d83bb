// The binding of the JPEG 2000 engine "WoxJpx.dll" of the component folder: loading it, opening
// picture files through it, the sessions picture projects keep open for their file, the property
// queries of the geometry code, rendering a picture frame through the engine, and the captions
// of the ".jpx" side files. With the program option of JPEG 2000 support off, or without the
// module, every operation finds nothing (null, false, E_FAIL) and pictures show without their
// JPEG 2000 data.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "woxjpx/IJpxEngine.h"

#include <com/unknown.h>
#include <windows.h>

#include <cstdint>
#include <mutex>

// The module's file name in the component folder.
#define JPX_MODULE_NAME "WoxJpx.dll"
// The program option bit that switches the support on.
#define JPX_PROGRAM_OPTION 0x200000u
// Object bits: the bypass group of the JPEG 2000 rendering and the object's own opt-out.
#define JPX_BYPASS_FLAG 0x20000000u
#define JPX_NO_PROCESSING_FLAG 0x8000000u

// The program's option word, registered by the shell (without it the support is off).
void SetJpxOptionQuery(uint32_t (*query)());

// The module, loaded on first use and kept until UnloadJpxModule; null when it cannot be had
// (then it is looked for again on the next call).
HMODULE LoadJpxModule();
// At exit: asks "CanUnloadNow" where present (result ignored), frees the module.
void UnloadJpxModule();
// A new engine of the module ("CreateEngine") with one reference, or null.
IJpxEngine* CreateJpxEngine(HMODULE module);
// Opens the file: E_INVALIDARG for a missing argument; on a failed name the id is closed again.
HRESULT OpenJpxFile(IJpxEngine* engine, JPXFILEID* id, const char* fileName);

// An engine with one open file, kept by a picture project for its picture file.
class CJPXSession : public CUnknown {
public:
    // Takes the engine's reference; the file is closed and the engine released when the last
    // reference goes.
    CJPXSession(IJpxEngine* engine, const JPXFILEID& id);
    ~CJPXSession() override;
    IJpxEngine* Engine() const { return m_engine; }
    const JPXFILEID& FileId() const { return m_id; }
    ULONG AddRef() { return NonDelegatingAddRef(); }
    ULONG Release() { return NonDelegatingRelease(); }
    // Held across a sequence that switches the file's options and back.
    std::mutex& OptionLock() { return m_optionLock; }

private:
    std::mutex m_optionLock;
    IJpxEngine* m_engine;
    JPXFILEID m_id;
};

// A session on the file with one reference, or null (no name, no module or engine, no file).
CJPXSession* CreateJPXSession(const char* fileName);
// The picture project gets a session for its file when it holds none (and the support is on);
// the session goes when the project is freed or ReleaseProjectJPXSession is called.
void AddRefJPXSession(ProjektInfo* project);
void ReleaseProjectJPXSession(ProjektInfo* project);
// The session of the object's project with one more reference, or null.
CJPXSession* GetObjectJPXSession(const PlayListEntry* object);

bool IsJpxSupportEnabled();
// A picture object without the opt-out bit, while the support is on.
bool IsJpxPicture(const PlayListEntry* object);
bool JpxHasAdjustments(const PlayListEntry* object);
bool JpxObjectNeedsRender(const PlayListEntry* object, uint32_t mode);
// The frame rendered by the engine (a new frame of the program's allocator), or null; *size gets
// the picture's image size when asked for and known.
IWOXVideoFrame* RenderJpxFrame(IWOXVideoFrame* frame, const PlayListEntry* object, SIZE* size);

// The caption texts of the object's picture (UTF-8, terminated).
HRESULT GetJpxCaption(const PlayListEntry* object, char* heading96, char* body, uint32_t bodySize);
HRESULT GetJpxCaptionExtra(const PlayListEntry* object, char* extra40);
// Angle (degrees) and region: rect is given as the picture's rectangle and receives the region in
// its size.
HRESULT GetJpxFileInfo(const char* fileName, double* angle, RECT* rect);
HRESULT GetJpxObjectInfo(const PlayListEntry* object, double* angle, RECT* rect);
// The object's region in its media size; empty when it has none or it is the whole picture.
void GetJpxRegionRect(RECT* out, const PlayListEntry* object, uint32_t mode);
// The image size (width, height) of the picture's side file.
HRESULT GetJpxFileSize(const char* fileName, int32_t size[2]);
HRESULT GetJpxObjectSize(const PlayListEntry* object, int32_t size[2]);
// 0..3 by the angle's sector; 0 when it cannot be read.
int GetJpxFileQuarterTurn(const char* fileName);

// "<name>.jpx" (MAX_PATH bytes, false when it does not fit).
bool AppendJpxExtension(char* out, const char* name);
// The side file of the project's picture: its folder and file name followed by ".jpx".
bool MakeJpxSideFileName(char* out, const ProjektInfo* project);

// The title code that makes a title from a side file's caption for the object (registered by
// the titles; without it no title is made).
typedef void (*JpxCaptionTitleMaker)(PlayListEntry* object, const char* sideFile, uint32_t argument);
void SetJpxCaptionTitleMaker(JpxCaptionTitleMaker maker);
// With flag 0x80, a picture whose side file exists gets the title of its caption.
void ApplyJpxSideFileCaption(PlayListEntry* object, uint32_t flags, uint32_t argument);
// Drops the object's corrected pictures and marks it for redrawing.
void InvalidateJpxPicture(PlayListEntry* object);
