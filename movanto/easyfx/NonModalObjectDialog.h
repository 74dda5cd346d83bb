// The base of the main screen's windows that edit the current object (the effect pages, the
// previous/next row under them, the length lines): not modal, not owned by a document, they
// follow the arrangement's selection on their own while their explorer view is shown, forget an
// object that goes away and find it again after an undo. GUI thread.
#pragma once

#include "core/ProgramListeners.h"
#include "model/Forward.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXToolTip.h"

#include <cstdint>
#include <memory>
#include <string>

// Explorer views the object windows belong to.
#define EXPLORER_VIEW_EFFECTS 1394
#define EXPLORER_VIEW_QUICK_TITLE 1393
#define EXPLORER_VIEW_TRANSITION_LENGTH 1392

// The folder of the main screen's effect pages and lines inside the skin folder
// ("Bitmaps/woxgui.4.0/"), whose control templates their descriptions use.
#define EASYFX_SKIN_SUBFOLDER "mainscreen/easyfx/"

// Kind flags of the objects the effect windows edit (video, picture, title) and copy effects to
// (video, picture).
#define EASYFX_EDIT_KINDS 0x12010u
#define EASYFX_COPY_KINDS 0x2010u

class CNonModalObjectDialog;

// The explorer's layout window as the object windows see it: which view it shows and who hears of
// view switches. The effect page host stands in for it until the media explorer exists.
class IExplorerLayout {
public:
    virtual ~IExplorerLayout() = default;
    // The view shown now (the explorer's answer to the "which view" request).
    virtual int CurrentView() const = 0;
    virtual void AddViewWatcher(CNonModalObjectDialog* dialog) = 0;
    virtual void RemoveViewWatcher(CNonModalObjectDialog* dialog) = 0;
};
void SetExplorerLayout(IExplorerLayout* layout); // null: none
IExplorerLayout* GetExplorerLayout();

// Loads a description of the effect pages' folder into the dialog; false when it is missing.
bool LoadEasyFxDescription(CWOXRuvi_BeautyDialog& dialog, const char* iniName, bool quiet = false);

// A tool-tip text wrapped after 40 characters per line at the next blank and cut to 255.
std::string WrapToolTipText(const std::string& text);

class CNonModalObjectDialog : public CWOXRuvi_BeautyDialog,
                              public IObjectListener,
                              public IProjectListener,
                              public IPlayStateListener,
                              public IMarkerListener {
    DECLARE_DYNAMIC(CNonModalObjectDialog)
public:
    CNonModalObjectDialog();
    explicit CNonModalObjectDialog(UINT templateId, CWnd* parent = nullptr);
    ~CNonModalObjectDialog() override;

    virtual void Activate(bool active);
    virtual void RequestRebind(bool toSelection) { Rebind(toSelection); }
    // Called by the host after it made the window.
    virtual void SetCreationOption() { SetDialogOption(1, 0x406); }
    // Registers the window's controls and loads its skin description; false stops the
    // initialisation and leaves the window inactive.
    virtual bool LoadSkin() = 0;
    virtual bool GetToolTipText(std::string& text, UINT controlId) = 0;
    virtual void BindObject(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag);
    virtual void BindIfChanged(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag);
    // The end of every edit: change count, undo step when asked, redraw of tracks and preview.
    virtual void CommitChange(bool recordUndo);
    virtual void ReleaseObject(int /*releaseFlag*/) {}
    virtual void OnObjectBound(ProjektInfo* /*arrangement*/, PlayListEntry* /*object*/) {}
    virtual void RefreshControls() {}
    virtual void Rebind(bool toSelection);

    // The view watcher's two reactions. Shown, an active page binds the selection again; one of
    // the current view becomes active.
    void OnExplorerViewChanged(int viewId);
    void OnExplorerLayoutShown(bool shown);
    int GetViewId() const { return m_viewId; }

    PlayListEntry* GetBoundObject() const { return m_object; }
    ProjektInfo* GetBoundArrangement() const { return m_arrangement; }
    bool IsActive() const { return m_active; }
    // The window counts as visible while the view switch activates it.
    bool IsShown() const;
    // The bound object is a video, picture or title.
    bool IsBoundToEditable() const;
    // The text a tool-tip request for the control gets (wrapped and cut); empty for none.
    std::string ToolTipFor(UINT controlId);

    // Listener operations.
    void OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                       intptr_t parameter) override;
    void OnProjectEvent(int op, TProgramEvent event, ProjektInfo* project, void* other) override;
    void OnPlayStateEvent(int, TProgramEvent, ProjektInfo*, int64_t) override {}
    void OnMarkerEvent(int, TProgramEvent, ProjektInfo*, MarkerListEntry*) override {}

    BOOL OnInitDialog() override;
    // The movie's keys (playback, the cursor's arrows) go to the arrangement first, and the keys
    // it does not take to the window's parent and its frame; space and the arrows typed into an
    // edit stay there.
    BOOL PreTranslateMessage(MSG* msg) override;
    // The explorer shows the view: a page that can be seen now stands in it and takes it as its
    // own (one page can stand in more than one view, a floating page in none of them).
    void TakeViewIfShown(int viewId) {
        if (GetSafeHwnd() && IsWindowVisible())
            m_viewId = viewId;
    }

protected:
    void SetViewId(int viewId) { m_viewId = viewId; }
    // The parameter of object events 31 and 34; the base refreshes the visible window.
    virtual void OnEffectEvent(PlayListEntry* object, intptr_t effectId);

    afx_msg void OnDestroy();
    afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnHelpButton();
    DECLARE_MESSAGE_MAP()

    PlayListEntry* m_object = nullptr;
    int64_t m_objectId = 0; // survives an undo, which replaces the records
    ProjektInfo* m_arrangement = nullptr;
    CWOX_ToolTip m_toolTip;
    bool m_active = false;
    bool m_activating = false;
    bool m_watching = false;
    bool m_skinLoaded = false;

private:
    int m_viewId = EXPLORER_VIEW_EFFECTS;
    char m_tipBuffer[256] = {};
};

// Gives every object window the host made the rebind request (the main window on a screen
// switch, the explorer's layout window).
void RebindAllEffectPages(bool toSelection);
