// The outline builder over descriptions: python's configparser writes random outlines (one to
// three levels, gaps, lists past 99, names without controls, empty values) and says, from its own
// reading of the file, what the tree is and where every button stands after groups are opened and
// closed; small hand-written sections show the reading rules one by one.
#include "TreeAlignmentBuilder.h"
#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"

#include "core/IniFileReader.h"

#include "TestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NodePtr = TreeAlignmentBuilder::NodePtr;

// Gives one line per element in the form of the oracle's "T" lines, so both trees compare as text.
// A group G with a child g1 gives "T 0 G" and then "T 1 g1".
std::string Dump(const NodePtr& element, int depth = 0) {
    std::string out;
    for (const NodePtr& child : element->children) {
        out += "T " + std::to_string(depth) + " " + child->value.name + "\n";
        out += Dump(child, depth + 1);
    }
    return out;
}

// Names of the descendants, "(" and ")" around child lists.
std::string Shape(const NodePtr& element) {
    std::string out;
    for (const NodePtr& child : element->children) {
        out += child->value.name;
        if (!child->children.empty())
            out += "(" + Shape(child) + ")";
        out += " ";
    }
    // Drops the space after the last name; the check is needed because pop_back on an empty string
    // is undefined.
    if (!out.empty())
        out.pop_back();
    return out;
}

class OutlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, nullptr, "outline", WS_POPUP, 0, 0, 400, 600, nullptr, nullptr));
    }
    // The controls go before the window they were created in.
    void TearDown() override {
        designer.DestroyAllControls();
        host.DestroyWindow();
    }
    // Overwrites the same Outline.ini each time. With a null dialog the description is read but no
    // controls are created, which is enough for tests of the tree alone.
    bool Load(const std::string& text, CWnd* dialog) {
        testsupport::WriteFileText(dir.path() / "Outline.ini", text);
        return designer.LoadDescription((dir.str() + "/").c_str(), "Outline.ini", dialog);
    }
    // Gives the control's rectangle in the host's client coordinates, or an all-zero one when the
    // name has no window, which then fails the comparison with a real place.
    RECT Placed(const char* name) {
        RECT rc{};
        WOXControlDescription info;
        if (designer.GetControlInfo(name, &info) >= 0 && info.hWnd) {
            GetWindowRect(info.hWnd, &rc);
            // Mapping two points from the screen converts the rectangle's two corners in one call.
            MapWindowPoints(nullptr, host.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
        }
        return rc;
    }
    // The outline's rules again, as the tool bar renews them after a change of the tree.
    void Relayout(TreeAlignmentBuilder& builder) {
        // The rules are loaded afresh from the description before the outline adds its own, so
        // those of the previous tree state do not pile up.
        CWOXLayoutManager* layout = designer.ReloadAlignmentRules(designer.GetDescriptionReader());
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(layout, nullptr);
        builder.AddRules(builder.GetRoot(), 0, layout);
        layout->Apply();
    }

    testsupport::ScopedTempDir dir;
    CWnd host;
    CWOX_BeautyDialogDesigner designer;
};

std::string Button(const char* name, int l, int t, int r, int b) {
    std::ostringstream s;
    s << "[" << name << "]\ntype=CWOX_UniButton\nrect=" << l << "," << t << "," << r << "," << b << "\n";
    return s.str();
}

TEST_F(OutlineTest, PythonsReadingAndStackingOfRandomOutlines) {
    std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    // The script writes the description into the directory and prints what it expects: "T" for
    // tree elements, "X" for a group to toggle, "P" for a layout to apply and "R" for a button's
    // rectangle.
    const std::string oracle =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/outline_oracle.py";
    int layouts = 0;
    // Fixed seeds make a failing outline repeatable from the number in the message.
    for (int seed = 1; seed <= 40; ++seed) {
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(python + " " + oracle + " " + std::to_string(seed) + " " + dir.str(), &out),
                  0);
        ASSERT_TRUE(designer.LoadDescription((dir.str() + "/").c_str(), "Outline.ini", &host)) << seed;
        // Made after each load, because it reads the tree from the description just loaded.
        TreeAlignmentBuilder builder(designer.GetDescriptionReader(), &designer);
        CWOXLayoutManager* layout = designer.GetLayoutManager();
        ASSERT_NE(layout, nullptr);

        std::istringstream lines(out);
        std::string line, tree;
        bool first = true;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string kind, name;
            words >> kind;
            if (kind == "T") {
                tree += line + "\n";
            } else if (kind == "X") {
                words >> name;
                NodePtr group = builder.FindByName(name);
                ASSERT_TRUE(group) << seed << " " << name;
                // A copy, so the value searched for stays the same while the walk changes the flag
                // inside the tree.
                TreeAlignmentBuilderNode value = group->value;
                builder.SetExpanded(builder.GetRoot(), value, !value.expanded);
            } else if (kind == "P") {
                // The first "P" closes the list of "T" lines, so the tree is compared here. Its
                // rules are already in the layout manager and only need applying; later ones
                // follow toggled groups and need new rules first.
                if (first) {
                    EXPECT_EQ(Dump(builder.GetRoot()), tree) << "seed " << seed;
                    layout->Apply();
                    first = false;
                } else {
                    Relayout(builder);
                }
                ++layouts;
            } else if (kind == "R") {
                // Checked against the windows as the latest "P" left them.
                RECT want;
                words >> name >> want.left >> want.top >> want.right >> want.bottom;
                RECT got = Placed(name.c_str());
                EXPECT_TRUE(EqualRect(&got, &want))
                    << "seed " << seed << " layout " << layouts << " " << name << ": " << got.left << ","
                    << got.top << "," << got.right << "," << got.bottom << " want " << want.left << ","
                    << want.top << "," << want.right << "," << want.bottom;
            }
        }
        // Clears this seed's controls before the next description is loaded into the same host.
        designer.DestroyAllControls();
        // Stops at the first bad seed, as the others would mostly repeat the same message.
        if (HasFailure())
            break;
    }
    // Guards against a script that prints little or nothing, with which the loop above would pass
    // without comparing anything.
    EXPECT_GT(layouts, 100);
}

