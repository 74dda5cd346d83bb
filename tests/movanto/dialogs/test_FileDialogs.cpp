// The program's file boxes: open or save chosen by the title and the forcing flags, the split of a
// folder text naming a file, the buffers after a choice and after a cancel or a refused path, the
// model's callers reaching the box, the multi-selection box, and the folder tools.
#include "dialogs/FileDialogs.h"

#include "TestSupport.h"
#include "model/RequesterServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Asked {
    std::string kind, caption, text;
};

// Answers file boxes with answer (IDOK when not empty, else IDCANCEL) and requesters with button.
class Script {
public:
    // The hook captures this, so a Script must stay at its address and outlive each box it
    // answers. The answer and the button are captured by value, and the previous hook is kept for
    // the destructor to put back.
    Script(std::string answer, int button = 1) {
        old_ = win32::SetAnswerHook([this, answer, button](const win32::Question& q) {
            asked.push_back({q.kind, q.caption, q.text});
            if (q.kind == "OpenFileName" || q.kind == "SaveFileName") {
                // A cancel leaves pathAnswer untouched, so whatever the buffers hold afterwards
                // cannot come from the hook.
                if (answer.empty())
                    return IDCANCEL;
                *q.pathAnswer = answer;
                return IDOK;
            }
            if (q.kind == "Requester")
                return button;
            return q.defaultAnswer;
        });
    }
    // Without this the hook would go on pointing at a destroyed Script, and the next question of a
    // later test would write into its dead list.
    ~Script() { win32::SetAnswerHook(old_); }
    std::vector<Asked> asked;

private:
    win32::AnswerHook old_;
};

// Empty pieces are kept so that the indexes stay put: "a\n\nb" gives "a", "" and "b", and an empty
// text gives one empty line. The last piece has no '\n' after it and is therefore added behind the
// loop.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

