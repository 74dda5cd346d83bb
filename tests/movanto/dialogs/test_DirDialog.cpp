// The folder dialog: its flag rules, the free-space line, the nearest existing start folder, the
// OK button's checks of a typed path (messages, creation after the question), and the window
// driven by posted keys: completion after the case of the last typed character, Enter entering
// the folder, the own OK button ending the dialog.
#include "dialogs/DirDialog.h"

#include "RequesterTestSupport.h"
#include "TestSupport.h"
#include "model/RequesterServices.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(DirDialogRules, FlagsFreeSpaceAndStartFolder) {
    const struct {
        uint32_t in;
        uint16_t out;
    } flags[] = {{0x80, 0xE8}, {0x40, 0x68}, {0x20, 0x28}, {0x10, 0x18}, {0x1, 0x1},
                 {0x4000 | 0x100 | 0x2, 0x4002}, {0x8000 | 0x10000, 0x8000}};
    for (const auto& f : flags)
        EXPECT_EQ(CompleteDirDialogFlags(f.in), f.out) << std::hex << f.in;
    const struct {
        const char* text;
        uint64_t bytes;
        uint32_t flags;
        const char* line;
    } lines[] = {
        {"Libre : %d MB", 5000000000ull, 0xE8, "Libre : 4.768 MB"},
        {"%d KB", 5000000000ull, 0x68, "4.882.812 KB"},
        {"%d octets", 999, 0x28, "999 octets"},
        {"%d", 1234567, 0x28, "1.234.567"},
        {"Pas de nombre", 5, 0xE8, "Pas de nombre"},
    };
    for (const auto& l : lines)
        EXPECT_EQ(FormatFreeSpaceLine(l.text, l.bytes, l.flags), l.line);

    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.path() / "A");
    EXPECT_EQ(NearestExistingFolder(dir.file("A/B/C").c_str()), dir.file("A"));
    EXPECT_EQ(NearestExistingFolder(dir.file("A").c_str()), dir.file("A"));
    EXPECT_EQ(NearestExistingFolder("relative/none"), "");
}

using DirDialogTest = RequesterTest;

TEST_F(DirDialogTest, AnsweredPathsAreCheckedLikeTypedOnes) {
    std::filesystem::create_directories(dir.path() / "media");
    testsupport::WriteFileText(dir.file("file.txt"), "x");
    const struct {
        std::string answer;
        int button; // the requester's answer: 1 "OK", 2 "Annuler"
        INT_PTR result;
        std::string folder;
        std::string message; // part of the first message or question
    } cases[] = {
        {dir.file("media"), 1, IDOK, dir.file("media") + "/", ""},
        {dir.file("media/"), 1, IDOK, dir.file("media") + "/", ""},
        {dir.file("file.txt"), 1, IDCANCEL, "", "Ceci est un fichier, non un dossier."},
        {"//", 1, IDCANCEL, "", "Le dossier n'est pas valide !"},
        {"//server", 1, IDCANCEL, "", "Le dossier n'est pas valide !"},
        {dir.file("new/deep"), 1, IDOK, dir.file("new/deep") + "/", "Ce dossier n'existe pas."},
        {dir.file("refused"), 2, IDCANCEL, "", "Ce dossier n'existe pas."},
        {dir.file("file.txt/sub"), 1, IDCANCEL, "", "Création du dossier impossible."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "DirDialog") {
                *q.pathAnswer = c.answer;
                return IDOK;
            }
            return c.button;
        });
        CDirDialog dialog(dir.file("A/B/C").c_str(), nullptr, DIRDLG_PATH_LINE, nullptr);
        EXPECT_EQ(dialog.DoModal(), c.result);
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked[0].kind, "DirDialog");
        EXPECT_EQ(answers.asked[0].text, dir.str()) << "the nearest existing start folder";
        if (c.result == IDOK) {
            EXPECT_EQ(std::string(dialog.GetFolderPath()), c.folder);
        }
        if (!c.message.empty()) {
            ASSERT_GE(answers.asked.size(), 2u);
            std::string all;
            for (size_t i = 1; i < answers.asked.size(); ++i)
                all += answers.asked[i].text + "|";
            EXPECT_NE(all.find(c.message), std::string::npos) << all;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("refused")));
    // Flag 0x8000 makes the start folder before the dialog opens.
    ScopedAnswers none([](const win32::Question&) { return IDCANCEL; });
    CDirDialog create(dir.file("made/here").c_str(), nullptr, DIRDLG_CREATE, nullptr);
    EXPECT_EQ(create.DoModal(), IDCANCEL);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("made/here")));
}

