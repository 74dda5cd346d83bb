// The easy export configurator: the refused jobs, the remembered exporter state and dialog items
// under the configurator key, the preset of a job, the play-out rule, and a configured job run
// through CExport twice (with the remembered state the second time) writing the same bytes.
#include "DialogScript.h"
#include "ExportFixture.h"

#include "Formate/ExportConfigZeza.h"
#include "Formate/ExportPresets.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/ExportSettingsStore.h"
#include "Formate/WAVExport.h"

#include <fstream>
#include <iterator>

using namespace exporttest;
using exporttest::DialogScript;

namespace {

WavExportStatus StatusOf(CWAVExport* w) {
    WavExportStatus s{};
    int64_t size = sizeof s;
    w->GetStatus(&s, &size, 0);
    return s;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConfigZezaTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        DeleteExportConfiguratorKey();
    }
    void TearDown() override {
        DeleteExportConfiguratorKey();
        ExportTest::TearDown();
    }
    ExportJobParams EasyJob(CWAVExport* writer, const std::string& target, uint32_t output = EJO_NO_DIALOG) {
        ExportJobParams job;
        InitExportJobParams(&job);
        job.ejp_pExporter = static_cast<IWOXVideoExport*>(writer);
        job.SetTargetFile(target.c_str());
        job.ejp_ModeFlags = EJM_EASY_PREPARE | EJM_REMEMBER_SETTINGS;
        job.ejp_OutputFlags = output;
        return job;
    }
};

} // namespace

TEST(ExportConfigurator, PlayOutRuleAndKeyNames) {
    const struct {
        uint32_t value, allowed, current, result;
    } cases[] = {{8, 0x7, 2, 2}, {3, 0xFFFF, 2, 0}, {4, 0x4, 0, 4}, {0, 0xFFFF, 2, 0}, {8192, 0xFFFF, 2, 0},
                 {4096, 0x1000, 1, 4096}};
    for (const auto& c : cases)
        EXPECT_EQ(RememberedPlayOutMode(c.value, c.allowed, c.current), c.result) << c.value;
    EXPECT_EQ(FormatExporterKeyName(0x800000, 0), "exp-0x800000-0x0");
    EXPECT_EQ(FormatExporterKeyName(4, 27), "exp-0x4-0x1b");
    std::string key;
    ASSERT_TRUE(GetExportConfiguratorKey(&key));
    EXPECT_EQ(key.substr(0, 9), "Software\\");
    EXPECT_EQ(key.substr(key.size() - 19), "\\ExportConfigurator");
}

TEST_F(ConfigZezaTest, RefusedJobsAndTheMissingDialog) {
    CWAVExport* writer = new CWAVExport();
    ExportJobParams out;
    CExportConfigZeza configurator;
    ExportJobParams job = EasyJob(writer, dir.file("a.wav"));
    job.ejp_ModeFlags = EJM_REMEMBER_SETTINGS;
    EXPECT_EQ(configurator.Configure(&job, &out), E_FAIL);
    job.ejp_ModeFlags = EJM_EASY_PREPARE | EJM_PREPARED;
    EXPECT_EQ(configurator.Configure(&job, &out), E_FAIL);
    // Without output flag 0x100 the quick configuration opens: Annuler is the user's cancel and
    // leaves no exporter; OK with the overwrite box ticked asks the engine to replace the file.
    job = EasyJob(writer, dir.file("a.wav"), 0);
    {
        DialogScript cancel([](HWND) { return int(IDCANCEL); });
        EXPECT_EQ(configurator.Configure(&job, &out), OLE_E_NOCACHE);
    }
    EXPECT_EQ(out.ejp_pExporter, nullptr);
    std::ofstream(dir.file("a.wav")) << "old";
    {
        DialogScript ok([](HWND dlg) {
            CheckDlgButton(dlg, IDC_QC_OVERWRITE, BST_CHECKED);
            return int(IDOK);
        });
        ASSERT_EQ(configurator.Configure(&job, &out), S_OK);
    }
    EXPECT_EQ(out.ejp_OutputFlags & EJO_OVERWRITE, EJO_OVERWRITE);
    EXPECT_EQ(Bytes(dir.file("a.wav")), "old") << "nothing is deleted at OK";
    EXPECT_EQ(std::string(out.ejp_szTargetFile), dir.file("a.wav"));
    out.ejp_pExporter->Release();
    job.ejp_pExporter = nullptr;
    job.ejp_OutputFlags = EJO_NO_DIALOG;
    EXPECT_EQ(configurator.Configure(&job, &out), E_INVALIDARG);
    EXPECT_EQ(writer->Release(), 0u);
}

