// The dialog designer over description files written by the test: records read in file order,
// written back and read again the same, the name table, the listeners' say on what is taken,
// template lookup by class, and a headless dialog whose controls are created and placed by the
// description's alignment rules.
#include "WOXBeautyDialogDesigner.h"
#include "WOXBeautyDialogDesignerCache.h"
#include "WOXControlFactory.h"
#include "WOXLayoutManager.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateClasses.h"
#include "WOXTLCViewItem.h"
#include "test_TemplateSkin.h"

#include "TestSupport.h"

#include <afxwin.h>

#include "win32/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using templatetest::SameRect;

// Every dialog fixture registers its in-memory template under this one id and then creates the
// dialog from it.
constexpr UINT kDialogTemplateId = 7301;

// This text is appended to templatetest::kGeneral to make a complete template file. The names in
// brackets are what a description's template= key refers to, and controlClass decides which
// control type may use the record.
const char kControls[] = "[okButton]\n"
                         "controlClass=CWOX_UniButton\n"
                         "[label]\n"
                         "controlClass=CWOX_Static\n"
                         "[volume]\n"
                         "controlClass=CWOX_Fader\n"
                         "[shared]\n"
                         "controlClass=CWOX_Static\n";
// Names "okButton" again, as a static: never used for the button.
const char kDialogControls[] = "[okButton]\n"
                               "controlClass=CWOX_Static\n"
                               "[dialogOnly]\n"
                               "controlClass=CWOX_UniButton\n";

// The records differ on purpose. Styles come as names and as a number, IDC_LABEL and IDC_VOLUME
// have no id, IDC_STRIP gives two of four rectangle numbers and create=0, and [notes] has no type.
// In the rules an empty second name stands for the dialog itself, and the offsets at the end count
// inwards from the right or bottom edge, which is why the fader's -6 moves it down.
const char kDescription[] = "[dialog]\n"
                            "controlTemplateFile=controls.ini\n"
                            "dialogControlTemplateFile=dialogcontrols.ini\n"
                            "template=mainDialog\n"
                            "ALIGNMENT1=IDC_OK,,0,0,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,0,0,10,10\n"
                            "ALIGNMENT2=IDC_VOLUME,IDC_LABEL,WOXGUI_LEFT,WOXGUI_BOTTOM,0,0,0,0,-6,0,0\n"
                            "ALIGNMENT3=IDC_NOWHERE,,WOXGUI_LEFT,0,0,0,0,0,0,0,0\n"
                            "[IDC_OK]\n"
                            "type=CWOX_UniButton\n"
                            "template=okButton\n"
                            "text=OK\n"
                            "rect=10,10,90,34\n"
                            "id=1\n"
                            "style=WS_CHILD|WS_VISIBLE|WS_TABSTOP\n"
                            "[IDC_LABEL]\n"
                            "type=CWOX_Static\n"
                            "template=label\n"
                            "text=Volume\n"
                            "rect=10,50,110,70\n"
                            "style=WS_CHILD|WS_VISIBLE\n"
                            "[IDC_VOLUME]\n"
                            "type=CWOX_Fader\n"
                            "template=volume\n"
                            "rect=10,80,210,100\n"
                            "style=0x50010000\n"
                            "styleEx=WS_EX_CLIENTEDGE\n"
                            "[IDC_STRIP]\n"
                            "type=CWOX_TimelineStrip\n"
                            "template=dialogOnly\n"
                            "rect=5,5\n"
                            "create=0\n"
                            "[notes]\n"
                            "author=nobody\n";

// One row holds what the file says about a control. Window handles and object pointers are left
// out because they exist only at run time.
struct ExpectedRecord {
    const char* name;
    const char* type;
    const char* templ;
    const char* text;
    // Numbers missing at the end of rect= are expected as zero, so "5,5" becomes {5, 5, 0, 0}.
    RECT rect;
    int create;
    // -1 stands for a record whose section has no id= key.
    int id;
    DWORD style;
    DWORD exStyle;
};

// The rows are in file order and tests use the row number as the designer's index, so a new
// section in kDescription needs a row at the same position. Keys a section leaves out show their
// defaults here: create 1, id -1, empty text, styles 0.
const ExpectedRecord kExpected[] = {
    {"IDC_OK",
     "CWOX_UniButton",
     "okButton",
     "OK",
     {10, 10, 90, 34},
     1,
     1,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP,
     0},
    {"IDC_LABEL", "CWOX_Static", "label", "Volume", {10, 50, 110, 70}, 1, -1, WS_CHILD | WS_VISIBLE, 0},
    {"IDC_VOLUME", "CWOX_Fader", "volume", "", {10, 80, 210, 100}, 1, -1, 0x50010000, WS_EX_CLIENTEDGE},
    {"IDC_STRIP", "CWOX_TimelineStrip", "dialogOnly", "", {5, 5, 0, 0}, 0, -1, 0, 0},
};

// These checks are EXPECTs, so one wrong field does not hide the others, and the control's name is
// added to the message to tell which record failed.
void ExpectRecord(const WOXControlDescription& d, const ExpectedRecord& e) {
    EXPECT_EQ(d.strName, e.name);
    EXPECT_EQ(d.strType, e.type) << e.name;
    EXPECT_EQ(d.strTemplate, e.templ) << e.name;
    EXPECT_EQ(d.strText, e.text) << e.name;
    EXPECT_TRUE(SameRect(d.rcPlacement, e.rect)) << e.name;
    EXPECT_EQ(d.nCreateMode, e.create) << e.name;
    EXPECT_EQ(d.nControlId, e.id) << e.name;
    EXPECT_EQ(d.dwStyle, e.style) << e.name;
    EXPECT_EQ(d.dwExStyle, e.exStyle) << e.name;
}

