// The skinned tool bar headless: creation from descriptions (only buttons and scroll bars taken,
// the inner windows, distinct ids), the outline's selection and group toggles against python's
// stacking of random outlines, the sheet's size and scroll limits, the owner's events and their
// masks, and the run-time operations on buttons with their failure cases.
#include "WOXToolBar.h"
#include "WOXControlFactory.h"
#include "WOXLayoutManager.h"

#include "TestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Button(const char* name, int l, int t, int r, int b, const char* text = "") {
    std::ostringstream s;
    s << "[" << name << "]\ntype=CWOX_UniButton\ntext=" << text << "\nrect=" << l << "," << t << "," << r << ","
      << b << "\n";
    return s.str();
}

const char kTemplates[] = "[stdButton]\ncontrolClass=CWOX_UniButton\n";

struct Event {
    std::string kind, name;
    void* owner = nullptr;
    int value = 0;
};

class Recorder : public CWOX_ToolBarListener {
public:
    void woxtbButtonPressed(const CWOX_Sender& s, std::string name, UINT, const CPoint*) override {
        events.push_back({"pressed", name, s.GetOwner()});
    }
    void woxtbButtonReleased(const CWOX_Sender& s, std::string name, UINT, const CPoint*) override {
        events.push_back({"released", name, s.GetOwner()});
    }
    void woxtbRightButtonDown(const CWOX_Sender& s, std::string name, UINT, const CPoint*) override {
        events.push_back({"right", name, s.GetOwner()});
    }
    bool woxtbPreTranslateMessage(MSG*) override {
        events.push_back({"pretranslate", ""});
        return consume;
    }
    void woxtbLabelEditDone(const CWOX_Sender& s, CWOX_LabelDlg* dialog, CWOX_UniButton* button) override {
        events.push_back({"labeldone", dialog ? dialog->GetText() : "", s.GetOwner()});
        editedButton = button;
    }
    void woxtbButtonRemoved(const CWOX_Sender& s) override { events.push_back({"removed", "", s.GetOwner()}); }
    void woxtbScrollBarButtonPressed(const CWOX_Sender& s, int value) override {
        events.push_back({"scrollbutton", "", s.GetOwner(), value});
    }
    bool woxtbLayoutScrollArea(const CWOX_Sender&, RECT* area) override {
        if (placeScrollArea && area) {
            area->right -= narrowBy;
            area->top += lowerBy;
        }
        return placeScrollArea;
    }
    void woxtbScrollPositionSet(const CWOX_Sender&, const SCROLLINFO* info) override {
        events.push_back({"position", "", nullptr, info ? info->nPos : -1});
    }
    void woxtbToolTipRequest(const CWOX_Sender&, int id, const std::string* name) override {
        events.push_back({"tooltip", name ? *name : "", nullptr, id});
    }
    void woxtbMouseMove(const CWOX_Sender&, int, const CPoint*) override { events.push_back({"move", ""}); }

    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const Event& e : events)
            out.push_back(e.kind + (e.name.empty() ? "" : ":" + e.name));
        return out;
    }
    std::vector<Event> events;
    bool consume = false;
    bool placeScrollArea = false;
    int narrowBy = 0; // what a listener placing the scroll area takes from the viewport's right
    int lowerBy = 0;  // and from its top
    CWOX_UniButton* editedButton = nullptr;
};

class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 500, 700, nullptr, nullptr));
        testsupport::WriteFileText(dir.path() / "controls.ini", kTemplates);
    }
    void TearDown() override {
        bar.reset();
        host.DestroyWindow();
    }
    // A tool bar of the description, in outline mode when outline, sized w x h.
    void Make(const std::string& description, bool outline = true, int w = 200, int h = 200) {
        testsupport::WriteFileText(dir.path() / "Bar.ini", description);
        bar = std::make_unique<CWOX_ToolBar>();
        ASSERT_TRUE(bar->Create((dir.str() + "/").c_str(), "Bar.ini", &host));
        if (outline)
            bar->SetStyle(WOXTB_STYLE_OUTLINE);
        bar->AddListenerWithMask(&recorder, 0);
        bar->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
        bar->LayoutButtons();
    }
    CWOX_ToolBar* bar_() { return bar.get(); }
    CWOX_UniButton* B(const char* name) { return dynamic_cast<CWOX_UniButton*>(bar->GetControlByName(name)); }
    // The button's rectangle in the sheet's client coordinates.
    RECT OnSheet(const char* name) {
        RECT rc{};
        CWOX_UniButton* button = B(name);
        if (button && button->GetSafeHwnd()) {
            GetWindowRect(button->GetSafeHwnd(), &rc);
            MapWindowPoints(nullptr, bar->GetSheet()->GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
        }
        return rc;
    }
    static std::string Dialog(const std::string& extra = "") {
        return "[dialog]\ncontrolTemplateFile=controls.ini\nbuttonStandardTemplate=stdButton\n" + extra;
    }

    testsupport::ScopedTempDir dir;
    CWnd host;
    std::unique_ptr<CWOX_ToolBar> bar;
    Recorder recorder;
};

