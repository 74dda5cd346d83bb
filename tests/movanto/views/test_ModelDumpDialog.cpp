// The model dump window: its tree against an outside reader of the file our writer made, the
// selection following by the records' addresses (the smart-preview project too), the texts the
// edge cases show, and one window at a time.
#include "views/ModelDumpDialog.h"

#include "../project/PhysicalProjectsFixture.h"
#include "DialogTextFit.h"

#include "core/ProgramListeners.h"
#include "model/Markers.h"
#include "model/SearchServices.h"
#include "shell/ShellEventReactions.h"

#include <afxcmn.h>

#include <cinttypes>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a small arrangement in a temporary folder, opens the dump window on it and reads its tree
// and list controls back. Records are matched to tree items by the address kept as item data,
// fixed branches by how their text begins, so a test walks from the root through
// "sb_PLProjektList" to its project and on down. The window, the smart-preview project and the ini
// path are program-wide state, which TearDown clears before the base fixture takes its own part
// down.
class ModelDumpTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        // Set before a test opens the window, so the status that the last test reads back comes
        // from the test's own folder.
        CWOX_DebugDialog::SetDebugIniPath(folder.file("woxdbgdlg.ini").c_str());
    }
    void TearDown() override {
        // The window goes first, while the records whose addresses its tree items hold still
        // exist. A test that closed it already has nothing to destroy here.
        if (CVIPObjectsListDialog* d = GetObjectsListDialog())
            d->DestroyWindow();
        SetSmartPreviewProjekt(nullptr);
        CWOX_DebugDialog::SetDebugIniPath(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    // The marker begins and ends at the same position. ASSERT_NE needs a function returning void,
    // and its failure leaves only this helper: Sample carries on, and the test is marked as
    // failed.
    static void AddMarker(ProjektInfo* p, int32_t type, int32_t position, const char* name) {
        MarkerDescriptor d = {position, position, 0x7FFF, -0x8000, name};
        MarkerListEntry* m = NewCursorEntry(p, type, &d, nullptr);
        ASSERT_NE(m, nullptr);
        // Writes the name into the record itself, cut to the field's size.
        std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", name);
    }
    // An arrangement of two named tracks with three named objects and three named markers.
    ProjektInfo* Sample() {
        // Returns null when a piece cannot be made, so each test asserts the result before using
        // it.
        ProjektInfo* a = NewArrangement(2);
        ProjektInfo* media = Media("source.wav");
        if (!a || !media)
            return nullptr;
        std::snprintf(Track(a, 0)->si_Name, sizeof Track(a, 0)->si_Name, "Voix");
        std::snprintf(Track(a, 1)->si_Name, sizeof Track(a, 1)->si_Name, "Musique");
        const char* names[3] = {"Un", "Deux", "Trois"};
        const int tracks[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            // Starts are 0, 20000 and 40000. The third object is alone on track 1, which the list
            // check and the selection test rely on.
            PlayListEntry* o = Play(a, tracks[i], media, i * 20000, 10000);
            if (!o)
                return nullptr;
            std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", names[i]);
        }
        AddMarker(a, 0, 1000, "Alpha");
        AddMarker(a, 6, 2000, "Chapitre");
        // Type 19 lies between named types but has no name of its own, so this marker brings the
        // "(unknown)" text into the tree.
        AddMarker(a, 19, 3000, "Dix-neuf");
        SetCurrentArrangement(a);
        return a;
    }
    CVIPObjectsListDialog* Open(ProjektInfo* a) {
        ShowObjectsListDialog(a);
        return GetObjectsListDialog();
    }
    static std::string Text(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemText(item).GetString(); }
    // Searches direct children only. A prefix is enough because list items carry more after the
    // name, as in "pi_UndoPIList ( 0 ) ".
    static HTREEITEM Child(CTreeCtrl& tree, HTREEITEM parent, const std::string& prefix) {
        for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i))
            if (Text(tree, i).rfind(prefix, 0) == 0)
                return i;
        return nullptr;
    }
    // Finds a record whatever its item's text says, which the smart-preview project needs.
    static HTREEITEM ByData(CTreeCtrl& tree, HTREEITEM parent, const void* data) {
        for (HTREEITEM i = tree.GetChildItem(parent); i; i = tree.GetNextSiblingItem(i))
            if (tree.GetItemData(i) == reinterpret_cast<DWORD_PTR>(data))
                return i;
        return nullptr;
    }
    // The words after the address: "PLE 0x… name" gives "name".
    static std::string AfterAddress(const std::string& text) {
        // In "PLE 0x1000 Un" the address begins at 4 and the next blank is at 10, so "Un" is left.
        // Without an address, or with nothing after it, the result is empty.
        const size_t at = text.find("0x");
        const size_t space = at == std::string::npos ? at : text.find(' ', at);
        return space == std::string::npos ? "" : text.substr(space + 1);
    }
    static std::string Quoted(const std::string& text) {
        // Takes the first and the last quote, so an apostrophe inside a name survives: 'L'air'
        // gives L'air. A single quote is found by both searches and gives an empty text.
        const size_t open = text.find('\'');
        const size_t close = text.rfind('\'');
        return open == std::string::npos || close <= open ? "" : text.substr(open + 1, close - open - 1);
    }
};