// Compares the nine fields that are written to the file. The object pointer and window handle are
// ignored, since they cannot survive a save and a reload.
bool SameRecord(const WOXControlDescription& a, const WOXControlDescription& b) {
    return a.strName == b.strName && a.strType == b.strType && a.strTemplate == b.strTemplate &&
           a.strText == b.strText && SameRect(a.rcPlacement, b.rcPlacement) &&
           a.nCreateMode == b.nCreateMode && a.nControlId == b.nControlId && a.dwStyle == b.dwStyle &&
           a.dwExStyle == b.dwExStyle;
}

// Records what the designer tells its listeners and answers as it is told.
class CRecordingListener : public CWOX_BeautyDialogDesignerListener {
public:
    // An empty list accepts everything.
    std::vector<std::string> refuse; // types refused
    // The order within each list is the order of the calls, which the tests compare as a whole.
    std::vector<std::string> accepted, announced, customEntries, destroyed;
    std::string loadedTemplateName;
    // Borrowed from the designer and kept for comparing pointers; the listener neither frees nor
    // reads it.
    CWOXIniFileReader* loadedReader = nullptr;
    CWOXControlTemplateCacheEntry* loadedEntries[2] = {nullptr, nullptr};
    // While this is null the listener declines to make custom windows, so tests without a dialog
    // need no other setup.
    CWnd* customParent = nullptr; // makes the window of an unknown class under it
    // The listener owns the objects behind the custom windows. They must outlive the callback that
    // creates them, because the designer is handed just the window handle.
    std::vector<std::unique_ptr<CStatic>> customWindows;

    // The type is logged before the decision, so refused types appear in accepted too and the list
    // shows every question asked.
    bool AcceptControlType(const CWOX_Sender&, const char* type) override {
        accepted.push_back(type);
        return std::find(refuse.begin(), refuse.end(), type) == refuse.end();
    }
    void OnDescriptionLoaded(const CWOX_Sender&, CWOXIniFileReader* reader, CWOXControlTemplateCacheEntry* a,
                             CWOXControlTemplateCacheEntry* b) override {
        loadedReader = reader;
        loadedEntries[0] = a;
        loadedEntries[1] = b;
    }
    void OnDialogTemplateName(const CWOX_Sender&, const char* name) override { loadedTemplateName = name; }
    void OnCustomControlEntry(const CWOX_Sender&, int, const WOXControlDescription& d) override {
        customEntries.push_back(d.strName);
    }
    // The suffix "+window" records whether a window already existed at the moment of the
    // announcement, so the order of creating and announcing can be checked from the string alone.
    void OnControlAnnounced(const CWOX_Sender&, const char*, const char* name, const RECT&, DWORD,
                            HWND* window, UINT*, const void*) override {
        announced.push_back(std::string(name) + (window && *window ? "+window" : ""));
    }
    // Makes a plain static in place of the unknown class, at the description's rectangle, and
    // hands back its handle and the fixed id 4231. The designer is expected to take that id over
    // for the record.
    bool OnCreateCustomControlWindow(const CWOX_Sender&, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override {
        if (!customParent)
            return false;
        auto control = std::make_unique<CStatic>();
        // On failure the two outputs stay untouched and the unique_ptr frees the object, so false
        // means that nothing was made.
        if (!control->Create(info.pszName, WS_CHILD, info.rcPlacement, customParent, 4231))
            return false;
        *window = control->GetSafeHwnd();
        *id = 4231;
        // The handle was read before this move, since control is empty afterwards.
        customWindows.push_back(std::move(control));
        return true;
    }
    void OnDestroyCustomControl(const CWOX_Sender&, const char* name) override { destroyed.push_back(name); }
};

// Gives each test its own temporary folder with two template files, the bitmaps and the standard
// description, so a test may rewrite or delete files without affecting another.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The DIB loader is a process-wide setting, so it is installed before any template file is
        // read and taken out again in TearDown.
        SetTemplateDIBList(&templatetest::LoadDib, &templatetest::ReleaseDib);
        // The bitmap files hold just the letter x, because the loader installed above is the
        // test's own.
        for (const char* name : {"std.bmp", "press.bmp", "hilite.bmp", "disabled.bmp"})
            testsupport::WriteFileText(dir.path() / name, "x");
        // The trailing slash is part of the folder string that is passed to the designer and the
        // cache.
        folder = dir.str() + "/";
        Write("controls.ini", std::string(templatetest::kGeneral) + kControls);
        Write("dialogcontrols.ini", std::string(templatetest::kGeneral) + kDialogControls);
        Write("TestDialog.ini", kDescription);
    }
    // Without this the next test in the process would start with this fixture's loader and its
    // list of loaded bitmaps.
    void TearDown() override {
        SetTemplateDIBList(nullptr, nullptr);
        templatetest::LoadedDibs().clear();
    }
    // Tests also call this to replace a file that SetUp has already written.
    void Write(const char* name, const std::string& text) {
        testsupport::WriteFileText(dir.path() / name, text);
    }

    // The folder lives as long as the fixture, so a description can be saved and loaded again
    // within one test.
    testsupport::ScopedTempDir dir;
    std::string folder;
};

