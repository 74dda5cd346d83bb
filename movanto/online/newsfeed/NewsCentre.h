// The news centre: the messages the news button offers, newest first, paged one at a time,
// marked read once shown a few seconds, deleted on request, asked for again on request; and the
// drop-down window under the news button that shows them.
#pragma once

#include "online/newsfeed/NewsFeedItems.h"
#include "online/newsfeed/NewsFeedSetup.h"
#include "online/newsfeed/NewsFeedSynchronizer.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CWnd;

class CNewsCentre : public CWOX_NewsFeedCollectionSynchronizerListener {
public:
    CNewsCentre() = default;
    ~CNewsCentre() override;
    CNewsCentre(const CNewsCentre&) = delete;
    CNewsCentre& operator=(const CNewsCentre&) = delete;

    // Over the given source (one reference taken), or the client of the component folder for a
    // null one; false when the synchroniser cannot be configured.
    bool Start(const NewsFeedSetup& setup, IWoxOXUNewsFeed* source);
    // Asks for news; false while disabled or when no request could start.
    bool Update(bool repeat);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    CWOX_NewsFeedCollectionSynchronizer* Synchronizer() const { return m_sync; }

    // The messages listed: not deleted (unread only with that flag), newest first.
    const std::vector<INewsFeedItem*>& Listed() const { return m_listed; }
    int CurrentIndex() const { return m_current; }
    INewsFeedItem* CurrentItem() const;
    // -1 the message before, +1 the one after; false when there is none.
    bool Navigate(int step);
    // The listed message at the index becomes current; false outside the list.
    bool Select(int index);
    // Marks the current message deleted and keeps the marks; the next one (or the one before)
    // becomes current.
    bool DeleteCurrent();
    // Marks the current message read and keeps the marks; false when it already was.
    bool MarkCurrentRead();
    // What the news button shows: a label and the run of its light's frames.
    struct OpenerState {
        std::string label;
        int32_t type = 0;
        uint32_t firstFrame = 0, lastFrame = 0;
    };
    // With the item label shown and not suppressed: the shown message's label (or its category's)
    // and its category's two frames; otherwise the news label (empty without news unless the
    // setup asks for it) on the still first frame.
    OpenerState GetOpenerState(bool suppressItemLabel) const;
    // The button's label as it stands: the item label suppressed while nothing is unread.
    std::string ButtonLabel() const { return GetOpenerState(UnreadCount() == 0).label; }
    // Whether the button may show the shown message's label; a delivery with news sets it.
    void SetShowItemLabel(bool show) { m_showItemLabel = show; }
    bool ShowItemLabel() const { return m_showItemLabel; }
    // Messages of the collection not read, deleted ones included.
    int UnreadCount() const;
    // The type of the shown message; 0 without one.
    int32_t CurrentType() const;
    // A message whose row cannot be drawn leaves the list (it stays in the collection and comes
    // back with the next delivery); false when it was not listed.
    bool Unlist(INewsFeedItem* item);
    // The next delivery was asked for by the user (its report says so).
    void MarkUserRequest() { m_pending |= 4; }
    // Called on the GUI thread after each delivery with its flags: bit 0 the client delivered,
    // bit 1 news not seen before, bit 2 the user asked for it.
    void SetDelivered(std::function<void(uint32_t)> delivered) { m_delivered = std::move(delivered); }
    // "Actualités: 2/5"; ": 0/0" without news.
    std::string Caption() const;
    // Every message's (id, marks) in collection order.
    NewsItemStates CollectItemStates() const;
    // Whether a delivery came since the start: before it the collection holds nothing to keep.
    bool HasDelivery() const { return m_synchronised; }
    // Called on the GUI thread after each delivery and each change of the list.
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    // The marks are kept through this (the settings); called after each change.
    void SetStatesSaver(std::function<void(const NewsItemStates&)> saver) { m_saver = std::move(saver); }
    const NewsFeedSetup& Setup() const { return m_setup; }

    void OnNewsSynchronized(CWOX_NewsFeedCollectionSynchronizer* sender, int32_t delivered, bool deliveryFlag,
                            bool hasNew) override;

private:
    void Rebuild();
    void SaveStates();

    NewsFeedSetup m_setup;
    NewsItemStates m_states;
    CWOX_NewsFeedItemsCollection m_collection;
    CWOX_NewsFeedCollectionSynchronizer* m_sync = nullptr;
    std::vector<INewsFeedItem*> m_listed;
    int m_current = -1;
    bool m_enabled = true;
    bool m_synchronised = false;
    bool m_showItemLabel = false;
    uint32_t m_pending = 0;
    std::function<void()> m_changed;
    std::function<void(uint32_t)> m_delivered;
    std::function<void(const NewsItemStates&)> m_saver;
};

// What a message's link may do: open an http(s) address in the browser, or run one of the
// program's own commands named in a fixed table after the user agreed. Anything else does nothing.
struct NewsLinkRunner {
    std::function<bool(const char*)> openAddress;
    std::function<bool(const std::string&)> ask; // true: the user agreed
    std::function<void(unsigned)> runCommand;
};
bool RunNewsLink(int32_t action, const std::string& target, const NewsLinkRunner& runner);
// The program command a message may name; 0 for a name outside the table.
unsigned NewsCommandId(const std::string& name);

// The program's news centre (made at start-up) and its drop-down window under the news button.
// The news button's notices (message 2068) as the main frame answers them: 1 a link (counted
// under "NEWSFEED", then run), 3 help of the topic, 4 the deletion's confirmation (kept), 5 news
// asked for, 6 a delivery (the user who asked hears whether it brought news), 7 a control's tool
// tip (a WOXToolTipRequest whose tool id is the control's id).
LRESULT HandleNewsFeedNotice(WPARAM code, LPARAM value);
// "Masquer les actualités": the news button hidden, no news asked for.
void ShowProgramNewsControl(bool show);
void StartProgramNewsFeed(CWnd* mainFrame);
void StopProgramNewsFeed();
void ShowNewsCentreWindow(CWnd* mainFrame);
