// The conversion callbacks' checks, the result codes the component gets and the progress object.
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "disc/DiscTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the border between a conversion and the component. Results leave as small codes, while
// progress and stream data leave through the component's functions, whose integer answer decides
// whether work goes on: 0 continues, anything else stops it. Answers and Pushed play the
// component's side: they record what arrives and hold the answer to give, and the callbacks reach
// them through the user pointer. The conversion entries are tested for refusal only, with the
// records they are handed staying as they were.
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
    // Only S_OK becomes 0. S_FALSE and 7 are success values by their sign, yet they are reported
    // as 1 like a plain failure.
    for (const Case& c : cases)
        EXPECT_EQ(MapResultForComponent(c.hr), c.code) << std::hex << c.hr;
}

struct Answers {
    std::vector<int32_t> percents;
    int32_t answer = 0;
};

// The answer is read at the time of the call, so a test can change it between two steps without
// attaching again.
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
    // On a range of 1000, 250 gives 25 percent, the step of 250 leads to 500 and 50 percent, and
    // 5000 is held at 1000, giving 100.
    EXPECT_EQ(answers.percents, (std::vector<int32_t>{25, 50, 100}));
    EXPECT_EQ(ui.CheckContinue(), S_OK);

    // Relative steps with a factor carry their fraction.
    ui.OpenProgress("", nullptr, 0);
    // Each step of 3 counts as 1.5, so two of them reach 3. Dropping the fraction at each step
    // would end at 2.
    double factor = 0.5;
    ASSERT_EQ(ui.SetMode(0x20, &factor, 8), S_OK);
    ui.SetProgress(-3);
    ui.SetProgress(-3);
    EXPECT_EQ(ui.Position(), 3);
    // The size must be that of the double, 8 bytes; 4 is refused.
    EXPECT_EQ(ui.SetMode(0x20, &factor, 4), E_INVALIDARG);

    // The abort codes go on through MapResultForComponent: answer 1 ends as code 4, answers 2 and
    // 3 as code 1. The row with 0 comes last, right after an abort, so it also shows that a new
    // progress run does not inherit the old stop.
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
    // Emptied so that a call made after Detach would show up as a new entry.
    answers.percents.clear();
    EXPECT_EQ(ui.SetProgress(10), S_OK);
    EXPECT_TRUE(answers.percents.empty());
}

