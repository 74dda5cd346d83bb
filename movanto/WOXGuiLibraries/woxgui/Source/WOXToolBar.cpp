// The tool bar's structure: construction, creation from the description, its own window messages
// and the listener links. Layout and scrolling are in WOXToolBarLayout.cpp, the outline's
// operations in WOXToolBarOutline.cpp.
#include "WOXToolBar.h"

#include "WOXLayoutManager.h"
#include "WOXLibraryFunctions.h"
#include "WOXScrollBarFactory.h"

#include "core/IniFileReader.h"

#include <algorithm>
#include <map>
#include <mutex>

// Messages not listed here go on to the map of CWOX_BeautyDialog. The right button is mapped as a
// raw message, so its handler unpacks the point from lParam itself.
BEGIN_MESSAGE_MAP(CWOX_ToolBar, CWOX_BeautyDialog)
ON_MESSAGE(WM_RBUTTONDOWN, &CWOX_ToolBar::OnBackgroundRButtonDown)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr char kButtonType[] = "CWOX_UniButton";
constexpr char kScrollBarType[] = "CWOX_ScrollBar";
constexpr DWORD kToolBarStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; // 0x56000000
constexpr DWORD kInnerWindowStyle = kToolBarStyle | 0x100;                                // 0x56000100
constexpr UINT kInnerWindowId = 0xFFFF;

// The inner windows' class paints its background with a brush that lives as long as the class:
// one brush, and so one class, for each background colour, however many bars are made and gone.
HBRUSH ClassBrushOf(COLORREF colour) {
    static std::mutex lock;
    // The map is never freed, so the brushes stay valid for the registered classes until the
    // process ends.
    static auto* brushes = new std::map<COLORREF, HBRUSH>();
    std::lock_guard<std::mutex> guard(lock);
    // A new colour starts with a null brush. If creating it fails, null stays in the map and the
    // next call for that colour tries again.
    HBRUSH& brush = (*brushes)[colour];
    if (!brush)
        brush = ::CreateSolidBrush(colour);
    return brush;
}

} // namespace

