/*
 * Checks the messages shown when files lie on a medium that is not there. The fixture puts a hook
 * in place of the real message box: it records each question and returns the answer the test has
 * chosen. Entry builds list entries from AbsentFile results, and ReportMissingMedia is then called
 * with them, so the number, text and buttons of the questions can be compared.
 */
#include "AbsentFile.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/IScanner.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using explorertest::AbsentFile;
using explorertest::kDisc;
using explorertest::kFixed;
using explorertest::kNetwork;
using explorertest::kRemovable;
using explorertest::Medium;

struct Shown {
    std::string text;
    std::vector<std::string> buttons;
};

class ExplorerMissingMedia : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back({q.text, q.buttons});
            return answer;
        });
    }
    void TearDown() override { win32::SetAnswerHook(previous); }
    CWOXExplorerFileEntry* Entry(const std::string& name, Medium medium, const std::string& volume) {
        // The vector holds pointers, so an entry keeps its address while further ones are added in
        // the same call.
        entries.push_back(std::make_unique<CWOXExplorerFileEntry>(&config));
        entries.back()->SetFromFileResult(new AbsentFile(name, medium, volume), "fs::/media/x/");
        return entries.back().get();
    }
    // Declared before the entries, so it is destroyed after them; they are built with its address.
    CExplorerConfigZeza config;
    std::vector<std::unique_ptr<CWOXExplorerFileEntry>> entries;
    std::vector<Shown> shown;
    int answer = 1;
    win32::AnswerHook previous;
};

TEST_F(ExplorerMissingMedia, AFileOnAnAbsentDiscIsNamedWithTheDiscsLabel) {
    // A single file is also the last one, so there is nothing to continue with and the only button
    // is "OK".
    EXPECT_TRUE(config.ReportMissingMedia({Entry("Mariage 100%s.avi", kDisc, "VACANCES_2026")}));
    ASSERT_EQ(shown.size(), 1u);
    // The name goes in as it stands, its "%s" no format.
    EXPECT_EQ(shown[0].text, "Le fichier Mariage 100%s.avi se trouve sur un CD/DVD (VACANCES_2026) qui n'est pas "
                             "inséré dans le lecteur. Insérez le CD/DVD et répétez l'opération.");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
}

TEST_F(ExplorerMissingMedia, BeforeEachButTheLastTheUserMayStop) {
    struct Case {
        int answer;      // to every requester: 1 "Oui", 2 "Non"
        size_t requesters;
    };
    for (const Case& c : {Case{1, 3}, Case{2, 1}}) {
        SCOPED_TRACE(c.answer);
        // Both rounds use the same fixture, so the questions of the first are dropped before the
        // second is counted.
        shown.clear();
        answer = c.answer;
        // Four files lead to three questions, because gone.avi on the fixed disk is passed over.
        // With "Non" to the first one, the other two are not asked, yet the call still returns
        // true.
        EXPECT_TRUE(config.ReportMissingMedia({Entry("a.avi", kNetwork, "films"), Entry("gone.avi", kFixed, ""),
                                               Entry("b.avi", kRemovable, "CLE_USB"), Entry("c.avi", kDisc, "DVD")}));
        ASSERT_EQ(shown.size(), c.requesters);
        EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Oui", "Non"}));
        EXPECT_NE(shown[0].text.find("a.avi se trouve sur un lecteur réseau (//serveur/films)"), std::string::npos);
        EXPECT_NE(shown[0].text.find("\n\nVoulez-vous poursuivre"), std::string::npos);
        // Only the round answered with "Oui" has a second and third question to look at.
        if (c.requesters == 3) {
            // The file simply gone from a fixed disk says nothing.
            EXPECT_NE(shown[1].text.find("b.avi se trouve sur un support amovible (CLE_USB)"), std::string::npos);
            EXPECT_EQ(shown[2].buttons, std::vector<std::string>{"OK"});
            EXPECT_NE(shown[2].text.find("c.avi se trouve sur un CD/DVD (DVD)"), std::string::npos);
        }
    }
}

} // namespace
