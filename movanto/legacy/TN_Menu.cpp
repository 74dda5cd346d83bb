// The skinned menu's model: building from a menu resource through the command filter, the text
// map, the services that find, rename and delete entries by command, and mnemonics.
#include "legacy/TN_Menu.h"

#include "legacy/LegacyServices.h"
#include "SOLEN/SkinImages.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr UINT kAboutCommand = 57664;
constexpr UINT kCommunityCommand = 52008;
// KeepText cuts at this many bytes, and InsertItem copies no text that is longer, so the two have
// to change together.
constexpr size_t kMaxItemText = 255;

// Commands that never go into a menu (the program's retired entries).
struct IdRange {
    // Both ends are inclusive, so a single command is written with first equal to last.
    UINT first, last;
};
// The scan in InRanges is linear and stops at the first hit, so the ranges need no particular
// order.
constexpr IdRange kNeverShown[] = {
    {32824, 32824}, {32988, 32988}, {33115, 33116}, {33119, 33119}, {33161, 33161}, {33210, 33210},
    {33212, 33212}, {33270, 33270}, {33273, 33273}, {33302, 33303}, {33319, 33319}, {33322, 33322},
    {33325, 33327}, {33330, 33330}, {33336, 33337}, {33352, 33357}, {33370, 33370}, {33386, 33386},
    {33412, 33412}, {33416, 33417}, {33425, 33425}, {33433, 33433}, {33438, 33439}, {33470, 33471},
    {33477, 33479}, {33497, 33497}, {33537, 33539}, {33547, 33547}, {33560, 33560}, {33563, 33564},
    {33566, 33567}, {33579, 33580}, {33584, 33586}, {33597, 33598}, {33602, 33602}, {33624, 33624},
    {33673, 33673}, {34169, 34169}, {34175, 34176}, {34179, 34179}, {34205, 34205}, {34212, 34212},
    {34306, 34306}, {34313, 34313}, {34354, 34354}, {34397, 34397}, {34406, 34407}, {34415, 34417},
    {34419, 34419}, {34501, 34503}, {34523, 34524}, {34633, 34633}, {34641, 34643}, {34648, 34648},
    {34662, 34662}, {34681, 34681}, {34848, 34848}, {34850, 34850}, {34853, 34856}, {34890, 34890},
    {34899, 34899}, {34902, 34902}, {34904, 34906}, {34948, 34948}, {35097, 35097}, {35099, 35100},
    {35109, 35110}, {35212, 35212}, {35220, 35220}, {35231, 35232}, {35237, 35237}, {35290, 35290},
    {35387, 35387}, {36788, 36789}, {36801, 36801}, {36814, 36814}, {36825, 36827}, {36830, 36832},
    {36834, 36834}, {36839, 36839}, {36841, 36842}, {36849, 36849}, {36865, 36866}, {36879, 36879},
    {52003, 52003}, {52349, 52349}, {52451, 52459}, {52470, 52589}, {52626, 52626}, {57612, 57612},
    {57668, 57668},
};

bool InRanges(UINT id) {
    for (const IdRange& r : kNeverShown)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

// A question of the filter: its answer, or "shown" when the shell left it empty.
template <typename F, typename... A> bool Ask(F* question, bool emptyAnswer, A... args) {
    // The fallback is the value of the answer, not of "shown": isCommandCarried falls back to
    // false, which keeps a retired command out, while most other questions fall back to the value
    // that lets the entry through.
    return question ? question(args...) : emptyAnswer;
}

thread_local TN_Menu* t_tracking = nullptr; // the menu tracked on this thread

std::string Trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

std::string ResourceText(HMENU menu, int position) {
    // The zeroed buffer makes a failed call read as an empty text. The size passed is one less
    // than the array, so the terminator fits and a longer text is cut.
    char text[257] = "";
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text - 1, MF_BYPOSITION);
    return text;
}