TEST_F(DesignerTest, EveryControlRecordIsReadInFileOrderWithItsTemplates) {
    CWOX_BeautyDialogDesigner designer;
    CRecordingListener listener;
    // The listener has to be on the list before loading, because the questions and notifications
    // checked below are sent during LoadDescription.
    designer.AddListener(&listener);
    ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "TestDialog.ini", nullptr));

    ASSERT_EQ(designer.GetControlCount(), 4); // [dialog] and [notes] are no controls
    for (int i = 0; i < 4; ++i)
        ExpectRecord(*designer.GetControlDescription(i), kExpected[i]);
    // An index just past the end and a negative one both give null rather than a record.
    EXPECT_EQ(designer.GetControlDescription(4), nullptr);
    EXPECT_EQ(designer.GetControlDescription(-1), nullptr);

    // There is one question for each record with a type, in file order; sections without a type
    // are not asked about.
    EXPECT_EQ(listener.accepted, (std::vector<std::string>{"CWOX_UniButton", "CWOX_Static", "CWOX_Fader",
                                                           "CWOX_TimelineStrip"}));
    EXPECT_EQ(listener.loadedTemplateName, "mainDialog");
    EXPECT_EQ(listener.loadedReader, designer.GetDescriptionReader());
    EXPECT_NE(listener.loadedEntries[0], nullptr);
    EXPECT_NE(listener.loadedEntries[1], nullptr);
    // CWOX_TimelineStrip is the one type here that the designer treats as custom. The entry is
    // reported even though there is no dialog and create is 0.
    EXPECT_EQ(listener.customEntries, std::vector<std::string>{"IDC_STRIP"});
    EXPECT_EQ(designer.GetLayoutManager(), nullptr); // no dialog: nothing to place

    // Template lookup: the first file first, a record of another class never, then the second file.
    CWOXControlTemplateCacheEntry* entry = nullptr;
    // Both files name okButton, but the first has it as a CWOX_UniButton, so the search ends there
    // and entry is the first file's.
    EXPECT_NE(designer.FindControlTemplate("okButton", "CWOX_UniButton", &entry), nullptr);
    EXPECT_EQ(entry, designer.GetTemplateEntry(0));
    // With the class changed, the okButton of the first file no longer matches and is passed over;
    // the second file has that name as a static.
    EXPECT_NE(designer.FindControlTemplate("okButton", "CWOX_Static", &entry), nullptr);
    EXPECT_EQ(entry, designer.GetTemplateEntry(1));
    EXPECT_NE(designer.FindControlTemplate("dialogOnly", "CWOX_UniButton", &entry), nullptr);
    EXPECT_EQ(entry, designer.GetTemplateEntry(1));
    // The name label exists, but as a static, so the lookup fails. entry still pointed to the
    // second file from the lookup before, so the next check proves that a failed search clears it.
    EXPECT_EQ(designer.FindControlTemplate("label", "CWOX_UniButton", &entry), nullptr);
    EXPECT_EQ(entry, nullptr);
    // The output for the entry may be null when the caller does not need it.
    EXPECT_EQ(designer.FindControlTemplate("absent", "CWOX_Static", nullptr), nullptr);
    // The listener was declared after the designer and is destroyed before it, so it is taken off
    // the list while both still exist.
    designer.RemoveListener(&listener);
}

TEST_F(DesignerTest, LookupsByNameIdAndObject) {
    CStatic bound; // outlives the designer that refers to it
    CWOX_BeautyDialogDesigner designer;
    // The name is registered before the load and before any record of that name exists; the load
    // then joins the two.
    ASSERT_TRUE(designer.RegisterControlName("IDC_LABEL", 4000, &bound));
    ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "TestDialog.ini", nullptr));

    WOXControlDescription info;
    EXPECT_EQ(designer.GetControlInfo("IDC_VOLUME", &info), 2); // the index, not the id
    ExpectRecord(info, kExpected[2]);
    // Names are matched without regard to case, and the output record may be null when just the
    // index is wanted.
    EXPECT_EQ(designer.GetControlInfo("idc_volume", nullptr), 2);
    EXPECT_EQ(designer.GetControlInfo("IDC_NONE", &info), -1);
    EXPECT_EQ(designer.GetControlInfo(nullptr, &info), -1);

    // The registered name gives the description its id and object.
    EXPECT_EQ(designer.GetControlId("IDC_LABEL"), 4000);
    EXPECT_EQ(designer.GetControlDescription(1)->pControl, &bound);
    // This name was never registered, so its id comes from id=1 in the file.
    EXPECT_EQ(designer.GetControlId("IDC_OK"), 1);
    // The record exists but has neither an id nor a window, so the answer is the same -1 as for a
    // name that is not there at all.
    EXPECT_EQ(designer.GetControlId("IDC_VOLUME"), -1);
    EXPECT_EQ(designer.GetControlId("IDC_NONE"), -1);
    EXPECT_STREQ(designer.GetControlNameByID(4000), "IDC_LABEL");
    EXPECT_STREQ(designer.GetControlName(1), "IDC_OK");
    EXPECT_EQ(designer.GetControlNameByID(77), nullptr);
    // Two records carry the id -1 at this point, yet asking for -1 must not find them, because it
    // means "no id".
    EXPECT_EQ(designer.GetControlNameByID(-1), nullptr);
    EXPECT_EQ(designer.GetNameOfControl(&bound), "IDC_LABEL");
    EXPECT_EQ(designer.GetNameOfControl(nullptr), "");
    // The kind is found through the id: 1 comes from the file and 4000 from the registration. An
    // id that nobody has gives the text "unknown", not null.
    EXPECT_STREQ(designer.GetControlKind(1), "CWOX_UniButton");
    EXPECT_STREQ(designer.GetControlKind(4000), "CWOX_Static");
    EXPECT_STREQ(designer.GetControlKind(9), "unknown");

    // A control made elsewhere joins the list with its window's id.
    CStatic outside;
    ASSERT_TRUE(outside.Create("x", WS_POPUP, RECT{0, 0, 5, 5}, nullptr, 0));
    // The id is set on the window and is not passed to the registration, so the 4321 expected
    // below can only have been read from the window.
    SetWindowLongPtrA(outside.GetSafeHwnd(), GWLP_ID, 4321);
    // The result is the new record's index, which is 4 because the file gave records 0 to 3.
    EXPECT_EQ(designer.RegisterOutsideControl(&outside, "CWOX_Static", "IDC_OUTSIDE", "t", RECT{1, 2, 3, 4},
                                              nullptr),
              4);
    EXPECT_EQ(designer.GetControlId("IDC_OUTSIDE"), 4321);
    EXPECT_EQ(designer.GetNameOfControl(&outside), "IDC_OUTSIDE");
    // A null type is refused and adds nothing.
    EXPECT_EQ(designer.RegisterOutsideControl(&outside, nullptr, "IDC_X", "", RECT{}, nullptr), -1);
    EXPECT_TRUE(designer.EraseControlDescription(4));
    EXPECT_TRUE(IsWindow(outside.GetSafeHwnd())) << "not the designer's to destroy";
}