class FileDialogsTest : public ::testing::Test {
protected:
    // Both files hold just "x": they exist for the boxes to choose, yet take.wav is no real wave
    // file, which the description test counts on.
    void SetUp() override {
        testsupport::WriteFileText(dir.file("clip.avi"), "x");
        testsupport::WriteFileText(dir.file("take.wav"), "x");
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(FileDialogsTest, TitleAndFlagsChooseTheBox) {
    // With no flag the title number decides: 3920 and 1529 save, the other titles listed here
    // open. A forcing flag overrides the title, and when both are set the open flag wins, as the
    // fifth row shows.
    const struct {
        UINT title;
        DWORD flags;
        const char* kind;
    } cases[] = {
        {1526, 0, "OpenFileName"},
        {1526, FILE_DIALOG_FORCE_SAVE, "SaveFileName"},
        {3920, 0, "SaveFileName"},
        {3920, FILE_DIALOG_FORCE_OPEN, "OpenFileName"},
        {3920, FILE_DIALOG_FORCE_OPEN | FILE_DIALOG_FORCE_SAVE, "OpenFileName"},
        {3646, 0, "OpenFileName"},
        {0, 0, "OpenFileName"},
        {2715, 0, "OpenFileName"},
        {1529, 0, "SaveFileName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The empty answer cancels each box, so a round checks what was asked and that a cancel is
        // reported as 0.
        Script script("");
        char out[MAX_PATH] = "x", folder[MAX_PATH] = {}, name[MAX_PATH] = "n.wav";
        std::snprintf(folder, sizeof folder, "%s/", dir.str().c_str());
        EXPECT_EQ(RunFileDialogBox(out, c.title, folder, name, 1518, c.flags), 0);
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].kind, c.kind);
        // The filter of the string resource reaches the box; the title is the string.
        EXPECT_EQ(Lines(script.asked[0].text)[1], "Fichiers Wave (*.wav)|*.wav|Tous les fichiers (*.*)|*.*|");
        if (c.title == 1526) {
            EXPECT_EQ(script.asked[0].caption, "Charger Projet...");
        }
        EXPECT_STREQ(name, "n.wav") << "a cancel changes no buffer";
    }
}

TEST_F(FileDialogsTest, FolderTextNamingAFileIsSplitAndAChoiceFillsTheBuffers) {
    Script script(dir.file("take.wav"));
    char out[MAX_PATH] = {}, folder[MAX_PATH] = {};
    // The folder buffer names a file here. The box must start in the file's folder and propose
    // "clip.avi", even though the caller passes no name buffer that could carry it.
    std::snprintf(folder, sizeof folder, "%s", dir.file("clip.avi").c_str());
    ASSERT_EQ(RunFileDialog(out, 325, folder, nullptr, "Tous (*.*)|*.*||", TRUE, 0, nullptr), 1);
    const std::vector<std::string> lines = Lines(script.asked.at(0).text);
    // The box gets the folder without a closing separator, whereas the caller's buffer gets one
    // after the choice, so a file name can be appended to it directly.
    EXPECT_EQ(lines[0], dir.str());
    EXPECT_EQ(lines[2], "clip.avi");
    EXPECT_EQ(std::string(out), dir.file("take.wav"));
    EXPECT_EQ(std::string(folder), dir.str() + "/");

    char name[MAX_PATH] = "old";
    // The script would still answer with a valid path, so the 0 comes from the null folder buffer
    // and not from a cancel.
    EXPECT_EQ(RunFileDialog(out, 325, nullptr, name, nullptr, TRUE, 0, nullptr), 0) << "no folder buffer";
}

TEST_F(FileDialogsTest, PathsOf260CharactersAreRefusedNotCut) {
    // One component of 300 letters takes the path past MAX_PATH, which is 260 with the terminator,
    // so the out buffer could not hold it whole.
    const std::string deep = dir.str() + "/" + std::string(300, 'd') + ".wav";
    Script script(deep);
    char out[MAX_PATH] = "before", folder[MAX_PATH] = {}, name[MAX_PATH] = "name";
    std::snprintf(folder, sizeof folder, "%s/", dir.str().c_str());
    // The hook does choose a path and returns IDOK. The refusal must nevertheless look like a
    // cancel to the caller: 0, with name and folder as they were before.
    EXPECT_EQ(RunFileDialog(out, 3920, folder, name, "", FALSE, 0, nullptr), 0);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(std::string(folder), dir.str() + "/");
}

TEST_F(FileDialogsTest, TheModelsCallersReachTheBoxOnceRegistered) {
    RegisterFileDialogServices();
    Script script(dir.file("saved.vip"));
    char out[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s/", dir.str().c_str());
    EXPECT_EQ(RunFileDialogID(out, 3920, folder, name, 1518, 0), 1);
    // The registration outlives this test unless it is taken back. It is cleared ahead of the
    // assertions that can leave the function early, so a failure there does not leave the service
    // in place for the tests that follow.
    SetFileDialogService(nullptr);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].kind, "SaveFileName");
    EXPECT_EQ(std::string(out), dir.file("saved.vip"));
    EXPECT_STREQ(name, "saved.vip");
}

TEST_F(FileDialogsTest, MultiSelectionAppendsEveryPath) {
    // Several chosen files are answered as one text with a '\n' between the paths. The array is
    // not emptied first: "kept" stays at index 0 and the two paths follow in the order chosen.
    Script script(dir.file("clip.avi") + "\n" + dir.file("take.wav"));
    CStringArray paths;
    paths.Add("kept");
    ASSERT_EQ(RunFileDialogMulti(paths, "Choisir", dir.str().c_str(), nullptr, "Tous|*.*||", 0), 1);
    ASSERT_EQ(paths.GetSize(), 3);
    EXPECT_EQ(std::string(paths[0]), "kept");
    EXPECT_EQ(std::string(paths[1]), dir.file("clip.avi"));
    EXPECT_EQ(std::string(paths[2]), dir.file("take.wav"));
    EXPECT_EQ(script.asked.at(0).kind, "OpenFileName");
}

