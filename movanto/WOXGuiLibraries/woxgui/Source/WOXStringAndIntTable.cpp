// Building and searching the symbolic-name table, and writing window styles back as names.
#include "WOXStringAndIntTable.h"

#include <algorithm>
#include <cstring>

// Windows style names the platform headers leave out.
#ifndef SS_USERITEM
#define SS_USERITEM 0x0000000Au
#endif
#ifndef SS_ENHMETAFILE
#define SS_ENHMETAFILE 0x0000000Fu
#endif
#ifndef SS_RIGHTJUST
#define SS_RIGHTJUST 0x00000400u
#endif
#ifndef SS_REALSIZEIMAGE
#define SS_REALSIZEIMAGE 0x00000800u
#endif
#ifndef SS_ELLIPSISMASK
#define SS_ELLIPSISMASK 0x0000C000u
#endif
#ifndef SBS_SIZEBOXTOPLEFTALIGN
#define SBS_SIZEBOXTOPLEFTALIGN 0x0002u
#endif
#ifndef SBS_SIZEBOXBOTTOMRIGHTALIGN
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004u
#endif
#ifndef CLEARTYPE_NATURAL_QUALITY
#define CLEARTYPE_NATURAL_QUALITY 6
#endif

namespace {

using EntryList = std::vector<WOXStringAndIntEntry>;

// Plain records, so that the lists are ready before any constructor runs (the process-wide
// table is built during static initialisation).
#define WOX_NAME(n)                                                                                          \
    { #n, static_cast < uint32_t>(n) }

// Names that belong to no style list. The entry "0" makes GetValue return 0 for it instead of the
// -1 of an unknown name. The order here is free, since the master table is sorted.
const WOXOptionName kFurtherNames[] = {
    {"0", 0},
    WOX_NAME(SRCCOPY),
    WOX_NAME(ANTIALIASED_QUALITY),
    WOX_NAME(DEFAULT_QUALITY),
    WOX_NAME(DRAFT_QUALITY),
    WOX_NAME(NONANTIALIASED_QUALITY),
    WOX_NAME(PROOF_QUALITY),
    WOX_NAME(CLEARTYPE_QUALITY),
    WOX_NAME(CLEARTYPE_NATURAL_QUALITY),
    WOX_NAME(DEFAULT_PITCH),
    WOX_NAME(FIXED_PITCH),
    WOX_NAME(VARIABLE_PITCH),
    WOX_NAME(FF_DECORATIVE),
    WOX_NAME(FF_DONTCARE),
    WOX_NAME(FF_MODERN),
    WOX_NAME(FF_ROMAN),
    WOX_NAME(FF_SCRIPT),
    WOX_NAME(FF_SWISS),
    WOX_NAME(DT_BOTTOM),
    WOX_NAME(DT_CENTER),
    WOX_NAME(DT_END_ELLIPSIS),
    WOX_NAME(DT_PATH_ELLIPSIS),
    WOX_NAME(DT_EXPANDTABS),
    WOX_NAME(DT_LEFT),
    WOX_NAME(DT_NOCLIP),
    WOX_NAME(DT_NOPREFIX),
    WOX_NAME(DT_RIGHT),
    WOX_NAME(DT_SINGLELINE),
    WOX_NAME(DT_TOP),
    WOX_NAME(DT_VCENTER),
    WOX_NAME(DT_WORDBREAK),
    WOX_NAME(TPM_LEFTALIGN),
    WOX_NAME(TPM_RIGHTALIGN),
    WOX_NAME(TPM_CENTERALIGN),
    WOX_NAME(TPM_LEFTBUTTON),
    WOX_NAME(TPM_NONOTIFY),
    WOX_NAME(TPM_RETURNCMD),
    WOX_NAME(WS_EX_ACCEPTFILES),
    WOX_NAME(WS_EX_APPWINDOW),
    WOX_NAME(WS_EX_CLIENTEDGE),
    WOX_NAME(WS_EX_CONTEXTHELP),
    WOX_NAME(WS_EX_CONTROLPARENT),
    WOX_NAME(WS_EX_DLGMODALFRAME),
    WOX_NAME(WS_EX_LEFT),
    WOX_NAME(WS_EX_LEFTSCROLLBAR),
    WOX_NAME(WS_EX_LTRREADING),
    WOX_NAME(WS_EX_MDICHILD),
    WOX_NAME(WS_EX_OVERLAPPEDWINDOW),
    WOX_NAME(WS_EX_PALETTEWINDOW),
    WOX_NAME(WS_EX_RIGHT),
    WOX_NAME(WS_EX_RIGHTSCROLLBAR),
    WOX_NAME(WS_EX_RTLREADING),
    WOX_NAME(WS_EX_STATICEDGE),
    WOX_NAME(WS_EX_TOOLWINDOW),
    WOX_NAME(WS_EX_TOPMOST),
    WOX_NAME(WS_EX_TRANSPARENT),
    WOX_NAME(WS_EX_WINDOWEDGE),
    WOX_NAME(WS_EX_NOPARENTNOTIFY),
};

// The style lists keep their order: written texts and the type fields depend on it.
const WOXOptionName kWindowStyles[] = {
    WOX_NAME(WS_POPUP),    WOX_NAME(WS_CHILD),        WOX_NAME(WS_MINIMIZE),     WOX_NAME(WS_VISIBLE),
    WOX_NAME(WS_DISABLED), WOX_NAME(WS_CLIPSIBLINGS), WOX_NAME(WS_CLIPCHILDREN), WOX_NAME(WS_MAXIMIZE),
    WOX_NAME(WS_BORDER),   WOX_NAME(WS_DLGFRAME),     WOX_NAME(WS_VSCROLL),      WOX_NAME(WS_HSCROLL),
    WOX_NAME(WS_SYSMENU),  WOX_NAME(WS_THICKFRAME),   WOX_NAME(WS_GROUP),        WOX_NAME(WS_TABSTOP),
};

// The first kButtonTypes entries are values of the type field, and single flags or alignment
// values follow. BS_PUSHBUTTON is zero and has no entry, so a plain push button gets no type name.
const WOXOptionName kButtonStyles[] = {
    WOX_NAME(BS_DEFPUSHBUTTON), WOX_NAME(BS_CHECKBOX),   WOX_NAME(BS_AUTOCHECKBOX),
    WOX_NAME(BS_RADIOBUTTON),   WOX_NAME(BS_3STATE),     WOX_NAME(BS_AUTO3STATE),
    WOX_NAME(BS_GROUPBOX),      WOX_NAME(BS_USERBUTTON), WOX_NAME(BS_AUTORADIOBUTTON),
    WOX_NAME(BS_OWNERDRAW),     WOX_NAME(BS_LEFTTEXT),   WOX_NAME(BS_ICON),
    WOX_NAME(BS_BITMAP),        WOX_NAME(BS_LEFT),       WOX_NAME(BS_RIGHT),
    WOX_NAME(BS_CENTER),        WOX_NAME(BS_TOP),        WOX_NAME(BS_BOTTOM),
    WOX_NAME(BS_VCENTER),       WOX_NAME(BS_PUSHLIKE),   WOX_NAME(BS_MULTILINE),
    WOX_NAME(BS_NOTIFY),        WOX_NAME(BS_FLAT),
};
// Counts BS_DEFPUSHBUTTON to BS_OWNERDRAW. A new type name must go among these entries and raise
// the count, or it would be tested bit by bit.
constexpr size_t kButtonTypes = 10;

const WOXOptionName kStaticStyles[] = {
    WOX_NAME(SS_CENTER),       WOX_NAME(SS_RIGHT),        WOX_NAME(SS_ICON),
    WOX_NAME(SS_BLACKRECT),    WOX_NAME(SS_GRAYRECT),     WOX_NAME(SS_WHITERECT),
    WOX_NAME(SS_BLACKFRAME),   WOX_NAME(SS_GRAYFRAME),    WOX_NAME(SS_WHITEFRAME),
    WOX_NAME(SS_USERITEM),     WOX_NAME(SS_SIMPLE),       WOX_NAME(SS_LEFTNOWORDWRAP),
    WOX_NAME(SS_OWNERDRAW),    WOX_NAME(SS_BITMAP),       WOX_NAME(SS_ENHMETAFILE),
    WOX_NAME(SS_ETCHEDHORZ),   WOX_NAME(SS_ETCHEDVERT),   WOX_NAME(SS_ETCHEDFRAME),
    WOX_NAME(SS_TYPEMASK),     WOX_NAME(SS_NOPREFIX),     WOX_NAME(SS_NOTIFY),
    WOX_NAME(SS_CENTERIMAGE),  WOX_NAME(SS_RIGHTJUST),    WOX_NAME(SS_REALSIZEIMAGE),
    WOX_NAME(SS_SUNKEN),       WOX_NAME(SS_ENDELLIPSIS),  WOX_NAME(SS_PATHELLIPSIS),
    WOX_NAME(SS_WORDELLIPSIS), WOX_NAME(SS_ELLIPSISMASK),
};
// Counts SS_CENTER to SS_TYPEMASK, the entries compared with the whole type field.
constexpr size_t kStaticTypes = 19;

// There is no type part here: each value is one bit. ES_LEFT is zero, which the all-bits rule
// would find in every style, and it has no entry.
const WOXOptionName kEditStyles[] = {
    WOX_NAME(ES_CENTER),    WOX_NAME(ES_RIGHT),      WOX_NAME(ES_MULTILINE),   WOX_NAME(ES_UPPERCASE),
    WOX_NAME(ES_LOWERCASE), WOX_NAME(ES_PASSWORD),   WOX_NAME(ES_AUTOVSCROLL), WOX_NAME(ES_AUTOHSCROLL),
    WOX_NAME(ES_NOHIDESEL), WOX_NAME(ES_OEMCONVERT), WOX_NAME(ES_READONLY),    WOX_NAME(ES_WANTRETURN),
    WOX_NAME(ES_NUMBER),
};

const WOXOptionName kComboBoxStyles[] = {
    WOX_NAME(CBS_SIMPLE),
    WOX_NAME(CBS_DROPDOWN),
    WOX_NAME(CBS_DROPDOWNLIST),
    WOX_NAME(CBS_OWNERDRAWFIXED),
    WOX_NAME(CBS_OWNERDRAWVARIABLE),
    WOX_NAME(CBS_AUTOHSCROLL),
    WOX_NAME(CBS_OEMCONVERT),
    WOX_NAME(CBS_SORT),
    WOX_NAME(CBS_HASSTRINGS),
    WOX_NAME(CBS_NOINTEGRALHEIGHT),
    WOX_NAME(CBS_DISABLENOSCROLL),
    WOX_NAME(CBS_UPPERCASE),
    WOX_NAME(CBS_LOWERCASE),
};
// CBS_SIMPLE, CBS_DROPDOWN and CBS_DROPDOWNLIST are 1, 2 and 3. Tested by bits, 3 would yield all
// three names, so they are compared as one field.
constexpr size_t kComboBoxTypes = 3;

// Each value is a single bit, so no type count is needed.
const WOXOptionName kListBoxStyles[] = {
    WOX_NAME(LBS_NOTIFY),
    WOX_NAME(LBS_SORT),
    WOX_NAME(LBS_NOREDRAW),
    WOX_NAME(LBS_MULTIPLESEL),
    WOX_NAME(LBS_OWNERDRAWFIXED),
    WOX_NAME(LBS_OWNERDRAWVARIABLE),
    WOX_NAME(LBS_HASSTRINGS),
    WOX_NAME(LBS_USETABSTOPS),
    WOX_NAME(LBS_NOINTEGRALHEIGHT),
    WOX_NAME(LBS_MULTICOLUMN),
    WOX_NAME(LBS_WANTKEYBOARDINPUT),
    WOX_NAME(LBS_EXTENDEDSEL),
    WOX_NAME(LBS_DISABLENOSCROLL),
    WOX_NAME(LBS_NODATA),
};

const WOXOptionName kScrollBarStyles[] = {
    WOX_NAME(SBS_HORZ),
    WOX_NAME(SBS_VERT),
    WOX_NAME(SBS_TOPALIGN),
    WOX_NAME(SBS_LEFTALIGN),
    WOX_NAME(SBS_BOTTOMALIGN),
    WOX_NAME(SBS_RIGHTALIGN),
    WOX_NAME(SBS_SIZEBOXTOPLEFTALIGN),
    WOX_NAME(SBS_SIZEBOXBOTTOMRIGHTALIGN),
    WOX_NAME(SBS_SIZEBOX),
};

// The extended styles that a written style text names; others are not written.
const WOXOptionName kExStyles[] = {
    WOX_NAME(WS_EX_ACCEPTFILES),   WOX_NAME(WS_EX_CLIENTEDGE),     WOX_NAME(WS_EX_CONTEXTHELP),
    WOX_NAME(WS_EX_CONTROLPARENT), WOX_NAME(WS_EX_DLGMODALFRAME),  WOX_NAME(WS_EX_LEFTSCROLLBAR),
    WOX_NAME(WS_EX_MDICHILD),      WOX_NAME(WS_EX_NOPARENTNOTIFY), WOX_NAME(WS_EX_OVERLAPPEDWINDOW),
    WOX_NAME(WS_EX_PALETTEWINDOW), WOX_NAME(WS_EX_RIGHT),          WOX_NAME(WS_EX_RTLREADING),
    WOX_NAME(WS_EX_STATICEDGE),    WOX_NAME(WS_EX_TOOLWINDOW),     WOX_NAME(WS_EX_TOPMOST),
    WOX_NAME(WS_EX_TRANSPARENT),   WOX_NAME(WS_EX_WINDOWEDGE),
};

#undef WOX_NAME

void Append(EntryList* list, const WOXOptionName* begin, const WOXOptionName* end) {
    for (const WOXOptionName* n = begin; n != end; ++n)
        list->push_back({n->name, static_cast<int32_t>(n->value)});
}

// N comes from the array itself, so adding a name needs no change here. The reserve is just
// initial room; a longer list still grows.
template <size_t N> void Fill(EntryList* list, const WOXOptionName (&names)[N], size_t reserve) {
    list->reserve(reserve);
    Append(list, std::begin(names), std::end(names));
}

const char kSeparator[] = " | ";

// The separator follows each name, including the last, so the caller ends with DropLastSeparator.
void AppendName(std::string* text, const std::string& name) {
    text->append(name);
    text->append(kSeparator);
}

// Every entry from `first` on whose bits are all set in the style.
void AppendAllBits(std::string* text, const WOXStringAndIntEntry* begin, const WOXStringAndIntEntry* end,
                   DWORD style) {
    for (const WOXStringAndIntEntry* e = begin; e != end; ++e) {
        // Entries are stored signed, and WS_POPUP (0x80000000) is negative there. The cast brings
        // back the same bits for the test.
        DWORD value = static_cast<DWORD>(e->value);
        // A value of several bits is written beside its parts: the button style 0x300 gives
        // BS_LEFT, BS_RIGHT and BS_CENTER. Read back with OR, they still make 0x300.
        if ((style & value) == value)
            AppendName(text, e->name);
    }
}

void DropLastSeparator(std::string* text) {
    // The size without the ending null, here 3. An empty text is shorter than that and stays as it
    // is.
    const size_t n = sizeof kSeparator - 1;
    if (text->size() >= n && text->compare(text->size() - n, n, kSeparator) == 0)
        text->resize(text->size() - n);
}

// The class part: a type field compared with the first `types` entries, then the all-bits rule.
bool ClassPart(const EntryList& list, size_t types, DWORD typeMask, DWORD style, std::string* out) {
    if (!out)
        return false;
    std::string text;
    if (types > 0) {
        // The field is compared as a whole because its values share bits: SS_ICON is 3, and a bit
        // test would also find SS_CENTER (1) and SS_RIGHT (2). A type with no entry adds no name.
        DWORD type = style & typeMask;
        for (size_t i = 0; i < types && i < list.size(); ++i)
            if (static_cast<DWORD>(list[i].value) == type) {
                AppendName(&text, list[i].name);
                break;
            }
    }
    // Skips the type entries, so that the bit test below does not write them a second time. The
    // minimum keeps the start inside a list shorter than the count.
    size_t from = std::min(types, list.size());
    AppendAllBits(&text, list.data() + from, list.data() + list.size(), style);
    DropLastSeparator(&text);
    // Appended without a separator from what *out already holds; joining parts is up to the
    // caller.
    out->append(text);
    return true;
}

} // namespace

// Builds one master list for lookup by name and seven style lists for writing styles as text. The
// master gets copies of the style entries and is then sorted, while the style lists keep their
// written order. Nothing removes duplicates and std::sort is not stable, so a name listed twice
// must have the same value both times, or GetValue could return either.
CWOXStringAndIntTable::CWOXStringAndIntTable() {
    size_t optionCount = 0;
    const WOXOptionName* options = GetWOXOptionNames(&optionCount);
    m_Master.reserve(800);
    Append(&m_Master, options, options + optionCount);
    Append(&m_Master, std::begin(kFurtherNames), std::end(kFurtherNames));

    Fill(&m_WindowStyles, kWindowStyles, 20);
    Fill(&m_ButtonStyles, kButtonStyles, 30);
    Fill(&m_StaticStyles, kStaticStyles, 30);
    Fill(&m_EditStyles, kEditStyles, 20);
    Fill(&m_ComboBoxStyles, kComboBoxStyles, 15);
    Fill(&m_ListBoxStyles, kListBoxStyles, 15);
    Fill(&m_ScrollBarStyles, kScrollBarStyles, 15);
    // Must come after the lists are filled and before the sort. The extended style list is not
    // among them; its names reach the master through kFurtherNames, so a new extended style needs
    // an entry in both to be written and read.
    for (const EntryList* list : {&m_WindowStyles, &m_ButtonStyles, &m_StaticStyles, &m_EditStyles,
                                  &m_ComboBoxStyles, &m_ListBoxStyles, &m_ScrollBarStyles})
        m_Master.insert(m_Master.end(), list->begin(), list->end());

    // std::string compares its bytes as unsigned values, a prefix first: the byte order asked for.
    std::sort(m_Master.begin(), m_Master.end(),
              [](const WOXStringAndIntEntry& a, const WOXStringAndIntEntry& b) { return a.name < b.name; });
}

CWOXStringAndIntTable::~CWOXStringAndIntTable() = default;

// A binary search over the master list. It relies on the constructor's sort, because strcmp puts
// names in the same byte order; sorting by another rule would make it miss names.
int CWOXStringAndIntTable::GetValue(const char* name) const {
    if (!name)
        return -1;
    auto it = std::lower_bound(
        m_Master.begin(), m_Master.end(), name,
        [](const WOXStringAndIntEntry& e, const char* n) { return std::strcmp(e.name.c_str(), n) < 0; });
    // The search yields the first name not below the one asked for, which may be a different name,
    // so equality is checked here.
    if (it == m_Master.end() || std::strcmp(it->name.c_str(), name) != 0)
        return -1;
    return it->value;
}

// Collects characters up to a bar or the end and looks up each collected name. "WS_CHILD |
// WS_VISIBLE" adds 0x40000000 and 0x10000000, so a result that began at 0 becomes 0x50000000. It
// returns true even when none of the names is known.
bool CWOXStringAndIntTable::ParseFlags(const char* text, int* result) const {
    if (!text || !*text || !result)
        return false;
    // The most characters read from the text, counting bars, spaces and the ending null.
    constexpr int kLimit = 512;
    std::string name;
    int i = 0;
    for (; i < kLimit; ++i) {
        char c = text[i];
        // The ending null closes a name just as a bar does, so the last name is looked up before
        // the loop ends.
        if (c == '\0' || c == '|') {
            int value = GetValue(name.c_str());
            // An unknown name is passed over. ORing its -1 would set every bit of the result.
            if (value != -1)
                *result |= value;
            name.clear();
            if (c == '\0')
                break;
        } else if (c != ' ') {
            // Spaces are dropped wherever they stand, even inside a name. Tabs and line ends are
            // kept and become part of the name.
            name.push_back(c);
        }
    }
    return true;
}

// For a combo box, the style 0x50010003 gives "WS_CHILD | WS_VISIBLE | WS_TABSTOP |
// CBS_DROPDOWNLIST". Without a window, the low bits that depend on the class are not written.
bool CWOXStringAndIntTable::StyleToString(DWORD style, std::string* out, HWND window) const {
    if (!out)
        return false;
    std::string windowPart;
    // WS_CAPTION has no entry of its own and comes out as its two bits, WS_BORDER and WS_DLGFRAME.
    AppendAllBits(&windowPart, m_WindowStyles.data(), m_WindowStyles.data() + m_WindowStyles.size(), style);
    DropLastSeparator(&windowPart);
    out->append(windowPart);

    std::string classPart;
    if (window) {
        char className[512] = {};
        // The class decides what the low bits mean: 0x1 is BS_DEFPUSHBUTTON for a button but
        // ES_CENTER for an edit field. The names are compared exactly, so a window of another
        // class gets the WS_ part alone.
        if (GetClassNameA(window, className, sizeof className) > 0) {
            if (std::strcmp(className, "Button") == 0)
                ButtonStyleToString(style, &classPart);
            else if (std::strcmp(className, "Static") == 0)
                StaticStyleToString(style, &classPart);
            else if (std::strcmp(className, "Edit") == 0)
                EditStyleToString(style, &classPart);
            else if (std::strcmp(className, "ComboBox") == 0)
                ComboBoxStyleToString(style, &classPart);
            else if (std::strcmp(className, "ListBox") == 0)
                ListBoxStyleToString(style, &classPart);
            else if (std::strcmp(className, "ScrollBar") == 0)
                ScrollBarStyleToString(style, &classPart);
        }
    }
    // The separator is added just where text stands on both sides. Text the caller had in *out
    // counts as well, so the class part is joined to it even when no WS_ name was found.
    if (!out->empty()) {
        if (!classPart.empty()) {
            out->append(kSeparator);
            out->append(classPart);
        }
    } else {
        *out = classPart;
    }
    return true;
}

bool CWOXStringAndIntTable::ExStyleToString(DWORD exStyle, std::string* out) const {
    if (!out)
        return false;
    std::string text;
    // Uses the same bit rule as the other styles: 0x300 gives WS_EX_CLIENTEDGE,
    // WS_EX_OVERLAPPEDWINDOW and WS_EX_WINDOWEDGE, in list order. Bits without an entry are left
    // out silently.
    for (const WOXOptionName& e : kExStyles)
        if ((exStyle & e.value) == e.value)
            AppendName(&text, e.name);
    DropLastSeparator(&text);
    out->append(text);
    return true;
}

bool CWOXStringAndIntTable::ButtonStyleToString(DWORD style, std::string* out) const {
    // The low four bits hold the type: 0x300B gives "BS_OWNERDRAW | BS_PUSHLIKE | BS_MULTILINE".
    return ClassPart(m_ButtonStyles, kButtonTypes, 0xF, style, out);
}

bool CWOXStringAndIntTable::StaticStyleToString(DWORD style, std::string* out) const {
    // The type takes five bits here, since SS_ETCHEDHORZ and its neighbours start at 0x10.
    return ClassPart(m_StaticStyles, kStaticTypes, 0x1F, style, out);
}

bool CWOXStringAndIntTable::EditStyleToString(DWORD style, std::string* out) const {
    // A type count of 0 skips the field comparison, and every entry is tested by bits: 0x1004
    // gives "ES_MULTILINE | ES_WANTRETURN".
    return ClassPart(m_EditStyles, 0, 0, style, out);
}

bool CWOXStringAndIntTable::ComboBoxStyleToString(DWORD style, std::string* out) const {
    // The low two bits are the type: 0x103 gives "CBS_DROPDOWNLIST | CBS_SORT".
    return ClassPart(m_ComboBoxStyles, kComboBoxTypes, 0x3, style, out);
}

bool CWOXStringAndIntTable::ListBoxStyleToString(DWORD style, std::string* out) const {
    // Tested by bits throughout: 0x3 gives "LBS_NOTIFY | LBS_SORT".
    return ClassPart(m_ListBoxStyles, 0, 0, style, out);
}

bool CWOXStringAndIntTable::ScrollBarStyleToString(DWORD style, std::string* out) const {
    return ClassPart(m_ScrollBarStyles, 0, 0, style, out);
}
