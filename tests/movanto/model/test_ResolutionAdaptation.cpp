// The date a new movie's description carries reaches the arrangement, whole and only when both
// records are there; fresh records start without a date.
#include "model/ResolutionAdaptation.h"

#include "ArrangementFixture.h"

#include <cstdio>
#include <cstring>

namespace {

class TemplateBlockTest : public arrangementtest::ArrangementTest {};

// Builds a block in which every byte is known, so a copy can be compared with memcmp. The text
// takes 13 characters and a terminator, and the bytes after it keep the 0x5C fill, which exposes a
// copy that stops at the end of the string.
ProjectDateBlock DatedBlock() {
    ProjectDateBlock b;
    std::memset(&b, 0x5C, sizeof b); // bytes behind the text terminator travel too
    b.pdb_Value = 0x0123456789ABCDEFll;
    std::snprintf(b.pdb_Description, 20, "%s", "Vacances 2006");
    b.pdb_Flags = 0x3u;
    b.pdb_Reserved = 0xA5A5A5A5u;
    return b;
}

// An absent date is the value -1 with everything else zero, so a block that is merely zeroed does
// not pass.
void ExpectNoDate(const ProjectDateBlock& b) {
    EXPECT_EQ(b.pdb_Value, -1);
    for (char c : b.pdb_Description)
        ASSERT_EQ(c, '\0');
    EXPECT_EQ(b.pdb_Flags, 0u);
    EXPECT_EQ(b.pdb_Reserved, 0u);
}

TEST_F(TemplateBlockTest, NewRecordsCarryNoDate) {
    ProjektDescription d;
    // The fill makes sure that the cleared fields come from InitNewProjektDescription and not from
    // memory that happened to be zero.
    std::memset(&d, 0x5A, sizeof d);
    InitNewProjektDescription(&d);
    ExpectNoDate(d.pd_DateBlock);
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    ExpectNoDate(a->pi_DateBlock);
}

TEST_F(TemplateBlockTest, CopiesTheWholeBlockOnlyWhenBothAreGiven) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    const ProjectDateBlock dated = DatedBlock();
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_DateBlock = dated;

    const struct {
        const char* what;
        bool arrangement, parameters, copied;
    } cases[] = {
        {"both", true, true, true},
        {"no parameters", true, false, false},
        {"no arrangement", false, true, false},
        {"neither", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the target before each case; otherwise the date copied by the first case would
        // still be there when the later ones expect none.
        ClearProjectDateBlock(&a->pi_DateBlock);
        const ProjectDateBlock before = d.pd_DateBlock;
        CopyTemplateBlock(c.arrangement ? a : nullptr, c.parameters ? &d : nullptr);
        if (c.copied)
            EXPECT_EQ(std::memcmp(&a->pi_DateBlock, &dated, sizeof dated), 0);
        else
            ExpectNoDate(a->pi_DateBlock);
        EXPECT_EQ(std::memcmp(&d.pd_DateBlock, &before, sizeof before), 0); // the source stays
    }
}

} // namespace