TEST_F(ModelDumpTest, TheTreeShowsWhatAnOutsideReaderFindsInTheSavedFile) {
    ProjektInfo* a = Sample();
    ASSERT_NE(a, nullptr);
    const std::string path = folder.file("Film.OVQ");
    ASSERT_TRUE(Save(a, path));
    std::string outside;
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 missing";
    // The reader's output becomes the expected text; if it exits with an error, that output is
    // printed instead.
    ASSERT_EQ(testsupport::RunCommand(python + " '" + MOVANTO_SOURCE_DIR + "/tests/tools/project_tree_check.py' '" +
                                          path + "'",
                                      &outside),
              0)
        << outside;

    CVIPObjectsListDialog* d = Open(a);
    ASSERT_NE(d, nullptr);
    CTreeCtrl& tree = d->Tree();
    HTREEITEM arrangements = Child(tree, tree.GetRootItem(), "sb_PLProjektList");
    ASSERT_NE(arrangements, nullptr);
    HTREEITEM project = ByData(tree, arrangements, a);
    ASSERT_NE(project, nullptr);
    // Collects the same lines the reader prints, in tree order. The two texts are compared whole,
    // so wording, blanks and order all count.
    std::ostringstream shown;
    int tracks = 0, objects = 0, markers = 0;
    HTREEITEM trackList = Child(tree, project, "pi_SampleInfoList");
    ASSERT_NE(trackList, nullptr);
    for (HTREEITEM t = tree.GetChildItem(trackList); t; t = tree.GetNextSiblingItem(t), ++tracks) {
        // The track's line comes from its first child item, so that child's position matters here.
        shown << "track " << Text(tree, tree.GetChildItem(t)) << "\n";
        HTREEITEM list = Child(tree, t, "si_PlayListEntryList");
        ASSERT_NE(list, nullptr);
        for (HTREEITEM o = tree.GetChildItem(list); o; o = tree.GetNextSiblingItem(o), ++objects)
            shown << "object " << AfterAddress(Text(tree, o)) << "\n";
    }
    HTREEITEM markerList = Child(tree, project, "pi_CursorList");
    ASSERT_NE(markerList, nullptr);
    for (HTREEITEM m = tree.GetChildItem(markerList); m; m = tree.GetNextSiblingItem(m), ++markers) {
        // The number comes from the live record behind the item, since the item's text shows the
        // type by name.
        const auto* marker = reinterpret_cast<const MarkerListEntry*>(tree.GetItemData(m));
        shown << "marker " << marker->mle_Type << " " << Quoted(Text(tree, m)) << "\n";
    }
    shown << "counts " << tracks << " " << objects << " " << markers << "\n";
    EXPECT_EQ(shown.str(), outside);
    // Guards against two texts that agree but lack the sample's two tracks and three objects.
    EXPECT_NE(outside.find("counts 2 3 "), std::string::npos) << outside;
    // The list holds the arrangement's objects with their times and tracks.
    ASSERT_EQ(d->List().GetItemCount(), 3);
    // Row 2 is the third object: start 2 * 20000 = 40000, and track 1 counted from zero.
    EXPECT_EQ(std::string(d->List().GetItemText(2, 0).GetString()), "Trois");
    EXPECT_EQ(std::string(d->List().GetItemText(2, 1).GetString()), "40000");
    EXPECT_EQ(std::string(d->List().GetItemText(2, 3).GetString()), "1");
}

