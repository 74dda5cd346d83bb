// The deletion assistant's extended settings: the lists filled from the settings group, the file
// list off in the search mode, "+" adding or replacing through the file and folder boxes
// (duplicates, case aside, are skipped; several files take the replaced place in reverse order),
// "-", "Standard", "Annuler" keeping the group and "OK" storing the full paths.
#include "dialogs/HDCleaningExtendedSettingsDlg.h"

#include "RequesterTestSupport.h"

#include <afxdialog.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

// Copies the array into a vector, so that a whole list can be compared in one check and printed
// when it fails.
Paths Of(const CStringArray& a) {
    Paths out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        out.emplace_back(a[i].GetString());
    return out;
}

// Empties the array first, so each pass of a loop over cases starts from its own list alone. An
// empty list of paths leaves an empty array.
void Set(CStringArray& a, const Paths& paths) {
    a.RemoveAll();
    for (const std::string& p : paths)
        a.Add(p.c_str());
}

// The shown texts and the carried paths of a list.
Paths Texts(CWnd& dialog, int id) {
    // Gives only what the list box displays, which may be shorter than the path behind it. The
    // full paths are checked through the settings group after "OK".
    Paths out;
    CWnd* list = dialog.GetDlgItem(id);
    const int n = static_cast<int>(list->SendMessage(LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT takes no buffer size, so a shown text has to fit here together with its
        // terminator.
        char text[1024] = {};
        list->SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// The list shows folders without their trailing separator.
Paths AsShown(Paths paths) {
    // The argument is a copy, so the caller's list keeps its separators. The size test leaves a
    // lone "/" as it is instead of making it empty.
    for (std::string& p : paths)
        if (p.size() > 1 && p.back() == '/')
            p.pop_back();
    return paths;
}

// LB_SETSEL works on multiple-selection lists and adds to the selection: entries already selected
// stay so, and an empty list of indexes changes nothing. Indexes count from 0.
void Select(CWnd& dialog, int id, const std::vector<int>& indexes) {
    for (int i : indexes)
        dialog.SendDlgItemMessage(id, LB_SETSEL, TRUE, i);
}

// The notification names the button's window; the first page's radio buttons are not on this
// dialog, so theirs comes without one.
void Click(CWnd& dialog, int id) {
    // SendMessage returns only after the handler has run, including any box it opens. The answers
    // must therefore be in place before the click, and the result can be checked right after it.
    CWnd* button = dialog.GetDlgItem(id);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
}

std::string ControlText(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.GetString();
}

// Answers the file and folder boxes from a queue (an empty answer cancels) and records them.
class BoxAnswers {
public:
    // The hook captures this object's address, so the object has to stay where it was built.
    // Create it before the click that opens the box and keep it alive until the last look at
    // Asked().
    explicit BoxAnswers(std::deque<std::string> answers)
        : answers_(std::move(answers)), hook_([this](const win32::Question& q) {
              // Questions of another kind, such as a message box, get their default answer and use
              // up nothing from the queue.
              if (q.kind != "OpenFileName" && q.kind != "DirDialog")
                  return q.defaultAnswer;
              // A box beyond the prepared answers is cancelled, so code that asks again comes to
              // an end.
              if (answers_.empty())
                  return IDCANCEL;
              // Copied before pop_front, which destroys the element that front() refers to.
              const std::string a = answers_.front();
              answers_.pop_front();
              // An empty answer has left the queue by now, so the next box gets the answer after
              // it.
              if (a.empty())
                  return IDCANCEL;
              *q.pathAnswer = a;
              return IDOK;
          }) {}
    // Holds the questions of other kinds too, which is how the missing-file case finds the message
    // box behind the file box.
    const std::vector<win32::Question>& Asked() const { return hook_.asked; }

private:
    // Declared before the hook that reads it: the queue is built first and destroyed last, so the
    // hook never outlives it.
    std::deque<std::string> answers_;
    ScopedAnswers hook_;
};

// Gives each test a fresh folder of small files and sub-folders, a visible owner window and an
// empty settings group with one default folder. The dialogs get a pointer to that group, so a test
// can change it while a dialog is open.
class ExtendedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetGuiThreadId(GetCurrentThreadId());
        // Both spellings of the clip have to exist: the file box refuses a missing file, and the
        // duplicate test would then pass without reaching the comparison of names. This needs a
        // file system that tells case apart.
        for (const char* name : {"a.avi", "b.wav", "c.mpg", "d.jpg", "e.vip", "CLIP.AVI", "clip.avi"})
            testsupport::WriteFileText(dir.file(name), "x");
        for (const char* name : {"f1", "f2", "f3", "F1", "default"})
            std::filesystem::create_directories(dir.file(name));
        // A failed assertion here keeps the test body from running, so no test works with a
        // missing owner.
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr));
        // Differs from the folders the tests list, so a restored default cannot be mistaken for an
        // entry that was there before.
        Set(settings.defaultFolders, {dir.file("default")});
    }
    // The owner window goes while the GUI thread is still registered; the registration is cleared
    // last. Tests destroy their modeless dialogs before this point.
    void TearDown() override {
        owner.DestroyWindow();
        SetGuiThreadId(0);
    }
    std::string F(const char* name) const { return dir.file(name); }

    testsupport::ScopedTempDir dir;
    CWnd owner;
    HDCleaningSettings settings;
};