// The text of a resource entry as the menu shows it: the About entry names the program (its "&"
// shown as it is), the keys follow a tab.
std::string EntryText(UINT id, std::string text) {
    if (id == kAboutCommand) {
        std::string title = legacy::ShortProgramTitle();
        std::string done;
        // Inserted titles are not scanned again, so a title that itself holds "%s" cannot make
        // this loop run on. At the last character compare sees only one character and cannot
        // match.
        for (size_t at = 0; at < text.size();) {
            if (text.compare(at, 2, "%s") == 0) {
                done += title;
                at += 2;
            } else {
                done += text[at++];
            }
        }
        // A title such as "A&B" becomes "A&&B" here, which DrawText shows as "A&B" and
        // GetMnemonicChar passes over instead of taking "B" as the mnemonic.
        std::string doubled;
        for (char c : done) {
            doubled += c;
            if (c == '&')
                doubled += '&';
        }
        text = doubled;
    }
    return legacy::AppendShortcut(text.c_str(), id);
}

} // namespace

// The rules run in order and the first one that returns decides, so moving a rule can change the
// result for ids that several rules touch. Id 0, a separator, passes them all. The numbers handed
// to the services are offsets of the id: 33338 asks for tutorial video 1 and 33342 for 5, 34202
// asks for commercial 1 and 34204 for 3.
bool IsMenuCommandShown(UINT id) {
    const legacy::TMenuFilterServices& s = legacy::MenuFilterServices();
    // 1. Retired commands, unless the program carries the command itself.
    if (InRanges(id) && !Ask(s.isCommandCarried, false, id))
        return false;
    // 2. Tutorial videos that are configured.
    if (id >= 33338 && id <= 33342)
        return Ask(s.isTutorialVideoConfigured, true, int(id - 33337));
    // 3. Commercials whose file exists; the next rules then apply.
    if (id >= 34202 && id <= 34204 && !Ask(s.commercialFileExists, true, int(id - 34201)))
        return false;
    // 4. The monitor's size commands go while it shows full screen (separators stay: only
    //    non-zero ids are compared with the size table); 34265 and 34267 only then.
    if (s.isVideoMonitorFullScreen) {
        if (s.isVideoMonitorFullScreen()) {
            if (id != 0 && Ask(s.isMonitorSizeCommand, false, id))
                return false;
        } else if (id == 34265 || id == 34267) {
            return false;
        }
    }
    // 5. Transitions of the storyboard or of the timeline.
    if (s.currentArrangementStoryboard) {
        // With 1 the first group of ids is shown and the second left out, with 0 the reverse. A
        // negative value decides nothing, and both groups go on to the later rules.
        const int storyboard = s.currentArrangementStoryboard();
        if (storyboard >= 0) {
            if (id == 33507 || id == 33508 || id == 35238)
                return storyboard == 1;
            if (id == 34679 || id == 34680 || id == 35239)
                return storyboard == 0;
        }
    }
    if (id == 34409) // 6.
        return Ask(s.canMakeSubSampleFile, true);
    if (id == 35092) // 7.
        return Ask(s.currentObjectHasStreamChoice, true);
    if (id == 34731) // 8.
        return Ask(s.hasCreationLogo, true);
    if (id >= 34832 && id <= 34841) { // 9.
        // Both services are needed; without either one the whole block is shown. Otherwise the ids
        // map to skins 0 (34832) to 9 (34841), and fewer than two skins hide all ten, since there
        // is nothing to choose between.
        if (!s.countMainFrameSkins || !s.mainFrameSkinExists)
            return true;
        return s.countMainFrameSkins() >= 2 && s.mainFrameSkinExists(int(id - 34832));
    }
    if (id == 33320 && !Ask(s.canRestoreStandardLayout, true)) // 10.
        return false;
    // 33320 has to pass this rule as well as the one before it, while 34214 is subject to this one
    // only.
    if ((id == 33320 || id == 34214) && Ask(s.layoutHidesDefaultCommand, false)) // 11.
        return false;
    return true; // 12.
}