TEST_F(FileDialogsTest, FolderToolsCreateTestAndAsk) {
    // The rows run in order: the second asks again for the folder the first has made, with a
    // closing separator, and an existing folder counts as made, as "/" does too. Nothing can be
    // made below clip.avi because it is a regular file, and a name of 270 letters is refused.
    const struct {
        std::string path;
        BOOL made;
    } creations[] = {
        {dir.file("a/b/c"), TRUE},  {dir.file("a/b/c/"), TRUE}, {dir.file("clip.avi/x"), FALSE},
        {"", FALSE},                {"/", TRUE},                {dir.str() + "/" + std::string(270, 'x'), FALSE},
    };
    for (const auto& c : creations) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CreateDirectoryRecursive(c.path.c_str(), nullptr), c.made);
        // Both sides are turned into truth values, so IsDirectoryPath may report a folder with a
        // number other than 1.
        EXPECT_EQ(IsDirectoryPath(c.path.c_str()) != 0, bool(c.made));
    }
    EXPECT_FALSE(CreateDirectoryRecursive(nullptr, nullptr));
    EXPECT_EQ(IsDirectoryPath(nullptr), 0);
    EXPECT_EQ(IsDirectoryPath(dir.file("clip.avi").c_str()), 0);

    {
        Script script("", 1);
        EXPECT_EQ(AskCreateFolder(dir.file("a").c_str(), nullptr), 1);
        EXPECT_TRUE(script.asked.empty()) << "an existing folder is not asked for";
        // Neither "new" nor "one" exists yet. A single question covers both levels, and both are
        // created after button 1.
        EXPECT_EQ(AskCreateFolder(dir.file("new/one").c_str(), nullptr), 1);
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("new/one")));
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].text, "\n" + dir.file("new/one") + "Ce dossier n'existe pas.\n\nVoulez-vous le créer ?");
        // Agreed, but it cannot be made: the message names the folder.
        EXPECT_EQ(AskCreateFolder(dir.file("clip.avi/sub").c_str(), nullptr), 0);
        // The refused creation adds two entries to the one already there: the offer to create the
        // folder, then the message of failure, which is therefore at index 2.
        ASSERT_EQ(script.asked.size(), 3u);
        EXPECT_NE(script.asked[2].text.find("ne peut être créé"), std::string::npos);
        EXPECT_NE(script.asked[2].text.find(dir.file("clip.avi/sub")), std::string::npos);
    }
    // Button 2 declines. The block above has ended, so the first script has already put the old
    // hook back before this one takes over.
    Script refuse("", 2);
    EXPECT_EQ(AskCreateFolder(dir.file("other").c_str(), nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("other")));
}

// More chosen names than the record's buffer holds: caught while choosing, all returned.
TEST_F(FileDialogsTest, MoreNamesThanTheBufferAreStillReturned) {
    std::string answer;
    std::vector<std::string> expected;
    // Each name has at least 5 + 1 + 80 + 4 = 90 characters, so 60 of them make 5400 or more even
    // before the folder is counted. The files are really created because the box is opened with
    // OFN_FILEMUSTEXIST.
    for (int i = 0; i < 60; ++i) {
        const std::string name = "clip_" + std::to_string(i) + std::string(80, 'x') + ".avi";
        testsupport::WriteFileText(dir.file(name), "x");
        answer += (answer.empty() ? "" : "\n") + dir.file(name);
        expected.push_back(dir.file(name));
    }
    // Keeps the test meaningful: with a shorter answer the first run would no longer exceed the
    // buffer and would show the same thing as the second.
    ASSERT_GT(answer.size(), 4096u);
    for (const bool many : {true, false}) {
        Script script(many ? answer : dir.file("clip.avi") + "\n" + dir.file("take.wav"));
        CNelkFileDialog box(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER,
                            "Tous|*.*||", nullptr);
        // The record stores only the pointer, so this string has to live until DoModal has
        // returned.
        const std::string folder = dir.str();
        box.GetOpenFileNameA().lpstrInitialDir = folder.c_str();
        ASSERT_EQ(box.DoModal(), IDOK) << many;
        std::vector<std::string> paths;
        // GetNextSelection moves pos on itself and sets it to null after the last path, which is
        // what ends the loop.
        for (const char* pos = box.GetFirstSelection(); pos;)
            paths.push_back(std::string(box.GetNextSelection(pos)));
        if (many)
            EXPECT_EQ(paths, expected);
        else
            EXPECT_EQ(paths, (std::vector<std::string>{dir.file("clip.avi"), dir.file("take.wav")}));
    }
}

