// The host object handed to the outside modules: its interfaces, the video properties with and
// without an arrangement, the parameter table's types and sizes, requesters refused before any UI
// and the module log channels.
#include "Formate/ModuleHost.h"

#include "ExportFixture.h"
#include "model/SearchServices.h"

#include "VideoStandardForTests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The tests that call this release the pointer at their end. The query's HRESULT is dropped, so p
// starts as null and a failed query shows as a null result.
IWOXParameter* Parameters() {
    void* p = nullptr;
    GetHostCommObject()->QueryInterface(IID_IWOXParameter, &p);
    return static_cast<IWOXParameter*>(p);
}

// The request bits for the fields these tests look at. GetVideoProperties fills a field only when
// its bit is set in the record's request, so a test that reads a field has to ask for it first.
constexpr uint32_t kAllFields = HVP_SIZE | HVP_FRAME_RATE | HVP_ASPECT | HVP_RESERVED32 | HVP_LARGE_VIDEO |
                                HVP_RESERVED56 | HVP_STANDARD | HVP_SAMPLE_RATE | HVP_CHANNELS;

} // namespace

TEST(ModuleHost, AnswersItsThreeInterfacesAndOnlyCounts) {
    IWOXHostComm* host = GetHostCommObject();
    const IID* known[] = {&IID_IUnknown, &IID_IWOXHostComm, &IID_IWOXParameter, &IID_IWOXLogDelegator};
    // Releasing through IUnknown works for each answer, because every COM interface begins with
    // the three IUnknown methods. It also gives back the reference the query added.
    for (const IID* iid : known) {
        void* p = nullptr;
        EXPECT_EQ(host->QueryInterface(*iid, &p), S_OK);
        EXPECT_NE(p, nullptr);
        static_cast<IUnknown*>(p)->Release();
    }
    // A non-null marker, so the null check below proves that a refused query clears the caller's
    // pointer instead of leaving it as it was.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(host->QueryInterface(IID_IWOXVideoExport, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(host->QueryInterface(IID_IWOXHostComm, nullptr), E_POINTER);
    // Releasing below zero destroys nothing: the object still answers.
    for (int i = 0; i < 3; ++i)
        host->Release();
    EXPECT_EQ(host->GetHostObject(2, &p), S_OK);
    EXPECT_EQ(p, nullptr);
    // The marker 7 must survive: index 9 answers S_OK without writing to the pointer. A caller
    // therefore can't take S_OK as proof of an object and has to set its pointer beforehand.
    p = reinterpret_cast<void*>(7);
    EXPECT_EQ(host->GetHostObject(9, &p), S_OK);
    EXPECT_EQ(p, reinterpret_cast<void*>(7));
    // A missing out pointer is E_FAIL here, while QueryInterface answers E_POINTER for the same
    // mistake.
    EXPECT_EQ(host->GetHostObject(1, nullptr), E_FAIL);
}

TEST(ModuleHost, VideoPropertiesWithoutAnOpenArrangementAreTheStandardsDefaults) {
    IWOXHostComm* host = GetHostCommObject();
    HostVideoProperties wrong;
    // The size field is the record's layout check: 60 is refused before anything is filled. The
    // other records in these tests keep the size they were constructed with and are accepted.
    wrong.size = 60;
    EXPECT_EQ(host->GetVideoProperties(nullptr, &wrong), E_FAIL);
    EXPECT_EQ(host->GetVideoProperties(nullptr, nullptr), E_FAIL);

    struct Case {
        int32_t standard; // 1 NTSC, 0 PAL
        // Null means that no arrangement was named and gives S_OK. A pointer that is not an open
        // arrangement gives S_FALSE, yet the same default values are filled in.
        const void* arrangement;
        HRESULT answer;
        int32_t height, tv;
        double rate;
    };
    // Only the address of this int matters. Reading a ProjektInfo through it would run past its
    // end, so the host has to recognise the pointer as foreign without using what it points to.
    int notAnArrangement = 0;
    const Case cases[] = {
        {0, nullptr, S_OK, 576, 1, 25.0},
        {1, nullptr, S_OK, 480, 2, 29.97},
        {0, &notAnArrangement, S_FALSE, 576, 1, 25.0},
        {1, &notAnArrangement, S_FALSE, 480, 2, 29.97},
    };
    for (const Case& k : cases) {
        // The standard is a program-wide setting that outlives the test, which is why it is put
        // back to 0 after the loop.
        UseVideoStandardForTest(k.standard);
        HostVideoProperties p;
        p.request = kAllFields;
        // Loaded with 99 so that the zeros expected below show that the host wrote both fields.
        p.reserved32 = p.reserved56 = 99;
        EXPECT_EQ(host->GetVideoProperties(k.arrangement, &p), k.answer);
        EXPECT_EQ(p.width, 720);
        EXPECT_EQ(p.height, k.height);
        // The reported code differs from the setting: setting 0 (PAL) is reported as 1 and setting
        // 1 (NTSC) as 2. The code 0 is left for sizes of no standard.
        EXPECT_EQ(p.standard, k.tv);
        EXPECT_DOUBLE_EQ(p.frameRate, k.rate);
        // This is the aspect of the shown picture, not width by height: 720 / 576 would be 1.25
        // and 720 / 480 would be 1.5, but both standards report 4:3.
        EXPECT_DOUBLE_EQ(p.aspectRatio, 4.0 / 3.0);
        EXPECT_EQ(p.channels, 2);
        EXPECT_EQ(p.reserved32, 0);
        EXPECT_EQ(p.reserved56, 0);
    }
    UseVideoStandardForTest(0);
    // Fields whose bit is not requested stay as they were.
    HostVideoProperties p;
    // Only the channel count is requested, so the odd values put into width and frame rate below
    // must come back unchanged.
    p.request = HVP_CHANNELS;
    p.width = -5;
    p.frameRate = -1.0;
    EXPECT_EQ(host->GetVideoProperties(nullptr, &p), S_OK);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.width, -5);
    EXPECT_DOUBLE_EQ(p.frameRate, -1.0);
}

