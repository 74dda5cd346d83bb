// The explorer's file list and its lines.
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "explorer/engine/ExplorerDrives.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerScannerFactory.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/ExplorerTreeWalk.h"

#include "WOXLibraryFunctions.h"
#include "WOXTLCView.h"
#include "WOXTemplateCache.h"
#include "WOXTreeListTemplate.h"

#include <algorithm>
#include <cstring>
#include <map>

// ---- lines ------------------------------------------------------------------------------------

CWOXExplorerWoxtlcFileEntry::CWOXExplorerWoxtlcFileEntry(CWOXExplorerConfig* config,
                                                         CWOX_WOXTLCBaseListbox* owner,
                                                         CWOXExplorerFileEntry* entry)
    : m_pConfig(config), m_pOwner(owner), m_entry(entry) {}

// The configuration is told while the members of the line still exist, so it can still read the
// entry. The configuration must therefore outlive the lines.
CWOXExplorerWoxtlcFileEntry::~CWOXExplorerWoxtlcFileEntry() {
    if (m_pConfig)
        m_pConfig->OnListEntryDestroyed(this);
}

// On failure neither the output nor m_cached is changed, which lets GetText fall through to the
// display name. The output pointer is not checked here; GetText has done so.
BOOL CWOXExplorerWoxtlcFileEntry::Translate(std::string* out) {
    CWOXExplorerAbstractTranslationHandler* handler =
        m_pConfig ? m_pConfig->GetTranslationHandler() : nullptr;
    if (!handler || !m_entry)
        return FALSE;
    std::string text;
    if (!handler->Translate(m_entry->GetPath(), &text))
        return FALSE;
    m_cached = text;
    *out = text;
    return TRUE;
}

void CWOXExplorerWoxtlcFileEntry::GetText(std::string* out) {
    if (!out)
        return;
    // The configuration's own text comes first and bypasses m_cached. After it come the root's
    // name, a translation for files and folders, the display name, and for drives the volume text.
    if (m_pConfig && m_pConfig->GetListEntryText(this, out))
        return;
    if (m_entry) {
        if (m_entry->IsRoot()) {
            std::string name;
            m_cached = m_pConfig && m_pConfig->GetRootName(&name) ? name : "root";
        } else if ((m_entry->IsFile() || m_entry->IsFolder()) && Translate(out)) {
            return;
        } else if (!m_entry->IsDrive()) {
            const auto* list = dynamic_cast<const CWOXExplorerWoxtlcFileList*>(m_pOwner);
            // With an owner of another kind the view is -1, which matches neither view below, so
            // the type is not appended.
            const int view = list ? list->GetViewMode() : -1;
            m_cached = m_entry->GetText(kColumnDisplayName);
            if (m_entry->IsFile() && (view == kViewList || view == kViewPictures))
                m_cached += m_entry->GetText(kColumnType);
        } else if (m_cached.empty()) {
            // The volume text is fetched only while m_cached is empty and then reused, so repeated
            // painting does not ask the drive again. The other kinds of line make their text anew
            // at each call.
            m_cached = m_entry->GetVolumeText();
        }
    }
    *out = m_cached;
}

bool CWOXExplorerWoxtlcFileEntry::TimedFacts::operator==(const TimedFacts& other) const {
    return size == other.size && written.dwLowDateTime == other.written.dwLowDateTime &&
           written.dwHighDateTime == other.written.dwHighDateTime && folder == other.folder &&
           kind == other.kind && zone == other.zone;
}

// Returns null for the columns it does not keep, and the caller then makes the text itself.
// Otherwise the pointer leads to a member string that changes when the facts change, so it should
// be used at once. The caller must have checked m_entry.
const std::string* CWOXExplorerWoxtlcFileEntry::TimedColumnText(int column) {
    if (column != kColumnSize && column != kColumnDate)
        return nullptr;
    // Converting a time through the zone at every paint of every line is what this saves.
    TimedFacts facts;
    facts.size = m_entry->GetSize();
    facts.written = m_entry->GetModificationTime();
    facts.folder = m_entry->IsFolder() != FALSE;
    facts.kind = m_entry->GetKind();
    // The date text depends on the local zone as well as on the file, so a change of zone has to
    // make the kept texts stale.
    facts.zone = explorer::LocalZoneStamp::Now();
    // The flag is needed for the first call: a new line's facts could happen to equal the initial
    // ones although no text has been made. Both texts are renewed together, so one set of facts
    // covers them.
    if (!m_timedMade || !(facts == m_timedFacts)) {
        m_sizeText = m_entry->GetText(kColumnSize);
        m_dateText = m_entry->GetText(kColumnDate);
        m_timedFacts = facts;
        m_timedMade = true;
    }
    return column == kColumnSize ? &m_sizeText : &m_dateText;
}

