// A real arrangement with two objects for the tests of one family of the document's commands:
// recording object services and neighbours write what they were asked into one call list, the
// number requester is answered from a list of typed numbers ("" cancels), the file dialog from a
// list of paths (none left: cancelled), the requesters from a list of buttons, and every message
// is kept.
#pragma once

#include "../model/ArrangementFixture.h"
#include "dialogs/RequesterIds.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "views/DocCommands.h"
#include "views/DocObjectServices.h"

#include <afxwin.h>

#include <cstdio>
#include <string>
#include <vector>

namespace docfamilytest {

inline std::vector<std::string> g_calls;

inline void Record(const std::string& call) {
    g_calls.push_back(call);
}

inline std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

class RecordingUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override { enabled = on; }
    void SetCheck(int check = 1) override { checked = check; }
    BOOL enabled = -1;
    int checked = -1;
};

class DocFamilyTest : public arrangementtest::ArrangementTest {
protected:
    // The services the test's family reaches; set before SetUp installs them.
    virtual DocObjectServices ObjectServices() {
        DocObjectServices s{};
        s.runCommand = [](ProjektInfo* p, UINT op) {
            if (!p)
                return false;
            Record("op " + std::to_string(op));
            return true;
        };
        return s;
    }
    virtual DocumentNeighbours Neighbours() { return DocumentNeighbours{}; }

    void SetUp() override {
        ArrangementTest::SetUp();
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            if (q.kind == "Dialog:Nombres") {
                const std::string typed = typedNumbers.empty() ? "" : typedNumbers.front();
                if (!typedNumbers.empty())
                    typedNumbers.erase(typedNumbers.begin());
                if (typed.empty())
                    return IDCANCEL;
                ::SetDlgItemTextA(::GetActiveWindow(), IDC_NUMBER_EDIT, typed.c_str());
                return IDOK;
            }
            if (q.kind == "FileDialog") {
                // The file dialog takes the next path given (none: cancelled).
                Record("file dialog");
                if (filePaths.empty() || !q.pathAnswer)
                    return IDCANCEL;
                *q.pathAnswer = filePaths.front();
                filePaths.erase(filePaths.begin());
                return IDOK;
            }
            if (q.kind.rfind("Dialog", 0) == 0 || q.kind == "DirDialog")
                return IDCANCEL;
            messages.push_back(q.text);
            // Message boxes take their default, the program's requesters the next button given,
            // else their first.
            if (q.kind == "MessageBox")
                return q.defaultAnswer;
            if (requesterAnswers.empty())
                return 1;
            const int answer = requesterAnswers.front();
            requesterAnswers.erase(requesterAnswers.begin());
            return answer;
        });
        services = ObjectServices();
        neighbours = Neighbours();
        SetDocObjectServices(&services);
        SetDocumentNeighbourServices(&neighbours);
        g_calls.clear();
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        SetCurrentArrangement(a);
        object = AddObject(a, 0, 1000, 5000);
        ASSERT_NE(object, nullptr);
        source.si_Flags = SI_WAVE;
        source.si_Users = 1000;
        object->ple_Sample = &source;
        AddObject(a, 1, 8000, 9000);
        PushUndoProjekt(a);
    }
    void TearDown() override {
        SetDocObjectServices(nullptr);
        SetDocumentNeighbourServices(nullptr);
        SetStrictCommandStates(false);
        ResetAbsentNeighbourLog();
        win32::SetAnswerHook(previousHook);
        ArrangementTest::TearDown();
    }

    // The first object selected or not, its source of the kinds given.
    void Prepare(bool selected, uint32_t sourceFlags) {
        object->ple_Flags = selected ? PLE_SELECTED : 0;
        source.si_Flags = sourceFlags;
        g_calls.clear();
        messages.clear();
    }

    static std::string Calls() {
        std::string s;
        for (const std::string& c : g_calls)
            s += (s.empty() ? "" : ", ") + c;
        return s;
    }

    win32::AnswerHook previousHook;
    DocObjectServices services{};
    DocumentNeighbours neighbours{};
    std::vector<std::string> typedNumbers;
    std::vector<std::string> filePaths;
    std::vector<int> requesterAnswers;
    std::vector<std::string> messages;
    ProjektInfo* a = nullptr;
    PlayListEntry* object = nullptr;
    SampleInfo source{}; // the first object's source
};

} // namespace docfamilytest