// Google Test does not allow TEST and TEST_F under one suite name, so the tests that need the
// export fixture get a class of their own.
class ModuleHostArrangement : public exporttest::ExportTest {};

TEST_F(ModuleHostArrangement, AnOpenArrangementGivesItsOwnValues) {
    ProjektInfo* a = Arrangement(50.0);
    ASSERT_NE(a, nullptr);
    a->pi_Res[0] = 1280;
    a->pi_Res[1] = 720;
    a->pi_AspectRatio = 16.0 / 9.0;
    void* current = nullptr;
    // Index 1 is the current arrangement, the same pointer the fixture made, so a module can pass
    // it straight on to GetVideoProperties.
    EXPECT_EQ(GetHostCommObject()->GetHostObject(1, &current), S_OK);
    EXPECT_EQ(current, a);
    // A size of no television standard reports the program's standard.
    for (int32_t standard : {0, 1}) {
        // 1280 x 720 belongs to neither standard, so the reported code follows the setting: 0
        // gives 1 and 1 gives 2. The other fields come from the arrangement and must not change
        // with it.
        UseVideoStandardForTest(standard);
        HostVideoProperties p;
        p.request = kAllFields;
        EXPECT_EQ(GetHostCommObject()->GetVideoProperties(a, &p), S_OK);
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 720);
        EXPECT_DOUBLE_EQ(p.frameRate, 50.0);
        EXPECT_DOUBLE_EQ(p.aspectRatio, 16.0 / 9.0);
        EXPECT_EQ(p.sampleRate, 44100);
        EXPECT_EQ(p.standard, standard == 1 ? 2 : 1);
    }
    // The setting is PAL again while the size becomes 720 x 480. The expected 2 shows that a size
    // which fits a standard wins over the program's setting.
    UseVideoStandardForTest(0);
    a->pi_Res[0] = 720;
    a->pi_Res[1] = 480;
    HostVideoProperties p;
    p.request = HVP_STANDARD;
    EXPECT_EQ(GetHostCommObject()->GetVideoProperties(a, &p), S_OK);
    EXPECT_EQ(p.standard, 2);
}

// The third number is the answer: 1 for PAL sizes, 2 for NTSC sizes, 0 for neither. Width and
// height count together: 352 x 288 is a PAL size, but 720 x 288 is none.
TEST(ModuleHost, TelevisionStandardSizes) {
    const int32_t cases[][3] = {{352, 288, 1}, {352, 240, 2}, {480, 576, 1}, {704, 480, 2}, {720, 576, 1},
                                {720, 480, 2}, {1440, 1152, 1}, {1920, 1088, 2}, {1920, 1080, 0}, {1280, 720, 0},
                                {720, 288, 0}, {0, 0, 0}};
    for (const auto& k : cases)
        EXPECT_EQ(IsVideoStandardSize(k[0], k[1]), k[2]) << k[0] << "x" << k[1];
}

