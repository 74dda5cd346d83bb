// The small host of the effect pages: it creates a page by the control name of its slot in the
// main screen's layout, with the page's template, owns it, and answers which explorer view is shown
// (the media explorer's part until that explorer exists). GUI thread.
#pragma once

#include "easyfx/NonModalObjectDialog.h"

#include <memory>
#include <string>
#include <vector>

class CEffectPageHost : public IExplorerLayout {
public:
    // The program's host, which also answers the object windows' view questions; made on first
    // use, ended by Destroy (at the program's end, before the program-wide objects go).
    static CEffectPageHost& Get();
    static void Destroy();
    CEffectPageHost();
    ~CEffectPageHost() override;

    // The layout names the host knows, in the order of the effect area.
    static const std::vector<std::string>& LayoutNames();
    // Makes the page of a slot as a child of parent (hidden); null for an unknown name or a window
    // that could not be made. A second call for the same name gives the page made first.
    CNonModalObjectDialog* CreatePage(const char* layoutName, CWnd* parent);
    CNonModalObjectDialog* FindPage(const char* layoutName) const;
    // Shows one page and hides the others (a page activates when its view is shown).
    CNonModalObjectDialog* ShowPage(const char* layoutName, CWnd* parent);
    // Shows the page in the host's own window (a tool window over the main window, made on first
    // use), where the media explorer would show it.
    CNonModalObjectDialog* ShowFloating(const char* layoutName);
    CWnd* GetFloatingWindow() { return m_floating.GetSafeHwnd() ? &m_floating : nullptr; }
    // Every window the host made.
    std::vector<CNonModalObjectDialog*> Pages() const;
    void DestroyAll();

    // The view the explorer shows; switching it tells every watcher.
    int CurrentView() const override { return m_view; }
    void SetView(int view);
    // The explorer has shown the view: the pages it shows take it as theirs, then SetView.
    void AnnounceShownView(int view);
    void AddViewWatcher(CNonModalObjectDialog* dialog) override;
    void RemoveViewWatcher(CNonModalObjectDialog* dialog) override;

private:
    struct Entry {
        std::string name;
        std::unique_ptr<CNonModalObjectDialog> page;
    };
    std::vector<Entry> m_pages;
    std::vector<CNonModalObjectDialog*> m_watchers;
    CWnd m_floating;
    int m_view = EXPLORER_VIEW_EFFECTS;
};