TEST_F(DesignerTest, NameRegistrationRefusesBadAndDuplicateNamesUnderEveryName) {
    CWOX_BeautyDialogDesigner designer;
    EXPECT_TRUE(designer.RegisterControlName("IDC_A", 10));
    // The register, add and bind calls all work on one table, so a name taken through one of them
    // is taken for the others. Case does not count, which is why "idc_a" is refused below.
    EXPECT_FALSE(designer.AddControlName("IDC_A", 11)); // already present
    EXPECT_FALSE(designer.RegisterControl("idc_a", 12));
    // An id of -1 cannot be stored, as GetControlId gives -1 for a name it has no id for.
    EXPECT_FALSE(designer.BindControl("IDC_B", -1)); // id -1
    // An empty name and a null name are both refused.
    EXPECT_FALSE(designer.BindControlToSkinName("", 13));
    EXPECT_FALSE(designer.RegisterSkinControl(nullptr, 13));
    // The last two arguments are the bound object, here none, and the flags, which are read back
    // unchanged below.
    EXPECT_TRUE(designer.RegisterSkinControl("IDC_B", 14, nullptr, 3));
    EXPECT_EQ(designer.GetControlId("IDC_A"), 10);
    EXPECT_EQ(designer.FindControlName("IDC_B")->dwFlags, 3u);
    EXPECT_EQ(designer.GetControlId("IDC_B"), 14);

    EXPECT_TRUE(designer.UnregisterControlName("IDC_A"));
    // Removing a name twice reports false the second time, so the result tells whether an entry
    // was there.
    EXPECT_FALSE(designer.UnregisterControlName("IDC_A"));
    EXPECT_EQ(designer.GetControlId("IDC_A"), -1);
    EXPECT_TRUE(designer.RegisterControlName("IDC_A", 15)); // free again
}

TEST_F(DesignerTest, AControlIsTakenOnlyWhenEveryListenerAccepts) {
    CWOX_BeautyDialogDesigner designer;
    CRecordingListener first, second;
    // The two lists overlap on CWOX_UniButton. The button is refused by the first listener and the
    // fader by the second, which leaves the label and the strip.
    second.refuse = {"CWOX_Fader", "CWOX_UniButton"};
    first.refuse = {"CWOX_UniButton"};
    designer.AddListener(&first);
    designer.AddListener(&second);
    ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "TestDialog.ini", nullptr));
    ASSERT_EQ(designer.GetControlCount(), 2);
    EXPECT_EQ(designer.GetControlDescription(0)->strName, "IDC_LABEL");
    EXPECT_EQ(designer.GetControlDescription(1)->strName, "IDC_STRIP");
    // The first refusal ends the asking.
    EXPECT_EQ(second.accepted, (std::vector<std::string>{"CWOX_Static", "CWOX_Fader", "CWOX_TimelineStrip"}));
    designer.RemoveAllListeners();
}