const std::string kOutline = Button("IDC_A", 0, 0, 80, 20, "A") + Button("IDC_G", 0, 0, 80, 25, "G") +
                             Button("IDC_G1", 0, 0, 60, 15) + Button("IDC_G2", 0, 0, 60, 18) +
                             Button("IDC_C", 0, 0, 80, 30) +
                             "[TREE_ELEMENTS]\n01.01.00=IDC_A\n01.02.00=IDC_G\n01.02.01=IDC_G1\n01.02.02=IDC_G2\n"
                             "01.03.00=IDC_C\n";

TEST_F(ToolBarTest, CreationTakesOnlyButtonsAndScrollBarsAndMakesTheInnerWindows) {
    Make(Dialog() + Button("IDC_A", 0, 0, 80, 20) + "[IDC_TEXT]\ntype=CWOX_Static\n[IDC_EDIT]\ntype=CWOX_Edit\n");
    CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
    ASSERT_EQ(designer.GetControlCount(), 1);
    EXPECT_EQ(designer.GetControlDescription(0)->strName, "IDC_A");
    EXPECT_EQ(bar->GetStandardTemplate(), "stdButton");
    EXPECT_TRUE(bar->HasTree());

    char name[64] = {};
    GetWindowTextA(bar->GetSafeHwnd(), name, sizeof name);
    EXPECT_STREQ(name, "WOX ToolBarControl");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(bar->GetSafeHwnd(), GWL_STYLE)) & 0x56000000u, 0x56000000u);
    EXPECT_NE(GetWindowLongA(bar->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    HWND viewport = bar->GetButtonWindow()->GetSafeHwnd();
    HWND sheet = bar->GetSheet()->GetSafeHwnd();
    ASSERT_NE(viewport, nullptr);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(GetParent(sheet), viewport);
    EXPECT_EQ(GetParent(viewport), bar->GetSafeHwnd());
    EXPECT_EQ(GetDlgCtrlID(sheet), 0xFFFF);
    GetWindowTextA(sheet, name, sizeof name);
    EXPECT_STREQ(name, "WOX ToolBar Button Sheet Window");
    EXPECT_EQ(GetParent(B("IDC_A")->GetSafeHwnd()), sheet); // laid out onto the sheet

    // A second tool bar on the same parent takes the next free id.
    CWOX_ToolBar second;
    ASSERT_TRUE(second.Create((dir.str() + "/").c_str(), "Bar.ini", &host));
    EXPECT_NE(GetDlgCtrlID(second.GetSafeHwnd()), GetDlgCtrlID(bar->GetSafeHwnd()));
    EXPECT_GE(GetDlgCtrlID(second.GetSafeHwnd()), 101);

    // No parent, or a description that does not load: false, the object stays the caller's.
    CWOX_ToolBar orphan, unloaded;
    EXPECT_FALSE(orphan.Create((dir.str() + "/").c_str(), "Bar.ini", nullptr));
    EXPECT_FALSE(unloaded.Create((dir.str() + "/").c_str(), "Missing.ini", &host));
    EXPECT_NE(unloaded.GetSafeHwnd(), nullptr);
}

TEST_F(ToolBarTest, ClicksSelectOneButtonAndOpenGroupsByDescribedHeights) {
    Make(Dialog() + kOutline);
    auto click = [&](const char* name) { B(name)->SimulateClick(); };
    click("IDC_A");
    click("IDC_C");
    EXPECT_FALSE(B("IDC_A")->GetCheck());
    EXPECT_TRUE(B("IDC_C")->GetCheck());
    click("IDC_C"); // the selected button stays selected
    EXPECT_TRUE(B("IDC_C")->GetCheck());
    EXPECT_EQ(recorder.Kinds(), (std::vector<std::string>{"pressed:IDC_A", "released:IDC_A", "pressed:IDC_C",
                                                          "released:IDC_C", "pressed:IDC_C", "released:IDC_C"}));

    struct Want {
        const char* name;
        RECT collapsed, expanded, closedAgain; // a hidden button keeps its last left edge
    };
    const Want wants[] = {
        {"IDC_G1", {0, -15, 60, 0}, {10, 45, 70, 60}, {10, -15, 70, 0}},
        {"IDC_G2", {0, -18, 60, 0}, {10, 60, 70, 78}, {10, -18, 70, 0}},
        {"IDC_C", {0, 45, 80, 75}, {0, 78, 80, 108}, {0, 45, 80, 75}},
    };
    for (const Want& w : wants) {
        RECT got = OnSheet(w.name);
        EXPECT_TRUE(EqualRect(&got, &w.collapsed)) << w.name;
    }
    click("IDC_G");
    for (const Want& w : wants) {
        RECT got = OnSheet(w.name);
        EXPECT_TRUE(EqualRect(&got, &w.expanded)) << w.name << " " << got.left << "," << got.top;
    }
    click("IDC_G");
    for (const Want& w : wants) {
        RECT got = OnSheet(w.name);
        EXPECT_TRUE(EqualRect(&got, &w.closedAgain)) << w.name;
    }
}

TEST_F(ToolBarTest, PythonsStackingAfterGroupClicksOnRandomOutlines) {
    std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string oracle =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/outline_oracle.py";
    int compared = 0;
    for (int seed = 100; seed < 115 && !HasFailure(); ++seed) {
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(python + " " + oracle + " " + std::to_string(seed) + " " + dir.str(), &out),
                  0);
        // The oracle's description, run as this tool bar's (its static is not taken).
        std::string text = testsupport::ReadFileText(dir.path() / "Outline.ini");
        Make(text, true, 300, 300);
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string kind, name;
            words >> kind >> name;
            if (kind == "X") {
                B(name.c_str())->SimulateClick();
            } else if (kind == "R") {
                RECT want;
                words >> want.left >> want.top >> want.right >> want.bottom;
                RECT got = OnSheet(name.c_str());
                EXPECT_TRUE(EqualRect(&got, &want)) << "seed " << seed << " " << name << " " << got.left << ","
                                                    << got.top << " want " << want.left << "," << want.top;
                ++compared;
            }
        }
        EXPECT_EQ(bar->GetControlByName("IDC_NOTE"), nullptr);
        bar.reset();
    }
    EXPECT_GT(compared, 200);
}

