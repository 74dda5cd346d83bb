// The conversion callbacks' checks, the result codes the component gets and the progress object.
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "disc/DiscTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(DiscConversion, ResultsAreMappedToTheComponentsCodes) {
    struct Case {
        HRESULT hr;
        int32_t code;
    } cases[] = {{S_OK, 0},
                 {E_ABORT, 4},
                 {static_cast<HRESULT>(0x80040006L), 4},
                 {static_cast<HRESULT>(0x80040009L), 10},
                 {E_FAIL, 1},
                 {static_cast<HRESULT>(0x80040007L), 1},
                 {S_FALSE, 1},
                 {7, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(MapResultForComponent(c.hr), c.code) << std::hex << c.hr;
}

struct Answers {
    std::vector<int32_t> percents;
    int32_t answer = 0;
};

int32_t Progress(int32_t percent, void* user) {
    auto* a = static_cast<Answers*>(user);
    a->percents.push_back(percent);
    return a->answer;
}

TEST(DiscConversion, ProgressReachesTheComponentAndItsAnswerStopsTheExport) {
    CDiscBurnerUI ui;
    Answers answers;
    const TProgressParms parms{sizeof(TProgressParms), &Progress, nullptr, &answers};
    ui.Attach(&parms);
    ui.OpenProgress("", nullptr, 0); // 0 to 1000
    ui.SetProgress(250);
    ui.SetProgress(-250); // a step
    ui.SetProgress(5000); // beyond the end: the end
    EXPECT_EQ(answers.percents, (std::vector<int32_t>{25, 50, 100}));
    EXPECT_EQ(ui.CheckContinue(), S_OK);

    // Relative steps with a factor carry their fraction.
    ui.OpenProgress("", nullptr, 0);
    double factor = 0.5;
    ASSERT_EQ(ui.SetMode(0x20, &factor, 8), S_OK);
    ui.SetProgress(-3);
    ui.SetProgress(-3);
    EXPECT_EQ(ui.Position(), 3);
    EXPECT_EQ(ui.SetMode(0x20, &factor, 4), E_INVALIDARG);

    struct Case {
        int32_t answer;
        HRESULT abort;
    } cases[] = {{1, static_cast<HRESULT>(0x80040006L)},
                 {3, static_cast<HRESULT>(0x80040007L)},
                 {2, E_FAIL},
                 {0, S_OK}};
    for (const Case& c : cases) {
        ui.OpenProgress("", nullptr, 0);
        answers.answer = c.answer;
        ui.SetProgress(10);
        EXPECT_EQ(ui.CheckContinue(), c.abort) << c.answer;
    }
    ui.Detach();
    answers.percents.clear();
    EXPECT_EQ(ui.SetProgress(10), S_OK);
    EXPECT_TRUE(answers.percents.empty());
}

TEST(DiscConversion, BadRecordsAreRefusedAndNothingIsWritten) {
    ResetDiscTypes();
    EXPECT_EQ(CBConvertMovie(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    auto info = std::make_unique<TConvertInfo>();
    std::memset(info.get(), 0x33, sizeof *info);
    info->cbSize = sizeof(TConvertInfo) - 8;
    const auto before = *info;
    EXPECT_EQ(CBConvertMovie(nullptr, 0, info.get(), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(std::memcmp(&before, info.get(), sizeof before), 0);
    EXPECT_EQ(CBConvertVideofile("x.mpg", 0, info.get(), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(std::memcmp(&before, info.get(), sizeof before), 0);
    // A record of the right size for a movie that is no open arrangement: refused, not converted.
    std::memset(info.get(), 0, sizeof *info);
    info->cbSize = sizeof(TConvertInfo);
    info->fileName = "out.mpg";
    int dummy = 0;
    EXPECT_EQ(CBConvertMovie(&dummy, 0, info.get(), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(info->flags & 1u, 0u);
    EXPECT_EQ(info->sizeValid, 0u);
}

TEST(DiscConversion, TheBufferedConversionIsOfferedOnlyWithItsSetting) {
    for (int setting : {0, -3, 1}) {
        DiscMakerCallbackTable table{};
        FillDiscMakerCallbackTable(&table, setting > 0 ? setting : 0);
        EXPECT_EQ(table.slots[48 - 1] != nullptr, setting > 0) << setting;
    }
    TConvertInfoBuf buffer{};
    buffer.cbSize = 20;
    EXPECT_EQ(CBConvertMovieBuf(nullptr, 0, &buffer, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(CBConvertMovieBuf(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    buffer.cbSize = sizeof buffer;
    buffer.size = 77;
    EXPECT_EQ(CBConvertMovieBuf(nullptr, 0, &buffer, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(buffer.size, 77); // nothing written on failure
}

} // namespace
