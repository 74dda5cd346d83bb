// The news centre view: the news centre panel in a drop-down container under the news button
// (its opener), the panel's list kept to the centre's messages, the panel's commands turned into
// events for its listener (the program's news control), and the news button's label and light.
#pragma once

#include "online/newsfeed/NewsCentre.h"

#include "WOXBeautyDialogDesignerListener.h"
#include "WOXDropDownContainer.h"
#include "WOXListener.h"

#include <memory>
#include <string>
#include <vector>

class CWOX_NewsFeedCenterDlg;
class CWOX_NewsFeedCenterDlgView;

// What the view tells its listener.
struct NewsFeedViewEvent {
    enum : int32_t { LINK = 1, HELP = 2, UPDATE = 4, DELETE_ITEMS = 8 };
    int32_t type = 0;
    // The messages concerned (the link's, or those to delete, in list order); not owned.
    std::vector<INewsFeedItem*> items;
    // Set to 1 by the listener that confirmed a deletion.
    int32_t confirmed = 0;
    // The activated link's address.
    std::string target;
};

// Every event does nothing or answers false.
class CWOX_NewsFeedViewListener : public CWOX_Listener {
public:
    ~CWOX_NewsFeedViewListener() override = default;
    // Event bit 0x1.
    virtual void OnViewEvent(CWOX_NewsFeedCenterDlgView* /*sender*/, NewsFeedViewEvent* /*event*/) {}
    // Event bit 0x2: the tip of one of the panel's controls; true when answered.
    virtual bool OnToolTipNeeded(const CWOX_Sender& /*sender*/, const char* /*name*/,
                                 WOXToolTipRequest* /*request*/) {
        return false;
    }
    // Event bit 0x4: the opener is to show the label and the light of the type (0 none, else
    // the category); true when the listener did so itself.
    virtual bool OnOpenerUpdate(CWOX_DropDownContainerOpener* /*opener*/, int32_t /*type*/,
                                const std::string& /*label*/) {
        return false;
    }
};

class CWOX_NewsFeedViewListenerAccu : public CWOX_ListenerAccu {
public:
    void FireViewEvent(CWOX_NewsFeedCenterDlgView* sender, NewsFeedViewEvent* event);
    bool FireToolTipNeeded(const CWOX_Sender& sender, const char* name, WOXToolTipRequest* request);
    bool FireOpenerUpdate(CWOX_DropDownContainerOpener* opener, int32_t type, const std::string& label);
};

class CWOX_NewsFeedCenterDlgView : public CWOX_NewsFeedViewListenerAccu,
                                   public CWOX_DropDownContainerListener,
                                   public CWOX_BeautyDialogDesignerListener {
public:
    // Over the centre's messages and setup (not owned; it outlives the view). An opener that is
    // gone is to be detached before the view goes.
    explicit CWOX_NewsFeedCenterDlgView(CNewsCentre* centre);
    ~CWOX_NewsFeedCenterDlgView() override;
    CWOX_NewsFeedCenterDlgView(const CWOX_NewsFeedCenterDlgView&) = delete;
    CWOX_NewsFeedCenterDlgView& operator=(const CWOX_NewsFeedCenterDlgView&) = delete;

    // The container (its drop-down window under the setup's owner, placed on the setup's side,
    // fading in, the panel's commands mapped) and the panel in it; false for a null parent or
    // when either cannot be made.
    bool Create(CWnd* parent);
    // The panel lists the centre's messages again; false without panel.
    bool SetItems();
    // The placeholder row in or out; the type of the selected message, 0 without news.
    int Refresh();
    void SetShowItemLabel(bool show);
    // The opener's label and light (see CNewsCentre::GetOpenerState); the listener may show them
    // itself, else a skinned button shows them: three runs of the category's frames.
    void UpdateOpener(bool suppressItemLabel);
    // The window (a drop-down opener) opens the panel when pressed; false for a null window,
    // one that is no opener, or without container.
    bool AttachOpener(CWnd* window);
    // The container forgets its opener without telling it (the opener is gone).
    void DetachOpener();
    CWOX_DropDownContainerOpener* GetOpener() const;
    // Shows the panel at the container's place (the keys go to it), or hides it.
    void ShowDropDown(bool show);
    bool IsDroppedDown() const;
    // After a box of the owner: the open panel in front again, with the keys.
    void BringToFront();
    // The panel's rows, 0 while only the placeholder row is shown.
    int GetItemCount() const;
    CWOX_NewsFeedCenterDlg* GetDialog() const { return m_dialog; }

    // The container's commands: 1 a link, 2 help, 4 update, 8 delete.
    bool OnDropDownCommand(CWOX_Sender* sender, int32_t code) override;
    // Opening the panel stops the light and sets the news label back.
    void OnDropDownShown(CWOX_Sender* sender, int32_t value) override;
    // The panel's controls' tips come from the listener.
    bool OnControlToolTipText(const CWOX_Sender& sender, const char* name,
                              WOXToolTipRequest* request) override;

private:
    CNewsCentre* m_centre;
    std::unique_ptr<CWOX_DropDownContainer> m_container; // its window owns the panel
    CWOX_NewsFeedCenterDlg* m_dialog = nullptr;
    bool m_hasItems = false;
};