TEST_F(ExtendedSettingsTest, TheModeDecidesTheFileListAndTheFolderLabel) {
    const struct Case {
        // The check box follows bit 0x1 alone: flags 0x1 show it checked, flags 0x2 unchecked
        // although they are not zero.
        int mode, flags;
        bool filesEnabled;
        const char* label;
        UINT subfolders;
    } cases[] = {
        {HDC_MODE_CHOSEN_FILES, 0x1, true,
         "Analyse des répertoires suivants pour la recherche des fichiers correspondants\u00a0:",
         BST_CHECKED},
        {HDC_MODE_OBSOLETE, 0x2, false,
         "Analyse des répertoires suivants pour la recherche de fichiers obsolètes\u00a0:", BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        settings.mode = c.mode;
        settings.flags = c.flags;
        // Filled in both modes, to show that the file list is only disabled in the search mode and
        // still displays its entries.
        Set(settings.chosenFiles, {F("a.avi"), F("b.wav")});
        Set(settings.scanFolders, {F("f1")});
        CHDCleaningExtendedSettingsDlg dialog(&settings, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(std::string(caption), "Assistant de suppression - Paramètres avancés");
        EXPECT_EQ(ControlText(dialog, IDC_HDC_EXT_FILES_LABEL),
                  "Les fichiers suivants seront supprimés\u00a0:");
        EXPECT_EQ(ControlText(dialog, IDC_HDC_EXT_SUBFOLDERS), "Analyser les sous-répertoires");
        EXPECT_EQ(ControlText(dialog, IDC_HDC_EXT_STANDARD), "Standard");
        EXPECT_NE(dialog.GetControlSkinFont("IDC_TITLE_CAPTION"), nullptr); // the skin was loaded
        EXPECT_EQ(ControlText(dialog, IDC_HDC_EXT_FOLDERS_LABEL), c.label);
        for (int id :
             {IDC_HDC_EXT_FILES_LABEL, IDC_HDC_EXT_FILES, IDC_HDC_EXT_FILES_ADD, IDC_HDC_EXT_FILES_REMOVE})
            EXPECT_EQ(dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE, c.filesEnabled) << id;
        // The folder side stays usable in both modes; only its label changes.
        for (int id :
             {IDC_HDC_EXT_FOLDERS, IDC_HDC_EXT_FOLDERS_ADD, IDC_HDC_EXT_FOLDERS_REMOVE, IDC_HDC_EXT_STANDARD})
            EXPECT_TRUE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_HDC_EXT_SUBFOLDERS), c.subfolders);
        EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FILES), (Paths{F("a.avi"), F("b.wav")}));
        EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FOLDERS), Paths{F("f1")});
        // The first page's radio buttons apply the rule again for the mode of the moment.
        settings.mode = 1 - c.mode;
        // Both passes send the same button id, yet the expected state goes from on to off in the
        // first and from off to on in the second. The handler thus has to read the mode from the
        // group, not from the button. Flipping with 1 - mode relies on the two modes being 0 and
        // 1.
        Click(dialog, IDC_HDC_MODE_OBSOLETE);
        EXPECT_EQ(dialog.GetDlgItem(IDC_HDC_EXT_FILES)->IsWindowEnabled() != FALSE, !c.filesEnabled);
        dialog.DestroyWindow();
    }
}