BOOL CWOXExplorerWoxtlcFileEntry::GetColumnText(int column, char* buffer, int size) {
    if (!m_entry || !buffer || size <= 1)
        return FALSE;
    std::string made;
    const std::string* text = TimedColumnText(column);
    if (!text) {
        made = m_entry->GetText(column);
        text = &made;
    }
    // One byte is kept for the terminating zero. A 12-character text in a buffer of 10 is cut to 9
    // characters plus the zero. Sizes of 1 and below were refused above, so the subtraction cannot
    // go negative.
    const size_t n = std::min(text->size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text->data(), n);
    buffer[n] = 0;
    return TRUE;
}

UINT CWOXExplorerWoxtlcFileEntry::GetColumnFormat(int column) {
    return column == kColumnSize ? (DT_RIGHT | DT_VCENTER | DT_SINGLELINE)
                                 : (DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// Children exist in the tree view alone; in the other views the entry is not even asked.
BOOL CWOXExplorerWoxtlcFileEntry::MayHaveChildren() {
    const auto* list = dynamic_cast<const CWOXExplorerWoxtlcFileList*>(m_pOwner);
    return list && list->GetViewMode() == kViewTree && m_entry && m_entry->HasChildren(FALSE) ? TRUE : FALSE;
}

BOOL CWOXExplorerWoxtlcFileEntry::DrawPicture(HDC dc, int left, int top, int right, int bottom, UINT flags,
                                              RECT* used) {
    return m_pConfig && m_pConfig->DrawListEntry(this, dc, RECT{left, top, right, bottom}, flags, used) ? TRUE
                                                                                                     : FALSE;
}

// ---- the list ---------------------------------------------------------------------------------

CWOXExplorerWoxtlcFileList::CWOXExplorerWoxtlcFileList(CWOXExplorerConfig* config, BOOL deleteOnDestroy)
    : m_pConfig(config), m_bDeleteOnDestroy(deleteOnDestroy), m_history(config) {
    // The list listens to its own history. A successful Navigate, Go or SetPosition on m_history
    // therefore refills the lines through OnHistoryNavigated or OnHistoryPositionChanged, and
    // whoever moves the history need not fill the list as well.
    m_history.AddListener(static_cast<CWOXExplorerPathHistoryListener*>(this));
    if (m_pConfig)
        m_pConfig->RegisterFileList(this);
}

CWOXExplorerWoxtlcFileList::~CWOXExplorerWoxtlcFileList() {
    if (m_pConfig)
        m_pConfig->UnregisterFileList(this);
    // The listeners go before the lines do, so no history notice can reach a list that is half
    // taken down.
    m_history.RemoveAllListeners();
    DeleteAllItems();
    m_filled.clear();
}

void CWOXExplorerWoxtlcFileList::PostNcDestroy() {
    CWOX_WOXTLCBaseListbox::PostNcDestroy();
    // This must stay the last statement, since no member may be touched after it.
    if (m_bDeleteOnDestroy)
        delete this;
}

// The answer is TRUE whether or not any settings were applied, so it does not tell a caller that
// the section was found. Without a control window or a description reader, nothing is loaded.
BOOL CWOXExplorerWoxtlcFileList::ApplyTemplate(CWOXControlTemplateCacheEntry* description,
                                               const std::string& section) {
    CWOX_WOXTLCView* view = GetView();
    if (!description || section.empty() || !view || !view->GetControl() || !view->GetControl()->GetSafeHwnd() ||
        !description->GetReader() || !DescriptionSwitch.load())
        return TRUE;
    WOXTLCViewTemplate record;
    // No RGB() value equals -1, because its top byte is 0. A colour that the loading leaves alone
    // can thus be told apart from black.
    for (COLORREF* colour : {&record.crText, &record.crBackground, &record.crCmt, &record.crSelectedBackground,
                             &record.crSelectedText, &record.crSelectedPassive, &record.crAlternativeText,
                             &record.crAlternativeBackground, &record.crLine, &record.crFrame,
                             &record.crFrameShadow, &record.crSelectedTextBackground, &record.crDotFrame,
                             &record.crInactiveText})
        *colour = static_cast<COLORREF>(-1);
    if (LoadWOXTLCViewTemplate(description, section.c_str(), &record))
        ApplyViewSettings(&record);
    return TRUE;
}

void CWOXExplorerWoxtlcFileList::OnItemSelected(CWOX_WOXTLCViewItem* item) {
    const CWOXExplorerFileEntry* entry = GetItemEntry(item);
    if (!entry || !(entry->IsFolder() || entry->IsDrive()))
        return;
    // The location is copied before navigating, because refilling the list can delete the item
    // together with its entry. Neither is used after SetExplorerListFolder.
    std::string location = entry->GetLocation();
    if (explorer::SchemeOf(location) == kSchemeNone)
        location = "fs::" + location;
    // Group refreshing is off just for the navigation. Afterwards it is set to TRUE and not to an
    // earlier value, so a caller that had switched it off finds it on again.
    if (m_pConfig)
        m_pConfig->SetGroupRefreshing(this, FALSE);
    SetExplorerListFolder(location);
    if (m_pConfig)
        m_pConfig->SetGroupRefreshing(this, TRUE);
}

// Collects the line and all its descendants level by level, then clears their marks. The vector
// grows while it is read, so the loop goes by index; iterators could become invalid. It has to run
// before DeleteItem, while the children can still be reached.
void CWOXExplorerWoxtlcFileList::ForgetLine(CWOX_WOXTLCViewItem* line) {
    std::vector<CWOX_WOXTLCViewItem*> gone{line};
    for (size_t i = 0; i < gone.size(); ++i)
        for (CWOX_WOXTLCViewItem* child = GetFirstChildItem(gone[i]); child; child = GetNextSiblingItem(child))
            gone.push_back(child);
    for (CWOX_WOXTLCViewItem* each : gone) {
        m_filled.erase(each);
        if (m_dragItem == each)
            m_dragItem = nullptr;
    }
}

// Brings one level up to date without rebuilding it: lines whose path is gone are deleted, new
// paths get lines, and the rest stay untouched with their expansion. With lines a and b and a scan
// giving b and c, a goes, c comes and b stays. A null item means the top level. The result is TRUE
// when something changed here or in an expanded folder below.
BOOL CWOXExplorerWoxtlcFileList::RefreshItem(CWOX_WOXTLCViewItem* item, const std::string& location) {
    if (!m_pConfig)
        return FALSE;
    const std::string full = explorer::CompleteLocation(location);
    const int scheme = explorer::SchemeOf(full);
    const std::string place = full.substr(4);
    // A scheme's root (the drive list, "db::" and its like) is not read again.
    if (place.empty() || (scheme == kSchemeFileSystem ? place == explorer::kDriveListPath : place.size() <= 1))
        return FALSE;
    BOOL changed = FALSE;
    std::map<std::string, CWOX_WOXTLCViewItem*> lines;
    std::vector<CWOX_WOXTLCViewItem*> children;
    for (CWOX_WOXTLCViewItem* child = item ? GetFirstChildItem(item) : GetTopItem(); child;
         child = GetNextSiblingItem(child))
        children.push_back(child);
    for (CWOX_WOXTLCViewItem* child : children) {
        const CWOXExplorerFileEntry* entry = GetItemEntry(child);
        if (!entry)
            continue;
        lines.emplace(entry->GetPath(), child);
        // In the tree, only folders that are open are followed down, so closed branches cost no
        // scan.
        if (m_viewMode == kViewTree && GetView() && GetView()->IsExpanded(child) && entry->IsFolder() &&
            RefreshItem(child, entry->GetLocation()))
            changed = TRUE;
    }
    // Scanned entries by path; the tree holds no files.
    std::map<std::string, std::unique_ptr<CWOXExplorerFileEntry>> scanned;
    for (auto& entry : explorer::ListLocation(*m_pConfig, full)) {
        if (m_viewMode == kViewTree && entry->IsFile())
            continue;
        const std::string path = entry->GetPath();
        // emplace keeps the first entry of a path. A duplicate from the scan is freed and adds no
        // line.
        scanned.emplace(path, std::move(entry));
    }
    for (const auto& [path, line] : lines) {
        if (scanned.count(path))
            continue;
        // The marks are cleared first, because the descendants are found through the line that is
        // about to be deleted.
        ForgetLine(line);
        DeleteItem(line);
        changed = TRUE;
    }
    for (auto& [path, entry] : scanned) {
        if (lines.count(path))
            continue;
        CWOXExplorerWoxtlcFileEntry* line = m_pConfig->CreateListEntry(path, entry.release(), this);
        const BOOL added = item ? InsertItem(line, item, nullptr) : AddItem(line);
        if (!line || !added) {
            // A line that the list did not accept still belongs to this method. Its path is simply
            // left out, and the remaining ones are still added.
            delete line;
            continue;
        }
        changed = TRUE;
    }
    if (changed)
        SortItems(item);
    return changed;
}

BOOL CWOXExplorerWoxtlcFileList::Create(const RECT& rect, CWnd* parent, UINT id) {
    // CreateListbox reports success with 0. The columns are set up after it because they need the
    // control to exist.
    if (CreateListbox(parent, id, rect.left, rect.top, rect.right, rect.bottom) != 0)
        return FALSE;
    if (m_pConfig)
        m_pConfig->SetupFileListColumns(this);
    return TRUE;
}

// The tree view is final: once it is set, no other mode is accepted. The current mode and values
// outside the four views are refused too, which keeps the table index below within bounds.
BOOL CWOXExplorerWoxtlcFileList::SetViewMode(int mode) {
    if (m_viewMode == kViewTree || mode == m_viewMode || mode < kViewList || mode > kViewTree)
        return FALSE;
    // The configuration is told while m_viewMode still holds the old mode, so it can compare the
    // two.
    if (m_pConfig)
        m_pConfig->OnFileListViewChanging(this, mode);
    CWOX_WOXTLCView* view = GetView();
    // Indexed by the explorer's view: list gives 5, details 2, pictures 4 and tree 0. The first
    // element only fills the place of index 0, which the check above excludes.
    static const int kDisplayModes[] = {0, 5, 2, 4, 0};
    if (view)
        view->SetViewMode(kDisplayModes[mode]);
    m_viewMode = mode;
    if (view)
        view->SetExpandIcons(mode == kViewTree ? TRUE : FALSE, nullptr);
    return mode == kViewList ? FALSE : TRUE;
}

void CWOXExplorerWoxtlcFileList::SetExplorerListFolder(const std::string& location) {
    const std::string resolved = explorer::ResolveListLocation(location);
    if (resolved.empty())
        return;
    if (m_pConfig)
        m_pConfig->NavigateFileList(resolved, this);
    // The filling happens through the history's notice, not by a direct call. Navigate refuses the
    // place that is current already, so asking for it again causes no refill this way. Without a
    // configuration the factory is null and the history stays as it is.
    m_history.Navigate(resolved, m_pConfig ? m_pConfig->GetScannerFactory() : nullptr);
}

BOOL CWOXExplorerWoxtlcFileList::FillList(const std::string& location, IScanner* scanner) {
    std::string place = location;
    if (m_pConfig) {
        std::string rewritten;
        if (m_pConfig->PrepareFillLocation(place, &rewritten))
            place = rewritten;
    }
    // The place is stored as rewritten by the configuration, and RefillList starts from it.
    m_location = place;
    const int previousScheme = m_scheme;
    // A plain path is tested with "fs::" in front, but m_location keeps it without the prefix. An
    // empty place ends up as the file-system scheme through the fallback below.
    const int scheme =
        explorer::SchemeOf(place.empty() || explorer::SchemeOf(place) ? place : "fs::" + place);
    m_scheme = scheme ? scheme : kSchemeFileSystem;
    if (m_pConfig)
        m_pConfig->SetCurrentScheme(m_scheme);
    if (m_viewMode == kViewTree && m_pConfig && !scanner) {
        // The tree keeps its lines for a place of the same scheme and opens further.
        FillTree(place, m_scheme != previousScheme || !GetTopItem());
        m_pConfig->OnFileListRefreshed(this, location, m_viewMode);
        return TRUE;
    }
    DeleteAllItems();
    // The set holds plain pointers to lines, so it has to be emptied together with them.
    m_filled.clear();
    if (!m_pConfig)
        return TRUE;
    if (!scanner) {
        // A view of 0 means that none is set for this place or an outer one, and the current mode
        // stays.
        if (const int view = m_pConfig->GetViewForPath(explorer::CompleteLocation(place)))
            SetViewMode(view);
    }
    std::vector<std::unique_ptr<CWOXExplorerFileEntry>> entries =
        explorer::ListLocation(*m_pConfig, place, scanner);
    for (auto& entry : entries) {
        const std::string path = entry->GetPath();
        CWOXExplorerWoxtlcFileEntry* item = m_pConfig->CreateListEntry(path, entry.release(), this);
        // If the list does not take the line, nobody else owns it, and it is deleted here.
        if (item && !AddItem(item))
            delete item;
    }
    SortItems(nullptr);
    m_pConfig->OnFileListRefreshed(this, location, m_viewMode);
    return TRUE;
}

// The file list's lines as the tree walk sees them.
struct CWOXExplorerWoxtlcFileList::LineTree {
    using Line = CWOX_WOXTLCViewItem;
    // Borrowed from the method that makes the LineTree; such an object lives no longer than that
    // call.
    CWOXExplorerWoxtlcFileList* list;
    std::vector<Line*> Children(Line* line) {
        std::vector<Line*> children;
        for (Line* child = list->GetFirstChildItem(line); child; child = list->GetNextSiblingItem(child))
            children.push_back(child);
        return children;
    }
    CWOXExplorerFileEntry* EntryOf(Line* line) { return GetItemEntry(line); }
    bool IsFilled(Line* line) { return list->m_filled.count(line) != 0; }
    void MarkFilled(Line* line) { list->m_filled.insert(line); }
    // Lines are opened only while m_follow is set. During a click or an arrow key in the tree it
    // is off, and the walk then leaves the expansion to the user.
    void Open(Line* line) {
        if (list->m_follow && list->GetView())
            list->GetView()->ExpandItem(line, TRUE, FALSE);
    }
    Line* AddChild(Line* parent, std::unique_ptr<CWOXExplorerFileEntry> entry) {
        const std::string path = entry->GetPath();
        CWOXExplorerWoxtlcFileEntry* item = list->m_pConfig->CreateListEntry(path, entry.release(), list);
        // Null comes back both when no line was made and when the tree refused it; in the second
        // case the line is deleted first.
        if (item && !list->InsertItem(item, parent, nullptr)) {
            delete item;
            return nullptr;
        }
        return item;
    }
};

// A rebuild leaves a single root line for the drive list, and the walk then adds the lines along
// the way to the location. Without a rebuild the lines present are reused and only extended.
BOOL CWOXExplorerWoxtlcFileList::FillTree(const std::string& location, bool rebuild) {
    if (rebuild) {
        DeleteAllItems();
        m_filled.clear();
        CWOXExplorerWoxtlcFileEntry* root = m_pConfig->CreateListEntry(
            explorer::kDriveListPath, explorer::MakeRootEntry(*m_pConfig).release(), this);
        if (!root || !AddItem(root)) {
            delete root;
            return FALSE;
        }
    }
    LineTree tree{this};
    CWOX_WOXTLCViewItem* target = explorer::OpenTreeLineAlong(*m_pConfig, tree, GetTopItem(), location);
    // With m_follow off the walk still runs, but the selection and the scroll position stay where
    // the user put them.
    if (target && m_follow) {
        SelectItem(target, TRUE, FALSE);
        if (GetView() && GetView()->GetControl() && GetView()->GetControl()->GetSafeHwnd())
            GetView()->EnsureVisible(target);
    }
    return TRUE;
}

void CWOXExplorerWoxtlcFileList::HandleItemExpanded(CWOX_WOXTLCViewItem* item) {
    const CWOXExplorerFileEntry* entry = GetItemEntry(item);
    // A branch is read when it is first expanded, and lines already in m_filled are not read
    // again. The filling comes before the base call, so the base finds the children in place.
    if (m_viewMode == kViewTree && entry && m_pConfig && !m_filled.count(item)) {
        LineTree tree{this};
        explorer::FillTreeLine(*m_pConfig, tree, item, entry->GetLocation());
    }
    CWOX_WOXTLCBaseListbox::HandleItemExpanded(item);
}

// Looks for the drive among the children of the top line and empties the first match, but keeps
// the drive's own line. FALSE means that the list is no tree, has no lines, or shows no such
// drive.
BOOL CWOXExplorerWoxtlcFileList::ForgetLinesBelowDrive(const std::string& root) {
    CWOX_WOXTLCViewItem* top = GetTopItem();
    if (m_viewMode != kViewTree || !top)
        return FALSE;
    LineTree tree{this};
    for (CWOX_WOXTLCViewItem* line : tree.Children(top)) {
        const CWOXExplorerFileEntry* entry = GetItemEntry(line);
        if (!entry || !explorer::IsDriveLocation(entry->GetLocation(), root))
            continue;
        // No line below keeps a mark that a later line at the same address would inherit.
        std::vector<CWOX_WOXTLCViewItem*> below = tree.Children(line);
        // The vector grows inside the loop, so it is read by index, and the next level is fetched
        // into its own vector before being appended.
        for (size_t i = 0; i < below.size(); ++i) {
            const std::vector<CWOX_WOXTLCViewItem*> more = tree.Children(below[i]);
            below.insert(below.end(), more.begin(), more.end());
        }
        for (CWOX_WOXTLCViewItem* gone : below) {
            m_filled.erase(gone);
            if (m_dragItem == gone)
                m_dragItem = nullptr;
        }
        // With its mark gone, the drive is read afresh the next time it is expanded.
        m_filled.erase(line);
        DeleteChildren(line);
        return TRUE;
    }
    return FALSE;
}

BOOL CWOXExplorerWoxtlcFileList::RefillList() {
    // The remembered line may be deleted by the refill, so the pointer is dropped beforehand.
    m_dragItem = nullptr;
    return FillList(m_location, nullptr);
}

// Returns the earlier value so that a caller can switch the flag for one navigation and put it
// back, even when such calls are nested.
BOOL CWOXExplorerWoxtlcFileList::SetFollowFlag(BOOL follow) {
    const BOOL previous = m_follow;
    m_follow = follow;
    return previous;
}

// Stores the argument without sorting; the lines keep their order until the next SortItems.
int CWOXExplorerWoxtlcFileList::SetSortArgument(int argument) {
    const int previous = m_sortArgument;
    m_sortArgument = argument;
    return previous;
}

CWOXExplorerFileEntry* CWOXExplorerWoxtlcFileList::GetItemEntry(CWOX_WOXTLCViewItem* item) {
    // The cast gives null for a null item as well as for a line of another kind, so callers need
    // just one check on the result.
    auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
    return line ? line->GetEntry() : nullptr;
}

BOOL CWOXExplorerWoxtlcFileList::GetPaths(std::vector<std::string>* paths, bool foldersOnly) {
    if (!paths)
        return FALSE;
    paths->clear();
    // An empty selection is no failure: the answer is TRUE with an empty vector. FALSE is kept for
    // a null pointer, which the two counting methods turn into 0.
    for (CWOX_WOXTLCViewItem* item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) {
        const CWOXExplorerFileEntry* entry = GetItemEntry(item);
        if (entry && (!foldersOnly || entry->IsFolder()))
            paths->push_back(entry->GetPath());
    }
    return TRUE;
}

int CWOXExplorerWoxtlcFileList::GetEntryPaths(std::vector<std::string>* paths) {
    GetPaths(paths, false);
    return paths ? static_cast<int>(paths->size()) : 0;
}

int CWOXExplorerWoxtlcFileList::GetFolderPaths(std::vector<std::string>* paths) {
    GetPaths(paths, true);
    return paths ? static_cast<int>(paths->size()) : 0;
}

// Walks the lines one after another and compares paths exactly, so a path in different case or
// with an extra trailing separator is not found.
CWOX_WOXTLCViewItem* CWOXExplorerWoxtlcFileList::FindItemByPath(const std::string& path) {
    for (CWOX_WOXTLCViewItem* item = GetTopItem(); item; item = GetNextItem(item))
        if (const CWOXExplorerFileEntry* entry = GetItemEntry(item); entry && entry->GetPath() == path)
            return item;
    return nullptr;
}

void CWOXExplorerWoxtlcFileList::NavigateToEntry(const CWOXExplorerFileEntry* entry) {
    if (entry)
        SetExplorerListFolder(entry->GetLocation());
}

void CWOXExplorerWoxtlcFileList::HandleLButtonDown(POINT point, CWOX_WOXTLCViewItem* item) {
    CWOX_WOXTLCBaseListbox::HandleLButtonDown(point, item);
    const CWOXExplorerFileEntry* entry = GetItemEntry(item);
    if (m_viewMode == kViewTree) {
        if (entry && (entry->IsFolder() || entry->IsDrive() || entry->IsRoot())) {
            // The user's press already chose the line. With the flag off, FillTree updates the
            // tree without selecting, scrolling or expanding by itself.
            const BOOL follow = SetFollowFlag(FALSE);
            NavigateToEntry(entry);
            SetFollowFlag(follow);
        }
    } else {
        m_dragItem = item;
        if (m_pConfig)
            m_pConfig->OnFileListButtonDown(this, point, item);
    }
    // The control reports its presses in screen coordinates, as the moves are tracked.
    m_buttonDown = TRUE;
    // A press begins as a plain click; TrackMouseMove turns it into a drag once the pointer has
    // moved far enough from m_downPoint.
    m_dragging = FALSE;
    m_downPoint = point;
}

void CWOXExplorerWoxtlcFileList::TrackMouseMove(POINT screen) {
    // More than 5 pixels on either axis starts the drag. After a press at (100, 100), the point
    // (105, 105) is still a click, while (106, 100) starts it. Setting m_dragging keeps the start
    // from being reported twice for one press.
    if (m_buttonDown && !m_dragging &&
        (std::abs(screen.x - m_downPoint.x) > 5 || std::abs(screen.y - m_downPoint.y) > 5)) {
        if (m_pConfig)
            m_pConfig->OnFileListDragStart(dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(m_dragItem));
        m_dragging = TRUE;
    }
    if (m_pConfig)
        m_pConfig->OnFileListMouseMove(this, screen, m_dragging);
}

LRESULT CWOXExplorerWoxtlcFileList::HandleCursorQuery(const tagsTLCNItemsData* record) {
    const LRESULT answer = CWOX_WOXTLCBaseListbox::HandleCursorQuery(record);
    POINT screen{};
    // The cursor query serves as the source of mouse moves. GetCursorPos gives screen coordinates,
    // the same as m_downPoint, and the base class's answer is passed on unchanged.
    if (GetCursorPos(&screen))
        TrackMouseMove(screen);
    return answer;
}

void CWOXExplorerWoxtlcFileList::HandleLButtonUp(POINT point, CWOX_WOXTLCViewItem* item) {
    CWOX_WOXTLCBaseListbox::HandleLButtonUp(point, item);
    // The configuration is told before the state is reset, because it needs the line where the
    // press began as well as the one under the pointer now.
    if (m_pConfig)
        m_pConfig->OnFileListButtonUp(this, point, item, m_dragItem);
    m_buttonDown = FALSE;
    m_dragging = FALSE;
    m_dragItem = nullptr;
}

UINT CWOXExplorerWoxtlcFileList::QueryDragCursor(CWOX_WOXTLCDropContainer* container) {
    // The cursor stays 0 unless the configuration sets one.
    UINT cursor = 0;
    if (m_pConfig && container)
        m_pConfig->OnFileListDragOver(container, &cursor);
    return cursor;
}

LRESULT CWOXExplorerWoxtlcFileList::HandleDropOutside(CWOX_WOXTLCDropContainer* container) {
    if (m_pConfig && container)
        m_pConfig->OnFileListDrop(container);
    return 0;
}

void CWOXExplorerWoxtlcFileList::HandleDoubleClick(CWOX_WOXTLCViewItem* item, POINT point) {
    CWOX_WOXTLCBaseListbox::HandleDoubleClick(item, point);
    const CWOXExplorerFileEntry* entry = GetItemEntry(item);
    if (!entry || entry->IsRoot())
        return;
    // The configuration hears of files, folders and drives alike. Below, only the flat views open
    // a folder or drive, since in the tree the press itself has already navigated there.
    if (m_pConfig)
        m_pConfig->OnFileListItemActivated(dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item), 0);
    if ((entry->IsFolder() || entry->IsDrive()) && m_viewMode != kViewTree)
        NavigateToEntry(entry);
}

void CWOXExplorerWoxtlcFileList::HandleKey(const tagsTLCNKeyData* record) {
    CWOX_WOXTLCBaseListbox::HandleKey(record);
    if (!record || !(record->flags & 0x1))
        return;
    // Read after the base class has handled the key, so this is the selection that the key left
    // behind.
    const CWOXExplorerFileEntry* entry = GetItemEntry(GetFirstSelectedItem());
    if (!entry || !(entry->IsFolder() || entry->IsDrive()))
        return;
    if (record->virtualKey == VK_RETURN && m_viewMode != kViewTree) {
        NavigateToEntry(entry);
    } else if ((record->virtualKey == VK_UP || record->virtualKey == VK_DOWN) && m_viewMode == kViewTree) {
        // In the tree the arrow keys show the selected folder as a click does, again with
        // following off so that the walk does not move the selection.
        const BOOL follow = SetFollowFlag(FALSE);
        SetExplorerListFolder(entry->GetPath());
        SetFollowFlag(follow);
    }
}

void CWOXExplorerWoxtlcFileList::HandleFocus(BOOL gained) {
    CWOX_WOXTLCBaseListbox::HandleFocus(gained);
    if (gained && m_pConfig)
        m_pConfig->OnFileListFocused(this);
}

// Both texts are made anew for every comparison, including a translation where there is one, so
// extra work in GetText is multiplied during sorting.
int CWOXExplorerWoxtlcFileList::CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column,
                                             BOOL descending) {
    auto* la = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(a);
    auto* lb = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(b);
    if (!la || !lb || !m_pConfig)
        return 0; // lines of another kind compare equal: the order stays a strict weak one
    std::string ta, tb;
    la->GetText(&ta);
    lb->GetText(&tb);
    // The sort argument is the naming of the lines: 0 by file names, 1 by their texts.
    return m_pConfig->CompareEntries(la->GetEntry(), ta, lb->GetEntry(), tb, column, descending,
                                     m_sortArgument);
}

void CWOXExplorerWoxtlcFileList::FillFromHistory(CWOX_Sender* sender) {
    if (!sender || sender->GetOwner() != &m_history)
        return; // another list's history
    // Both notices end here and take the place from the history itself, not from their arguments.
    // FillList does not call Navigate, so the refill adds no further history entry.
    if (const CWOXExplorerFileEntry* entry = m_history.GetCurrentEntry())
        FillList(entry->GetPath(), nullptr);
}

void CWOXExplorerWoxtlcFileList::OnHistoryNavigated(CWOX_Sender* sender, const char*) {
    FillFromHistory(sender);
}

void CWOXExplorerWoxtlcFileList::OnHistoryPositionChanged(CWOX_Sender* sender, int) {
    FillFromHistory(sender);
}

// Fills the list directly, without recording the place in m_history; a null path is ignored.
void CWOXExplorerWoxtlcFileList::OnConfigPathChanged(CWOX_Sender*, const char* path) {
    if (path)
        FillList(path, nullptr);
}
