// The open effect pages, reachable from anywhere through the program's base record: a page
// registers while it is active, and a walk from the first page to the next serves them all in
// ascending pointer order. The base record creates the one centre at start-up and deletes it at
// exit. GUI thread only.
#pragma once

#include <set>

class IEffectPage;
class IEffectTimeline;

class EffectPageMessagingCenter {
public:
    virtual ~EffectPageMessagingCenter() { m_pages.clear(); } // the pages are not touched
    // The program's centre (the base record's; a centre of its own while there is none).
    static EffectPageMessagingCenter& Get();

    // A second registration changes nothing.
    void Register(IEffectPage* page) { m_pages.insert(page); }
    void Unregister(IEffectPage* page) { m_pages.erase(page); }
    bool IsRegistered(IEffectPage* page) const { return m_pages.count(page) != 0; }
    IEffectPage* FirstRegisteredPage() const { return m_pages.empty() ? nullptr : *m_pages.begin(); }
    // The member after the page in pointer order (also for a page that is not a member).
    IEffectPage* NextRegisteredPage(IEffectPage* page) const {
        auto it = m_pages.upper_bound(page);
        return it == m_pages.end() ? nullptr : *it;
    }
    // The keyframe timeline the pages may attach.
    IEffectTimeline* GetTimeline() const { return m_timeline; }
    void AttachTimeline(IEffectTimeline* timeline) { m_timeline = timeline; }

private:
    std::set<IEffectPage*> m_pages;
    IEffectTimeline* m_timeline = nullptr;
};