TEST_F(ExtendedSettingsTest, AddingFilesAppendsOrReplacesWithoutDuplicates) {
    const struct Case {
        const char* what;
        Paths before;
        // Their number picks the action: exactly one selected entry is replaced, while none or
        // several mean that the new files go to the end.
        std::vector<int> selected;
        std::string answer; // the file box's paths, one a line; empty: cancelled
        // Expected both on screen and in the group. In the reverse-order case b.wav at index 1
        // goes, d.jpg takes index 1, then e.vip takes index 1 and pushes d.jpg to 2, giving a, e,
        // d, c. When the replacement is already listed elsewhere, the selected entry still goes
        // and nothing comes in: two entries become one.
        Paths after;
        std::string asked; // the proposed name when one entry is replaced
    } cases[] = {
        {"none selected: appended",
         {F("a.avi")},
         {},
         F("b.wav") + "\n" + F("c.mpg"),
         {F("a.avi"), F("b.wav"), F("c.mpg")},
         ""},
        {"several selected: appended",
         {F("a.avi"), F("b.wav")},
         {0, 1},
         F("c.mpg"),
         {F("a.avi"), F("b.wav"), F("c.mpg")},
         ""},
        {"one selected: replaced, several in reverse order",
         {F("a.avi"), F("b.wav"), F("c.mpg")},
         {1},
         F("d.jpg") + "\n" + F("e.vip"),
         {F("a.avi"), F("e.vip"), F("d.jpg"), F("c.mpg")},
         "b.wav"},
        {"listed in another case: skipped",
         {F("clip.avi"), F("a.avi")},
         {},
         F("CLIP.AVI"),
         {F("clip.avi"), F("a.avi")},
         ""},
        {"replaced by a listed file: still removed",
         {F("clip.avi"), F("a.avi")},
         {1},
         F("CLIP.AVI"),
         {F("clip.avi")},
         "a.avi"},
        {"cancelled: nothing changes", {F("a.avi"), F("b.wav")}, {1}, "", {F("a.avi"), F("b.wav")}, "b.wav"},
        // The box's flags ask for existing files: a missing one is refused like a cancel.
        {"a missing file: nothing changes",
         {F("a.avi"), F("b.wav")},
         {1},
         F("missing.avi"),
         {F("a.avi"), F("b.wav")},
         "b.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(settings.chosenFiles, c.before);
        CHDCleaningExtendedSettingsDlg dialog(&settings, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
        Select(dialog, IDC_HDC_EXT_FILES, c.selected);
        // Installed after the dialog is created, so the record starts with the box that the click
        // opens and index 0 is that box.
        BoxAnswers boxes({c.answer});
        Click(dialog, IDC_HDC_EXT_FILES_ADD);
        // Fatal, because the next line reads the first element.
        ASSERT_FALSE(boxes.Asked().empty());
        const win32::Question& q = boxes.Asked()[0];
        for (size_t k = 1; k < boxes.Asked().size(); ++k) { // only the box's own word on a missing file
            EXPECT_EQ(boxes.Asked()[k].kind, "MessageBox");
            EXPECT_NE(boxes.Asked()[k].text.find("Fichier introuvable."), std::string::npos);
        }
        EXPECT_EQ(q.kind, "OpenFileName");
        EXPECT_EQ(q.caption, "Sélectionner le fichier à supprimer");
        EXPECT_NE(q.text.find("Tous les fichiers (*.*)"), std::string::npos) << q.text;
        if (c.selected.size() == 1) { // the replaced entry's folder and name are proposed
            // The recorded text has one item a line: the first is the start folder, here without a
            // trailing separator, and the last is the proposed name.
            EXPECT_EQ(q.text.substr(0, q.text.find('\n')), dir.str());
            EXPECT_EQ(q.text.substr(q.text.rfind('\n') + 1), c.asked);
        }
        EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FILES), c.after);
        // The group is written here, so the list is compared before this click and the group after
        // it.
        Click(dialog, IDOK);
        EXPECT_EQ(Of(settings.chosenFiles), c.after);
        dialog.DestroyWindow();
    }
}