std::string GetCaption(const CWOX_UniButton* button) {
    if (!button || !button->GetSafeHwnd())
        return std::string();
    HWND window = button->GetSafeHwnd();
    int length = ::GetWindowTextLengthA(window);
    // One character more for the terminator that GetWindowText writes: "OK" needs a buffer of 3.
    // The text is then cut to the count really copied, since the reported length may be larger
    // than the text.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    int got = ::GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

CWOX_ToolBar::CWOX_ToolBar() {
    // The scroll info functions of Windows need the structure's size filled in before use.
    m_tree.scrollInfo.cbSize = sizeof(SCROLLINFO);
    // The designer's listener (AcceptControlType) is the dialog base's registration of this object.
    m_sheet.AddListenerWithMask(static_cast<CWOX_ButtonSheetListener*>(this), 0);
}

CWOX_ToolBar::~CWOX_ToolBar() {
    SetSuspended(true); // the owner hears nothing of the tear-down
    if (GetSafeHwnd())
        KillTimer(WOXTB_REMOVAL_TIMER);
    // The buttons go first (an open editor on one of them closes with it), then the description.
    GetDesigner().DestroyAllControls();
    GetDesigner().ReleaseDescription();
    m_tree.builder.Reset();
    m_sheet.RemoveListener(static_cast<CWOX_ButtonSheetListener*>(this));
    // The sheet is a child of the button window, so it goes first; destroying the parent would
    // take it along.
    if (m_sheet.GetSafeHwnd())
        m_sheet.DestroyWindow();
    if (m_buttonWindow.GetSafeHwnd())
        m_buttonWindow.DestroyWindow();
    // Done here and not left to a base destructor, where the overrides of this class would no
    // longer be called.
    if (GetSafeHwnd())
        DestroyWindow();
}

LRESULT CWOX_ToolBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A plain child window, not a template dialog.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

CWOX_Sender CWOX_ToolBar::ToolBarSender() const {
    // The id is 0 as long as the bar has no window.
    DWORD id = GetSafeHwnd() ? static_cast<DWORD>(::GetDlgCtrlID(GetSafeHwnd())) : 0;
    return CWOX_Sender(const_cast<CWOX_ToolBar*>(this), id);
}

bool CWOX_ToolBar::Create(const char* folder, const char* file, CWnd* parent) {
    // A bar that already has a window is refused, so a successful Create cannot be repeated on top
    // of itself.
    if (!parent || !parent->GetSafeHwnd() || GetSafeHwnd())
        return false;
    const UINT id = GetUnusedControlID(parent);
    if (!CWnd::CreateEx(WS_EX_CONTROLPARENT, nullptr, WOXTB_WINDOW_NAME, kToolBarStyle, RECT{0, 0, 100, 10}, parent,
                        id, nullptr))
        return false;
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);

    EnsureScrollBarControlFactory();
    // Since the window stays on failure, another Create on this object stops at the first check
    // until that window is destroyed.
    if (!LoadDescription(folder, file))
        return false; // the window stays
    ReadAlignmentRules(GetDesigner().GetDescriptionReader());

    COLORREF background = GetBackgroundColor();
    if (background == WOXBDLG_NO_COLOR)
        background = ::GetSysColor(COLOR_BTNFACE);
    // Child windows show no icon: the class goes without one.
    LPCTSTR windowClass = nullptr;
    // AfxRegisterWndClass throws when it cannot register. The null name left then makes CreateEx
    // use MFC's default window class. The class name MFC builds depends on the brush handle, so
    // the same colour leads to the same class.
    try {
        windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                                          ClassBrushOf(background), nullptr);
    } catch (...) {
        windowClass = nullptr;
    }
    // Without the two inner windows the tool bar still works as a plain dialog of buttons.
    if (m_buttonWindow.CreateEx(0, windowClass, WOXTB_BUTTON_WINDOW_NAME, kInnerWindowStyle, RECT{0, 0, 100, 10},
                                this, kInnerWindowId, nullptr))
        m_sheet.CreateEx(0, windowClass, WOXTB_SHEET_WINDOW_NAME, kInnerWindowStyle, RECT{0, 0, 100, 10},
                         &m_buttonWindow, kInnerWindowId, nullptr);

    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        WOXControlDescription* d = designer.GetControlDescription(i);
        // An entry of the description may have no control; it is passed over.
        if (!d || !d->pControl)
            continue;
        if (auto* button = dynamic_cast<CWOX_UniButton*>(d->pControl)) {
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
        } else if (auto* bar = dynamic_cast<CWOX_ScrollBar*>(d->pControl)) {
            // Its arrow buttons belong to the scroll area when the bar has both.
            auto* first = dynamic_cast<CWOX_UniButton*>(bar->GetPart(1, false));
            auto* second = dynamic_cast<CWOX_UniButton*>(bar->GetPart(2, false));
            // A bar with only one of the two gets no listener on that button, and the button does
            // not join the scroll area.
            if (first && second) {
                for (CWOX_UniButton* arrow : {first, second}) {
                    arrow->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
                    m_scrollAreaControls.insert(arrow);
                }
            }
            // The bar itself is listened to and joins the scroll area with or without its arrow
            // buttons.
            bar->AddListenerWithMask(static_cast<CWOX_ScrollBarListener*>(this), 0);
            m_scrollAreaControls.insert(bar);
        }
    }

    if (CWOXIniFileReader* reader = designer.GetDescriptionReader()) {
        // Zeroed, so the template name is empty if GetString writes nothing. The name has room for
        // 255 characters.
        char name[256] = {};
        reader->GetString("dialog", WOXTB_STANDARD_TEMPLATE_KEY, "", name, sizeof name);
        m_strStandardTemplate = name;
    }
    // True even if the inner windows could not be made, so code that uses them has to check their
    // handles first, as EnableToolTips does.
    return true;
}

bool CWOX_ToolBar::AcceptControlType(const CWOX_Sender& /*sender*/, const char* type) {
    if (!type)
        return false;
    const std::string name(type);
    // The comparison is exact, including case; a type other than these two is refused.
    return name == kButtonType || name == kScrollBarType;
}

int CWOX_ToolBar::GetNewControlID() {
    // Takes the largest answer of the windows that exist, and never less than 101: answers of 104,
    // 120 and 101 give 120.
    int id = 101;
    for (const CWnd* window : {static_cast<const CWnd*>(this), static_cast<const CWnd*>(&m_buttonWindow),
                               static_cast<const CWnd*>(&m_sheet)})
        if (window->GetSafeHwnd())
            id = std::max(id, static_cast<int>(GetUnusedControlID(window)));
    return id;
}