// ---- the object ---------------------------------------------------------------------------------

TN_Menu::TN_Menu() {
    // The popup handle exists from construction on, so entries can be appended or inserted without
    // building from a resource first.
    CreatePopupMenu();
}

TN_Menu::~TN_Menu() {
    // The sub-menus' handles are destroyed with this menu's; their objects let go first.
    for (auto it = m_subMenus.rbegin(); it != m_subMenus.rend(); ++it)
        if (*it)
            (*it)->Detach();
    m_subMenus.clear();
    // DestroyMenu is recursive and takes the attached sub-menus with it. Their objects were
    // detached above, so their own destructors find a null handle here and do not destroy it a
    // second time.
    if (HMENU own = Detach())
        ::DestroyMenu(own);
    m_itemTexts.clear();
    m_textMap.clear();
    m_rectMap.clear();
}

// Windows stores only the pointer as an owner-drawn entry's item data, so the copy has to live as
// long as the menu. Growing m_itemTexts moves the unique_ptrs but not the character arrays, so
// pointers handed out earlier stay valid. Copies are not released when a text is replaced or an
// entry deleted, only with the menu. The text must not be null.
const char* TN_Menu::KeepText(const char* text) {
    const size_t length = std::min(std::strlen(text), kMaxItemText);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length);
    copy[length] = 0;
    m_itemTexts.push_back(std::move(copy));
    return m_itemTexts.back().get();
}

BOOL TN_Menu::AppendItem(UINT id, const char* text, UINT flags) {
    // A null or empty text means a separator whatever the id, so a command without a label must be
    // passed with at least a blank.
    if (!text || !*text)
        return ::AppendMenuA(m_hMenu, MF_OWNERDRAW | MF_SEPARATOR, 0, nullptr);
    const char* copy = KeepText(text);
    if (!::AppendMenuA(m_hMenu, (flags & ~MF_STRING) | MF_OWNERDRAW, id, copy))
        return FALSE;
    // This runs after the append because the entry is looked up by its id in the menu itself;
    // before it, Holder would not find the new entry.
    SetMenuItemTextById(id, this, copy);
    return TRUE;
}

BOOL TN_Menu::AppendItemCopy(UINT_PTR idOrSubMenu, const char* text, UINT flags) {
    if (!text || !*text)
        return ::AppendMenuA(m_hMenu, MF_OWNERDRAW | MF_SEPARATOR, 0, nullptr);
    const char* copy = KeepText(text);
    if (!::AppendMenuA(m_hMenu, (flags & ~MF_STRING) | MF_OWNERDRAW, idOrSubMenu, copy))
        return FALSE;
    // A sub-menu entry is no command that Holder could find, so its text goes straight into this
    // menu's map under the handle cut to UINT, the same key that measuring and drawing build from
    // the handle.
    if (flags & MF_POPUP)
        SetItemText(static_cast<UINT>(idOrSubMenu), copy);
    else
        SetMenuItemTextById(static_cast<UINT>(idOrSubMenu), this, copy);
    return TRUE;
}

// Only an owner-drawn entry that is no separator and has 1 to 255 bytes of text gets its own copy
// and a place in the text map. In every other case the caller's pointer goes on unchanged; with
// MF_OWNERDRAW it then becomes the item data and must outlive the entry.
BOOL TN_Menu::InsertItem(UINT position, UINT flags, UINT_PTR id, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if ((flags & MF_OWNERDRAW) && !(flags & MF_SEPARATOR) && length >= 1 && length <= kMaxItemText) {
        const char* copy = KeepText(text);
        if (!::InsertMenuA(m_hMenu, position, flags, id, copy))
            return FALSE;
        if (!(flags & MF_POPUP))
            SetItemText(static_cast<UINT>(id), copy);
        return TRUE;
    }
    return ::InsertMenuA(m_hMenu, position, flags, id, text);
}

