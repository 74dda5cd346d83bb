// Publishing a play position that changed outside running playback to every display that shows
// it (time text, TV recorder bar, current frame, listeners, wizard dialogs, position-dependent
// controls), and the two class templates the transport window wraps its controls in. GUI thread
// only.
#pragma once

#include "audio/Forward.h"

#include <windows.h>
#include <afxstr.h>

#include <cstdint>

class CWnd;

// The position as the time display and the broadcast write it, hours, minutes, seconds and
// frames ("%02d:%02d:%02d:%02d", frames at the project's frame rate, 25 without video); empty
// without a project or for a negative position.
CString FormatTransportPosition(const ProjektInfo* project, int32_t position);

// vip null: nothing. A negative position stands for the cursor (0 without a cursor).
void TransportBroadcastPlayPosition(ProjektInfo* vip, int32_t position, bool redrawFrame);
// Makes the function above the engine-wide BroadcastPlayPosition (audio/samples/PlaybackState.h).
void RegisterPlayPositionBroadcast();

// A window whose object implements this is refreshed on every broadcast.
class IControlIsPlayPositionDependant {
public:
    virtual void PlayPositionDependant() {}

protected:
    ~IControlIsPlayPositionDependant() = default;
};

template <class T> class CControlIsPlayPositionDependant : public T, public IControlIsPlayPositionDependant {
public:
    using T::T;
};

// A control made with new that deletes itself after its window was destroyed.
template <class T> class CAutoDeleteControl : public T {
public:
    using T::T;

protected:
    void PostNcDestroy() override {
        T::PostNcDestroy();
        delete this;
    }
};

// The windows of the application as the broadcast walks them: every live window with an object.
// The visitor answers false to end the walk.
void ForEachApplicationWindow(bool (*visit)(HWND window, CWnd* object, void* context), void* context);