TEST_F(ExtendedSettingsTest, AddingFoldersAppendsOrReplaces) {
    const struct Case {
        const char* what;
        Paths before;
        std::vector<int> selected;
        std::string answer;
        // The stored form. A newly chosen folder gains a "/", while untouched entries keep the
        // form they had: replacing f1 by f3 in {f1, f2} gives {f3/, f2}.
        Paths after;
    } cases[] = {
        {"none selected: appended", {F("f1")}, {}, F("f2"), {F("f1"), F("f2") + "/"}},
        {"one selected: replaced in place", {F("f1"), F("f2")}, {0}, F("f3"), {F("f3") + "/", F("f2")}},
        {"listed in another case: skipped", {F("f1")}, {}, F("F1"), {F("f1")}},
        // The chosen folder ends with a separator, the shown text never does.
        {"listed with its separator: skipped", {F("f2") + "/"}, {}, F("f2"), {F("f2") + "/"}},
        {"cancelled: nothing changes", {F("f1"), F("f2")}, {0}, "", {F("f1"), F("f2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(settings.scanFolders, c.before);
        CHDCleaningExtendedSettingsDlg dialog(&settings, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
        Select(dialog, IDC_HDC_EXT_FOLDERS, c.selected);
        BoxAnswers boxes({c.answer});
        Click(dialog, IDC_HDC_EXT_FOLDERS_ADD);
        // Exactly one question: neither a duplicate folder nor a cancelled box brings up a
        // message.
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].kind, "DirDialog");
        EXPECT_EQ(boxes.Asked()[0].caption, "Sélectionner le fichier à supprimer");
        if (!c.selected.empty()) { // the replaced entry's folder part, with its separator
            EXPECT_EQ(boxes.Asked()[0].text, dir.str() + "/");
        }
        // The list is compared without separators, the group below with them, so "f2/" has to come
        // back whole although only "f2" was displayed.
        EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FOLDERS), AsShown(c.after));
        Click(dialog, IDOK);
        EXPECT_EQ(Of(settings.scanFolders), c.after);
        dialog.DestroyWindow();
    }
}

TEST_F(ExtendedSettingsTest, MinusRemovesEverySelectedEntry) {
    Set(settings.chosenFiles, {F("a.avi"), F("b.wav"), F("c.mpg"), F("d.jpg")});
    Set(settings.scanFolders, {F("f1"), F("f2"), F("f3")});
    CHDCleaningExtendedSettingsDlg dialog(&settings, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
    // Two entries with a gap between them catch a removal that forgets the shift of indexes: once
    // index 1 is gone, d.jpg sits at 2, not 3. The expected rest is a.avi and c.mpg.
    Select(dialog, IDC_HDC_EXT_FILES, {1, 3});
    Click(dialog, IDC_HDC_EXT_FILES_REMOVE);
    // Removing everything is allowed, and "OK" then stores an empty folder list.
    Select(dialog, IDC_HDC_EXT_FOLDERS, {0, 1, 2});
    Click(dialog, IDC_HDC_EXT_FOLDERS_REMOVE);
    Click(dialog, IDC_HDC_EXT_FILES_REMOVE); // nothing selected: nothing goes
    Click(dialog, IDOK);
    EXPECT_EQ(Of(settings.chosenFiles), (Paths{F("a.avi"), F("c.mpg")}));
    EXPECT_TRUE(Of(settings.scanFolders).empty());
    dialog.DestroyWindow();
}

// Run modally, as the assistant does: "Standard" restores the default folder; "Annuler" keeps the
// old folders, "OK" stores the restored ones and only the sub-folder bit of the check box.
TEST_F(ExtendedSettingsTest, StandardRestoresTheDefaultAndCancelKeepsTheGroup) {
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        Set(settings.chosenFiles, {F("a.avi")});
        Set(settings.scanFolders, {F("f1"), F("f2")});
        // Both bits are set, so clearing the check box must leave 0x2 after "OK" (0x3 without 0x1)
        // and the full 0x3 after "Annuler".
        settings.flags = 0x3;
        // Filled from inside the hook, because the list box no longer exists once DoModal has
        // returned.
        Paths shown;
        // Called while the modal dialog is open, which lets the test work its controls. The value
        // returned for a "Dialog:" question closes the dialog and becomes the result of DoModal.
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            // FromHandlePermanent gives only an object that already belongs to the window and
            // creates no temporary one; the cast then makes sure that it is this dialog.
            auto* d =
                dynamic_cast<CHDCleaningExtendedSettingsDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            // Closes a dialog that is not the expected one. The recorded list then stays empty, so
            // the check after DoModal fails in the cancel pass too.
            if (!d)
                return IDCANCEL;
            Click(*d, IDC_HDC_EXT_STANDARD);
            d->CheckDlgButton(IDC_HDC_EXT_SUBFOLDERS, BST_UNCHECKED);
            shown = Texts(*d, IDC_HDC_EXT_FOLDERS);
            return answer;
        });
        CHDCleaningExtendedSettingsDlg dialog(&settings, &owner);
        EXPECT_EQ(dialog.DoModal(), answer);
        EXPECT_EQ(shown, Paths{F("default")});
        EXPECT_EQ(Of(settings.chosenFiles), Paths{F("a.avi")});
        // Restoring must copy the defaults and leave them in place for the next use.
        EXPECT_EQ(Of(settings.defaultFolders), Paths{F("default")});
        if (answer == IDOK) {
            EXPECT_EQ(Of(settings.scanFolders), Paths{F("default")});
            EXPECT_EQ(settings.flags, 0x2);
        } else {
            EXPECT_EQ(Of(settings.scanFolders), (Paths{F("f1"), F("f2")}));
            EXPECT_EQ(settings.flags, 0x3);
        }
    }
}