TEST_F(DirDialogTest, ThePathLineCompletesEntersAndTheOwnButtonEnds) {
    std::filesystem::create_directories(dir.path() / "start" / "Music");
    std::filesystem::create_directories(dir.path() / "start" / "movies");
    // Keys posted to the path line when the box opens; requesters answer "Annuler".
    auto run = [&](const std::string& typed, bool clickOk, std::vector<win32::Question>* asked) {
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "DirDialog")
                return 0; // the dialog runs for real
            if (q.kind != "OpenFileName")
                return 2;
            HWND frame = FindWindowA(nullptr, "Choisir un dossier");
            HWND line = frame ? GetDlgItem(frame, IDC_DIRDLG_PATH) : nullptr;
            if (!line)
                return IDCANCEL;
            PostMessageA(line, EM_SETSEL, 0, -1);
            PostMessageA(line, WM_CHAR, VK_BACK, 0);
            for (char k : typed)
                PostMessageA(line, WM_CHAR, WPARAM(uint8_t(k)), 0);
            PostMessageA(line, WM_KEYDOWN, VK_RETURN, 0);
            if (clickOk)
                PostMessageA(frame, WM_COMMAND, MAKEWPARAM(IDC_DIRDLG_OK, BN_CLICKED), 0);
            else
                PostMessageA(line, WM_KEYDOWN, VK_ESCAPE, 0);
            return 0;
        });
        CDirDialog dialog(dir.file("start").c_str(), nullptr, DIRDLG_PATH_LINE, nullptr);
        dialog.m_strTitle = "Choisir un dossier";
        const INT_PTR result = dialog.DoModal();
        *asked = answers.asked;
        return std::make_pair(result, std::string(dialog.GetFolderPath()));
    };
    // "m" completes to "movies" (before "Music", case ignored) in lower case; Enter enters it and
    // the own OK button ends the dialog there.
    std::vector<win32::Question> asked;
    const auto chosen = run(dir.file("start") + "/m", true, &asked);
    EXPECT_EQ(chosen.first, IDOK);
    EXPECT_EQ(chosen.second, dir.file("start/movies") + "/");
    // "M" completes in upper case: "MOVIES" names no folder on a case-keeping file system, so
    // Enter offers to make it ("Annuler" here) and Escape cancels.
    const auto cancelled = run(dir.file("start") + "/M", false, &asked);
    EXPECT_EQ(cancelled.first, IDCANCEL);
    std::string questions;
    for (const auto& q : asked)
        questions += q.text + "|";
    EXPECT_NE(questions.find(dir.file("start") + "/MOVIES\nCe dossier n'existe pas."), std::string::npos)
        << questions;
    EXPECT_FALSE(std::filesystem::exists(dir.file("start/MOVIES")));
}

