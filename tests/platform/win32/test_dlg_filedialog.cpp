// The open and save boxes: answers of the hook taken as typed input, the result buffer of one and
// of several names, a buffer too small, the refusals, the Explorer hook's notifications and
// queries, and the window driven by posted input.
#include "TestSupport.h"

#include <commdlg.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives GetOpenFileNameA and GetSaveFileNameA through an answer hook that stands in for the user,
// over a small folder tree built anew for each test. Box owns the structure and the buffers it
// points to, while the scoped guard installs the hook and later restores the one before it. An
// answer given through pathAnswer with IDOK is taken as the chosen name; in the last test the hook
// returns 0 instead, so the window runs on the input posted to it. Notifications to an Explorer
// hook are gathered in a log reached through lCustData.
const char kFilter[] = "Textes (*.txt)\0*.txt;*.text\0Tous les fichiers (*.*)\0*.*\0";

// Declare it after whatever its function captures by reference or pointer: locals are destroyed in
// reverse order, so the hook is then taken out before they go.
struct Hooked {
    explicit Hooked(std::function<int(const win32::Question&)> f) : old(win32::SetAnswerHook(std::move(f))) {}
    ~Hooked() { win32::SetAnswerHook(old); }
    win32::AnswerHook old;
};

// The structure points into the object's own arrays and string, so a Box must stay where it was
// built; a copy would still point at the buffers of the first.
struct Box {
    OPENFILENAMEA ofn{};
    char file[512] = {};
    char title[64] = {};
    Box(const std::string& folder, DWORD flags) : folderText(folder) {
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilter;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        // folderText is declared last but is already built here, because every member is
        // initialised before the constructor body runs. The pointer holds as long as the string
        // isn't changed.
        ofn.lpstrInitialDir = folderText.c_str();
        ofn.lpstrTitle = "Choisir";
        ofn.Flags = flags;
    }
    std::string folderText;
};