// Ownership passes at AdoptSubMenu, before Windows is asked. A FALSE from the first test leaves
// the sub-menu with the caller, but a FALSE from InsertMenuA does not, and the caller must not
// delete it then. The object has to come from new, because a unique_ptr takes it.
BOOL TN_Menu::InsertSubMenu(UINT position, UINT flags, TN_Menu* subMenu, const char* text) {
    if (!(flags & MF_POPUP) || !subMenu)
        return FALSE;
    subMenu->SetTitle(text);
    AdoptSubMenu(subMenu, m_style & ~TNM_POPUP_ICONS);
    m_hasSubMenus = true;
    const char* copy = KeepText(text ? text : "");
    const UINT_PTR handle = reinterpret_cast<UINT_PTR>(subMenu->m_hMenu);
    if (!::InsertMenuA(m_hMenu, position, flags | MF_OWNERDRAW, handle, copy))
        return FALSE;
    SetItemText(static_cast<UINT>(handle), copy);
    return TRUE;
}

void TN_Menu::AdoptSubMenu(TN_Menu* subMenu, int style) {
    if (!subMenu)
        return;
    // Adopting the same object twice must not create a second unique_ptr for it, which would
    // delete it twice. A repeated call only refreshes its style, font and colours.
    if (std::none_of(m_subMenus.begin(), m_subMenus.end(), [&](const auto& s) { return s.get() == subMenu; }))
        m_subMenus.emplace_back(subMenu);
    // This sets the default font, so the heights are set after it. The colours are copied once:
    // changing this menu's colours later does not reach a sub-menu already adopted.
    subMenu->SetupAsSubMenu(m_resourceId, style, this);
    subMenu->SetFontHeights(11, 11);
    subMenu->m_textNormal = m_textNormal;
    subMenu->m_textSelected = m_textSelected;
    subMenu->m_backNormal = m_backNormal;
    subMenu->m_backSelected = m_backSelected;
}

void TN_Menu::SetupAsSubMenu(UINT resourceId, int style, TN_Menu* parent) {
    m_style = style;
    SetDefaultFont();
    m_resourceId = resourceId;
    m_parent = parent;
}

// The handle should not be null: an object detached by DeletePopupContainingId stays in the list
// with a null m_hMenu and would match. The callers in this class test the handle or id first.
TN_Menu* TN_Menu::OwnedSubMenu(HMENU handle) const {
    // Sub-menus of every level are owned by the top menu.
    const TN_Menu* top = this;
    while (top->m_parent)
        top = top->m_parent;
    for (const auto& s : top->m_subMenus)
        if (s && s->m_hMenu == handle)
            return s.get();
    return nullptr;
}

// The map knows entries by id only, so a request by position is ignored, as is a null text. The id
// is a command or, for a sub-menu entry, its handle cut to UINT. Only this menu is touched;
// SetMenuItemTextById searches the tree.
void TN_Menu::SetItemText(UINT id, const char* text, UINT flags) {
    if (!text || (flags & MF_BYPOSITION))
        return;
    m_textMap[id] = legacy::AppendShortcut(text, id);
    // The new text may be wider, so the rows are measured again at the next WM_MEASUREITEM.
    m_measured = false;
    SetEntryString(id, m_textMap[id]);
}

void TN_Menu::SetEntryString(UINT id, const std::string& text) {
    const int count = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        // GetMenuItemID answers -1 for an entry that opens a sub-menu, so such an entry is
        // identified by its handle. Id 0 is passed over below because every separator shares it.
        const UINT at = sub ? UINT(reinterpret_cast<UINT_PTR>(sub)) : ::GetMenuItemID(m_hMenu, i);
        if (at != id || id == 0)
            continue;
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        // With MIIM_STRING alone the entry keeps its owner-drawn type and its item data; only the
        // string beside them changes.
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<char*>(text.c_str());
        ::SetMenuItemInfoA(m_hMenu, UINT(i), TRUE, &info);
        return;
    }
}

