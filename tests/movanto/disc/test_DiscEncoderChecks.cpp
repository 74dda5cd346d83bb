// What the disc host asks the export engine around its encoding: before a run whether the movies may
// be rendered smartly (the disc host state's smart bits), after its encoder dialog the module's sound.
#include "disc/DiscCommands.h"
#include "disc/DiscTypes.h"

#include "FakeEncoderModule.h"
#include "discwright.h"

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A module that answers its smart-rendering switch (parameter 22) and notes what it is asked.
class ProbedModule : public FakeModule, public IWOXParameter {
public:
    using FakeModule::FakeModule;
    // Only the parameter interface is answered here, other ids go to FakeModule. With
    // withParameters false the query fails as for a module that has no parameters, and the out
    // pointer is nulled so that no stale pointer is left.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualGUID(iid, IID_IWOXParameter)) {
            if (!withParameters) {
                *out = nullptr;
                return E_NOINTERFACE;
            }
            *out = static_cast<IWOXParameter*>(this);
            AddRef();
            return S_OK;
        }
        return FakeModule::QueryInterface(iid, out);
    }
    // IWOXParameter brings AddRef and Release slots of its own, so both are sent to FakeModule's:
    // one count serves whichever interface the caller holds.
    STDMETHODIMP_(ULONG) AddRef() override { return FakeModule::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FakeModule::Release(); }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        masks.push_back(info->vsi_ValidMask);
        info->vsi_FormatCode = moduleClass;
        return S_OK;
    }
    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size, uint32_t) override {
        // Noted before it is known whether the id can be answered, so Asked is true for a failed
        // read too: with smart at -1 the call ends in E_FAIL and the id is still in the list.
        read.push_back(id);
        if (id == PAI_ENC_SMART && smart >= 0 && value && size && *size == 4) {
            *type = 4;
            std::memcpy(value, &smart, 4);
            return S_OK;
        }
        if (id == PAI_ENC_AUDIOCODEC && value && size && *size == 4) {
            *type = 8;
            const int32_t ac3 = 4;
            std::memcpy(value, &ac3, 4);
            return S_OK;
        }
        return E_FAIL;
    }
    STDMETHODIMP SetParameter(uint32_t, uint32_t, const void*, uint32_t, uint32_t) override { return E_FAIL; }

    bool Asked(uint32_t id) const { return std::count(read.begin(), read.end(), id) > 0; }
    bool SoundChecked() const {
        // The whole mask is compared, so a request with one bit more or less is not taken for the
        // sound question.
        return std::count(masks.begin(), masks.end(), VSI_MASK_TYPE | VSI_MASK_FLAGS | VSI_MASK_AUDIO) > 0;
    }

    bool withParameters = true;
    int32_t smart = 0; // -1: the switch cannot be read
    std::vector<uint32_t> read;
    std::vector<uint32_t> masks;
};

// Modules in the order they were made. The list owns them: TearDown deletes them, and until then a
// test can read what they noted.
std::vector<ProbedModule*> g_made;
bool g_withParameters = true;
int32_t g_smart = 0;

// The factory is a plain function that gets only the module class, so the answers come through the
// globals. They are copied when the module is made and must be set before ApplyDiscType.
IWOXVideoExport* MakeProbed(uint32_t moduleClass) {
    auto* m = new ProbedModule(moduleClass);
    m->withParameters = g_withParameters;
    m->smart = g_smart;
    g_made.push_back(m);
    return static_cast<IWOXVideoExport*>(static_cast<FakeModule*>(m));
}

ProbedModule* Module() {
    return g_made.empty() ? nullptr : g_made.back();
}

class DiscEncoderChecks : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDiscTypes();
        SetDiscModuleFactory(&MakeProbed);
        g_withParameters = true;
        g_smart = 0;
    }
    void TearDown() override {
        // The host is reset while the modules still exist; deleting them first would leave it
        // holding freed ones.
        ResetDiscTypes();
        SetDiscModuleFactory(nullptr);
        for (ProbedModule* m : g_made)
            delete m;
        g_made.clear();
    }
};

