// "Enregistrement de l'écran" (template 7547): the small panel with which the user chooses the part
// of the screen to record, sets the capture options and starts and stops. It records nothing
// itself: it keeps the selection, shows it on the desktop through the screen tracker, computes the
// size the picture is recorded at and tells its owner through one window message with a code in
// wParam (codes 3 to 13 and 15 with message 2080; code 14 and the start and stop codes with the
// notify message). A tray icon (id 34378) stops the recording with a click.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXQuadrangleTracker.h"
#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "capture/ScreenCaptureRules.h"

#include "com/guid.h"

#include <windows.h>

#define IDD_SCREEN_CAPTURE 7547
#define IDC_SCREEN_MOUSE_POINTER 7598
#define IDC_SCREEN_SHOW_SELECTION 7741
#define IDC_SCREEN_SHOW_PANEL 7742
#define IDC_SCREEN_PHOTO_LABEL 4511
#define IDC_SCREEN_PHOTO_NAME 1197
#define IDC_SCREEN_KEEP_ASPECT 7744
#define IDC_SCREEN_AUTO_ADJUST 7743
#define IDC_SCREEN_STANDARD_MODE 8208
#define IDC_SCREEN_RESOLUTION_MODE 8207
#define IDC_SCREEN_START 1013
#define IDC_SCREEN_STOP 108

#define WM_SCREEN_CAPTURE_NOTIFY (WM_USER + 1056) // 2080
constexpr UINT kScreenCaptureTrayId = 34378;

class CQuadrangleScreenTracker;

// Registers template 7547 once.
void RegisterScreenCaptureTemplate();

class CScreenCaptureDlg : public CWOXRuvi_BeautyDialog {
public:
    // Start code -1 gives 1, stop code -1 gives 0, flags -1 give 0, an empty skin file name
    // "CScreenCapture.ini".
    CScreenCaptureDlg(CWnd* parent, CWnd* notify, UINT notifyMessage, int32_t startCode = -1,
                      int32_t stopCode = -1, int32_t flags = -1, const char* skinFile = nullptr);
    ~CScreenCaptureDlg() override;

    // Creates the panel's window over the parent given at construction.
    BOOL CreatePanel();

    void SetTargetSubtype(const GUID& subtype) { m_subtype = subtype; }
    void SetScreenCaptureRect(const RECT& source, double aspect);
    void SetOwnerObject(void* object) { m_ownerObject = object; }
    void* GetOwnerObject() const { return m_ownerObject; }
    void ApplyOptionFlags(int32_t flags);
    void MoveToRect(const RECT& rect);
    void SetSelectionRect(const RECT& rect);
    void NotifyShown();
    RECT GetSourceRect() const;
    ScreenDestination GetDestinationRect();
    BOOL GetRecordMousePointer() const;
    int GetAdjustMode();
    BOOL IsKeepAspect() const;
    int32_t GetOptionFlags() const;
    void EndRecording();
    bool TrackerCreated() const { return m_trackerCreated; }
    RECT GetPanelRect() const;
    RECT GetSelection() const { return m_selection; }
    int32_t Flags() const { return m_flags; }
    void UpdateScreenCaptureSrcRect();
    BOOL AddTrayIcon();
    void RemoveTrayIcon();
    CQuadrangleScreenTracker* Tracker() const { return m_tracker; }

    virtual void Stop();
    virtual void Start();
    virtual void OnAutoAdjustClicked();
    virtual void OnKeepAspectClicked();
    virtual void OnShowPanelClicked();
    virtual void OnStandardModeClicked();
    virtual void OnResolutionModeClicked();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Embedded() const { return (m_flags & kScreenPanelEmbedded) != 0; }
    bool Mpeg2Target() const;
    bool Shown(int id) const;
    bool Checked(int id) const;
    // Code to the notify window (message 2080 for the panel's codes).
    LRESULT Notify(WPARAM code, LPARAM data, UINT message = WM_SCREEN_CAPTURE_NOTIFY) const;
    void PostToOwners(int32_t code) const;
    void SetOptionControls(bool enable);
    void SetSnapAndAspect(bool snap, bool keep);
    void ReadAdjustMode();
    void DestroyTracker();

    CQuadrangleScreenTracker* m_tracker = nullptr;
    TQuadrangle m_trackerQuad{};
    RECT m_selection{};
    ScreenDestination m_destination{};
    void* m_ownerObject = nullptr;
    UINT m_notifyMessage;
    int32_t m_startCode, m_stopCode, m_flags;
    CString m_skinFile;
    CWnd* m_parentWnd;
    CWnd* m_notify;
    int m_adjustMode = 1;
    GUID m_subtype{};
    bool m_trackerCreated = false;
    bool m_trayIcon = false;
};
