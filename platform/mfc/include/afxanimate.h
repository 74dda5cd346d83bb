// CAnimateCtrl: the animation control (ANIMATE_CLASSA) as a window object. The class itself is
// registered by the media library (RegisterAnimateControl, dshow/animate.h) before Create.
#pragma once

#include <afxwin.h>
#include <win32/commctrl.h>

class CAnimateCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::Create(ANIMATE_CLASSA, "", style, rect, parent, id);
    }
    // The AVI file's first frame shown (playing at once with ACS_AUTOPLAY); FALSE when it cannot
    // be read.
    BOOL Open(LPCSTR path) { return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(path))); }
    BOOL Play(UINT from, UINT to, UINT repeats) {
        return static_cast<BOOL>(SendMessage(ACM_PLAY, static_cast<WPARAM>(static_cast<int>(repeats)),
                                             MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to))));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP, 0, 0)); }
    BOOL Close() { return Open(nullptr); }
    BOOL IsPlaying() const { return static_cast<BOOL>(::SendMessageA(m_hWnd, ACM_ISPLAYING, 0, 0)); }
};
