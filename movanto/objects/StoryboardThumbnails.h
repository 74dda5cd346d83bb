// The slides' thumbnails. A video object shows the frame at its source start: asked of the
// frame cache, which answers at once when the frame is cached and otherwise reads it on its
// worker and reports it on the GUI thread through the callback below, which has the slides of
// that frame drawn again. A still picture shows the picture itself, read once per file and
// kept until the panels close. GUI thread only.
#pragma once

#include "frames/CacheReaderThread.h"
#include "model/Forward.h"

#include <windows.h>

class CFotoOverViewBase;

// Draws the thumbnail of the object into target (a video frame, stretched) or area (a still
// picture, fitted); true when something was drawn now.
bool DrawItemThumbnail(CFotoOverViewBase* overview, HDC dc, const RECT& target, const RECT& area,
                       PlayListEntry* object);
// Where DrawItemThumbnail puts the object's picture for the same rectangles; false when it
// draws none.
bool ThumbnailPlace(const PlayListEntry* object, const RECT& target, const RECT& area, RECT* place);
// Frees the pictures kept for still-picture slides.
void ClearStoryboardPictureCache();
// Frame requests made by the drawer (for the checks that no read happens while painting).
long StoryboardFrameRequestCount();

class CThreadeGetFrameDrawItemCB : public CFrameCallback {
public:
    CThreadeGetFrameDrawItemCB(ProjektInfo* arrangement, CFotoOverViewBase* overview)
        : m_arrangement(arrangement), m_overview(overview) {}
    // E_POINTER without reader; E_INVALIDARG when the arrangement is closed or no longer the
    // current one, the panel is gone or the reader is no video stream.
    STDMETHODIMP OnFrameReady(IWOXVideoFrame* frame, IUnknown* sourceReader, DWORD positionLow,
                              DWORD positionHigh) override;

private:
    ProjektInfo* m_arrangement;
    CFotoOverViewBase* m_overview;
};