// Answers the text with its shortcut after the tab, from this menu's own map and not from its
// sub-menus. The result is cut to size - 1 bytes and always terminated; an unknown id gives an
// empty string and 0.
int TN_Menu::GetItemTextById(UINT id, char* buffer, int size, UINT flags) const {
    if (!buffer || size <= 0 || (flags & MF_BYPOSITION))
        return 0;
    auto it = m_textMap.find(id);
    if (it == m_textMap.end()) {
        buffer[0] = 0;
        return 0;
    }
    const size_t n = std::min(it->second.size(), size_t(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = 0;
    return int(n);
}

bool TN_Menu::LastDrawnRect(UINT id, RECT* out) const {
    auto it = m_rectMap.find(id);
    if (it == m_rectMap.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

// ---- building -----------------------------------------------------------------------------------

class TN_MenuBuilder {
public:
    // Fills `into` from the source level; `level` 2 and 3 are sub-menus. Answers the entries that
    // are no separators.
    static int Fill(TN_Menu& top, TN_Menu& into, HMENU source, int level) {
        // True while the last entry added is a separator. It starts false, so a separator at the
        // very top is added first and removed after the loop.
        bool lastSeparator = false;
        int added = 0;
        const int count = ::GetMenuItemCount(source);
        for (int p = 0; p < count; ++p) {
            HMENU sub = ::GetSubMenu(source, p);
            if (sub) {
                if (level >= 3)
                    continue; // deeper levels are not offered
                into.m_hasSubMenus = true;
                auto menu = std::make_unique<TN_Menu>();
                TN_Menu* made = menu.get();
                // The object goes into the top menu's list whatever the level, because
                // OwnedSubMenu climbs to the top and searches only there. Its parent is still the
                // menu it stands in.
                top.m_subMenus.push_back(std::move(menu));
                // Sub-menus do not inherit the popup-icon bit, so their rows are measured and
                // drawn without icons.
                made->SetupAsSubMenu(top.m_resourceId, top.m_style & ~TNM_POPUP_ICONS, &into);
                made->SetFontHeights(11, 11);
                made->m_textNormal = top.m_textNormal;
                made->m_textSelected = top.m_textSelected;
                made->m_backNormal = top.m_backNormal;
                made->m_backSelected = top.m_backSelected;
                const std::string title = ResourceText(source, p);
                made->SetTitle(title.c_str());
                // The sub-menu is filled before it is attached, so one whose commands are all
                // filtered out never appears in the parent.
                if (Fill(top, *made, sub, level + 1) > 0) {
                    into.AppendItemCopy(reinterpret_cast<UINT_PTR>(made->m_hMenu), title.c_str(),
                                        MF_POPUP | MF_OWNERDRAW);
                    lastSeparator = false;
                    ++added;
                } else {
                    // The last element is this sub-menu: a nested one that had been kept would
                    // have counted as an entry, and the empty ones were removed by the inner call.
                    // Its handle is not attached anywhere yet, so its destructor destroys it.
                    top.m_subMenus.pop_back(); // an empty sub-menu is not offered
                }
                continue;
            }
            const UINT id = ::GetMenuItemID(source, p);
            // Together with the flag this folds a run of separators into one.
            if (id == 0 && lastSeparator)
                continue;
            if (!IsMenuCommandShown(id))
                continue;
            const UINT state = ::GetMenuState(source, static_cast<UINT>(p), MF_BYPOSITION);
            const std::string text = id == 0 ? std::string() : EntryText(id, ResourceText(source, p));
            // An empty text would make AppendItem add a separator and lose the command, so a blank
            // stands in for it.
            if (id != 0 && text.empty())
                into.AppendItem(id, " ", state & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
            else
                into.AppendItem(id, text.c_str(), state & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
            if (id != 0) {
                ++added;
                if (text.empty())
                    into.m_textMap[id].clear(); // an id without a text shows an empty label
            }
            // A command left out, or a sub-menu that came out empty, does not reach this line.
            // Separator, hidden command, separator therefore ends up as a single separator.
            lastSeparator = id == 0;
        }
        // No separator at either end.
        const int n = ::GetMenuItemCount(into.m_hMenu);
        // Only the top level of these two resources keeps a closing separator; their sub-menus
        // lose theirs like all others.
        const bool keepsTrailing = level == 1 && (top.m_resourceId == 422 || top.m_resourceId == 5744);
        if (n > 0 && lastSeparator && !keepsTrailing)
            ::DeleteMenu(into.m_hMenu, UINT(n - 1), MF_BYPOSITION);
        // Doubled separators were folded above, so removing one entry is enough. The count is read
        // again because the deletion before may have emptied the menu.
        if (::GetMenuItemCount(into.m_hMenu) > 0 && ::GetMenuItemID(into.m_hMenu, 0) == 0 &&
            !::GetSubMenu(into.m_hMenu, 0))
            ::DeleteMenu(into.m_hMenu, 0, MF_BYPOSITION);
        return added;
    }
};

BOOL TN_Menu::BuildFromResource(UINT resourceId, const char*, int style) {
    // Style 6 contains TNM_HELP_TEXT but neither TNM_NO_ITEMS nor TNM_POPUP_ICONS, so a menu built
    // with style 0 shows help and draws no icons.
    m_style = style == 0 ? 6 : style;
    SetDefaultFont();
    m_resourceId = resourceId;
    // Such a menu counts as built and stays empty for the caller to fill.
    if (m_style & TNM_NO_ITEMS)
        return TRUE;
    HMENU bar = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(resourceId));
    if (!bar)
        return FALSE;
    // A menu resource loads as a bar; its first pull-down is the source. Fill copies texts and
    // states into menus of its own, so the bar can be destroyed right afterwards.
    HMENU source = ::GetSubMenu(bar, 0);
    if (source)
        TN_MenuBuilder::Fill(*this, *this, source, 1);
    ::DestroyMenu(bar);
    // Row sizes and the answer about icons are cached per menu and belong to the entries it had
    // before.
    m_measured = false;
    m_hasIcons = -1;
    return source != nullptr;
}

BOOL BuildSkinnedMenu(TN_Menu& menu, UINT resourceId, int style) {
    // The colours come first because Fill copies them into each sub-menu as it creates it.
    menu.SetDefaultColours();
    return menu.BuildFromResource(resourceId, nullptr, style);
}

// ---- services over a menu tree --------------------------------------------------------------

namespace {

// The TN_Menu sub-menu at the position, null for an entry or a foreign sub-menu.
TN_Menu* SubMenuAt(TN_Menu* menu, int position) {
    HMENU sub = ::GetSubMenu(menu->m_hMenu, position);
    return sub ? menu->OwnedSubMenu(sub) : nullptr;
}

// The innermost menu of the tree that holds the command directly, null when none.
TN_Menu* Holder(UINT id, TN_Menu* menu, int depth = 0) {
    // The search goes depth first in entry order, so with a command present twice the earlier
    // place wins, even if that is inside a sub-menu. Sub-menus that are no TN_Menu of this tree
    // are not entered. The depth limit ends the recursion.
    if (!menu || depth > 8)
        return nullptr;
    const int count = ::GetMenuItemCount(menu->m_hMenu);
    for (int i = 0; i < count; ++i) {
        if (TN_Menu* sub = SubMenuAt(menu, i)) {
            if (TN_Menu* found = Holder(id, sub, depth + 1))
                return found;
        } else if (::GetMenuItemID(menu->m_hMenu, i) == id) {
            return menu;
        }
    }
    return nullptr;
}

} // namespace

BOOL SetMenuItemTextById(UINT id, TN_Menu* menu, const char* text) {
    if (TN_Menu* holder = Holder(id, menu)) {
        holder->SetItemText(id, text);
        return TRUE;
    }
    return FALSE;
}

// The id is that of a command inside the popup, not of the popup itself. The popup's title and the
// entry in its parent are both changed; if the command stands directly in the top menu, only the
// title is.
BOOL SetPopupTitleById(UINT id, TN_Menu* menu, const char* text) {
    TN_Menu* holder = Holder(id, menu);
    if (!holder)
        return FALSE;
    holder->SetTitle(text);
    if (TN_Menu* parent = holder->Parent())
        parent->SetItemText(static_cast<UINT>(reinterpret_cast<UINT_PTR>(holder->m_hMenu)), text);
    return TRUE;
}

BOOL DeleteMenuItemById(UINT id, TN_Menu* menu) {
    TN_Menu* holder = Holder(id, menu);
    if (!holder)
        return FALSE;
    const BOOL deleted = ::DeleteMenu(holder->m_hMenu, id, MF_BYCOMMAND);
    // The outcome of the deletion is passed on only for a command directly in the given menu; for
    // one in a sub-menu the answer is TRUE once it was found.
    return holder == menu ? deleted : TRUE;
}

BOOL DeletePopupContainingId(UINT id, TN_Menu* menu) {
    TN_Menu* holder = Holder(id, menu);
    // The menu passed in is never deleted itself, so a command standing directly in it gives
    // FALSE.
    if (!holder || holder == menu || !holder->Parent())
        return FALSE;
    TN_Menu* parent = holder->Parent();
    const int count = ::GetMenuItemCount(parent->m_hMenu);
    for (int i = 0; i < count; ++i)
        if (::GetSubMenu(parent->m_hMenu, i) == holder->m_hMenu) {
            // The handle goes with the entry; the object stays owned (detached) until the end.
            holder->Detach();
            return ::DeleteMenu(parent->m_hMenu, UINT(i), MF_BYPOSITION);
        }
    return FALSE;
}

// "Save && &Close" gives "C". A lone "&" at the very end gives 0, because the terminator follows
// it.
char GetMnemonicChar(const char* text) {
    if (!text)
        return 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '&')
            continue;
        if (p[1] == '&') {
            ++p; // a doubled "&&" is one literal "&"
            continue;
        }
        return p[1];
    }
    return 0;
}

LRESULT FindMnemonic(UINT character, UINT flags, CMenu* menu) {
    auto* tn = dynamic_cast<TN_Menu*>(menu);
    if (!tn || !(flags & MF_POPUP))
        return 0;
    // The comparison ignores case and uses the low byte of the character only.
    const int wanted = std::tolower(static_cast<unsigned char>(character));
    const int count = ::GetMenuItemCount(tn->m_hMenu);
    for (int i = 0; i < count; ++i) {
        const UINT id = ::GetSubMenu(tn->m_hMenu, i)
                            ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(::GetSubMenu(tn->m_hMenu, i)))
                            : ::GetMenuItemID(tn->m_hMenu, i);
        if (id == 0)
            continue;
        // GetItemTextById empties the buffer for an id without a text, and GetMnemonicChar then
        // answers 0, so such an entry is passed over.
        char text[4096] = "";
        tn->GetItemTextById(id, text, sizeof text);
        const char m = GetMnemonicChar(text);
        // The high word 2 is MNC_EXECUTE, which makes Windows choose the entry at once; the fourth
        // entry gives 0x20003. With the same mnemonic on two entries the first one wins.
        if (m && std::tolower(static_cast<unsigned char>(m)) == wanted)
            return LRESULT(i) | 0x20000;
    }
    return 0;
}

// ---- tracking and the owner's messages ----------------------------------------------------

TN_Menu* TN_Menu::Tracking() {
    return t_tracking;
}

// For a sub-menu's entry the answer is the menu the entry stands in, not the sub-menu it opens,
// because the row belongs to the former. That is why the handle is compared before the search goes
// down.
TN_Menu* TN_Menu::MenuOfEntry(UINT id) {
    const int count = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(m_hMenu, i);
        if (sub && static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub)) == id)
            return this;
        if (TN_Menu* tn = sub ? OwnedSubMenu(sub) : nullptr) {
            if (TN_Menu* found = tn->MenuOfEntry(id))
                return found;
        } else if (!sub && ::GetMenuItemID(m_hMenu, i) == id) {
            return this;
        }
    }
    return nullptr;
}