TEST_F(OutlineTest, ReadingRulesOfTheKeys) {
    struct Case {
        const char* section; // the TREE_ELEMENTS lines
        const char* shape;
    };
    // The number of dots sets the depth: "01.02.01" is the first child of "01.02.00", while
    // "01.02" has no room for children.
    const Case cases[] = {
        {"01.01=A\n01.02=B\n01.03=C\n", "A B C"},                              // one dot: a flat list
        {"01.01=A\n01.02=B\n01.04=D\n", "A B"},                                // a gap ends the list
        {"01.01=A\n01.02=\n01.03=C\n", "A"},                                   // so does an empty value
        {"01.01.00=A\n01.02.00=B\n01.02.01=b1\n01.02.02=b2\n01.03.00=C\n", "A B(b1 b2) C"},
        {"01.01.00=A\n01.01.02=a2\n", "A"},                                    // children start at 01
        {"07.01.00.00=A\n07.01.01.00=a1\n07.01.01.01=x\n07.02.00.00=B\n", "A(a1(x)) B"}, // any prefix
        {"01.03=C\n01.04=D\n", "C D"},          // the top level starts at the first key's number
        {"0100=A\n", ""},                        // no dot: nothing read
        {"x.y=A\n", ""},                         // no number after the dot
        {"01.-1=A\n01.00=B\n", ""},              // no place below 1
        {"", ""},
    };
    for (const Case& k : cases) {
        // Only A has a control; the other names must still appear in the tree, since reading it
        // does not depend on controls.
        std::string text = Button("A", 0, 0, 10, 10) + "[TREE_ELEMENTS]\n" + k.section;
        ASSERT_TRUE(Load(text, &host)) << k.section;
        TreeAlignmentBuilder builder(designer.GetDescriptionReader(), &designer);
        EXPECT_EQ(Shape(builder.GetRoot()), k.shape) << k.section;
        designer.DestroyAllControls();
    }
    // Without the section, or without a reader, the tree is empty.
    ASSERT_TRUE(Load(Button("A", 0, 0, 10, 10), &host));
    EXPECT_TRUE(TreeAlignmentBuilder(designer.GetDescriptionReader(), &designer).GetRoot()->children.empty());
    EXPECT_TRUE(TreeAlignmentBuilder(nullptr, &designer).GetRoot()->children.empty());
}

TEST_F(OutlineTest, ListsEndAfterTheNinetyNinthSibling) {
    std::string text = "[TREE_ELEMENTS]\n";
    // From 100 on, %02d prints three digits, so the keys go on without a gap and only the limit
    // can end the list.
    for (int n = 1; n <= 105; ++n) {
        char line[40];
        std::snprintf(line, sizeof line, "01.%02d=N%d\n", n, n);
        text += line;
    }
    ASSERT_TRUE(Load(text, nullptr));
    TreeAlignmentBuilder builder(designer.GetDescriptionReader(), &designer);
    // ASSERT, because back() on an empty list would be undefined.
    ASSERT_EQ(builder.GetRoot()->children.size(), 99u);
    EXPECT_EQ(builder.GetRoot()->children.back()->value.name, "N99");
}

