// The host dialog of the main screen's composed explorer pages (the titles page: the file list
// beside the quick-title editor; the fades page: the list beside the length editor). Its skin
// description places named placeholders; for each, a provider creates or lends a window. The
// dialog forwards showing, hiding, activation and its end to every provider. GUI thread.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class UberDialogSubWindowCreationInterface {
public:
    virtual ~UberDialogSubWindowCreationInterface() = default;
    // Creates (or lends) the provider's window as a child of host; false when it has none.
    virtual bool CreateSubWindow(CWnd* host, HWND* outWindow, UINT* outControlId) = 0;
    // The host was shown or hidden.
    virtual bool ShowSubWindow(CWnd* host, bool show) = 0;
    // The host is being destroyed: the provider takes its window back or lets it go.
    virtual bool ReleaseSubWindow() = 0;
    // The host's page became active or inactive.
    virtual bool ActivateSubWindow(bool active) = 0;
};

struct UberDialogSetup {
    // Which provider fills which placeholder (not owned, never null), in name order.
    std::map<std::string, UberDialogSubWindowCreationInterface*> subWindowProviders;
    HWND currentSubWindow = nullptr; // the window of the last placeholder filled
    std::string descriptionFile;
    std::vector<std::shared_ptr<void>> keptObjects; // kept alive as long as the dialog
};

class UberDialog : public CWOXRuvi_BeautyDialog {
public:
    explicit UberDialog(UINT templateId);
    ~UberDialog() override;

    // Before the window is made: the providers (copied unless source is the dialog's own setup),
    // the description and the objects to keep. False for a null description, nothing changed.
    bool SetSubWindows(const UberDialogSetup* source, const char* descriptionFile,
                       const std::vector<std::shared_ptr<void>>& keptObjects);
    virtual bool ActivateSubWindows(bool active);
    const UberDialogSetup& Setup() const { return *m_setup; }
    // The skin folder the description is read from (empty: the program's).
    void SetSkinFolder(const std::string& folder) { m_skinFolder = folder; }

    BOOL OnInitDialog() override;
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info, CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::shared_ptr<UberDialogSetup> m_setup;
    std::string m_skinFolder;
};