TEST_F(ExtendedSettingsTest, LongPathsAreShownShortButStoredWhole) {
    // Adds 192 characters to the temporary folder's path, enough to force shortening. The file is
    // never created: filling the lists does not depend on it.
    const std::string deep = dir.str() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/" +
                             std::string(60, 'f') + "/clip.avi";
    Set(settings.chosenFiles, {deep, F("a.avi")});
    Set(settings.scanFolders, {deep});
    CHDCleaningExtendedSettingsDlg dialog(&settings, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
    for (int id : {IDC_HDC_EXT_FILES, IDC_HDC_EXT_FOLDERS}) {
        const std::string shown = Texts(dialog, id).at(0);
        EXPECT_LT(shown.size(), deep.size()) << id;
        EXPECT_NE(shown.find("..."), std::string::npos) << shown;
        // The last nine characters are the separator and "clip.avi", so the shortening has to fall
        // before the file name.
        EXPECT_EQ(shown.substr(shown.size() - 9), "/clip.avi");
    }
    EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FILES).at(1), F("a.avi")); // short enough: whole
    Click(dialog, IDOK);
    // The shortened text must not find its way into the group, so "OK" cannot take the paths from
    // what the list displays.
    EXPECT_EQ(Of(settings.chosenFiles), (Paths{deep, F("a.avi")}));
    EXPECT_EQ(Of(settings.scanFolders), Paths{deep});
    dialog.DestroyWindow();
}

// A dialog whose skin description is missing.
class UnskinnedSettingsDlg : public CHDCleaningExtendedSettingsDlg {
public:
    using CHDCleaningExtendedSettingsDlg::CHDCleaningExtendedSettingsDlg;

protected:
    // Makes loading fail on purpose; everything else is the real dialog's behaviour.
    BOOL LoadSkin() override { return FALSE; }
};

// Without its skin the dialog still shows the settings, so that "OK" does not empty them.
TEST_F(ExtendedSettingsTest, WithoutItsSkinOkKeepsTheSettings) {
    Set(settings.chosenFiles, {F("a.avi")});
    Set(settings.scanFolders, {F("f1")});
    settings.flags = 0x1;
    UnskinnedSettingsDlg dialog(&settings, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
    // "OK" writes the lists and the check box back, so controls left unfilled would wipe the
    // group. The 0x1 flag covers the check box as well.
    Click(dialog, IDOK);
    EXPECT_EQ(Of(settings.chosenFiles), Paths{F("a.avi")});
    EXPECT_EQ(Of(settings.scanFolders), Paths{F("f1")});
    EXPECT_EQ(settings.flags, 0x1);
    dialog.DestroyWindow();
}

// Without a settings group every button still works on the lists and nothing breaks.
TEST_F(ExtendedSettingsTest, WithoutASettingsGroupNothingBreaks) {
    CHDCleaningExtendedSettingsDlg dialog(nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_HDC_EXTENDED_SETTINGS, &owner));
    // Used in order: the file box takes the first answer, the folder box the second.
    BoxAnswers boxes({F("a.avi"), F("f1")});
    Click(dialog, IDC_HDC_EXT_FILES_ADD);
    Click(dialog, IDC_HDC_EXT_FOLDERS_ADD);
    EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FILES), Paths{F("a.avi")});
    EXPECT_EQ(Texts(dialog, IDC_HDC_EXT_FOLDERS), Paths{F("f1")});
    Click(dialog, IDC_HDC_EXT_STANDARD); // no default folders to restore
    EXPECT_TRUE(Texts(dialog, IDC_HDC_EXT_FOLDERS).empty());
    Click(dialog, IDC_HDC_MODE_OBSOLETE);
    // "OK" has no group to write to and must simply close.
    Click(dialog, IDOK);
    dialog.DestroyWindow();
}

} // namespace
