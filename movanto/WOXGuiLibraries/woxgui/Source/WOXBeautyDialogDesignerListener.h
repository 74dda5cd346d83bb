// The dialog designer's control description record and its listener interface.
#pragma once

#include "WOXListener.h"
#include "Forward.h"

#include <windows.h>

#include <string>

class CWnd;

// Create modes of a description.
constexpr int WOXBDD_CREATE_SUBCLASS = 0; // the dialog already has the item: subclass it
constexpr int WOXBDD_CREATE_WINDOW = 1;   // the designer creates the window

// The type name the designer treats as an absent control; a listener makes its object.
constexpr char WOXBDD_TYPE_UNKNOWN[] = "unknown";

// One described control, in description order.
struct WOXControlDescription {
    std::string strType;     // class name, e.g. "CWOX_UniButton"
    std::string strName;     // IDC_ name, the section of the description
    std::string strTemplate; // template name, looked up in the template files
    std::string strText;
    RECT rcPlacement{0, 0, 10, 10}; // dialog pixels
    int nCreateMode = WOXBDD_CREATE_WINDOW;
    bool bOwnsControl = false; // the designer created the object and destroys it
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    int nControlId = -1;      // -1 until the name table or the description gives one
    CWnd* pControl = nullptr; // once created or bound
    HWND hWnd = nullptr;      // the control's window once it has one
};

// What a custom-control event carries (the union of what its callers pass).
struct WOXCustomControlInfo {
    const char* pszName = nullptr;
    const char* pszTemplate = nullptr;
    const char* pszType = nullptr; // class text
    RECT rcPlacement{};
    DWORD dwOptions = 0;                                     // the description's style word
    CWOXControlTemplateCacheEntry* pTemplateEntry = nullptr; // the file that holds the template, or null
    const char* pszSection = nullptr;
    CWOXIniFileReader* pDescription = nullptr;
};

// A window about to be placed; a listener may change the numbers.
struct WOXWindowPosition {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// The tool-tip text request a listener answers.
struct WOXToolTipRequest {
    UINT_PTR uToolId = 0;
    void* pPlatformRequest = nullptr; // the platform's tool-tip text record, when there is one
    std::string strText;
};

// Listener of CWOX_BeautyDialogDesigner. Every event does nothing or answers its neutral value.
// The order of the virtual operations is fixed (slot 0 the destructor); overriders rely on it:
//   1 AcceptControlType        2 OnDescriptionLoaded      3 OnControlText
//   4 OnQueryControlParent     5 OnConstrainPosition      6 OnCreateCustomControl
//   7 OnCreateCustomControlWindow                          8 OnDestroyCustomControl
//   9 OnControlAnnounced      10 OnDialogTemplateName    11 OnCustomControlEntry
//  12 OnDialogMessage         13-18 reserved             19 OnControlToolTipText
//  20 reserved
class CWOX_BeautyDialogDesignerListener : public CWOX_Listener {
public:
    ~CWOX_BeautyDialogDesignerListener() override = default;

    // A described control enters the description only when every listener answers true.
    virtual bool AcceptControlType(const CWOX_Sender& /*sender*/, const char* /*type*/) { return true; }
    // The description was read: its reader and the entries of its two template files (null when
    // the description names none).
    virtual void OnDescriptionLoaded(const CWOX_Sender& /*sender*/, CWOXIniFileReader* /*description*/,
                                     CWOXControlTemplateCacheEntry* /*controlTemplates*/,
                                     CWOXControlTemplateCacheEntry* /*dialogControlTemplates*/) {}
    // Before a control is made: the listener may change its text and option bits.
    virtual void OnControlText(const CWOX_Sender& /*sender*/, const char* /*name*/,
                               WOXControlDescription* /*description*/) {}
    // While a control is set up: the parent window and identifier to create it under.
    virtual bool OnQueryControlParent(const CWOX_Sender& /*sender*/, HWND* /*parent*/, UINT* /*id*/) {
        return false;
    }
    virtual void OnConstrainPosition(const CWOX_Sender& /*sender*/, HWND /*window*/,
                                     WOXWindowPosition* /*position*/) {}
    // The control object of a class the designer does not create; true when *control was set.
    virtual bool OnCreateCustomControl(const CWOX_Sender& /*sender*/, const WOXCustomControlInfo& /*info*/,
                                       CWnd** /*control*/) {
        return false;
    }
    // The window of such a control; true when *window (and *id) were set.
    virtual bool OnCreateCustomControlWindow(const CWOX_Sender& /*sender*/,
                                             const WOXCustomControlInfo& /*info*/, HWND* /*window*/,
                                             UINT* /*id*/) {
        return false;
    }
    virtual void OnDestroyCustomControl(const CWOX_Sender& /*sender*/, const char* /*name*/) {}
    // After each control was created or subclassed. The two out places let a listener give back
    // another window and id; template is the template record, null when there is none.
    virtual void OnControlAnnounced(const CWOX_Sender& /*sender*/, const char* /*section*/,
                                    const char* /*name*/, const RECT& /*placement*/, DWORD /*flags*/,
                                    HWND* /*window*/, UINT* /*id*/, const void* /*templateRecord*/) {}
    virtual void OnDialogTemplateName(const CWOX_Sender& /*sender*/, const char* /*templateName*/) {}
    virtual void OnCustomControlEntry(const CWOX_Sender& /*sender*/, int /*index*/,
                                      const WOXControlDescription& /*description*/) {}
    // The dialog's window messages; true when handled (*result then answers the message).
    virtual bool OnDialogMessage(const CWOX_Sender& /*sender*/, UINT /*message*/, WPARAM /*wParam*/,
                                 LPARAM /*lParam*/, LRESULT* /*result*/) {
        return false;
    }

private:
    // Keep the slot numbers of the events after them.
    virtual void ReservedSlot13() {}
    virtual void ReservedSlot14() {}
    virtual void ReservedSlot15() {}
    virtual void ReservedSlot16() {}
    virtual void ReservedSlot17() {}
    virtual void ReservedSlot18() {}

public:
    // Tool-tip text of a control; true when the request was answered.
    virtual bool OnControlToolTipText(const CWOX_Sender& /*sender*/, const char* /*name*/,
                                      WOXToolTipRequest* /*request*/) {
        return false;
    }

private:
    virtual void ReservedSlot20() {}
};