// The description row: an open box shows the "ISBJ" text of the chosen file (written by ffmpeg);
// a save box hands back the edited text and asks before saving without one.
TEST_F(FileDialogsTest, DescriptionRowReadsTheChosenFileAndAsksForAnEmptyOne) {
    const std::string wav = dir.file("described.wav");
    // This needs ffmpeg on the search path; otherwise the command fails and the test stops here.
    // The file is silence of 0.05 s at 8000 Hz, or 400 samples, with the text stored under ISBJ,
    // the subject entry of a RIFF INFO list.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 "
                                      "-metadata ISBJ='Ma description' '" + wav + "'",
                                      nullptr),
              0);
    EXPECT_EQ(ReadFileDescription(wav.c_str()), "Ma description");
    EXPECT_EQ(ReadFileDescription(dir.file("take.wav").c_str()), "") << "no RIFF form";
    EXPECT_EQ(ReadFileDescription(dir.file("missing.wav").c_str()), "");
    {
        Script script(wav);
        // The description goes in empty, so the text found in it afterwards must have been read
        // from the chosen file.
        char out[MAX_PATH] = {}, folder[MAX_PATH] = {}, description[kFileDescriptionSize] = {};
        std::snprintf(folder, sizeof folder, "%s/", dir.str().c_str());
        ASSERT_EQ(RunFileDialogExID(out, 1528, folder, nullptr, 1518, 0, description, nullptr), 1);
        EXPECT_EQ(script.asked.at(0).kind, "OpenFileName");
        EXPECT_STREQ(description, "Ma description");
        EXPECT_EQ(std::string(out), wav);
    }
    // The first text loses its two trailing blanks and raises no question. An empty one is asked
    // about, and "Oui" saves with an empty description. Two blanks count as empty after trimming,
    // and "Non" makes the call return 0 and leaves the caller's text alone.
    const struct {
        const char* typed;  // into the description field while the box is open
        int button;         // to the question about an empty description: 1 "Oui", 2 "Non"
        int result;
        const char* description;
        bool asked;
    } saves[] = {
        {"Nouvelle  ", 1, 1, "Nouvelle", false},
        {"", 1, 1, "", true},
        {"  ", 2, 0, "keep", true},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> kinds;
        win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
            kinds.push_back(q.kind);
            if (q.kind == "SaveFileName") {
                // The text has to be typed while the hook runs, because the window exists only
                // then. It is found by the caption that the question carries.
                HWND frame = FindWindowA(nullptr, q.caption.c_str());
                if (frame)
                    SetDlgItemTextA(frame, IDC_NELK_DESCRIPTION, c.typed);
                *q.pathAnswer = dir.file("preset.tpl");
                return IDOK;
            }
            return c.button;
        });
        // Starting from "keep" separates a description that was emptied (second row) from one that
        // was never written (third row).
        char out[MAX_PATH] = {}, folder[MAX_PATH] = {}, description[kFileDescriptionSize] = "keep";
        std::snprintf(folder, sizeof folder, "%s/", dir.str().c_str());
        EXPECT_EQ(RunFileDialogEx(out, 3920, folder, nullptr, "Tous|*.*||", FALSE, 0, description, nullptr),
                  c.result);
        // The hook refers to kinds and c of this round, so it must be gone before they are.
        win32::SetAnswerHook(old);
        EXPECT_STREQ(description, c.description);
        // The file box is the first entry, so a second one means that the question about the empty
        // description was put.
        EXPECT_EQ(kinds.size() > 1, c.asked);
    }
}

