// The list box page of skindemo: a tree-list list box with three levels, check boxes, expand
// buttons, four columns and long labels, to try the nine display modes (keys 0 to 8 switch the
// mode; the page opens in the mode asked for), the list box's keys, dragging rows and
// hierarchical check boxes.
#include "ListboxPage.h"

#include "WOXTLCBaseListbox.h"
#include "WOXTreeListCtrl.h"
#include "WOXTreeListTemplate.h"

#include "win32/present.h"

#include <cstdio>
#include <string>

namespace {

class DemoRow : public CWOX_WOXTLCViewItem {
public:
    DemoRow(const std::string& text, const std::string& comment, int size, bool folder)
        : m_size(std::to_string(size) + " KB"), m_folder(folder) {
        SetText(text.c_str());
        SetComment(comment.c_str());
    }
    const char* GetColumnTextData(int column) override { return column == 2 ? m_size.c_str() : "2026-12-29"; }
    BOOL MayHaveChildren() override { return m_folder ? TRUE : FALSE; }

private:
    std::string m_size;
    bool m_folder;
};

// A strip of square icons in one colour each: the image list of the expand buttons or check boxes.
void FillList(CImageList& list, int size, const COLORREF* colours, int count) {
    list.Create(size, size, ILC_COLOR24 | ILC_MASK, count, 0);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (int i = 0; i < count; ++i) {
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        RECT all{0, 0, size, size};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        RECT inner{1, 1, size - 1, size - 1};
        HBRUSH brush = ::CreateSolidBrush(colours[i]);
        ::FillRect(dc, &inner, brush);
        ::DeleteObject(brush);
        ::SelectObject(dc, old);
        CBitmap image;
        image.Attach(bitmap);
        list.Add(&image, RGB(0, 0, 0));
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

// The list box of the page: it tells what a slow click and a drop outside reach.
class DemoListbox : public CWOX_WOXTLCBaseListbox {
protected:
    void OnSlowClick(CWOX_WOXTLCViewItem* item, POINT) override {
        std::string text;
        if (item)
            item->GetText(&text);
        std::printf("skindemo: list box slow click %s\n", text.c_str());
        std::fflush(stdout);
    }
    LRESULT HandleDropOutside(CWOX_WOXTLCDropContainer* container) override {
        std::string names;
        for (CWOX_WOXTLCViewItem* i = container ? container->GetFirstItem() : nullptr; i;
             i = container->GetNextItem(i)) {
            std::string text;
            i->GetText(&text);
            names += (names.empty() ? "" : "|") + text;
        }
        std::printf("skindemo: list box dropped outside %s\n", names.c_str());
        std::fflush(stdout);
        return CWOX_WOXTLCBaseListbox::HandleDropOutside(container);
    }
};

// Every item in tree order as "depth flags text": s selected, c checked, p partly checked, x
// collapsed (an expanded or childless item has no x).
void PrintState(CWOX_WOXTLCView* view) {
    std::string line;
    for (CWOX_WOXTLCViewItem* i = view->GetFirstChildItem(nullptr); i; i = view->GetNextItem(i)) {
        int depth = 0;
        for (CWOX_WOXTLCViewItem* p = view->GetParentItem(i); p; p = view->GetParentItem(p))
            ++depth;
        std::string flags;
        if (view->IsSelected(i))
            flags += 's';
        if (view->IsChecked(i))
            flags += 'c';
        if (view->IsPartial(i))
            flags += 'p';
        if (view->HasChildren(i) && !view->IsExpanded(i))
            flags += 'x';
        std::string text;
        i->GetText(&text);
        line += (line.empty() ? "" : "|") + std::to_string(depth) + " " + flags + " " + text;
    }
    std::printf("skindemo: list box state %s\n", line.c_str());
    std::fflush(stdout);
}

class PageWindow : public CWnd {
public:
    DemoListbox box;
    std::string capturePath;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // F5 tells the state of every item, F6 captures the page (to the --capture file).
        if (message == WM_KEYDOWN && wParam == VK_F5 && box.GetView()) {
            PrintState(box.GetView());
            return 0;
        }
        if (message == WM_KEYDOWN && wParam == VK_F6 && !capturePath.empty()) {
            std::printf("skindemo: list box captured %d\n",
                        win32::CaptureWindow(m_hWnd, capturePath) ? 1 : 0);
            std::fflush(stdout);
            return 0;
        }
        if (message == WM_KEYDOWN && wParam >= '0' && wParam <= '8' && box.GetView()) {
            box.GetView()->SetViewMode(static_cast<int>(wParam - '0'));
            std::printf("skindemo: list box mode %d\n", box.GetView()->GetViewMode());
            std::fflush(stdout);
            return 0;
        }
        // The control tells its keys to the page, which steers the list box with them as the
        // program's lists do.
        if (message == WM_KEYDOWN && box.GetView() && box.OnKeyDown(static_cast<UINT>(wParam), 0, 0, FALSE))
            return 0;
        if (message == WM_COMMAND && HIWORD(wParam) != 0) {
            std::printf("skindemo: list box command %u\n", HIWORD(wParam));
            std::fflush(stdout);
        }
        if (message == WM_CLOSE) {
            DestroyWindow();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

int RunListboxPage(const std::vector<int>& modes, const std::string& capturePath, int exitAfter) {
    PageWindow page;
    if (!page.CreateEx(0, nullptr, "Movanto", WS_POPUP | WS_VISIBLE, 40, 40, 640, 400, nullptr, nullptr))
        return 1;
    if (page.box.CreateListbox(&page, 101, 10, 10, 630, 390) != 0) {
        std::fprintf(stderr, "skindemo: the list box could not be made\n");
        page.DestroyWindow();
        return 1;
    }
    CWOX_WOXTLCView* view = page.box.GetView();
    WOXTLCViewTemplate look;
    look.dwMask = WOXTLC_MASK_STYLE;
    look.dwStyleToAdd = 0x18 | 0x400 | 0x8000; // tree lines, buttons, header, keys told to the page
    view->ApplyTemplate(&look);
    const COLORREF expand[2] = {RGB(0, 160, 0), RGB(200, 0, 0)};
    const COLORREF checks[3] = {RGB(255, 255, 255), RGB(90, 90, 90), RGB(180, 180, 0)};
    CImageList buttons, boxes;
    FillList(buttons, 11, expand, 2);
    FillList(boxes, 13, checks, 3);
    view->SetExpandIcons(TRUE, &buttons);
    view->SetCheckBoxIcons(TRUE, &boxes, 0, 0, 0, 1);
    view->SetColumns("0,1,2,3", "1,330,120,120", "\"\",\"Name\",\"Size\",\"Date\"");
    int size = 1;
    for (int a = 0; a < 4; ++a) {
        auto* top = new DemoRow("Folder " + std::to_string(a) + " with a rather long label that does not fit its column",
                                "Comment of folder " + std::to_string(a), size++, true);
        page.box.AddItem(top);
        for (int b = 0; b < 3; ++b) {
            auto* mid = new DemoRow("Clip " + std::to_string(a) + "." + std::to_string(b), "", size++, true);
            page.box.InsertItem(mid, top, nullptr);
            for (int c = 0; c < 2; ++c)
                page.box.InsertItem(new DemoRow("Scene " + std::to_string(c), "", size++, false), mid, nullptr);
        }
    }
    view->ExpandItem(nullptr, TRUE, TRUE);
    // Rows can be dragged to another place; checks run through the tree.
    page.box.SetHierarchicalCheckBoxes(TRUE);
    auto* control = view->GetControl();
    for (CWOX_WOXTLCViewItem* i = view->GetFirstChildItem(nullptr); i; i = view->GetNextItem(i))
        control->SetItemState(i->GetElement(), control->GetItemState(i->GetElement()) | TLIS_MOVABLE);
    page.capturePath = capturePath;
    for (int mode : modes)
        view->SetViewMode(mode);
    page.UpdateWindow();
    // Where the rows are on the screen (the item area's top-left corner and the row height).
    RECT area{}, window{};
    view->GetItemAreaRect(&area);
    view->GetControl()->GetWindowRect(&window);
    std::printf("skindemo: list box rows at %ld %ld height %d\n", static_cast<long>(window.left + area.left),
                static_cast<long>(window.top + area.top), view->GetControl()->GetItemHeight());
    std::printf("skindemo: list box area size %ld %ld\n", static_cast<long>(area.right - area.left),
                static_cast<long>(area.bottom - area.top));
    std::printf("skindemo: list box mode %d\n", view->GetViewMode());
    std::fflush(stdout);
    constexpr UINT_PTR kExit = 7490;
    if (exitAfter >= 0)
        page.SetTimer(kExit, static_cast<UINT>(exitAfter), nullptr);
    MSG msg;
    while (page.GetSafeHwnd() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == page.GetSafeHwnd() && msg.wParam == kExit) {
            if (!capturePath.empty() && !win32::CaptureWindow(page.GetSafeHwnd(), capturePath))
                std::fprintf(stderr, "skindemo: the capture to %s failed\n", capturePath.c_str());
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (page.GetSafeHwnd())
        page.DestroyWindow();
    return 0;
}