TEST_F(ModelDumpTest, SelectionFollowsByAddressAlsoInTheSmartPreviewProject) {
    ProjektInfo* a = Sample();
    ASSERT_NE(a, nullptr);
    // The smart-preview arrangement's item reads differently; it is found all the same.
    SetSmartPreviewProjekt(a);
    CVIPObjectsListDialog* d = Open(a);
    ASSERT_NE(d, nullptr);
    CTreeCtrl& tree = d->Tree();
    HTREEITEM project = ByData(tree, Child(tree, tree.GetRootItem(), "sb_PLProjektList"), a);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(Text(tree, project).rfind("Smart PreviewPI  0x", 0), 0u) << Text(tree, project);
    // Addresses at full width.
    char address[32];
    // Sixteen digits padded with zeros: 0x1000 reads 0x0000000000001000.
    std::snprintf(address, sizeof address, "0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(a));
    EXPECT_NE(Text(tree, project).find(address), std::string::npos);

    PlayListEntry* third = CountedListFirst<PlayListEntry>(Track(a, 1)->si_PlayListEntryList);
    // Both calls come before the first notification, so the selection is reached through the
    // program's listeners and not by a direct call.
    InstallShellEventReactions();
    RegisterModelDumpWindow();
    NotifyObjectListeners(a, third, PE_OBJECT_PRESSED);
    HTREEITEM selected = tree.GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(tree.GetItemData(selected), reinterpret_cast<DWORD_PTR>(third));
    MarkerListEntry* chapter = nullptr;
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_Type == 6)
            chapter = m;
    ASSERT_NE(chapter, nullptr);
    // The object is still selected at this point, so the selection has to move from it to the
    // marker.
    NotifyMarkerListeners(a, chapter, PE_MARKER_HIT);
    selected = tree.GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(tree.GetItemData(selected), reinterpret_cast<DWORD_PTR>(chapter));
    // An object the tree does not hold selects nothing.
    PlayListEntry stray{};
    // The record lives on the stack and no item holds its address. The marker selected before
    // stays selected.
    SelectObjectInObjectsList(&stray);
    EXPECT_EQ(tree.GetItemData(tree.GetSelectedItem()), reinterpret_cast<DWORD_PTR>(chapter));
    RemoveShellEventReactions();
    UnregisterModelDumpWindow(); // the window goes with it
    EXPECT_FALSE(IsObjectsListDialogOpen());
}

TEST_F(ModelDumpTest, EdgeTextsAndOneWindowAtATime) {
    struct Name {
        int32_t type;
        const char* name;
    } names[] = {{0, "GENERAL"}, {4, "SCENE"}, {18, "HARMONY"}, {19, "(unknown)"}, {20, "EMOTION"},
                 {21, "(unknown)"}, {-1, "(unknown)"}};
    // Covers the gap at 19 as well as both sides of the range, -1 and 21.
    for (const Name& n : names)
        EXPECT_STREQ(GetMarkerTypeName(n.type), n.name) << n.type;

    ProjektInfo* a = Sample();
    ASSERT_NE(a, nullptr);
    CVIPObjectsListDialog* d = Open(a);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsObjectsListDialogOpen());
    ShowObjectsListDialog(a); // a second opening does nothing
    EXPECT_EQ(GetObjectsListDialog(), d);
    // Comparing with an empty vector makes a failure print the labels that do not fit.
    EXPECT_EQ(testsupport::LabelMisfits(d->GetSafeHwnd()), std::vector<std::string>{}); // at "Courier" 10
    CTreeCtrl& tree = d->Tree();
    HTREEITEM project = ByData(tree, Child(tree, tree.GetRootItem(), "sb_PLProjektList"), a);
    ASSERT_NE(project, nullptr);
    // No undo copies: the count 0, the format's blank and an empty text.
    HTREEITEM undo = Child(tree, project, "pi_UndoPIList");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(Text(tree, undo), "pi_UndoPIList ( 0 ) ");
    HTREEITEM markers = Child(tree, project, "pi_CursorList");
    bool unknown = false;
    // Type text and name are sought as one string, so both must stand in the same item.
    for (HTREEITEM m = tree.GetChildItem(markers); m; m = tree.GetNextSiblingItem(m))
        unknown = unknown || Text(tree, m).find("type:(unknown)    'Dix-neuf'") != std::string::npos;
    EXPECT_TRUE(unknown);
    // The Update button takes the current arrangement.
    SetCurrentArrangement(nullptr);
    // SendMessage returns only after the button's handler has run, so the results can be checked
    // at once. The list goes from three rows to none.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MODEL_DUMP_UPDATE, BN_CLICKED), 0);
    EXPECT_EQ(d->GetShownArrangement(), nullptr);
    EXPECT_EQ(d->List().GetItemCount(), 0);
    // The close box ends it and the program-wide pointer; the person closed it, so start-up
    // does not open it again.
    d->SendMessage(WM_CLOSE);
    // From here on the checks use free functions and leave d alone, as closing ends the window.
    EXPECT_FALSE(IsObjectsListDialogOpen());
    EXPECT_EQ(CWOX_DebugDialog::ReadDebugStatus(IDD_MODEL_DUMP), 0);
}

} // namespace