// The description row sits one row below the file-type row in its neighbours' fonts, comes after
// the file-type box in the tab order, and follows the file-name field when the box is resized.
TEST_F(FileDialogsTest, DescriptionRowPlacedAfterTheTypesAndFollowingTheNameField) {
    // Filled by the hook while the box is open and judged after it has closed. Windows cannot be
    // measured any more by then, so rectangles and results are kept instead of handles.
    struct Seen {
        RECT typeLabel{}, types{}, name{}, label{}, edit{}, moved{};
        bool fontsShared = false, tabAfterTypes = false, tabBackToTypes = false;
    } seen;
    // GetWindowRect gives screen coordinates. MapWindowPoints, given the RECT as two points, moves
    // both corners into the frame's client area, which is also what SetWindowPos expects for a
    // child of the frame.
    auto rect = [](HWND frame, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(frame, id), &r);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "SaveFileName")
            return 1;
        HWND frame = FindWindowA(nullptr, q.caption.c_str());
        // With no window to measure the box is cancelled, and the check of the result then ends
        // the test before empty rectangles are compared.
        if (!frame)
            return IDCANCEL;
        seen.typeLabel = rect(frame, stc2);
        seen.types = rect(frame, cmb1);
        seen.name = rect(frame, edt1);
        seen.label = rect(frame, IDC_NELK_DESCRIPTION_LABEL);
        seen.edit = rect(frame, IDC_NELK_DESCRIPTION);
        auto font = [&](int id) { return SendDlgItemMessageA(frame, id, WM_GETFONT, 0, 0); };
        seen.fontsShared =
            font(IDC_NELK_DESCRIPTION_LABEL) == font(stc2) && font(IDC_NELK_DESCRIPTION) == font(cmb1);
        HWND edit = GetDlgItem(frame, IDC_NELK_DESCRIPTION);
        // FALSE looks forward and TRUE looks back. Asking in both directions shows that no other
        // tab stop lies between the types box and the description.
        seen.tabAfterTypes = GetNextDlgTabItem(frame, GetDlgItem(frame, cmb1), FALSE) == edit;
        seen.tabBackToTypes = GetNextDlgTabItem(frame, edit, TRUE) == GetDlgItem(frame, cmb1);
        // The file-name field moved and narrowed, then the frame told of a new size.
        SetWindowPos(GetDlgItem(frame, edt1), nullptr, seen.name.left + 12, seen.name.top,
                     seen.name.right - seen.name.left - 40, seen.name.bottom - seen.name.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The client size itself stays the same; the message only makes the row lay itself out
        // again from the name field's new place. SendMessageA returns after the frame has handled
        // it, so the next measurement sees the result.
        RECT client{};
        GetClientRect(frame, &client);
        SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        seen.moved = rect(frame, IDC_NELK_DESCRIPTION);
        // The tail is a blank, a tab and a blank, so trimming has to take tabs as well as spaces.
        SetDlgItemTextA(frame, IDC_NELK_DESCRIPTION, "Décrit \t ");
        *q.pathAnswer = dir.file("preset.tpl");
        return IDOK;
    });
    char out[MAX_PATH] = {}, folder[MAX_PATH] = {}, description[kFileDescriptionSize] = "Avant";
    std::snprintf(folder, sizeof folder, "%s/", dir.str().c_str());
    const int result =
        RunFileDialogEx(out, 3920, folder, nullptr, "Tous|*.*||", FALSE, 0, description, nullptr);
    // The hook writes into locals of this function, so it is removed before the first ASSERT that
    // could return.
    win32::SetAnswerHook(old);
    ASSERT_EQ(result, 1);
    EXPECT_STREQ(description, "Décrit") << "trailing blanks removed when the box closes";
    // The distance between rows is measured in the dialog itself, so no pixel count is built in.
    // With the name field at 200 and the types box at 226 the row is 26, and the description must
    // be at 252.
    const int row = seen.types.top - seen.name.top;
    ASSERT_GT(row, 0);
    EXPECT_EQ(seen.label.left, seen.typeLabel.left);
    EXPECT_EQ(seen.label.top, seen.typeLabel.top + row);
    EXPECT_EQ(seen.edit.left, seen.types.left);
    EXPECT_EQ(seen.edit.top, seen.types.top + row);
    EXPECT_TRUE(seen.fontsShared);
    EXPECT_TRUE(seen.tabAfterTypes);
    EXPECT_TRUE(seen.tabBackToTypes);
    // The field went 12 to the right and lost 40 in width: from left 100 and width 300 the
    // description must come to left 112 and width 260. Its top and bottom stay, since only the
    // horizontal place follows.
    EXPECT_EQ(seen.moved.left, seen.name.left + 12);
    EXPECT_EQ(seen.moved.right - seen.moved.left, seen.name.right - seen.name.left - 40);
    EXPECT_EQ(seen.moved.top, seen.edit.top);
    EXPECT_EQ(seen.moved.bottom, seen.edit.bottom);
}