TEST(ModuleHost, ParametersCheckTypeAndSize) {
    IWOXParameter* params = Parameters();
    ASSERT_NE(params, nullptr);
    uint32_t type = 0, size = 0;
    // Both the type and the size pointer are required, even for a mere size query without a
    // buffer.
    EXPECT_EQ(params->GetParameter(2, nullptr, nullptr, &size, 0), E_INVALIDARG);
    EXPECT_EQ(params->GetParameter(2, &type, nullptr, nullptr, 0), E_INVALIDARG);

    // A text: the size query, too small a buffer (told the size it needs), then the text.
    ASSERT_EQ(params->GetParameter(2, &type, nullptr, &size, 0), S_OK);
    EXPECT_EQ(type, HOST_PARAM_TEXT);
    ASSERT_GE(size, 1u);
    const uint32_t needed = size;
    // Filled with 0x7f so that the check after the refused call can tell an untouched buffer from
    // a partly written one.
    std::string text(needed, '\x7f');
    // An empty text needs one byte for its terminator, and then there is no smaller buffer worth
    // trying.
    if (needed > 1) {
        uint32_t small = needed - 1;
        EXPECT_EQ(params->GetParameter(2, &type, text.data(), &small, 0), E_INVALIDARG);
        EXPECT_EQ(small, needed);
        EXPECT_EQ(text[0], '\x7f');
    }
    // The type is checked as well as the size: a buffer of the full length is still refused when
    // the caller names another type.
    uint32_t wrongType = HOST_PARAM_WORDS, full = needed;
    EXPECT_EQ(params->GetParameter(2, &wrongType, text.data(), &full, 0), E_INVALIDARG);
    EXPECT_EQ(params->GetParameter(2, &type, text.data(), &full, 0), S_OK);
    // The size counts the terminating zero, so a text of three characters reports 4.
    EXPECT_EQ(std::strlen(text.c_str()) + 1, needed);

    // The fixed values.
    uint32_t words[4] = {};
    type = HOST_PARAM_WORDS;
    size = 16;
    EXPECT_EQ(params->GetParameter(5, &type, words, &size, 0), S_OK);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    // Parameter 5 is a block of four 32-bit words. Room for three of them is refused, although the
    // test reads only the first two.
    size = 12;
    EXPECT_EQ(params->GetParameter(5, &type, words, &size, 0), E_INVALIDARG);
    // Starting at 0xFF makes the range check meaningful: had nothing been written, 255 would fail
    // the limit of 5.
    uint8_t level[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    type = HOST_PARAM_BYTE;
    size = 4;
    EXPECT_EQ(params->GetParameter(6, &type, level, &size, 0), S_OK);
    EXPECT_LE(level[0], 5);

    // Export type codes.
    struct Code {
        uint8_t code;
        HRESULT answer;
    };
    // The code goes in through the value buffer, which makes this a question rather than a plain
    // read. S_OK and S_FALSE both belong to codes inside the range, while 0 and 28 lie outside it
    // and fail.
    const Code codes[] = {{0, E_FAIL}, {1, S_OK}, {3, S_FALSE}, {26, S_OK}, {27, S_FALSE}, {28, E_FAIL}};
    for (const Code& k : codes) {
        uint8_t value[4] = {k.code, 0, 0, 0};
        type = HOST_PARAM_RECORD;
        size = 4;
        EXPECT_EQ(params->GetParameter(28, &type, value, &size, 0), k.answer) << int(k.code);
    }

    // The ids without a value.
    for (uint32_t id : {0u, 15u, 16u, 43u, 1000u}) {
        type = 0;
        size = 0;
        EXPECT_EQ(params->GetParameter(id, &type, nullptr, &size, 0), E_INVALIDARG) << id;
        EXPECT_EQ(params->SetParameter(id, 0, nullptr, 0, 0), E_INVALIDARG) << id;
    }
    // Parameter 4 is told apart from the ids without a value: it answers E_NOTIMPL where they
    // answer E_INVALIDARG.
    EXPECT_EQ(params->GetParameter(4, &type, nullptr, &size, 0), E_NOTIMPL);
    params->Release();
}

TEST(ModuleHost, PathParametersNeverOverrunTheCallersBuffer) {
    IWOXParameter* params = Parameters();
    for (uint32_t id : {38u, 39u, 40u, 41u, 42u, 44u}) {
        uint32_t type = HOST_PARAM_TEXT, size = 0;
        const HRESULT query = params->GetParameter(id, &type, nullptr, &size, 0);
        // Whether a path exists depends on the machine and the run, so E_FAIL skips the id instead
        // of failing the test.
        if (query == E_FAIL) // no such path in this run
            continue;
        ASSERT_EQ(query, S_OK) << id;
        // The call is told of one byte only. The 'x' has to survive, since a text that does not
        // fit must not be cut short into the buffer.
        char tiny[2] = {'x', 'y'};
        uint32_t small = 1;
        type = HOST_PARAM_TEXT;
        if (size > 1) {
            EXPECT_EQ(params->GetParameter(id, &type, tiny, &small, 0), E_INVALIDARG) << id;
            EXPECT_EQ(small, size) << id;
            EXPECT_EQ(tiny[0], 'x') << id;
        }
    }
    params->Release();
}

TEST(ModuleHost, BadRequestersAreRefusedBeforeAnyWindow) {
    IWOXParameter* params = Parameters();
    struct Case {
        uint32_t flags;
        const char* key;
        const char* checkText;
        uint32_t recordSize;
        uint32_t paramSize;
        uint32_t type;
    };
    // The first row gives both texts and is still refused, because a remembered answer and a check
    // box exclude each other. The next rows show that a remembered request needs a key that is not
    // empty and a check box needs a text. The last row fails on its type alone, 5 instead of 10.
    const Case cases[] = {
        {HOST_REQUEST_REMEMBERED | HOST_REQUEST_CHECKBOX, "k", "t", sizeof(HostRequest), sizeof(HostRequest), 10},
        {HOST_REQUEST_REMEMBERED, nullptr, "t", sizeof(HostRequest), sizeof(HostRequest), 10},
        {HOST_REQUEST_REMEMBERED, "", nullptr, sizeof(HostRequest), sizeof(HostRequest), 10},
        {HOST_REQUEST_CHECKBOX, "k", "", sizeof(HostRequest), sizeof(HostRequest), 10},
        // The old 40-byte record with 4-byte text fields.
        {0, nullptr, nullptr, 40, 40, 10},
        {0, nullptr, nullptr, 40, sizeof(HostRequest), 10},
        {0, nullptr, nullptr, sizeof(HostRequest), sizeof(HostRequest), 5},
    };
    for (const Case& k : cases) {
        HostRequest r;
        r.size = k.recordSize;
        r.flags = k.flags;
        r.message = "m";
        r.rememberKey = k.key;
        r.checkText = k.checkText;
        // The size is stated twice, in the record and in the call, and both must be right: one row
        // passes the full size to the call but 40 in the record.
        uint32_t type = k.type, size = k.paramSize;
        EXPECT_EQ(params->GetParameter(14, &type, &r, &size, 0), E_INVALIDARG) << k.flags;
        EXPECT_EQ(params->SetParameter(14, k.type, &r, k.paramSize, 0), E_INVALIDARG) << k.flags;
        // The test never sets chosen, so -1 is the value from construction and shows that neither
        // call recorded an answer.
        EXPECT_EQ(r.chosen, -1);
    }
    params->Release();
}

TEST(ModuleHost, LogLinesHelpAndUsageRequireTheirValues) {
    IWOXParameter* params = Parameters();
    const char line[] = "a module's line";
    // sizeof counts the terminating zero, so the size passed covers the whole text. The three
    // calls below each spoil one thing: the type, the pointer, then the size.
    EXPECT_EQ(params->SetParameter(8, HOST_PARAM_TEXT, line, sizeof line, 0), S_OK);
    EXPECT_EQ(params->SetParameter(8, HOST_PARAM_WORDS, line, sizeof line, 0), E_FAIL);
    EXPECT_EQ(params->SetParameter(8, HOST_PARAM_TEXT, nullptr, 4, 0), E_FAIL);
    EXPECT_EQ(params->SetParameter(8, HOST_PARAM_TEXT, line, 0, 0), E_FAIL);
    EXPECT_EQ(params->SetParameter(13, HOST_PARAM_TEXT, nullptr, 1, 0), E_FAIL);
    const uint32_t otherTopic = 7;
    // A well-formed record with a topic that is not served gives S_FALSE, while the wrong type is
    // an error. A module can thus tell an unserved topic from a bad call.
    EXPECT_EQ(params->SetParameter(31, HOST_PARAM_RECORD, &otherTopic, 4, 0), S_FALSE);
    EXPECT_EQ(params->SetParameter(31, HOST_PARAM_TEXT, &otherTopic, 4, 0), E_FAIL);
    params->Release();

    void* p = nullptr;
    GetHostCommObject()->QueryInterface(IID_IWOXLogDelegator, &p);
    auto* log = static_cast<IWOXLogDelegator*>(p);
    // Channels 1 and 2 are accepted whatever the BOOL says. Channel 3 and a null text are refused.
    EXPECT_EQ(log->LogForModule(1, TRUE, "x"), S_OK);
    EXPECT_EQ(log->LogForModule(2, FALSE, "x"), S_OK);
    EXPECT_EQ(log->LogForModule(3, FALSE, "x"), E_FAIL);
    EXPECT_EQ(log->LogForModule(1, FALSE, nullptr), E_FAIL);
    log->Release();
}