TEST_F(DiscEncoderChecks, AnEncodingRunAsksWhetherTheMoviesMayBeRenderedSmartly) {
    // The edit tab case has the switch off (smart 0) and still expects the smart bit, without a
    // question to the module: the edit tab bit settles it before the switch is read.
    struct Case {
        const char* name;
        bool module;
        bool withParameters;
        int32_t smart;
        bool editTabForMode;
        int32_t result;
        bool smartPossible;
        bool switchAsked;
    } cases[] = {
        {"switch on", true, true, 1, false, 0, true, true},
        {"switch off", true, true, 0, false, 0, false, true},
        {"switch unreadable", true, true, -1, false, 0, false, true},
        {"no parameters", true, false, 1, false, 0, false, false},
        {"edit tab for a mode", true, true, 0, true, 0, true, false},
        {"no module", false, true, 1, false, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDiscTypes();
        g_withParameters = c.withParameters;
        g_smart = c.smart;
        // Type 0 gets a module, type 4 none, and then the start is refused with 1.
        ASSERT_EQ(ApplyDiscType(c.module ? 0 : 4, 0, 0), S_OK);
        ASSERT_EQ(GetDiscEncoderModule() != nullptr, c.module);
        // What an earlier run left is cleared first.
        DiscHostStateLow() = DISC_HOST_SMART_POSSIBLE | (c.editTabForMode ? DISC_HOST_EDIT_TAB_FOR_MODE : 0);
        DiscHostStateHigh() = DISC_HOST_SMART_COPY | 0x8u;
        EXPECT_EQ(CBCallFuncNr(DISC_FN_ENCODING_STARTS, nullptr), c.result);
        // A refused run is not left running: the component ends only runs that began.
        EXPECT_EQ(IsDiscEncodingRunning(), c.result == 0);
        EXPECT_EQ((DiscHostStateLow() & DISC_HOST_SMART_POSSIBLE) != 0, c.smartPossible);
        EXPECT_EQ(DiscHostStateHigh() & DISC_HOST_SMART_COPY, 0u);
        EXPECT_EQ(DiscHostStateHigh() & 0x8u, 0x8u); // the other bits stay
        EXPECT_EQ((DiscHostStateLow() & DISC_HOST_EDIT_TAB_FOR_MODE) != 0, c.editTabForMode);
        // Without a module of its own the case would look at the one made for an earlier case.
        if (c.module)
            EXPECT_EQ(Module()->Asked(PAI_ENC_SMART), c.switchAsked);
        // The smart bit travels with every conversion of the run.
        EXPECT_EQ((GetConversionFlags() & DISC_HOST_SMART_POSSIBLE) != 0, c.smartPossible);
        EXPECT_EQ(CBCallFuncNr(DISC_FN_ENCODING_ENDED, nullptr), 0);
    }
}

TEST_F(DiscEncoderChecks, TheModulesSoundIsAskedAfterEachEncoderDialogWhateverTheAnswer) {
    // ShowDiscEncoderDialog gives 0 for OK, 1 for Cancel and -1 where the type has no dialog, as
    // type 4 here.
    struct Case {
        int32_t type;
        INT_PTR answer;
        int result;
        bool dialog;
        bool codecAsked; // only the MPEG module's codec is read
    } cases[] = {
        {0, IDOK, 0, true, true},  {0, IDCANCEL, 1, true, true},   {12, IDOK, 0, true, true},
        {8, IDOK, 0, true, false}, {13, IDCANCEL, 1, true, false}, {4, IDOK, -1, false, false},
    };
    INT_PTR answer = IDOK;
    int dialogs = 0;
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        ++dialogs;
        return static_cast<int>(answer);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(ApplyDiscType(c.type, 0, 0), S_OK);
        // Type 4 makes no module, so this is still an earlier case's; with its notes cleared
        // below, a question to it would show.
        ProbedModule* module = Module();
        ASSERT_NE(module, nullptr);
        module->masks.clear();
        module->read.clear();
        answer = c.answer;
        const int before = dialogs;
        EXPECT_EQ(ShowDiscEncoderDialog(), c.result);
        EXPECT_EQ(dialogs - before, c.dialog ? 1 : 0);
        EXPECT_EQ(module->SoundChecked(), c.dialog);
        EXPECT_EQ(module->Asked(PAI_ENC_AUDIOCODEC), c.codecAsked);
    }
    // The hook refers to answer and dialogs on this test's stack, so it must be gone before they
    // are.
    win32::SetAnswerHook(previous);
}

} // namespace