TEST_F(DirDialogTest, BrowseForFolderAndTheModelsFolderChoiceUseTheDialog) {
    std::filesystem::create_directories(dir.path() / "chosen");
    std::string answer = dir.file("chosen");
    std::vector<std::string> kinds;
    ScopedAnswers answers([&](const win32::Question& q) {
        kinds.push_back(q.kind + ":" + q.caption + ":" + q.text);
        if (q.kind != "DirDialog" || answer.empty())
            return IDCANCEL;
        *q.pathAnswer = answer;
        return IDOK;
    });
    char folder[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s", dir.file("missing/below").c_str());
    ASSERT_EQ(BrowseForFolder(1526, folder, nullptr), 1);
    EXPECT_EQ(std::string(folder), dir.file("chosen") + "/");
    EXPECT_EQ(kinds.at(0), "DirDialog:Charger Projet...:" + dir.str());
    answer.clear();
    EXPECT_EQ(BrowseForFolder(1526, folder, nullptr), 0);
    EXPECT_EQ(std::string(folder), dir.file("chosen") + "/") << "a cancel changes nothing";

    RegisterFolderDialogServices();
    answer = dir.file("chosen");
    CFolderChoice choice(dir.str().c_str(), 0, 1, nullptr);
    choice.m_strTitle = "Sauvegarde";
    EXPECT_EQ(choice.DoModal(), IDOK);
    SetBrowseFolderService(nullptr);
    EXPECT_EQ(choice.GetPath(), dir.file("chosen") + "/");
    EXPECT_EQ(kinds.back(), "DirDialog:Sauvegarde:" + dir.str());
}

// The box's controls as the dialog left them, read while it is open.
struct DirDialogLayout {
    RECT frame{}, client{};
    std::map<int, RECT> rects; // visible controls, in client coordinates of the box
    std::map<int, bool> visible;
    int afterNameLabel = 0; // the control after 1090 in the tab order
    int labelTextWidth = 0; // the path label's text measured in its font
};

DirDialogLayout ReadLayout(HWND frame, const char* pathLabel) {
    DirDialogLayout l;
    GetWindowRect(frame, &l.frame);
    GetClientRect(frame, &l.client);
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(c);
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        l.visible[id] = (GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE) != 0;
        if (l.visible[id])
            l.rects[id] = r;
    }
    HWND after = GetWindow(GetDlgItem(frame, stc3), GW_HWNDNEXT);
    l.afterNameLabel = after ? GetDlgCtrlID(after) : 0;
    if (pathLabel) {
        HWND label = GetDlgItem(frame, stc4);
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32A(dc, pathLabel, int(strlen(pathLabel)), &size);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        l.labelTextWidth = int(size.cx);
    }
    return l;
}

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The rows under the folder list: each shown part takes the next row from the file-name row
// down (path line, file types, extra row, information lines), the box grows by a row for each
// beyond two, the buttons sit side by side in the lower row while one row is used, else one
// above the other in the right-hand column; nothing overlaps and everything stays in the box.
TEST_F(DirDialogTest, TheRowsButtonsAndPathLabelAreLaidOutByTheFlags) {
    const char* pathLabel = "Chemin d'accès au dossier choisi :";
    auto open = [&](uint32_t flags, const char* label, int* spacing) {
        DirDialogLayout layout;
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind == "DirDialog")
                return 0;
            if (HWND frame = FindWindowA(nullptr, "Disposition")) {
                layout = ReadLayout(frame, label);
                SetDlgItemTextA(frame, IDC_DIRDLG_EXTRA_VALUE, "Disque 2");
            }
            return IDCANCEL;
        });
        CDirDialog dialog(dir.str().c_str(), nullptr, flags, nullptr);
        dialog.m_strTitle = "Disposition";
        if (label)
            dialog.m_strPathLabel = label;
        dialog.m_strInfo1 = "Première ligne";
        dialog.m_strInfo2 = "Seconde ligne";
        dialog.m_strExtraLabel = "Nom du volume :";
        dialog.m_strExtraValue = "DVD";
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // The extra value is read back from its field when the box goes.
        EXPECT_STREQ(dialog.m_strExtraValue, (flags & DIRDLG_EXTRA_ROW) ? "Disque 2" : "DVD");
        *spacing = dialog.GetButtonSpacing();
        return layout;
    };
    int spacing = 0;
    const DirDialogLayout plain = open(0, nullptr, &spacing);
    ASSERT_FALSE(plain.rects.empty());
    ASSERT_GT(spacing, 0);
    const RECT list = plain.rects.at(lst1);
    const RECT cancelRow = plain.rects.at(IDCANCEL);
    const struct {
        uint32_t flags;
        std::vector<int> rows; // the controls in the rows from the file-name row down
    } cases[] = {
        {DIRDLG_PATH_LINE, {IDC_DIRDLG_PATH}},
        {DIRDLG_FILE_TYPES, {cmb1}},
        {DIRDLG_PATH_LINE | DIRDLG_FILE_TYPES, {IDC_DIRDLG_PATH, cmb1}},
        {DIRDLG_PATH_LINE | DIRDLG_EXTRA_ROW | DIRDLG_INFO_LINE1,
         {IDC_DIRDLG_PATH, IDC_DIRDLG_EXTRA_VALUE, stc2}},
        {DIRDLG_PATH_LINE | DIRDLG_FILE_TYPES | DIRDLG_EXTRA_ROW | DIRDLG_INFO_LINE2,
         {IDC_DIRDLG_PATH, cmb1, IDC_DIRDLG_EXTRA_VALUE, stc2, stc3}},
    };
    // One row: from the file-name row (the path line) to the file-type row.
    const DirDialogLayout two = open(DIRDLG_PATH_LINE | DIRDLG_FILE_TYPES, nullptr, &spacing);
    const int row = two.rects.at(cmb1).top - two.rects.at(IDC_DIRDLG_PATH).top;
    ASSERT_GT(row, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        DirDialogLayout l = open(c.flags, pathLabel, &spacing);
        ASSERT_FALSE(l.rects.empty());
        const int n = int(c.rows.size());
        const RECT first = l.rects.at(c.rows[0]);
        EXPECT_GE(first.top, list.bottom);
        for (int i = 1; i < n; ++i) {
            const RECT r = l.rects.at(c.rows[i]);
            if (c.rows[i] == stc2 || c.rows[i] == stc3) { // a label's height, within its row
                EXPECT_GE(r.top, first.top + i * row) << c.rows[i];
                EXPECT_LE(r.bottom, first.top + (i + 1) * row) << c.rows[i];
            } else {
                EXPECT_EQ(r.top, first.top + i * row) << c.rows[i];
            }
        }
        for (const int hidden : {edt1, IDOK})
            EXPECT_FALSE(l.visible[hidden]) << hidden;
        EXPECT_EQ(l.visible[cmb1], (c.flags & DIRDLG_FILE_TYPES) != 0);
        EXPECT_EQ(l.visible[IDC_DIRDLG_PATH], (c.flags & DIRDLG_PATH_LINE) != 0);
        EXPECT_EQ(l.visible[stc2], (c.flags & (DIRDLG_INFO_LINE1 | DIRDLG_INFO_LINE2)) != 0);
        EXPECT_EQ(l.visible[stc3], (c.flags & DIRDLG_INFO_LINE2) != 0);
        // Grown by one row for each beyond two.
        const int grown = (l.frame.bottom - l.frame.top) - (plain.frame.bottom - plain.frame.top);
        EXPECT_EQ(grown, std::max(n - 2, 0) * row);
        // The buttons.
        const RECT ok = l.rects.at(IDC_DIRDLG_OK), cancel = l.rects.at(IDCANCEL);
        if (n <= 1) {
            EXPECT_EQ(ok.top, cancel.top);
            EXPECT_EQ(ok.right + spacing, cancel.left);
            EXPECT_EQ(cancel.top, cancelRow.top);
        } else {
            EXPECT_EQ(ok.left, cancel.left);
            EXPECT_EQ(ok.right, cancel.right);
            EXPECT_GT(cancel.top, ok.bottom);
        }
        // The path label fits its text and the folder box starts the box's own gap after it.
        const RECT label = l.rects.at(stc4), folders = l.rects.at(cmb2);
        EXPECT_EQ(label.right - label.left, l.labelTextWidth);
        EXPECT_EQ(folders.left - label.right, plain.rects.at(cmb2).left - plain.rects.at(stc4).right);
        EXPECT_EQ(folders.right, plain.rects.at(cmb2).right);
        // The extra row: its label fits its text and the value fills the rest of the row.
        if (c.flags & DIRDLG_EXTRA_ROW) {
            const RECT extraLabel = l.rects.at(IDC_DIRDLG_EXTRA_LABEL),
                       value = l.rects.at(IDC_DIRDLG_EXTRA_VALUE);
            EXPECT_LT(extraLabel.right, value.left);
            EXPECT_EQ(value.right, first.right);
        }
        EXPECT_EQ(l.afterNameLabel, IDC_DIRDLG_PATH) << "the path line follows 1090 in the tab order";
        std::vector<std::pair<int, RECT>> shown(l.rects.begin(), l.rects.end());
        for (size_t i = 0; i < shown.size(); ++i) {
            const RECT& a = shown[i].second;
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= l.client.right && a.bottom <= l.client.bottom)
                << shown[i].first;
            for (size_t j = i + 1; j < shown.size(); ++j) {
                if (shown[i].first == cmb2 || shown[j].first == cmb2) // a drop-down list's window
                    continue;
                EXPECT_FALSE(Overlap(a, shown[j].second)) << shown[i].first << " and " << shown[j].first;
            }
        }
    }
}