TEST_F(ToolBarTest, TheSheetHoldsTheButtonsAndScrollsWithinItsLimits) {
    Make(Dialog() + Button("IDC_TOP", 0, 0, 50, 20) + Button("IDC_LOW", 0, 280, 50, 300));
    RECT sheet = bar->GetSheetRect(), viewport = bar->GetButtonWindowRect();
    EXPECT_EQ(sheet.bottom - sheet.top, 310);
    EXPECT_EQ(viewport.bottom - viewport.top, 200);
    struct Step {
        int dy, y;
    };
    for (const Step& s : {Step{-500, -110}, Step{20, -90}, Step{200, 0}, Step{-30, -30}}) {
        EXPECT_TRUE(bar->Scroll(0, s.dy));
        EXPECT_EQ(bar->GetScrollOffset(false), s.y) << s.dy;
        RECT now = bar->GetSheetRect();
        EXPECT_EQ(now.top - viewport.top, s.y);
    }
    EXPECT_EQ(bar->GetScrollOffset(true), 0); // the sheet is as wide as the tool bar
    EXPECT_EQ(bar->GetFirstVisibleButton(false), B("IDC_LOW")) << "IDC_TOP is above the tool bar now";
    EXPECT_EQ(bar->GetFirstVisibleButton(true), B("IDC_LOW"));
    // Scrolled to the end, the tool bar grows downwards: the sheet's bottom follows its bottom.
    bar->Scroll(0, -500);
    bar->SetWindowPos(nullptr, 0, 0, 200, 250, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(bar->GetScrollOffset(false), -60);
    RECT grown = bar->GetSheetRect();
    EXPECT_EQ(grown.bottom, 250);
    viewport = bar->GetButtonWindowRect();
    EXPECT_EQ(viewport.bottom - viewport.top, 250);
    bar->SetWindowPos(nullptr, 0, 0, 200, 200, SWP_NOMOVE | SWP_NOZORDER); // shrinking leaves it
    EXPECT_EQ(bar->GetScrollOffset(false), -60);
    bar->Scroll(0, 500);

    // All buttons fit: the sheet is as tall as the viewport and does not move.
    Make(Dialog() + Button("IDC_TOP", 5, 0, 50, 20));
    sheet = bar->GetSheetRect();
    EXPECT_EQ(sheet.bottom - sheet.top, 200);
    for (int dy : {-50, 50})
        bar->Scroll(0, dy);
    EXPECT_EQ(bar->GetScrollOffset(false), 0);
    EXPECT_EQ(bar->GetFirstVisibleButton(true), nullptr); // nothing spans x = 0

    // A listener that places the scroll area gets the whole client area for the viewport.
    recorder.placeScrollArea = true;
    bar->LayoutButtons();
    viewport = bar->GetButtonWindowRect();
    EXPECT_EQ(viewport.right - viewport.left, 200);

    // Outside outline mode nothing scrolls and the rectangles are empty.
    Make(Dialog() + Button("IDC_TOP", 0, 0, 50, 20), false);
    EXPECT_FALSE(bar->Scroll(0, -10));
    RECT empty = bar->GetSheetRect();
    EXPECT_TRUE(IsRectEmpty(&empty));
}

TEST_F(ToolBarTest, OwnerEventsFollowTheirMasksAndAreHeardOncePerState) {
    Make(Dialog() + Button("IDC_A", 0, 0, 80, 20));
    Recorder scrollOnly, second;
    bar->AddListenerWithMask(&scrollOnly, 1u << WOXTB_EV_SCROLLBAR_BUTTON);
    bar->AddListenerWithMask(&second, 0);
    recorder.consume = second.consume = true;

    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 5, 0};
    const CWOX_Sender nobody(nullptr, 0);
    bar->OnScrollPositionSet(nobody, info);
    bar->OnScrollPositionSet(nobody, info); // the same state again: heard once
    info.nPos = 6;
    bar->OnUserScroll(nobody, info, SB_LINEDOWN);
    bar->OnUserScroll(nobody, info, SB_LINEDOWN);

    MSG msg{};
    msg.hwnd = bar->GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    EXPECT_TRUE(bar->PreTranslateMessage(&msg)); // the first listener consumed it
    SendMessageA(bar->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 7));
    SendMessageA(bar->GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(8, 7));
    SendMessageA(bar->GetSafeHwnd(), WM_RBUTTONDOWN, 0, MAKELPARAM(3, 3));

    EXPECT_EQ(recorder.Kinds(),
              (std::vector<std::string>{"position", "scrollbutton", "pretranslate", "move", "move", "right"}));
    EXPECT_EQ(recorder.events[0].value, 5);
    EXPECT_EQ(recorder.events[1].value, SB_LINEDOWN);
    EXPECT_EQ(recorder.events.back().owner, bar.get());
    EXPECT_EQ(scrollOnly.Kinds(), std::vector<std::string>{"scrollbutton"});
    EXPECT_EQ(second.Kinds(), (std::vector<std::string>{"position", "scrollbutton", "move", "move", "right"}));

    // Tool tips: the sheet names a child by window; the owner gets its description name.
    NMHDR header{};
    header.idFrom = reinterpret_cast<UINT_PTR>(B("IDC_A")->GetSafeHwnd());
    header.code = TTN_NEEDTEXT;
    LRESULT result = 0;
    EXPECT_TRUE(bar->GetSheet()->OnToolTipNeedText(0, &header, &result));
    header.idFrom = reinterpret_cast<UINT_PTR>(host.GetSafeHwnd()); // no child control: id 0, no name
    EXPECT_TRUE(bar->GetSheet()->OnToolTipNeedText(0, &header, &result));
    EXPECT_TRUE(bar->GetSheet()->OnToolTipNeedText(0, nullptr, &result));
    ASSERT_EQ(recorder.events.back().kind, "tooltip");
    EXPECT_EQ(recorder.events.back().name, "IDC_A");
    EXPECT_EQ(recorder.events.back().value, GetDlgCtrlID(B("IDC_A")->GetSafeHwnd()));
    EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                            [](const Event& e) { return e.kind == "tooltip"; }),
              1);
    bar->RemoveListener(&scrollOnly);
    bar->RemoveListener(&second);
}