// False means the message is not for the tracked menu, and the owner's own procedure must see it.
// This matters for owner-drawn controls, which send the same messages with another CtlType.
bool TN_Menu::RouteOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    TN_Menu* top = t_tracking;
    if (!top)
        return false;
    LRESULT answer = 0;
    switch (message) {
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        if (!item || item->CtlType != ODT_MENU)
            return false;
        // WM_MEASUREITEM does not name the menu, so it has to be found by the entry's id. For a
        // separator the first menu with one is found, which does no harm since MeasureItem gives
        // id 0 a fixed size.
        TN_Menu* menu = top->MenuOfEntry(item->itemID);
        if (!menu)
            return false;
        menu->MeasureItem(item);
        answer = TRUE;
        break;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (!item || item->CtlType != ODT_MENU)
            return false;
        // For a menu, hwndItem carries the menu's handle, so drawing needs no search by id.
        HMENU handle = reinterpret_cast<HMENU>(item->hwndItem);
        TN_Menu* menu = handle == top->m_hMenu ? top : top->OwnedSubMenu(handle);
        if (!menu)
            return false;
        menu->DrawItem(item);
        answer = TRUE;
        break;
    }
    case WM_MENUCHAR: {
        HMENU handle = reinterpret_cast<HMENU>(lParam);
        TN_Menu* menu = handle == top->m_hMenu ? top : top->OwnedSubMenu(handle);
        if (!menu)
            return false;
        // WM_MENUCHAR brings the character in the low word and the menu's type in the high word;
        // FindMnemonic wants MF_POPUP there.
        answer = FindMnemonic(LOWORD(wParam), HIWORD(wParam), menu);
        break;
    }
    default:
        return false;
    }
    if (result)
        *result = answer;
    return true;
}

