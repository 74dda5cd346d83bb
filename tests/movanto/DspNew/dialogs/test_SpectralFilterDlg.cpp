// The freehand filter's place in the document: its question answers 33268 alone and passes the
// plug-in host's 32818 on to the answer that stood before; nothing is filtered before an OK.
#include "DspNew/dialogs/SpectralFilterDlg.h"
#include "views/DocCommands.h"

#include <gtest/gtest.h>

namespace {

UINT g_asked = 0;

bool HostAnswer(ProjektInfo*, UINT id) {
    g_asked = id;
    return true;
}

TEST(SpectralFilterDlg, TheQuestionPassesOtherCommandsOnAndNothingIsFilteredBeforeAnOk) {
    const DocumentNeighbours saved = GetDocumentNeighbours();
    DocumentNeighbours n = saved;
    n.acceptsProcessing = &HostAnswer;
    SetDocumentNeighbourServices(&n);
    RegisterSpectralFilter();
    const auto ask = GetDocumentNeighbours().acceptsProcessing;
    ASSERT_EQ(ask, &CheckSpectralFilterTarget);
    struct Case {
        UINT id;
        bool answer;
        UINT hostAsked;
    };
    for (const Case& c : {Case{32818, true, 32818}, Case{ID_SPECTRAL_FILTER, false, 0}}) {
        g_asked = 0;
        // Without an arrangement the filter's dialog does not open.
        EXPECT_EQ(ask(nullptr, c.id), c.answer) << c.id;
        EXPECT_EQ(g_asked, c.hostAsked) << c.id;
    }
    EXPECT_FALSE(ReapplySpectralFilter(nullptr, nullptr, 0, 100));
    SetDocumentNeighbourServices(&saved);
}

} // namespace