TEST_F(ToolBarTest, TheScrollBarBelongsToTheScrollAreaAndIsHeardOncePerState) {
    Make(Dialog() + Button("IDC_TOP", 0, 0, 50, 20) + Button("IDC_LOW", 0, 280, 50, 300) +
         "[IDC_SCROLLBAR_BACK_FORWARD]\ntype=CWOX_ScrollBar\nstyle=WS_CHILD|WS_VISIBLE|SBS_VERT\n"
         "rect=184,0,200,200\n");
    CWOX_ScrollBar* bar = bar_()->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar_()->IsScrollAreaControl(bar)); // without arrow buttons, still the scroll area's
    EXPECT_EQ(GetParent(bar->GetSafeHwnd()), bar_()->GetSafeHwnd());
    EXPECT_EQ(bar_()->GetScrollAreaWidth(), 0);
    bar_()->SetScrollAreaControls({"IDC_SCROLLBAR_BACK_FORWARD", "IDC_UNKNOWN"});
    EXPECT_EQ(bar_()->GetScrollAreaWidth(), 16);
    RECT viewport = bar_()->GetButtonWindowRect();
    EXPECT_EQ(viewport.right - viewport.left, 184);

    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 310, 200, 30, 0};
    bar->SetScrollInfo(&info, TRUE);
    bar->SetScrollInfo(&info, TRUE); // the same state again
    bar_()->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
    EXPECT_EQ(recorder.Kinds(), (std::vector<std::string>{"position", "scrollbutton"}));
    EXPECT_EQ(recorder.events[0].value, 30);
    EXPECT_EQ(recorder.events[1].value, SB_LINEDOWN);
    EXPECT_EQ(recorder.events[1].owner, bar_());
    // The tool bar does not scroll by itself.
    EXPECT_EQ(bar_()->GetScrollOffset(false), 0);
}

