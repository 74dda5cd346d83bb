// The compound effect and the type ids of the spectral compound.
#include "ChainTestEffects.h"

using namespace chaintest;

// A result of 3 says the id has no counterpart in that role, and a container of 0 says it has
// none. A part such as 351 names 353 both as its compound and as its container. The ids 211, 215
// and 230 belong to container 210, while 210 itself and 231 have no container.
TEST(CompoundTypes, GenerationsMapBetweenCompoundsAndParts) {
    struct Case {
        int32_t id;
        bool compound, denoiser, dehisser, fft;
        int32_t compoundOfPart, denoiserOf, dehisserOf, fftOf, container;
    } cases[] = {
        {203, true, false, false, false, 3, 200, 201, 202, 0},
        {353, true, false, false, false, 3, 350, 351, 352, 0},
        {363, true, false, false, false, 3, 360, 361, 362, 0},
        {200, false, true, false, false, 203, 3, 3, 3, 203},
        {351, false, false, true, false, 353, 3, 3, 3, 353},
        {362, false, false, false, true, 363, 3, 3, 3, 363},
        {210, false, false, false, false, 3, 3, 3, 3, 0},
        {211, false, false, false, false, 3, 3, 3, 3, 210},
        {215, false, false, false, false, 3, 3, 3, 3, 210},
        {230, false, false, false, false, 3, 3, 3, 3, 210},
        {231, false, false, false, false, 3, 3, 3, 3, 0},
    };
    // The id streamed after an expectation names the failing row, since the loop shares its line
    // numbers among the rows.
    for (const Case& k : cases) {
        EXPECT_EQ(IsCompoundSpectralType(k.id), k.compound) << k.id;
        EXPECT_EQ(IsDenoiserType(k.id), k.denoiser) << k.id;
        EXPECT_EQ(IsDehisserType(k.id), k.dehisser) << k.id;
        EXPECT_EQ(IsFFTFilterType(k.id), k.fft) << k.id;
        EXPECT_EQ(IsSpectralPartType(k.id), k.denoiser || k.dehisser || k.fft) << k.id;
        EXPECT_EQ(CompoundTypeOfPart(k.id), k.compoundOfPart) << k.id;
        EXPECT_EQ(DenoiserTypeOf(k.id), k.denoiserOf) << k.id;
        EXPECT_EQ(DehisserTypeOf(k.id), k.dehisserOf) << k.id;
        EXPECT_EQ(FFTFilterTypeOf(k.id), k.fftOf) << k.id;
        EXPECT_EQ(ContainerTypeOf(k.id), k.container) << k.id;
    }
}

TEST_F(ChainTest, CompoundChangesItsGenerationAndAnswersSearchesAsOne) {
    CTestCompound* c = MakeCompound();
    EXPECT_EQ(c->GetEffectKind(), EFFECT_KIND_COMPOUND);
    // A refused change returns false and must leave the compound able to move on to 353. The
    // accepted change shows in the parts, whose types become 350, 351 and 352 in that order.
    EXPECT_FALSE(c->ChangeCompoundType(0));
    EXPECT_FALSE(c->ChangeCompoundType(203));
    EXPECT_TRUE(c->ChangeCompoundType(353));
    EXPECT_EQ(Types(c), (std::vector<int32_t>{350, 351, 352}));

    // With FIND_COMPOUND_ITSELF a match on a part's type yields the compound as a single hit, so
    // the follow-up search has nothing left. Without the flag the matching part at index 1 is
    // returned.
    EXPECT_EQ(c->FindFirstEff(351, FIND_COMPOUND_ITSELF), c);
    EXPECT_EQ(c->FindNextEff(351, FIND_COMPOUND_ITSELF), nullptr);
    EXPECT_EQ(c->FindFirstEff(351, 0), c->GetEffectAt(1));
    // The flag does not make the compound match by itself; one of its types still has to fit.
    EXPECT_EQ(c->FindFirstEff(999, FIND_COMPOUND_ITSELF), nullptr);
    // Removing unused or unlisted parts is not for a compound.
    const int32_t keep[] = {350};
    // The keep list names just 350, yet 351 and 352 must survive, because the compound needs its
    // three parts together.
    EXPECT_EQ(c->RemoveEffectsNotOfTypes(keep, 1), 0);
    EXPECT_EQ(c->RemoveInactiveEffects(), 0);
    EXPECT_EQ(c->GetEffectCount(), 3);
    // Input and output formats reach every part.
    c->SetProperty(4, FORMAT_STEREOFLOAT);
    int32_t in = 0;
    c->GetEffectAt(2)->GetProperty(4, &in);
    EXPECT_EQ(in, FORMAT_STEREOFLOAT);
    c->Release();
}

TEST_F(ChainTest, CompoundStartsAsOneEffectAndCopiesPartSettings) {
    CTestCompound* c = MakeCompound();
    TAudioEffectSettings s = PlaySettings(SCHEME_ASYNCH);
    EXPECT_EQ(c->GlobalPlayStart(&s), 0);
    // The playing flag is set on the compound and not on its parts.
    EXPECT_TRUE(c->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(c->GetEffectAt(i)->GetStateFlags() & EFFECT_GLOBAL_PLAYING) << i;
    c->GlobalPlayStop();

    CTestCompound* source = MakeCompound();
    source->GetEffectAt(0)->SetParameterValueById(0, 0.9f, false, true);
    source->GetEffectAt(1)->SetParameterValueById(0, 0.1f, false, true);
    // The flags are set by hand after the values, so the outcome does not depend on what setting a
    // parameter does to EFFECT_MODIFIED.
    source->GetEffectAt(1)->ClearStateFlags(EFFECT_MODIFIED);
    source->GetEffectAt(0)->SetStateFlags(EFFECT_MODIFIED);
    // Flag 0x1: only the parts the user changed.
    EXPECT_EQ(c->CopyEffectSettings(source, 0x1), 0);
    EXPECT_FLOAT_EQ(c->GetEffectAt(0)->GetParameterValueById(0), 0.9f);
    // Part 1 was not marked as modified, so the target keeps its 0.5 although the source holds
    // 0.1.
    EXPECT_FLOAT_EQ(c->GetEffectAt(1)->GetParameterValueById(0), 0.5f);
    // Flag 0x2: every part.
    EXPECT_EQ(c->CopyEffectSettings(source, 0x2 | 0x1), 0);
    // With both flags given, 0x2 wins: part 1 is still unmarked but its 0.1 is now copied.
    EXPECT_FLOAT_EQ(c->GetEffectAt(1)->GetParameterValueById(0), 0.1f);
    EXPECT_EQ(c->CopyEffectSettings(nullptr, 0x2), AE_ERR_NULL);
    source->Release();
    c->Release();
}