TEST_F(ConfigZezaTest, RemembersStateAndDialogItems) {
    CWAVExport* first = new CWAVExport();
    const WavExportStatus mono{1, 22050, 0};
    ASSERT_EQ(first->SetStatus(&mono, sizeof mono, 0), S_OK);
    // The first run resets the exporter (nothing remembered yet) and stores its state.
    ExportJobParams job = EasyJob(first, dir.file("first.wav"));
    job.ejp_OutputFlags |= EJO_ANTI_FLICKER;
    job.ejp_TransferModes = 0x6;
    job.ejp_TransferKind = 4;
    ExportJobParams out;
    CExportConfigZeza configurator;
    ASSERT_EQ(configurator.Configure(&job, &out), S_OK);
    EXPECT_EQ(out.ejp_ModeFlags & (EJM_PREPARED | EJM_EASY_PREPARE | EJM_REMEMBER_SETTINGS), EJM_PREPARED);
    EXPECT_EQ(out.ejp_pExporter, static_cast<IWOXVideoExport*>(first));
    EXPECT_EQ(StatusOf(first).ws_SampleRate, 44100u); // the defaults: nothing was remembered
    out.ejp_pExporter->Release();
    EXPECT_EQ(ReadLastFile(), dir.file("first.wav"));

    // A remembered state wins; the job's own target stays; the remembered target fills an empty one.
    ASSERT_EQ(first->SetStatus(&mono, sizeof mono, 0), S_OK);
    std::string key;
    ASSERT_TRUE(GetExportConfiguratorKey(&key));
    ASSERT_EQ(VidXSaveSettingsToRegistry(static_cast<IWOXVideoExport*>(first),
                                         (key + "\\" + FormatExporterKeyName(VSI_TYPE_WAV, 0)).c_str(), 0),
              S_OK);
    CWAVExport* second = new CWAVExport();
    job = EasyJob(second, "");
    job.ejp_TransferModes = 0x6;
    ASSERT_EQ(configurator.Configure(&job, &out), S_OK);
    EXPECT_EQ(out.ejp_TransferKind, 4u); // the remembered play-out mode
    EXPECT_EQ(StatusOf(second).ws_Channels, 1u);
    EXPECT_EQ(std::string(out.ejp_szTargetFile), dir.file("first.wav"));
    EXPECT_EQ(out.ejp_OutputFlags & EJO_ANTI_FLICKER, EJO_ANTI_FLICKER);
    out.ejp_pExporter->Release();
    job = EasyJob(second, dir.file("own.wav"));
    job.ejp_TransferModes = 0x1;
    job.ejp_TransferKind = 1;
    ASSERT_EQ(configurator.Configure(&job, &out), S_OK);
    EXPECT_EQ(std::string(out.ejp_szTargetFile), dir.file("own.wav"));
    EXPECT_EQ(out.ejp_TransferKind, 1u) << "a remembered mode outside the allowed ones leaves it";
    out.ejp_pExporter->Release();

    // A remembered play-out value that is no mode gives mode 0.
    std::string items;
    ASSERT_TRUE(GetDialogItemsKey(&items));
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (items + "\\PlayOut").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const DWORD three = 3;
    RegSetValueExA(k, FormatExporterKeyName(VSI_TYPE_WAV, 0).c_str(), 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&three), 4);
    RegCloseKey(k);
    job.ejp_ModeFlags = EJM_EASY_PREPARE; // read, not stored again
    ASSERT_EQ(configurator.Configure(&job, &out), S_OK);
    EXPECT_EQ(out.ejp_TransferKind, 0u);
    out.ejp_pExporter->Release();

    EXPECT_EQ(ResetExporterSettingsKey(VSI_TYPE_WAV, 0), S_OK);
    EXPECT_EQ(ReadLastFile(), "");
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

// A configured job and the same job again with the remembered state and no dialog write the same
// file; a job's preset applies when nothing is remembered.
TEST_F(ConfigZezaTest, ConfiguredExportsWriteTheSameBytes) {
    ProjektInfo* a = Arrangement();
    Place(a, Sox("tone.wav", 2, "synth 0.5 sine 440"), 0, 0);
    const std::string preset = dir.file("mono.pru");
    {
        const WavExportStatus mono{1, 22050, 0};
        std::ofstream(preset, std::ios::binary).write(reinterpret_cast<const char*>(&mono), sizeof mono);
    }
    std::string outputs[2];
    for (int run = 0; run < 2; ++run) {
        CWAVExport* writer = new CWAVExport();
        ExportJobParams job = EasyJob(writer, dir.file("run" + std::to_string(run) + ".wav"));
        job.ejp_pProject = a;
        if (run == 0)
            std::snprintf(job.ejp_Settings[1], sizeof job.ejp_Settings[1], "%s", preset.c_str());
        CExport e;
        ASSERT_EQ(e.Run(&job), S_OK) << run;
        outputs[run] = Bytes(job.ejp_szTargetFile);
        EXPECT_EQ(StatusOf(writer).ws_SampleRate, 22050u) << run;
        EXPECT_EQ(writer->Release(), 0u);
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_EQ(outputs[0], outputs[1]);
}