TEST_F(ToolBarTest, ContentScrollingWithoutOutlineScrollsTheSheetAndLetsTheOwnerNarrowTheViewport) {
    Make(Dialog() + Button("IDC_TOP", 0, 0, 50, 20) + Button("IDC_LOW", 0, 280, 50, 300) +
             "[IDC_SCROLLBAR_BACK_FORWARD]\ntype=CWOX_ScrollBar\nstyle=WS_CHILD|WS_VISIBLE|SBS_VERT\n"
             "rect=184,0,200,200\n",
         false);
    EXPECT_FALSE(bar->Scroll(0, -10)) << "a plain bar keeps its sheet";
    EXPECT_EQ(bar->GetScrollBar(), nullptr);
    bar->SetContentScrolling(true);
    EXPECT_TRUE(bar->ScrollsContent());
    ASSERT_NE(bar->GetScrollBar(), nullptr);
    EXPECT_TRUE(bar->Scroll(0, -500));
    EXPECT_EQ(bar->GetScrollOffset(false), -110); // 310 high in a 200 high viewport
    EXPECT_EQ(bar->GetFirstVisibleButton(false), B("IDC_LOW"));
    RECT sheet = bar->GetSheetRect();
    EXPECT_EQ(sheet.bottom - sheet.top, 310);

    // The owner placing the scroll area narrows the viewport; the bar keeps what it left.
    recorder.placeScrollArea = true;
    recorder.narrowBy = 20;
    bar->LayoutButtons();
    RECT viewport = bar->GetButtonWindowRect();
    EXPECT_EQ(viewport.right - viewport.left, 180);
    // Scrolled to the end in a viewport 5 pixels down, the bar grows: the sheet's bottom follows
    // the bar's bottom, counted in the viewport.
    recorder.lowerBy = 5;
    bar->LayoutButtons();
    bar->Scroll(0, -500);
    bar->SetWindowPos(nullptr, 0, 0, 200, 250, SWP_NOMOVE | SWP_NOZORDER);
    RECT grown = bar->GetSheetRect(), window{};
    bar->GetWindowRect(&window);
    EXPECT_EQ(grown.bottom, window.bottom);
    EXPECT_LE(bar->GetScrollOffset(false), 0);

    // Still no outline: presses carry no name and releases of page buttons are not reported.
    recorder.events.clear();
    B("IDC_TOP")->SimulateClick();
    EXPECT_EQ(recorder.Kinds(), std::vector<std::string>{"pressed:__NO_BUTTON_NAME_FOUND__"});
    bar->SetContentScrolling(false);
    EXPECT_FALSE(bar->Scroll(0, 10));
}