TEST_F(DesignerTest, SavedDescriptionReadsBackAsTheSameRecords) {
    // These are copies, because the records belong to the designer, which is destroyed at the end
    // of the inner block.
    std::vector<WOXControlDescription> written;
    {
        CWOX_BeautyDialogDesigner designer;
        ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "TestDialog.ini", nullptr));
        // The record is edited in place through this pointer. All its edits are made before
        // records are added or erased below.
        WOXControlDescription* label = designer.GetControlDescription(1);
        // The text has quotes, an equals sign and an accented letter, characters that a simple
        // key=value writer could damage.
        label->strText = "Niveau \"général\" = 100 %";
        // The negative left edge checks that the sign survives the file.
        label->rcPlacement = RECT{-4, 7, 300, 9};
        label->dwStyle = 0x12345678; // bits without names are kept as a number
        // Fields that are not set here keep the defaults of a new record, and those have to
        // survive the save as well.
        WOXControlDescription added;
        added.strType = "CWOX_UniButton";
        added.strName = "IDC_ADDED";
        added.nControlId = 77;
        added.dwStyle = WS_CHILD | WS_VISIBLE;
        // One bit has a name and the other has not, so the whole value is written as a number:
        // 0x200 with 0x40000000 gives the 0x40000200 looked for in the file below.
        added.dwExStyle = WS_EX_CLIENTEDGE | 0x40000000;
        EXPECT_EQ(designer.AddControlDescription(&added), 4);
        EXPECT_EQ(designer.AddControlDescription(nullptr), -1);
        // With the fader gone, the records left are IDC_OK, IDC_LABEL, IDC_STRIP and IDC_ADDED,
        // and the saved file must list them in that order.
        EXPECT_TRUE(designer.EraseControlDescription(2));
        EXPECT_FALSE(designer.EraseControlDescription(9));
        // No name is passed: the description goes back to the file it was loaded from.
        ASSERT_TRUE(designer.SaveDescription());
        for (int i = 0; i < designer.GetControlCount(); ++i)
            written.push_back(*designer.GetControlDescription(i));
    }
    CWOX_BeautyDialogDesigner again;
    ASSERT_TRUE(again.LoadDescription(folder.c_str(), "TestDialog.ini", nullptr));
    ASSERT_EQ(again.GetControlCount(), static_cast<int>(written.size()));
    for (int i = 0; i < again.GetControlCount(); ++i)
        EXPECT_TRUE(SameRecord(*again.GetControlDescription(i), written[i])) << written[i].strName;
    EXPECT_EQ(again.GetControlInfo("IDC_VOLUME", nullptr), -1); // the erased section went

    // The file keeps what the designer does not own.
    std::string text = testsupport::ReadFileText(dir.path() / "TestDialog.ini");
    EXPECT_NE(text.find("author=nobody"), std::string::npos);
    EXPECT_NE(text.find("ALIGNMENT1="), std::string::npos);
    // The source has no spaces around the bars, so finding them here shows that the style was
    // written anew from its bits.
    EXPECT_NE(text.find("style=WS_CHILD | WS_VISIBLE | WS_TABSTOP"), std::string::npos);
    EXPECT_NE(text.find("styleEx=0x40000200"), std::string::npos); // no name for one bit: a number
}

TEST_F(DesignerTest, UnreadableDescriptionsAndTemplateFilesFailTheLoad) {
    struct Case {
        // Null means that the file is not written at all, which differs from an empty file.
        const char* description;
        bool loads;
        int controls;
    };
    // A template file that is named but missing fails the whole load and leaves no controls.
    // Malformed values for rect, id or style do not: the record is still taken. A key before the
    // first section is passed over, and a section without a type is no control.
    const Case cases[] = {
        {nullptr, false, 0}, // no file at all
        {"[dialog]\ncontrolTemplateFile=missing.ini\n[IDC_A]\ntype=CWOX_Static\n", false, 0},
        {"[dialog]\ndialogControlTemplateFile=missing.ini\n[IDC_A]\ntype=CWOX_Static\n", false, 0},
        {"[IDC_A]\ntype=CWOX_Static\nrect=a,b\nid=x\nstyle=NO_SUCH_NAME\n", true, 1},
        {"key=before any section\n[IDC_A]\ntext=no type\n", true, 0},
    };
    for (const Case& c : cases) {
        // All cases use one file name, so the file from the round before is removed first;
        // otherwise a case without a file would read it.
        std::filesystem::remove(dir.path() / "Other.ini");
        if (c.description)
            Write("Other.ini", c.description);
        CWOX_BeautyDialogDesigner designer;
        EXPECT_EQ(designer.LoadDescription(folder.c_str(), "Other.ini", nullptr), c.loads)
            << (c.description ? c.description : "(none)");
        EXPECT_EQ(designer.GetControlCount(), c.controls);
        EXPECT_EQ(designer.GetFileName(), "Other.ini"); // kept even when reading failed
    }
    CWOX_BeautyDialogDesigner designer;
    // An empty file name fails the load, and the designer then has nothing to save and no record 0
    // to create.
    EXPECT_FALSE(designer.LoadDescription(folder.c_str(), "", nullptr));
    EXPECT_FALSE(designer.SaveDescription()); // nothing loaded
    EXPECT_FALSE(designer.CreateControl(0));
}

// ---- a headless dialog ----