// The first information line shows the free space of the current folder's drive in MB, as
// python's os.statvfs counts it; the second line is hidden without its flag.
TEST_F(DirDialogTest, TheInformationLineShowsTheFreeSpaceInMegabytes) {
    std::string shown;
    bool secondVisible = true;
    ScopedAnswers answers([&](const win32::Question& q) {
        if (q.kind == "DirDialog")
            return 0;
        HWND frame = FindWindowA(nullptr, "Espace");
        if (frame) {
            char text[128] = {};
            GetDlgItemTextA(frame, 0x0441, text, sizeof text);
            shown = text;
            secondVisible = (GetWindowLongA(GetDlgItem(frame, 0x0442), GWL_STYLE) & WS_VISIBLE) != 0;
        }
        return IDCANCEL;
    });
    // Python's reading of the free space, before and after the dialog's: the disk is shared with
    // other work, so the dialog's lies between the two (within a few megabytes).
    const auto pythonReading = [&] {
        std::string reading;
        EXPECT_EQ(
            testsupport::RunCommand("/usr/bin/python3 -c \"import os; s=os.statvfs('" + dir.str() +
                                        "'); print('Libre : ' + format((s.f_bavail*s.f_frsize)>>20, ',')"
                                        ".replace(',', '.') + ' MB', end='')\"",
                                    &reading),
            0);
        return reading;
    };
    const std::string before = pythonReading();
    CDirDialog dialog(dir.str().c_str(), nullptr, DIRDLG_FREE_MB, nullptr);
    dialog.m_strTitle = "Espace";
    dialog.m_strInfo1 = "Libre : %d MB";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::string expected = pythonReading();
    auto number = [](const std::string& line) {
        std::string digits;
        for (char c : line)
            if (c >= '0' && c <= '9')
                digits += c;
        return digits.empty() ? -1ll : std::stoll(digits);
    };
    ASSERT_EQ(shown.rfind("Libre : ", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 3), " MB");
    const long long low = std::min(number(before), number(expected)) - 16;
    const long long high = std::max(number(before), number(expected)) + 16;
    EXPECT_GE(number(shown), low) << shown << " / " << before << " .. " << expected;
    EXPECT_LE(number(shown), high) << shown << " / " << before << " .. " << expected;
    // Points between groups of three digits, as python's grouping writes them.
    EXPECT_EQ(shown.find('.') == std::string::npos, expected.find('.') == std::string::npos);
    EXPECT_FALSE(secondVisible);
}

} // namespace