// Answers the box with the text and every message box with the given button.
std::function<int(const win32::Question&)> Answering(const std::string& paths, std::vector<std::string>* asked,
                                                     int messageAnswer = IDOK) {
    // Captures by value: the paths are copied and may be a temporary at the call, but only the
    // pointer to the asked list is copied, so that vector must outlive the hook.
    return [=](const win32::Question& q) {
        if (asked)
            asked->push_back(q.kind + "|" + q.text);
        if (q.kind == "OpenFileName" || q.kind == "SaveFileName") {
            if (q.pathAnswer)
                *q.pathAnswer = paths;
            return IDOK;
        }
        if (q.kind == "MessageBox")
            return messageAnswer;
        // Questions of another kind get their own default, so an unexpected one doesn't stop the
        // test.
        return q.defaultAnswer;
    };
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The extensions matter: c.text matches only the second pattern of the first filter, and
        // d.wav matches only the catch-all one, which the listing test relies on.
        for (const char* name : {"a.txt", "b.txt", "c.text", "d.wav"})
            testsupport::WriteFileText(dir.file(name), "x");
        std::filesystem::create_directory(dir.path() / "sub");
        testsupport::WriteFileText(dir.file("sub/e.txt"), "x");
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(FileDialogTest, AnsweredNameIsCheckedAndReturnedWithItsOffsets) {
    std::vector<std::string> asked;
    Hooked hook(Answering(dir.file("b.txt"), &asked));
    Box box(dir.str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    // The buffer goes in with a proposed name, which must show up in the question and then be
    // overwritten by the answer.
    std::strcpy(box.file, "proposal.txt");
    box.ofn.nFilterIndex = 2;
    ASSERT_TRUE(GetOpenFileNameA(&box.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::string(box.file), dir.file("b.txt"));
    EXPECT_EQ(std::string(box.file + box.ofn.nFileOffset), "b.txt");
    EXPECT_EQ(std::string(box.file + box.ofn.nFileExtension), "txt");
    EXPECT_EQ(std::string(box.title), "b.txt");
    EXPECT_EQ(box.ofn.nFilterIndex, 2u);
    ASSERT_FALSE(asked.empty());
    // The question is the folder, the filter pairs joined by bars, and the proposed name, each
    // part on its own line. The NUL separators of the filter have become bars.
    EXPECT_EQ(asked[0], "OpenFileName|" + dir.str() + "\nTextes (*.txt)|*.txt;*.text|Tous les fichiers (*.*)|*.*|\n"
                                                          "proposal.txt");
}

TEST_F(FileDialogTest, MultiSelectionListsFolderThenNamesAndReportsAShortBuffer) {
    // Several names are answered as full paths, one to a line; the result buffer instead holds the
    // folder once, followed by bare names.
    const std::string answer = dir.file("a.txt") + "\n" + dir.file("c.text") + "\n" + dir.file("d.wav");
    Hooked hook(Answering(answer, nullptr));
    Box box(dir.str(), OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileNameA(&box.ofn));
    // The length is given because the literal holds NULs and would otherwise end at the first. It
    // counts 6 for the NUL and a.txt, 7 for c.text, 6 for d.wav and 2 for the closing pair: 21.
    const std::string expected = dir.str() + std::string("\0a.txt\0c.text\0d.wav\0\0", 21);
    EXPECT_EQ(std::string(box.file, expected.size()), expected);
    // The offset skips the folder and its NUL, so it lands on the first name.
    EXPECT_EQ(box.ofn.nFileOffset, dir.str().size() + 1);

    Box small(dir.str(), OFN_ALLOWMULTISELECT | OFN_EXPLORER);
    // One byte less than the list with both closing NULs, the tightest size that must fail.
    small.ofn.nMaxFile = DWORD(expected.size() - 1);
    EXPECT_FALSE(GetOpenFileNameA(&small.ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    // On this failure the first two bytes of the buffer hold the needed size, low byte first. The
    // uint8_t casts stop a byte above 127 from being sign-extended.
    const unsigned needed = uint8_t(small.file[0]) | (unsigned(uint8_t(small.file[1])) << 8);
    EXPECT_EQ(needed, expected.size());
}

TEST_F(FileDialogTest, RefusedAnswersCancelAndBadRecordsFail) {
    struct Case {
        const char* name;
        bool save;
        DWORD flags;
        int messageAnswer;
        bool confirmed;
        const char* result; // relative to the folder
    };
    // The hook answers the box itself with IDOK in all rows; messageAnswer goes only to message
    // boxes. So a.txt with the overwrite prompt fails on IDNO and passes on IDYES, and missing.txt
    // fails only when OFN_FILEMUSTEXIST is set.
    const Case cases[] = {
        {"missing.txt", false, OFN_FILEMUSTEXIST, IDOK, false, ""},
        {"missing.txt", false, 0, IDOK, true, "missing.txt"},
        {"a.txt", true, OFN_OVERWRITEPROMPT, IDNO, false, ""},
        {"a.txt", true, OFN_OVERWRITEPROMPT, IDYES, true, "a.txt"},
        {"nosuch/x.txt", true, OFN_PATHMUSTEXIST, IDOK, false, ""},
        {"a.txt", false, 0, IDOK, true, "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        Hooked hook(Answering(dir.file(c.name), &asked, c.messageAnswer));
        Box box(dir.str(), c.flags);
        const BOOL ok = c.save ? GetSaveFileNameA(&box.ofn) : GetOpenFileNameA(&box.ofn);
        EXPECT_EQ(bool(ok), c.confirmed);
        // A refused answer looks like a cancel to the caller: FALSE, with no extended error.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        if (c.confirmed) {
            EXPECT_EQ(std::string(box.file), dir.file(c.result));
        }
    }
    // The default extension goes on a name without one.
    {
        Hooked hook(Answering(dir.file("new"), nullptr));
        Box box(dir.str(), 0);
        box.ofn.lpstrDefExt = "wav";
        ASSERT_TRUE(GetSaveFileNameA(&box.ofn));
        EXPECT_EQ(std::string(box.file), dir.file("new.wav"));
    }
    Box wrong(dir.str(), 0);
    wrong.ofn.lStructSize = 76;
    EXPECT_FALSE(GetOpenFileNameA(&wrong.ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    Box noBuffer(dir.str(), 0);
    noBuffer.ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetOpenFileNameA(&noBuffer.ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
    // No hook, headless: cancelled, nothing written.
    Box unanswered(dir.str(), 0);
    // The earlier guards have left their scopes, so none of this test's hooks can answer here.
    std::strcpy(unanswered.file, "keep");
    EXPECT_FALSE(GetOpenFileNameA(&unanswered.ofn));
    EXPECT_STREQ(unanswered.file, "keep");
}

struct HookLog {
    std::vector<std::string> events;
    bool refuseFileOk = false;
};

// Logs what the box sends to its hook. The log pointer arrives only with WM_INITDIALOG, so
// anything earlier is ignored, and being static it is set anew by each box that opens.
UINT_PTR CALLBACK ExplorerHook(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    static HookLog* log = nullptr;
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        log = reinterpret_cast<HookLog*>(ofn->lCustData);
        log->events.push_back("init");
        return TRUE;
    }
    if (message != WM_NOTIFY || !log)
        return 0;
    const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
    // The hook's window is a child of the box, and the CDM_ queries go to the box itself.
    HWND frame = GetParent(hwnd);
    char spec[256] = {}, folder[256] = {};
    if (n->hdr.code == CDN_INITDONE)
        log->events.push_back("initdone");
    if (n->hdr.code == CDN_SELCHANGE) {
        SendMessageA(frame, CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
        SendMessageA(frame, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
        // Asks again with room for 2 bytes to get the needed length as the return value. Writing
        // at spec + 100 keeps the text fetched above intact for the log.
        const LRESULT needed = SendMessageA(frame, CDM_GETSPEC, 2, reinterpret_cast<LPARAM>(spec + 100));
        log->events.push_back(std::string("sel:") + spec + "@" + folder + ":" + std::to_string(needed));
    }
    if (n->hdr.code == CDN_FILEOK) {
        log->events.push_back(std::string("fileok:") + n->lpOFN->lpstrFile);
        // A dialog procedure passes its real result through DWLP_MSGRESULT and returns TRUE to say
        // it is set; a nonzero result here refuses the choice.
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, log->refuseFileOk ? 1 : 0);
        return TRUE;
    }
    return 0;
}

TEST_F(FileDialogTest, ExplorerHookGetsNotificationsAndAnswersQueries) {
    for (const bool refuse : {false, true}) {
        HookLog log;
        log.refuseFileOk = refuse;
        Hooked hook(Answering(dir.file("a.txt") + "\n" + dir.file("b.txt"), nullptr));
        Box box(dir.str(), OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT);
        box.ofn.lpfnHook = ExplorerHook;
        box.ofn.lCustData = reinterpret_cast<LPARAM>(&log);
        EXPECT_EQ(bool(GetOpenFileNameA(&box.ofn)), !refuse);
        const std::string spec = "\"a.txt\" \"b.txt\"";
        // The spec is 15 characters, so the short query must report 16 with its NUL. With several
        // names lpstrFile starts with the folder and a NUL, which is why the fileok entry shows
        // the folder alone.
        const std::vector<std::string> expected = {
            "init", "initdone", "sel:" + spec + "@" + dir.str() + ":" + std::to_string(spec.size() + 1),
            "fileok:" + dir.str()};
        EXPECT_EQ(log.events, expected);
    }
}

// The window itself: typed names go through the field and the OK button; a folder name enters
// the folder.
TEST_F(FileDialogTest, PostedInputNavigatesAndChooses) {
    auto type = [](HWND edit, const std::string& text) {
        for (char ch : text)
            PostMessageA(edit, WM_CHAR, WPARAM(uint8_t(ch)), 0);
    };
    std::vector<std::string> listed;
    Hooked hook([&](const win32::Question& q) {
        if (q.kind != "OpenFileName")
            return q.defaultAnswer;
        // Finds the window by the title Box sets; it must already exist when the hook is asked.
        HWND frame = FindWindowA(nullptr, "Choisir");
        if (!frame)
            return IDCANCEL;
        HWND list = GetDlgItem(frame, lst1);
        // The list is read with SendMessageA before any input is posted, so it still shows the
        // starting folder.
        for (int i = 0; i < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
            char text[64] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        HWND edit = GetDlgItem(frame, edt1);
        // Posted messages are handled after this lambda has returned, so the text must outlive it;
        // a string literal does.
        PostMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        type(edit, "sub");
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // These characters are queued behind the first OK, so they arrive once "sub" has been
        // entered. The field isn't cleared again by the test, so the box must not leave "sub" in
        // front of them.
        type(edit, "e.txt");
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0; // run the window
    });
    Box box(dir.str(), OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileNameA(&box.ofn));
    EXPECT_EQ(std::string(box.file), dir.file("sub/e.txt"));
    // Folders first, then the files of the first filter (".txt" and ".text", not ".wav").
    EXPECT_EQ(listed, (std::vector<std::string>{"[sub]", "a.txt", "b.txt", "c.text"}));
}

} // namespace