class DesignerDialogTest : public DesignerTest {
protected:
    // The base fixture runs first, then a dialog template is built in memory in place of a
    // resource. Its single item, a static with id 4100, is the one that can be subclassed and the
    // id that new controls must avoid.
    void SetUp() override {
        DesignerTest::SetUp();
        win32::DialogTemplate t;
        t.caption = "Designer";
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.cx = 240;
        t.cy = 160;
        win32::DialogItemTemplate item;
        item.className = "Static";
        item.text = "existing";
        item.style = WS_CHILD | WS_VISIBLE;
        item.id = 4100;
        item.cx = 20;
        item.cy = 8;
        t.items.push_back(item);
        win32::RegisterDialogTemplate(kDialogTemplateId, t);
        // A failure here is fatal, and the test framework then skips the test body, so the tests
        // can rely on the dialog having a window.
        ASSERT_TRUE(dialog.Create(kDialogTemplateId));
    }
    // Taken down in the reverse order of SetUp: the dialog and its children go while the bitmap
    // functions are still installed.
    void TearDown() override {
        dialog.DestroyWindow();
        DesignerTest::TearDown();
    }
    // Gives the child's rectangle in the dialog's client coordinates, the ones descriptions use.
    // GetWindowRect answers in screen coordinates, and a RECT is converted as two points.
    RECT ChildRect(HWND child) const {
        RECT rc;
        GetWindowRect(child, &rc);
        MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    RECT Client() const {
        RECT rc;
        GetClientRect(dialog.GetSafeHwnd(), &rc);
        return rc;
    }

    // A member, so it outlives the designers that the tests create as locals on it.
    CDialog dialog;
};

// A description loaded again comes from the cache with what was read from it before; a
// reader that was changed reads its controls and rules anew, the next load gets the file's.
TEST_F(DesignerDialogTest, ChangedDescriptionsAreReadAnewNotFromTheCache) {
    // The second round loads the same unchanged file. If the edits made to the reader in the first
    // round had stayed in the cache, it would see "Pegel" and a missing rule.
    for (int load = 0; load < 2; ++load) {
        CWOX_BeautyDialogDesigner designer;
        // The dialog is passed because without one there is no layout manager to count rules in.
        ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "TestDialog.ini", &dialog));
        ASSERT_EQ(designer.GetControlCount(), 4);
        EXPECT_EQ(designer.GetControlDescription(1)->strText, "Volume") << load;
        EXPECT_EQ(designer.GetControlDescription(2)->dwExStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
        ASSERT_NE(designer.GetLayoutManager(), nullptr);
        // The file has three rules, but ALIGNMENT3 names a control that does not exist and is left
        // out.
        EXPECT_EQ(designer.GetLayoutManager()->GetRuleCount(), 2) << load;

        CWOXIniFileReader* reader = designer.GetDescriptionReader();
        ASSERT_TRUE(reader->WriteString("IDC_LABEL", "text", "Pegel"));
        // Writing a null value removes the key. ALIGNMENT2 is still there afterwards, yet the
        // count below falls from 2 to 0: the numbered keys are read from 1 and reading does not
        // get past the gap.
        ASSERT_TRUE(reader->WriteString("dialog", "ALIGNMENT1", nullptr));
        // A separate record is filled from the changed reader; the designer's own record of the
        // label is not used for this.
        WOXControlDescription label;
        ASSERT_TRUE(designer.ReadControlDescription(reader, "IDC_LABEL", &label));
        EXPECT_EQ(label.strText, "Pegel");
        designer.ReloadAlignmentRules(reader);
        EXPECT_EQ(designer.GetLayoutManager()->GetRuleCount(), 0) << "ALIGNMENT1 was the first key";
        // The dialog is shared by both rounds, so the controls of this one are removed before the
        // next load creates them again with the same id 1.
        designer.DestroyAllControls();
    }

    // The file itself changes now, so what the cache holds is out of date; the fifth control shows
    // that the load noticed.
    Write("TestDialog.ini", std::string(kDescription) + "[IDC_EXTRA]\ntype=CWOX_Static\n");
    CWOX_BeautyDialogDesigner changed;
    ASSERT_TRUE(changed.LoadDescription(folder.c_str(), "TestDialog.ini", nullptr));
    EXPECT_EQ(changed.GetControlCount(), 5);
}

TEST_F(DesignerDialogTest, ControlsAreCreatedAnnouncedAndPlacedByTheRules) {
    CWOX_BeautyDialogDesigner designer;
    CRecordingListener listener;
    // With a parent set, the listener makes the window for the strip, whose class the designer
    // does not know.
    listener.customParent = &dialog;
    designer.AddListener(&listener);
    ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "TestDialog.ini", &dialog));
    ASSERT_EQ(designer.GetControlCount(), 4);

    HWND ok = GetDlgItem(dialog.GetSafeHwnd(), 1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(designer.GetControlDescription(0)->hWnd, ok);
    char text[32] = {};
    GetWindowTextA(ok, text, sizeof text);
    EXPECT_STREQ(text, "OK");
    EXPECT_NE(GetWindowLongA(ok, GWL_STYLE) & WS_TABSTOP, 0);

    // Ids for controls without one are free ids of the dialog.
    int labelId = designer.GetControlId("IDC_LABEL");
    int volumeId = designer.GetControlId("IDC_VOLUME");
    // The file gives these two no id, so the designer picks them: from 101 up, different from each
    // other and not the 4100 that the dialog's own item has.
    EXPECT_GE(labelId, 101);
    EXPECT_NE(labelId, volumeId);
    EXPECT_NE(labelId, 4100);
    HWND label = GetDlgItem(dialog.GetSafeHwnd(), labelId);
    HWND volume = GetDlgItem(dialog.GetSafeHwnd(), volumeId);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(volume, nullptr);

    // The unknown class came from the listener; the others were announced with their windows.
    EXPECT_EQ(designer.GetControlDescription(3)->hWnd, listener.customWindows.at(0)->GetSafeHwnd());
    EXPECT_EQ(designer.GetControlId("IDC_STRIP"), 4231);
    EXPECT_EQ(listener.announced, (std::vector<std::string>{"IDC_OK+window", "IDC_LABEL+window",
                                                            "IDC_VOLUME+window", "IDC_STRIP+window"}));

    // Rules: the OK button 10 pixels from the right and bottom edges, size kept; the fader 6
    // pixels below the label, its left edge on the label's; the rule for an unknown name skipped.
    CWOXLayoutManager* layout = designer.GetLayoutManager();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetRuleCount(), 2);
    // The client area is measured on every call, so the same lambda gives the right expectation
    // before and after the resize. The button keeps its 80 by 24 pixels: with the right edge 10
    // pixels in, its left edge is 90 from the right.
    auto expectPlaced = [&](const char* when) {
        RECT client = Client();
        EXPECT_TRUE(SameRect(ChildRect(ok), RECT{client.right - 90, client.bottom - 34, client.right - 10,
                                                 client.bottom - 10}))
            << when;
        // No rule places the label, so it must stay where its description put it, even after the
        // resize.
        EXPECT_TRUE(SameRect(ChildRect(label), RECT{10, 50, 110, 70})) << when;
        // The label ends at 70 and the offset is -6, so the fader's top is 70 + 6 = 76. Its height
        // of 20 is kept, which gives 96, and its left edge stays at the label's 10.
        EXPECT_TRUE(SameRect(ChildRect(volume), RECT{10, 76, 210, 96})) << when;
    };
    expectPlaced("after loading");
    dialog.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    // The test applies the rules itself after resizing; the button has to move and the other two
    // must not.
    layout->Apply();
    expectPlaced("after a resize");

    // Destroying: the designer's own controls go, the listener is told of its own.
    designer.DestroyAllControls();
    EXPECT_EQ(GetDlgItem(dialog.GetSafeHwnd(), 1), nullptr);
    EXPECT_FALSE(IsWindow(label));
    EXPECT_EQ(listener.destroyed, std::vector<std::string>{"IDC_STRIP"});
    EXPECT_EQ(designer.GetControlCount(), 4); // the descriptions stay
    // The designer made this object itself, so it clears the pointer when destroying it. An object
    // registered by the caller keeps its pointer, as the subclassing test shows.
    EXPECT_EQ(designer.GetControlDescription(0)->pControl, nullptr);

    // Releasing drops the layout manager and the template entries but not the records, so the
    // local layout pointer is not used after this.
    designer.ReleaseDescription();
    EXPECT_EQ(designer.GetLayoutManager(), nullptr);
    EXPECT_EQ(designer.GetTemplateEntry(1), nullptr);
    EXPECT_EQ(designer.GetControlCount(), 4);
    designer.RemoveListener(&listener);
}