TEST(DiscConversion, BadRecordsAreRefusedAndNothingIsWritten) {
    ResetDiscTypes();
    EXPECT_EQ(CBConvertMovie(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    auto info = std::make_unique<TConvertInfo>();
    // A fill that is not zero makes a stray write visible, even one that only clears a field. The
    // whole record is compared with its copy after each refused call.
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
    // Its address serves as a movie pointer that is not null but matches no open arrangement.
    int dummy = 0;
    EXPECT_EQ(CBConvertMovie(&dummy, 0, info.get(), nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(info->flags & 1u, 0u);
    EXPECT_EQ(info->sizeValid, 0u);
}

TEST(DiscConversion, TheBufferedConversionIsOfferedOnlyWithItsSetting) {
    for (int setting : {0, -3, 1}) {
        // Slots are numbered from 1 and the array from 0, hence 48 - 1. A negative setting is
        // turned into 0 before the call, so the table is filled with 0 twice and with 1 once.
        DiscMakerCallbackTable table{};
        FillDiscMakerCallbackTable(&table, setting > 0 ? setting : 0);
        EXPECT_EQ(table.slots[48 - 1] != nullptr, setting > 0) << setting;
    }
    TConvertInfoBuf buffer{};
    buffer.cbSize = 20;
    EXPECT_EQ(CBConvertMovieBuf(nullptr, 0, &buffer, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(CBConvertMovieBuf(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    // Now the record size is right and the null movie is the reason for the refusal; 77 is a
    // marker that must survive it.
    buffer.cbSize = sizeof buffer;
    buffer.size = 77;
    EXPECT_EQ(CBConvertMovieBuf(nullptr, 0, &buffer, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(buffer.size, 77); // nothing written on failure
}

// The produced files as the component reads them back: entry after entry, a bare name standing in
// the folder of the entry before it.
std::vector<std::string> Entries(const TConvertInfo& info) {
    std::vector<std::string> out;
    // Steps over each name and its zero byte and stops at an empty entry. For "ab", "c" and the
    // closing zero, at takes the values 0, 3 and 5.
    for (size_t at = 0; info.destinationFiles[at]; at += out.back().size() + 1)
        out.emplace_back(info.destinationFiles + at);
    return out;
}

TEST(DiscConversion, TheProducedFilesAreNamedInTheDestinationBuffer) {
    auto info = std::make_unique<TConvertInfo>();
    info->cbSize = sizeof(TConvertInfo);
    // A name is compared with the entry just before it, not with the first: /e/b.mpg changes
    // folder and is written in full, then c.mpg stands bare in /e.
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> entries;
    } cases[] = {
        {{"/d/t/title.mpg", "/d/t/title_001.mpg", "/d/t/title_002.mpg"},
         {"/d/t/title.mpg", "title_001.mpg", "title_002.mpg"}},
        {{"/d/t/a.mpg", "/e/b.mpg", "/e/c.mpg"}, {"/d/t/a.mpg", "/e/b.mpg", "c.mpg"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Without leftover zeros in the buffer, the closing zero byte has to come from the
        // function. For the empty list it must be the very first byte.
        std::memset(info->destinationFiles, 0x55, sizeof info->destinationFiles);
        ASSERT_EQ(FillDestinationFiles(c.names, info.get()), S_OK);
        EXPECT_EQ(Entries(*info), c.entries);
    }
    // Entries with their zero bytes up to 2047 bytes fit (the closing zero byte is the 2048th);
    // 2048 do not, and an empty name is refused: the buffer is then empty.
    for (size_t total : {2047u, 2048u}) {
        // For 2047 this is 3 characters of folder, 2041 letters and a zero byte, 2045 in all; the
        // second entry adds 2.
        const std::string first = "/f/" + std::string(total - 4 - 2, 'a'); // with its zero byte: total - 2
        const std::vector<std::string> names{first, "/f/b"};                  // "b" and its zero byte: 2
        EXPECT_EQ(FillDestinationFiles(names, info.get()), total == 2047 ? S_OK : E_FAIL) << total;
        EXPECT_EQ(Entries(*info).size(), total == 2047 ? 2u : 0u);
    }
    // A path ending in a slash has no file name. The valid first entry is dropped with it, so the
    // component never sees a partial list.
    EXPECT_EQ(FillDestinationFiles({"/f/a.mpg", "/f/"}, info.get()), E_FAIL);
    EXPECT_EQ(info->destinationFiles[0], 0);
    EXPECT_EQ(FillDestinationFileBuffer(nullptr, info.get()), E_FAIL);
}

struct Pushed {
    std::vector<uint8_t> bytes;
    int32_t answer = 0;
};

// Stores the block before answering, so a block that is answered with a stop is recorded as well.
int32_t TakeData(const void* data, uint32_t size, void* user) {
    auto* p = static_cast<Pushed*>(user);
    const auto* b = static_cast<const uint8_t*>(data);
    p->bytes.insert(p->bytes.end(), b, b + size);
    return p->answer;
}

TEST(DiscConversion, TheDataSinkHandsTheStreamToTheComponentsFunction) {
    CDiscwrightDataSink sink;
    const uint8_t block[3] = {1, 2, 3};
    EXPECT_EQ(sink.PushData(block, 3, 0), E_FAIL); // not armed
    Pushed pushed;
    ASSERT_EQ(sink.Init(&TakeData, &pushed, 1), S_OK);
    EXPECT_EQ(sink.PushData(block, 3, 0), S_OK);
    EXPECT_TRUE(sink.Pushed());
    // An answer other than 0 makes PushData fail, although the two bytes have already been handed
    // over and appear in the list.
    pushed.answer = 7;
    EXPECT_EQ(sink.PushData(block, 2, 0), E_FAIL);
    EXPECT_EQ(pushed.bytes, (std::vector<uint8_t>{1, 2, 3, 1, 2}));
    // Setting a null function disarms the sink again, and pushing fails as it did before the first
    // Init.
    sink.Init(nullptr, nullptr, 1);
    EXPECT_EQ(sink.PushData(block, 3, 0), E_FAIL);
    EXPECT_EQ(AttachDataSinkToExporter(nullptr, &sink), E_FAIL);
}

} // namespace