// The places column: the folders given once each, a click on one opens it.
TEST_F(FileDialogsTest, APlaceClickedOpensItsFolder) {
    std::filesystem::create_directories(dir.path() / "place");
    testsupport::WriteFileText(dir.file("place/in.wav"), "x");
    CWoxFileDialog box(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Tous|*.*||", nullptr);
    box.AddDirectory(dir.file("place").c_str(), 0);
    box.AddDirectory(dir.file("PLACE").c_str(), 0); // the same folder, case ignored
    box.AddDirectory("", 0);
    box.AddDirectory(dir.str().c_str(), 0);
    // Four calls leave two entries: the empty text is dropped, and "PLACE" is taken for "place",
    // whose first spelling stays. The order is that of the calls.
    EXPECT_EQ(box.GetDirectories(), (std::vector<std::string>{dir.file("place"), dir.str()}));
    // The box starts in the parent folder, where there is no in.wav. The expected path can
    // therefore come about only if the click on the place has changed the folder.
    const std::string start = dir.str();
    box.GetOpenFileNameA().lpstrInitialDir = start.c_str();
    box.GetOpenFileNameA().lpstrTitle = "Places";
    std::vector<std::string> listed;
    win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "OpenFileName")
            return q.defaultAnswer;
        HWND frame = FindWindowA(nullptr, "Places");
        HWND places = nullptr;
        // The list is not a direct child of the frame but sits inside one of its child windows, so
        // each child is asked for the control until one has it.
        for (HWND child = frame ? GetWindow(frame, GW_CHILD) : nullptr; child && !places;
             child = GetWindow(child, GW_HWNDNEXT))
            places = GetDlgItem(child, IDC_WOXFD_PLACES);
        if (!places)
            return IDCANCEL;
        for (int i = 0; i < int(SendMessageA(places, LB_GETCOUNT, 0, 0)); ++i) {
            char text[MAX_PATH] = {};
            SendMessageA(places, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE that a real click would
        // cause is posted by hand afterwards.
        SendMessageA(places, LB_SETCURSEL, 0, 0);
        // The messages are posted and not sent, so they wait in the queue until the hook has
        // returned. Their order matters: first the folder changes, then the name is typed, then OK
        // is pressed.
        PostMessageA(GetParent(places), WM_COMMAND, MAKEWPARAM(IDC_WOXFD_PLACES, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(places));
        HWND edit = GetDlgItem(frame, edt1);
        for (char ch : std::string("in.wav"))
            PostMessageA(edit, WM_CHAR, WPARAM(uint8_t(ch)), 0);
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Neither IDOK nor IDCANCEL: the hook leaves the box open, and the posted messages close
        // it. No pathAnswer is given, so the path checked below is the box's own result.
        return 0;
    });
    const INT_PTR result = box.DoModal();
    win32::SetAnswerHook(old);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(listed, box.GetDirectories());
    EXPECT_EQ(std::string(box.GetPathName()), dir.file("place/in.wav"));
}

} // namespace