TEST_F(DesignerDialogTest, ARegisteredObjectSubclassesTheDialogsItemAndStaysTheDialogs) {
    // There is no [dialog] section, so no template files are named and no rules given, and the
    // load still succeeds. Both create=0 records refer to items that should already be in the
    // dialog.
    Write("Sub.ini", "[IDC_EXISTING]\ntype=CWOX_Static\ntext=skinned\nrect=30,40,90,60\ncreate=0\n"
                     "[IDC_GONE]\ntype=CWOX_Static\ncreate=0\nid=4999\n"
                     "[IDCANCEL]\ntype=CWOX_UniButton\ntext=Annuler\n");
    // Declared before the designer so that it is destroyed after it.
    CStatic existing;
    CWOX_BeautyDialogDesigner designer;
    // The id 4100 comes from this call alone, as the section has no id. It must come before the
    // load, because the load attaches the object to the dialog's item.
    ASSERT_TRUE(designer.RegisterControlName("IDC_EXISTING", 4100, &existing));
    ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "Sub.ini", &dialog));

    HWND item = GetDlgItem(dialog.GetSafeHwnd(), 4100);
    // The object holds the handle of the existing item, so the item was subclassed and no second
    // window was made.
    EXPECT_EQ(existing.GetSafeHwnd(), item);
    char text[32] = {};
    GetWindowTextA(item, text, sizeof text);
    EXPECT_STREQ(text, "skinned");
    // The item takes over the text and the rectangle of its description, although create is 0.
    EXPECT_TRUE(SameRect(ChildRect(item), RECT{30, 40, 90, 60}));
    // The dialog has no item 4999 to subclass.
    EXPECT_EQ(designer.GetControlDescription(1)->hWnd, nullptr);
    EXPECT_FALSE(designer.CreateControl(1));
    // A standard button keeps its id without being registered.
    EXPECT_EQ(designer.GetControlId("IDCANCEL"), IDCANCEL);
    // The dialog template has no cancel button, so this window was created by the designer.
    EXPECT_NE(GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL), nullptr);

    designer.DestroyAllControls();
    EXPECT_TRUE(IsWindow(item)); // the dialog's item is not the designer's to destroy
    EXPECT_EQ(designer.GetControlDescription(0)->pControl, &existing);
    // The object lets go of the window before it goes out of scope, since the window belongs to
    // the dialog and is destroyed with it in TearDown.
    existing.UnsubclassWindow();
}

// Text, option bits, parent and position as the listeners give them.
class CShapingListener : public CWOX_BeautyDialogDesignerListener {
public:
    HWND parent = nullptr;
    // Changes the record in place for one name. The new text and the added style bit must reach
    // the window, so the call has to come before the window is created.
    void OnControlText(const CWOX_Sender&, const char* name, WOXControlDescription* d) override {
        if (std::string(name) == "IDC_A") {
            d->strText = "given";
            d->dwStyle |= WS_DISABLED;
        }
    }
    // Answers with another parent and moves the id up by 1000, so an id of 300 in the file becomes
    // 1300. The return value of true says that the answer is to be used.
    bool OnQueryControlParent(const CWOX_Sender&, HWND* window, UINT* id) override {
        *window = parent;
        *id += 1000;
        return true;
    }
    // Allows no x below 20 and leaves y alone.
    void OnConstrainPosition(const CWOX_Sender&, HWND, WOXWindowPosition* position) override {
        position->x = std::max(position->x, 20);
    }
};