TEST_F(OutlineTest, GroupsOpenBelowTheirButtonByDescribedHeights) {
    std::string text = Button("IDC_A", 0, 0, 80, 20) + Button("IDC_G", 0, 0, 80, 25) +
                       Button("IDC_G1", 0, 0, 60, 15) + Button("IDC_G2", 0, 0, 60, 18) +
                       Button("IDC_C", 0, 0, 80, 30) +
                       "[TREE_ELEMENTS]\n01.01.00=IDC_A\n01.02.00=IDC_G\n01.02.01=IDC_G1\n01.02.02=IDC_G2\n"
                       "01.03.00=IDC_C\n";
    ASSERT_TRUE(Load(text, &host));
    TreeAlignmentBuilder builder(designer.GetDescriptionReader(), &designer);
    designer.GetLayoutManager()->Apply();
    struct Want {
        const char* name;
        RECT collapsed, expanded;
    };
    // Children of a closed group are parked just above the top edge: G1, 15 high, at -15 to 0.
    // Opened, they stand 10 to the right below the group, and C moves down by 33 to 78.
    const Want wants[] = {
        {"IDC_A", {0, 0, 80, 20}, {0, 0, 80, 20}},
        {"IDC_G", {0, 20, 80, 45}, {0, 20, 80, 45}},
        {"IDC_G1", {0, -15, 60, 0}, {10, 45, 70, 60}},
        {"IDC_G2", {0, -18, 60, 0}, {10, 60, 70, 78}},
        {"IDC_C", {0, 45, 80, 75}, {0, 78, 80, 108}},
    };
    for (const Want& w : wants) {
        RECT got = Placed(w.name);
        EXPECT_TRUE(EqualRect(&w.collapsed, &got)) << w.name;
    }

    // The described height decides, not the window's present one.
    WOXControlDescription g1;
    designer.GetControlInfo("IDC_G1", &g1);
    SetWindowPos(g1.hWnd, nullptr, 0, 0, 60, 100, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(g1.hWnd, nullptr, 0, 0, 60, 15, SWP_NOMOVE | SWP_NOZORDER);
    builder.SetExpanded(builder.GetRoot(), builder.FindByName("IDC_G")->value, true);
    // 15 + 18; the group's own 25 is not part of it.
    EXPECT_EQ(builder.SubtreeHeight(builder.FindByName("IDC_G")), 33);
    // SetExpanded changes only the tree; the buttons move when the rules are renewed and applied.
    Relayout(builder);
    for (const Want& w : wants) {
        RECT got = Placed(w.name);
        EXPECT_TRUE(EqualRect(&w.expanded, &got)) << w.name;
    }
}

TEST_F(OutlineTest, NamesWithoutControlsGetNoRulesAndNoHeight) {
    // IDC_LOST is no control: neither it nor its child is placed, the next sibling keeps its top.
    std::string text = Button("IDC_A", 0, 0, 80, 20) + Button("IDC_KID", 5, 300, 60, 310) +
                       Button("IDC_C", 3, 200, 80, 230) + "[IDC_NOTE]\ntype=CWOX_Edit\n" +
                       "[TREE_ELEMENTS]\n01.01.00=IDC_A\n01.02.00=IDC_LOST\n01.02.01=IDC_KID\n01.03.00=IDC_C\n";
    ASSERT_TRUE(Load(text, &host));
    TreeAlignmentBuilder builder(designer.GetDescriptionReader(), &designer);
    // A's 20 and C's 30. IDC_KID has a control but stands below a name without one, so its 10 is
    // left out.
    EXPECT_EQ(builder.SubtreeHeight(builder.GetRoot()), 50);
    CWOXLayoutManager* layout = designer.GetLayoutManager();
    EXPECT_EQ(layout->GetRuleCount(), 3); // A's top and left, C's left
    layout->Apply();
    // The kid keeps its described place. C is moved to the left edge, 3 to 0, with its width of 77
    // kept, and its top stays at 200 because no rule sets it.
    const RECT kid{5, 300, 60, 310}, c{0, 200, 77, 230};
    RECT gotKid = Placed("IDC_KID"), gotC = Placed("IDC_C");
    EXPECT_TRUE(EqualRect(&kid, &gotKid));
    EXPECT_TRUE(EqualRect(&c, &gotC));

    // Without a layout manager the tree is read and no rule is added anywhere.
    designer.DestroyAllControls();
    ASSERT_TRUE(designer.LoadDescription((dir.str() + "/").c_str(), "Outline.ini", nullptr));
    TreeAlignmentBuilder unplaced(designer.GetDescriptionReader(), &designer);
    // The names are read as before, including the child under the lost one, although no window
    // exists for any of them.
    EXPECT_EQ(Shape(unplaced.GetRoot()), "IDC_A IDC_LOST(IDC_KID) IDC_C");
    EXPECT_EQ(unplaced.SubtreeHeight(unplaced.GetRoot()), 0); // no controls
}

} // namespace
