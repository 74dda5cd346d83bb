// The engine's questions to an exporter before an export: whether it smart-renders the movie (only
// when its smart rendering is on; one movie, or every open movie the disc would take) and its
// sound codec, which a failing MPEG module answers by ending the export before anything is written.
#include "ExportFixture.h"

#include <map>

using exporttest::ExportTest;
using exporttest::MockExporter;

namespace {

// The mock with the parameter and compressed-frame interfaces, each optional; records the groups
// of every GetExportInfo and the parameters asked.
class ParameterExporter : public MockExporter, public IWOXParameter, public IWOXCompressedVideoExport {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (hasParameter && IsEqualGUID(iid, IID_IWOXParameter)) {
            *out = static_cast<IWOXParameter*>(this);
        } else if (hasCompressed && IsEqualGUID(iid, IID_IWOXCompressedVideoExport)) {
            *out = static_cast<IWOXCompressedVideoExport*>(this);
        } else {
            return MockExporter::QueryInterface(iid, out);
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return MockExporter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return MockExporter::Release(); }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* out, SettingsBlob* blob) override {
        groups.push_back(out->vsi_ValidMask);
        if (FAILED(infoResult))
            return infoResult;
        return MockExporter::GetExportInfo(out, blob);
    }
    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size, uint32_t) override {
        asked.push_back(id);
        const auto it = parameters.find(id);
        if (it == parameters.end() || !type || !size || *size != 4)
            return E_FAIL;
        std::memcpy(value, &it->second, 4);
        return S_OK;
    }
    STDMETHODIMP SetParameter(uint32_t, uint32_t, const void*, uint32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP WriteCompressedFrames(CompressedFrameRequest*, uint32_t*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckSource(IUnknown*, uint32_t) override { return HRESULT(0x40002); }
    STDMETHODIMP SetDvReference(uint32_t, uintptr_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP ClearDvReference() override { return S_OK; }

    size_t Planned() const { // the single-project checks that reached the exporter
        size_t n = 0;
        for (uint32_t g : groups)
            n += g == 0x27Fu;
        return n;
    }

    bool hasParameter = true, hasCompressed = true;
    HRESULT infoResult = S_OK;
    std::map<uint32_t, int32_t> parameters;
    std::vector<uint32_t> groups, asked;
};

} // namespace

TEST_F(ExportTest, SmartRenderCheckOnlyWhenTheExporterSmartRenders) {
    ProjektInfo* a = ToneMovie("synth 0.4 sine 440");
    ASSERT_NE(a, nullptr);
    const struct {
        const char* name;
        bool parameter, compressed;
        std::map<uint32_t, int32_t> parameters;
        HRESULT result;
        bool checked;
        size_t planned;
    } cases[] = {
        {"no parameter interface", false, true, {}, S_OK, false, 0},
        {"smart rendering unreadable", true, true, {}, S_OK, false, 0},
        {"smart rendering off", true, true, {{PAI_ENC_SMART, 0}}, S_OK, false, 0},
        {"smart rendering on", true, true, {{PAI_ENC_SMART, 1}}, S_OK, true, 1},
        // The one project's plan fails and is logged; the check itself ran.
        {"no compressed frames", true, false, {{PAI_ENC_SMART, 1}}, S_OK, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterExporter exporter;
        exporter.hasParameter = c.parameter;
        exporter.hasCompressed = c.compressed;
        exporter.parameters = c.parameters;
        exporter.SetVideo(720, 576, 25.0);
        bool checked = true, copy = true;
        EXPECT_EQ(CExportEngine::CheckProjectSmartRenderMode(a, &exporter, &checked, &copy, false), c.result);
        EXPECT_EQ(checked, c.checked);
        EXPECT_FALSE(copy) << "no question without a GOP copy of AC3 sound";
        EXPECT_EQ(exporter.Planned(), c.planned);
        EXPECT_EQ(exporter.refs, 1u) << "every interface asked is released";
    }
    bool checked = true, copy = true;
    EXPECT_EQ(CExportEngine::CheckProjectSmartRenderMode(a, nullptr, &checked, &copy, false), E_FAIL);
    EXPECT_FALSE(checked);
}

// Without a project (or for all) every shown movie with content is planned, except one the disc
// excludes; one without objects or not shown is not.
TEST_F(ExportTest, SmartRenderCheckOfEveryUsedMovie) {
    ProjektInfo* first = ToneMovie("synth 0.4 sine 440");
    ASSERT_NE(first, nullptr);
    ProjektInfo* second = Arrangement();
    ASSERT_NE(Place(second, Sox("b.wav", 2, "synth 0.3 sine 660"), 0, 0), nullptr);
    ProjektInfo* empty = Arrangement();
    ProjektInfo* hidden = Arrangement();
    ASSERT_NE(Place(hidden, Sox("c.wav", 2, "synth 0.3 sine 880"), 0, 0), nullptr);
    int view = 0;
    first->pi_View = second->pi_View = empty->pi_View = &view;
    const struct {
        uint32_t secondState;
        ProjektInfo* project;
        bool all;
        size_t planned;
    } cases[] = {
        {0, nullptr, false, 2},
        {0, first, true, 2},
        {0, empty, false, 1}, // the given project alone, even without content
        {0x200u, nullptr, false, 1},
    };
    for (const auto& c : cases) {
        second->pi_StateFlags = (second->pi_StateFlags & ~0x200u) | c.secondState;
        ParameterExporter exporter;
        exporter.parameters = {{PAI_ENC_SMART, 1}};
        exporter.SetVideo(720, 576, 25.0);
        bool checked = false, copy = true;
        EXPECT_EQ(CExportEngine::CheckProjectSmartRenderMode(c.project, &exporter, &checked, &copy, c.all),
                  S_OK);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(copy);
        EXPECT_EQ(exporter.Planned(), c.planned) << c.secondState << " " << c.all;
    }
    // Planning the movie alone: nothing of it is taken over from an MPEG source.
    ParameterExporter exporter;
    exporter.SetVideo(720, 576, 25.0);
    bool smart = true, dp4 = true;
    EXPECT_EQ(CExportEngine::CheckProjectSmartRenderModeForOne(first, &exporter, &smart, &dp4, false), S_OK);
    EXPECT_FALSE(smart);
    EXPECT_FALSE(dp4);
    exporter.infoResult = E_UNEXPECTED;
    EXPECT_EQ(CExportEngine::CheckProjectSmartRenderModeForOne(first, &exporter, &smart, &dp4, false),
              E_UNEXPECTED);
    first->pi_View = second->pi_View = empty->pi_View = nullptr;
}

// The sound check asks an MPEG module (type 0x2000000) for its audio codec; its answer is the
// check's, and a failing check ends the export before the writer is opened.
TEST_F(ExportTest, AudioCodecCheckOfTheMpegModule) {
    ProjektInfo* a = ToneMovie("synth 0.2 sine 440");
    ASSERT_NE(a, nullptr);
    const struct {
        const char* name;
        uint32_t type;
        bool parameter;
        bool codecKnown;
        HRESULT info;
        HRESULT result;
        bool askedCodec;
    } cases[] = {
        {"MPEG module with its codec", 0x2000000u, true, true, S_OK, S_OK, true},
        {"MPEG module without the codec", 0x2000000u, true, false, S_OK, E_FAIL, true},
        {"MPEG module without parameters", 0x2000000u, false, false, S_OK, E_NOINTERFACE, false},
        {"another type is not asked", 1024u, true, false, S_OK, S_OK, false},
        {"the description fails", 0x2000000u, true, true, E_UNEXPECTED, E_UNEXPECTED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterExporter exporter;
        exporter.SetAudio(2, 44100);
        exporter.info.vsi_FormatCode = c.type;
        exporter.info.vsi_ValidMask |= VSI_MASK_TYPE;
        exporter.hasParameter = c.parameter;
        if (c.codecKnown)
            exporter.parameters[PAI_ENC_AUDIOCODEC] = 3;
        exporter.infoResult = c.info;
        EXPECT_EQ(CExportEngine::CheckAudioAc3(&exporter, 0, 1, 0), c.result);
        EXPECT_EQ(exporter.groups.front(), VSI_MASK_TYPE | VSI_MASK_FLAGS | VSI_MASK_AUDIO);
        EXPECT_EQ(std::count(exporter.asked.begin(), exporter.asked.end(), PAI_ENC_AUDIOCODEC),
                  c.askedCodec ? 1 : 0);
        EXPECT_EQ(exporter.refs, 1u);
        if (c.info != S_OK)
            continue;
        exporter.groups.clear();
        ExportJobParams job = Job(a, &exporter, dir.file("out.bin"));
        CExport run;
        EXPECT_EQ(run.Run(&job), c.result);
        EXPECT_EQ(exporter.Count("InitWriter"), c.result == S_OK ? 1u : 0u);
    }
}
