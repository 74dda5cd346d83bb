// The news centre: the messages the news button offers, newest first, paged one at a time,
// marked read once shown a few seconds, deleted on request, asked for again on request; and the
// drop-down window under the news button that shows them.
#pragma once

#include "online/newsfeed/NewsFeedItems.h"
#include "online/newsfeed/NewsFeedSetup.h"
#include "online/newsfeed/NewsFeedSynchronizer.h"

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
    // The newest unread message's label, else its category's, else the news label.
    std::string ButtonLabel() const;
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
    std::function<void()> m_changed;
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
void StartProgramNewsFeed(CWnd* mainFrame);
void StopProgramNewsFeed();
void ShowNewsCentreWindow(CWnd* mainFrame);
