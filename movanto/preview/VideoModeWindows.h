// Windows of the display modes that belong to no dialog: the helper window (on the calling
// thread or on a window thread of its own), the device window class of the compatibility mode
// and the message-only window through which a mode gets its timer and graph messages.
#pragma once

#include <windows.h>

#define VIDEO_MODE_WINDOW_CLASS "WoxVideoModeWindow"
#define VIDEO_MODE_MESSAGE_WINDOW_CLASS "WoxVMMsgWindow"

// Registers the device window class once (an existing class of the name is reused).
bool RegisterVideoModeWindowClass();

class CWoxVideoModeHelperWindow {
public:
    CWoxVideoModeHelperWindow();
    virtual ~CWoxVideoModeHelperWindow();
    CWoxVideoModeHelperWindow(const CWoxVideoModeHelperWindow&) = delete;
    CWoxVideoModeHelperWindow& operator=(const CWoxVideoModeHelperWindow&) = delete;

    // Without ownThread: false when a window exists or the class cannot be registered. With it:
    // false when the window thread cannot start; waits up to 1000 ms for the window.
    bool Create(int exStyle, const char* title, int style, const RECT& rect, HWND parent, bool ownThread);
    // Ends the window thread (asked to stop and joined; a thread that does not end in time is
    // logged and stays joinable, never killed) or destroys the window here.
    bool Destroy();
    HWND Window() const { return m_window; }
    const char* Title() const { return m_title; }
    // Whether a window thread that did not end in time is still waiting to be joined.
    bool HasUnjoinedThread() const { return m_thread != nullptr; }

private:
    static DWORD WINAPI ThreadProc(LPVOID self);
    void CreateWindowHere();
    bool JoinThread(DWORD timeoutMs);

    HWND m_window = nullptr;
    bool m_ownThread = false;
    char m_title[1024] = {};
    int m_exStyle = 0, m_style = 0;
    RECT m_rect{};
    HWND m_parent = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_threadEnded, m_stopRequest, m_windowCreated;
    DWORD m_threadId = 0;
    DWORD m_creatorThreadId = 0;
};

// What a mode message window hands its messages to: 1 = handled.
class IVideoModeMessageSink {
public:
    virtual LRESULT OnHelperWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IVideoModeMessageSink() = default;
};

class VideoModeMessageWindow {
public:
    explicit VideoModeMessageWindow(IVideoModeMessageSink* owner);
    ~VideoModeMessageWindow() { DestroyMessageWindow(); }
    VideoModeMessageWindow(const VideoModeMessageWindow&) = delete;
    VideoModeMessageWindow& operator=(const VideoModeMessageWindow&) = delete;
    void DestroyMessageWindow();
    HWND Window() const { return m_window; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    IVideoModeMessageSink* m_owner;
    HWND m_window = nullptr;
};