TEST_F(DesignerDialogTest, ListenersGiveTextOptionBitsParentAndPosition) {
    Write("Shaped.ini", "[IDC_A]\ntype=CWOX_Static\ntext=described\nrect=5,6,45,26\nid=300\n");
    CStatic container;
    // The container is a child of the dialog with its own id, so a control placed in it cannot be
    // mistaken for one placed in the dialog.
    ASSERT_TRUE(container.Create("", WS_CHILD, RECT{0, 0, 200, 100}, &dialog, 299));
    CWOX_BeautyDialogDesigner designer;
    CShapingListener listener;
    listener.parent = container.GetSafeHwnd();
    designer.AddListener(&listener);
    ASSERT_TRUE(designer.LoadDescription(folder.c_str(), "Shaped.ini", &dialog));

    // Searching the container for 1300 checks the new parent and the changed id at once.
    HWND a = GetDlgItem(container.GetSafeHwnd(), 1300);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(designer.GetControlId("IDC_A"), 1300);
    char text[32] = {};
    GetWindowTextA(a, text, sizeof text);
    EXPECT_STREQ(text, "given");
    EXPECT_NE(GetWindowLongA(a, GWL_STYLE) & WS_DISABLED, 0);
    RECT rc;
    GetWindowRect(a, &rc);
    MapWindowPoints(nullptr, container.GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
    // The listener moves x from 5 to 20 and the width of 40 is kept, so the right edge is 60. The
    // y values 6 and 26 are those of the file, now measured in the container.
    EXPECT_TRUE(SameRect(rc, RECT{20, 6, 60, 26}));

    // Reading the rules again replaces them rather than adding to them.
    ASSERT_NE(designer.GetLayoutManager(), nullptr);
    auto rules = templatetest::ReaderOf("[dialog]\nALIGNMENT1=IDC_A,,WOXGUI_LEFT,0,0,0,0,0,0,0,0\n");
    // The same rule is read here and again by the reload, so a count of 1 shows replacing where
    // adding would give 2.
    designer.ReadAlignmentRules(rules.get());
    EXPECT_EQ(designer.ReloadAlignmentRules(rules.get())->GetRuleCount(), 1);
    designer.RemoveListener(&listener);
}

TEST(DesignerTemplateClasses, EveryClassRegistersAndRegisteringAgainDoesNoHarm) {
    EXPECT_TRUE(RegisterBuiltInTemplateClasses());
    EXPECT_TRUE(RegisterBuiltInTemplateClasses());
}

// Works on the cache functions directly, without the fixture, and so writes its own bitmaps and
// template file.
TEST(DesignerCache, EntriesAreSharedAndFreedWithTheirLastUse) {
    testsupport::ScopedTempDir dir;
    for (const char* name : {"std.bmp", "press.bmp", "hilite.bmp", "disabled.bmp"})
        testsupport::WriteFileText(dir.path() / name, "x");
    testsupport::WriteFileText(dir.path() / "shared.ini", std::string(templatetest::kGeneral) + kControls);
    std::string folder = dir.str() + "/";
    CWOXControlTemplateCacheEntry* a = GetControlTemplateCacheEntry(folder.c_str(), "shared.ini");
    ASSERT_NE(a, nullptr);
    // The file name is matched without regard to case. This gives the same entry and counts as its
    // second use.
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "SHARED.INI"), a);
    // A missing file and a null folder both give null and add no use.
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "absent.ini"), nullptr);
    EXPECT_EQ(GetControlTemplateCacheEntry(nullptr, "shared.ini"), nullptr);
    // The two successful requests above need two removals. The second one frees the entry, so a is
    // not used after it and the third removal finds nothing.
    EXPECT_TRUE(RemoveControlTemplateCacheEntry(folder.c_str(), "shared.ini"));
    EXPECT_TRUE(RemoveControlTemplateCacheEntry(folder.c_str(), "shared.ini"));
    EXPECT_FALSE(RemoveControlTemplateCacheEntry(folder.c_str(), "shared.ini"));
}

} // namespace

namespace {

// The Vista style switches a description to its variant file, when there is one.
TEST_F(DesignerTest, TheVistaStyleLoadsTheVariantDescription) {
    // The variant's name has "_vista" before "Dialog.ini". The file is the standard description
    // with one more control, which marks it.
    Write("Test_vistaDialog.ini", std::string(kDescription) +
                                      "[IDC_VISTA]\ntype=CWOX_Static\ntemplate=label\n"
                                      "rect=0,0,10,10\n");
    Write("OtherDialog.ini", kDescription);
    // A near miss: the file exists and has the marker control, but its name does not fit the
    // pattern, so it must not be picked up for OtherDialog.ini.
    Write("Other_vista.ini", std::string(kDescription) + "[IDC_VISTA]\ntype=CWOX_Static\ntemplate=label\n");
    struct Case {
        BOOL vista;
        const char* file;
        bool variant; // IDC_VISTA is only in the variant
    };
    // The last case asks for the variant by its own name with the style off, so that file is read
    // as it is.
    const Case cases[] = {
        {FALSE, "TestDialog.ini", false},
        {TRUE, "TestDialog.ini", true},
        {TRUE, "OtherDialog.ini", false}, // its variant would be "Other_vistaDialog.ini"
        {FALSE, "Test_vistaDialog.ini", true},
    };
    // The style is a process-wide setting. The call returns the value it had, which is put back at
    // the end so that other tests are not affected.
    const BOOL before = EnableVistaStyle(FALSE);
    for (const Case& c : cases) {
        EnableVistaStyle(c.vista);
        CWOX_BeautyDialogDesigner designer;
        ASSERT_TRUE(designer.LoadDescription(folder.c_str(), c.file, nullptr)) << c.file;
        // The marker control is the way to tell which file was read, because the designer reports
        // the name asked for in either case.
        EXPECT_EQ(designer.GetControlInfo("IDC_VISTA", nullptr) >= 0, c.variant)
            << c.file << " vista " << c.vista;
        EXPECT_EQ(designer.GetFileName(), c.file); // the name asked for, whichever file was read
    }
    EnableVistaStyle(before);
}

} // namespace