CWOXLayoutManager* CWOX_ToolBar::ReadAlignmentRules(CWOXIniFileReader* reader) {
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    CWOXLayoutManager* layout = designer.GetLayoutManager();
    // Without a reader the tree data of an earlier description stays as it is.
    if (!reader)
        return layout;
    m_tree.builder = SmartPointer<TreeAlignmentBuilder>(new TreeAlignmentBuilder(reader, &designer));
    m_tree.hasTree = m_tree.builder && m_tree.builder->GetRoot();
    const char* path = reader->GetFileName();
    // The path is copied into the bar's own data, and a null path becomes an empty one.
    m_tree.descriptionPath = path ? path : "";
    // Applied only once the tree data above is in place.
    if (layout)
        layout->Apply();
    return layout;
}

BOOL CWOX_ToolBar::EnableToolTips(BOOL enable) {
    // Tool tips belong to the sheet, so this answers FALSE until Create has made it.
    return m_sheet.GetSafeHwnd() ? m_sheet.EnableToolTips(enable) : FALSE;
}

void CWOX_ToolBar::OnToolTipRequest(const CWOX_Sender& /*sender*/, int controlId) {
    const char* name = GetDesigner().GetControlNameByID(controlId);
    // An id without a name raises no event.
    if (!name)
        return;
    // Listeners get a pointer to this local string, so it is valid only during the call.
    const std::string text(name);
    FireToolTipRequest(ToolBarSender(), controlId, &text);
}

LRESULT CWOX_ToolBar::OnBackgroundRButtonDown(WPARAM wParam, LPARAM lParam) {
    // The default handling runs first, before listeners hear of the click.
    Default();
    // Client coordinates can be negative, for instance while the mouse is captured. Through short,
    // 0xFFFF becomes -1 and not 65535.
    const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    FireRightButtonDown(ToolBarSender(), "", static_cast<UINT>(wParam), &point);
    return 0;
}

void CWOX_ToolBar::OnMouseMove(UINT /*flags*/, CPoint /*point*/) {
    const CPoint origin(0, 0); // the position itself is not passed on
    FireMouseMove(ToolBarSender(), 0, &origin);
}

BOOL CWOX_ToolBar::OnEraseBkgnd(CDC* pDC) {
    return CWOX_BeautyDialog::OnEraseBkgnd(pDC);
}

void CWOX_ToolBar::OnTimer(UINT_PTR id) {
    // Every timer id goes to OnRemovalTimer; the base's OnTimer is not called from here.
    OnRemovalTimer(id);
}

BOOL CWOX_ToolBar::PreTranslateMessage(MSG* pMsg) {
    // The IsDelivering check keeps a listener that pumps messages itself from being called again
    // inside its own call. A listener that answers true ends the handling, and the base does not
    // see the message.
    if (!IsDelivering(WOXTB_EV_PRETRANSLATE) && !IsEmpty() && FirePreTranslateMessage(pMsg))
        return TRUE;
    return CWOX_BeautyDialog::PreTranslateMessage(pMsg);
}

CWnd* CWOX_ToolBar::GetControlByName(const char* name) {
    if (!name)
        return nullptr;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        // The match is exact, and the first entry of that name decides, even if its control is
        // null.
        if (d && d->strName == name)
            return d->pControl;
    }
    return nullptr;
}

int CWOX_ToolBar::IndexOfControl(const CWnd* control) {
    // Without this check a null argument would match the first entry that has no control.
    if (!control)
        return -1;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        if (d && d->pControl == control)
            return i;
    }
    return -1;
}

CWOX_UniButton* CWOX_ToolBar::DescribedButton(const CWOX_Sender& sender, int* index) {
    // Set up front, so each way of failing below leaves -1 and only a match writes a real index.
    if (index)
        *index = -1;
    if (!sender.GetOwner())
        return nullptr;
    CWOX_BeautyDialogDesigner& designer = GetDesigner();
    for (int i = 0; i < designer.GetControlCount(); ++i) {
        const WOXControlDescription* d = designer.GetControlDescription(i);
        // A base class can lie at another address than the whole object, so the button is
        // converted to CWOX_ControlBase before the plain addresses are compared. Comparing the
        // button pointer directly could miss the match.
        auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
        // A button's sender names its control base.
        if (button && static_cast<void*>(static_cast<CWOX_ControlBase*>(button)) == sender.GetOwner()) {
            if (index)
                *index = i;
            return button;
        }
    }
    return nullptr;
}

RECT CWOX_ToolBar::ClientRect() const {
    // Stays empty as long as there is no window, so callers can use the result without a check of
    // their own.
    RECT rc{0, 0, 0, 0};
    if (GetSafeHwnd())
        ::GetClientRect(GetSafeHwnd(), &rc);
    return rc;
}
