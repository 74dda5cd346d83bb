// CFileDialog: the "|" filter, the notifications as virtual handlers with the box as parent,
// a handler keeping the box open, and the paths of a multi-selection.
#include <afxdlgs.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns each handler call into a string, so comparing one vector checks both the order of the
// calls and what each handler could read from the box at that moment.
class RecordingDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    std::vector<std::string> events;
    bool refuse = false;

protected:
    void OnInitDone() override { events.push_back("initdone:" + std::string(GetFolderPath())); }
    void OnFileNameChange() override {
        char spec[256] = {};
        // The size in wParam bounds what the box may write into spec. The buffer starts zeroed, so
        // a failed query would record an empty name rather than stray bytes.
        GetParent()->SendMessage(CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
        events.push_back(std::string("change:") + spec);
    }
    BOOL OnFileNameOK() override {
        events.push_back("ok");
        // Nonzero refuses the names. The refusing pass still records one "ok", but DoModal ends in
        // IDCANCEL.
        return refuse;
    }
};

TEST(CFileDialog, HandlersSeeTheBoxAndMultiSelectionGivesEveryPath) {
    testsupport::ScopedTempDir dir;
    for (const char* name : {"one.wav", "two.wav", "three.txt"})
        testsupport::WriteFileText(dir.file(name), "x");
    std::string filterSeen;
    win32::AnswerHook old = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "OpenFileName")
            return q.defaultAnswer;
        // The filter is the second line of the question's text: the first cut drops everything
        // through the first newline, the next one drops everything from the newline after the
        // filter.
        filterSeen = q.text.substr(q.text.find('\n') + 1);
        filterSeen.resize(filterSeen.find('\n'));
        *q.pathAnswer = dir.file("one.wav") + "\n" + dir.file("two.wav");
        return IDOK;
    });
    for (const bool refuse : {false, true}) {
        RecordingDialog box(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                            "Wave (*.wav)|*.wav|Tous (*.*)|*.*||");
        box.refuse = refuse;
        box.GetOFN().lpstrInitialDir = nullptr;
        std::string folder = dir.str();
        // The structure holds only a pointer, so folder must stay alive and unchanged until
        // DoModal returns.
        box.GetOFN().lpstrInitialDir = folder.c_str();
        EXPECT_EQ(box.DoModal(), refuse ? IDCANCEL : IDOK);
        // The file name field holds quoted names without their folder, separated by a space.
        EXPECT_EQ(box.events, (std::vector<std::string>{"initdone:" + dir.str(), "change:\"one.wav\" \"two.wav\"",
                                                        "ok"}));
        if (refuse)
            continue;
        std::vector<std::string> paths;
        // GetNextPathName moves pos on, and a null position after the last path ends the loop.
        for (POSITION pos = box.GetStartPosition(); pos;)
            paths.push_back(std::string(box.GetNextPathName(pos)));
        EXPECT_EQ(paths, (std::vector<std::string>{dir.file("one.wav"), dir.file("two.wav")}));
        EXPECT_EQ(std::string(box.GetPathName()), dir.file("one.wav"));
        EXPECT_EQ(std::string(box.GetFileExt()), "wav");
        // Counted from 1, so this is the "Wave" pair.
        EXPECT_EQ(box.GetFileTypeIndex(), 1);
    }
    EXPECT_EQ(filterSeen, "Wave (*.wav)|*.wav|Tous (*.*)|*.*|");
    // The hook refers to locals of this test, so it must go before they do.
    win32::SetAnswerHook(old);
}

} // namespace

namespace {

// The framework's colour box answers with the colour the system's box chose.
TEST(ColorDialog, DoModalGivesTheColourChosen) {
    for (const auto& [said, colour] : {std::pair{IDOK, std::string("12 34 56")}, std::pair{IDCANCEL, std::string()}}) {
        auto old = win32::SetAnswerHook([&](const win32::Question& q) {
            // The starting colour reaches the hook as decimal red, green and blue; the answer uses
            // the same form.
            EXPECT_EQ(q.text, "200 100 50");
            if (q.pathAnswer)
                *q.pathAnswer = colour;
            return said;
        });
        CColorDialog box(RGB(200, 100, 50), CC_FULLOPEN);
        EXPECT_EQ(box.DoModal(), said);
        // Cancel leaves the constructor's colour in place.
        EXPECT_EQ(box.GetColor(), said == IDOK ? RGB(12, 34, 56) : RGB(200, 100, 50));
        win32::SetAnswerHook(old);
    }
}

} // namespace