TEST_F(ToolBarTest, PressesOutsideOutlineModeCarryNoName) {
    Make(Dialog() + kOutline, false);
    B("IDC_G")->SimulateClick();
    EXPECT_EQ(recorder.Kinds(), std::vector<std::string>{"pressed:__NO_BUTTON_NAME_FOUND__"});
    EXPECT_EQ(bar->AddButton("x", "IDC_X", nullptr), nullptr);
    EXPECT_FALSE(bar->SetCheckedButton(B("IDC_A")));
    EXPECT_EQ(bar->GetScrollBar(), nullptr);
}

TEST_F(ToolBarTest, AddedButtonsTakeThePreviousSizeAndFailedOnesLeaveNoDescription) {
    Make(Dialog() + kOutline);
    const int before = bar->GetDesigner().GetControlCount();
    CWOX_UniButton* added = bar->AddButton("Neu", "IDC_NEW", nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(bar->GetDesigner().GetControlCount(), before + 1);
    WOXControlDescription d;
    ASSERT_GE(bar->GetDesigner().GetControlInfo("IDC_NEW", &d), 0);
    const RECT unit{0, 0, 1, 1};
    EXPECT_TRUE(EqualRect(&d.rcPlacement, &unit));
    RECT client{};
    added->GetClientRect(&client);
    EXPECT_EQ(client.right, 80); // IDC_C's size
    EXPECT_EQ(client.bottom, 30);
    EXPECT_EQ(GetCaption(added), "Neu");
    EXPECT_EQ(bar->GetSiblingName("IDC_NEW", false), "IDC_C");
    EXPECT_EQ(GetParent(added->GetSafeHwnd()), bar->GetSheet()->GetSafeHwnd());
    bar->GetDesigner().GetLayoutManager()->Apply();
    RECT placed = OnSheet("IDC_NEW");
    EXPECT_EQ(placed.top, 75); // below IDC_C
    EXPECT_NE(GetDlgCtrlID(added->GetSafeHwnd()), GetDlgCtrlID(B("IDC_C")->GetSafeHwnd()));

    // Without the standard template nothing is added; a name whose button cannot be made leaves
    // no description that would shadow it.
    Make(Dialog() + kOutline);
    testsupport::WriteFileText(dir.path() / "Bar.ini", "[dialog]\nbuttonStandardTemplate=stdButton\n" + kOutline);
    CWOX_ToolBar noTemplates;
    ASSERT_TRUE(noTemplates.Create((dir.str() + "/").c_str(), "Bar.ini", &host));
    noTemplates.SetStyle(WOXTB_STYLE_OUTLINE);
    EXPECT_EQ(noTemplates.AddButton("x", "IDC_X", nullptr), nullptr);
    EXPECT_EQ(noTemplates.GetDesigner().GetControlInfo("IDC_X", nullptr), -1);
    testsupport::WriteFileText(dir.path() / "Bar.ini", "[dialog]\ncontrolTemplateFile=controls.ini\n" + kOutline);
    CWOX_ToolBar noKey; // no "buttonStandardTemplate"
    ASSERT_TRUE(noKey.Create((dir.str() + "/").c_str(), "Bar.ini", &host));
    noKey.SetStyle(WOXTB_STYLE_OUTLINE);
    EXPECT_EQ(noKey.GetStandardTemplate(), "");
    EXPECT_EQ(noKey.AddButton("x", "IDC_X", nullptr), nullptr);

    // A button the designer cannot make (no class for it) leaves no description that would
    // shadow the name.
    const int count = bar->GetDesigner().GetControlCount();
    ASSERT_TRUE(RegisterControlFactory("CWOX_UniButton", WOXControlFactoryOps{}));
    EXPECT_EQ(bar->AddButton("x", "IDC_X", nullptr), nullptr);
    RegisterUniButtonControlFactory();
    EXPECT_EQ(bar->GetDesigner().GetControlCount(), count);
    EXPECT_EQ(bar->GetDesigner().GetControlInfo("IDC_X", nullptr), -1);
    EXPECT_NE(bar->AddButton("x", "IDC_X", nullptr), nullptr); // the name is free for a later try
}

TEST_F(ToolBarTest, PendingRemovalsFollowTheirControlsNotTheirIndexes) {
    Make(Dialog() + kOutline);
    CWOX_UniButton* g1 = B("IDC_G1");
    CWOX_UniButton* c = B("IDC_C");
    ASSERT_TRUE(bar->RemoveButton("IDC_C", true));
    ASSERT_TRUE(bar->RemoveButton("IDC_G2", true)); // a second deferred removal keeps the first
    EXPECT_NE(B("IDC_C"), nullptr);                  // still there until the timer
    EXPECT_EQ(bar->GetSiblingName("IDC_G", true), ""); // the tree forgot it at once
    B("IDC_G")->SimulateClick();
    const int selected = bar->GetSelectedIndex();
    ASSERT_TRUE(bar->RemoveButton("IDC_A", false));  // an earlier description goes now: the list shifts
    EXPECT_EQ(bar->GetSelectedIndex(), selected - 1); // the selection follows its button
    EXPECT_EQ(bar->GetDesigner().GetControlDescription(bar->GetSelectedIndex())->strName, "IDC_G");
    EXPECT_EQ(bar->GetPendingRemovalCount(), 2u);
    EXPECT_FALSE(bar->RemoveButton("IDC_UNKNOWN", false));
    recorder.events.clear();

    bar->OnRemovalTimer(7); // another timer: nothing
    EXPECT_NE(B("IDC_C"), nullptr);
    bar->OnRemovalTimer(WOXTB_REMOVAL_TIMER);
    EXPECT_EQ(B("IDC_C"), nullptr);
    EXPECT_EQ(B("IDC_G2"), nullptr);
    EXPECT_EQ(B("IDC_G1"), g1); // the controls the shifted indexes would have named stay
    EXPECT_NE(B("IDC_G"), nullptr);
    (void)c;
    EXPECT_EQ(bar->GetDesigner().GetControlCount(), 2);
    EXPECT_EQ(recorder.Kinds(), std::vector<std::string>{"removed"});
    EXPECT_EQ(bar->GetPendingRemovalCount(), 0u);
}

TEST_F(ToolBarTest, MovesSwapSiblingsOnlyAndTheEditorCoversTheButton) {
    Make(Dialog() + kOutline);
    bar->MoveButton("IDC_G1", false); // the first child has nothing before it
    EXPECT_EQ(bar->GetSiblingName("IDC_G1", true), "IDC_G2");
    bar->MoveButton("IDC_A", true);
    EXPECT_EQ(bar->GetSiblingName("IDC_A", false), "IDC_G");
    RECT a = OnSheet("IDC_A"), g = OnSheet("IDC_G");
    EXPECT_EQ(g.top, 0);
    EXPECT_EQ(a.top, 25);
    bar->MoveButton("IDC_NOWHERE", true);

    EXPECT_EQ(bar->EditButtonLabel("IDC_NOWHERE"), nullptr);
    CWOX_LabelDlg* editor = bar->EditButtonLabel("IDC_A");
    ASSERT_NE(editor, nullptr);
    RECT over{};
    GetWindowRect(editor->GetSafeHwnd(), &over);
    RECT button{};
    GetWindowRect(B("IDC_A")->GetSafeHwnd(), &button);
    EXPECT_TRUE(EqualRect(&over, &button));
    editor->Close(false); // the editor deletes itself after telling the tool bar
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back().kind, "labeldone");
    EXPECT_EQ(recorder.events.back().name, "A");
    EXPECT_EQ(recorder.editedButton, B("IDC_A"));
}

} // namespace