namespace {

// While a menu is tracked its owner's window procedure first offers the menu messages to it.
struct OwnerHook {
    HWND owner = nullptr;
    WNDPROC previous = nullptr;
};
// Points to the hook on the stack of the running TrackPopupMenu and is valid only during that
// call.
thread_local OwnerHook* t_hook = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    OwnerHook* hook = t_hook;
    LRESULT result = 0;
    if ((message == WM_MEASUREITEM || message == WM_DRAWITEM || message == WM_MENUCHAR) &&
        TN_Menu::RouteOwnerMessage(message, wParam, lParam, &result))
        return result;
    return hook && hook->previous ? ::CallWindowProcA(hook->previous, hwnd, message, wParam, lParam)
                                  : ::DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

BOOL TN_Menu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    // The count is -1 for an invalid handle, so this turns away a menu without a handle as well as
    // an empty one.
    if (!owner || !owner->m_hWnd || ::GetMenuItemCount(m_hMenu) <= 0)
        return FALSE;
    TN_Menu* outer = t_tracking;
    OwnerHook* outerHook = t_hook;
    // The hook may live on the stack because the call below is modal and returns only when the
    // menu has closed.
    OwnerHook hook;
    hook.owner = owner->m_hWnd;
    hook.previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(owner->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnerProc)));
    t_hook = &hook;
    // This must be set before the menu opens: Windows asks for the row sizes while opening it, and
    // RouteOwnerMessage answers nothing without a tracked menu.
    t_tracking = this;
    // The result is passed on as it is; with TPM_RETURNCMD in the flags it is the chosen command,
    // or 0 for none.
    const BOOL result = CMenu::TrackPopupMenu(flags, x, y, owner, rect);
    t_tracking = outer;
    t_hook = outerHook;
    // Put the owner's procedure back unless the window went meanwhile.
    if (::IsWindow(hook.owner) &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hook.owner, GWLP_WNDPROC)) == &OwnerProc)
        ::SetWindowLongPtrA(hook.owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook.previous));
    return result;
}
