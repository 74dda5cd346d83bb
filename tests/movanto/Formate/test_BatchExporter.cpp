// The batch export's encoder list, the kit exporter of the H.264 module, and a batch over the
// objects of track 1: its items, their lines, their results and the statistics of the run.
#include "ExportFixture.h"

#include "DialogScript.h"
#include "Formate/BatchConfigDialog.h"
#include "Formate/BatchExporter.h"
#include "Formate/ListRequesterDlg.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportServices.h"
#include "exportkit/AvModuleExporter.h"
#include "shell/ImportControllerSetup.h"

#include <filesystem>
#include <fstream>
#include <map>

using namespace exporttest;

namespace {

std::map<std::string, int32_t> g_counted;

void RecordCount(const char* section, const char* key, uint32_t flags, int32_t count) {
    EXPECT_STREQ(section, "EXPORT_TYPES_BATCH");
    EXPECT_EQ(flags, 8u);
    g_counted[key] += count;
}

std::string Probe(const std::string& path, const std::string& entries) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error -show_entries " + entries + " -of csv=p=0 '" + path + "'", &out);
    return out;
}

} // namespace

TEST(EncoderList, EntriesAndExporterTexts) {
    CEncoders& list = GetEncoders();
    list.Build();
    EXPECT_EQ(list.Entries().size(), 11u);
    EXPECT_EQ(list.Find(45), nullptr);
    ASSERT_NE(list.Find(44), nullptr);
    EXPECT_STREQ(list.Find(44)->extension, "woxv");
    EXPECT_STREQ(list.Find(35)->name, "BMP Bitmap");
    EXPECT_EQ(list.Find(37)->exporterFlags, 60u);

    // A copy carries its own settings block.
    SEncoder a;
    a.SetFromResource(58, 9210, "mp4", 0);
    const uint8_t block[3] = {1, 2, 3};
    a.SetData(block, sizeof block);
    SEncoder b = a;
    ASSERT_NE(b.data, a.data);
    EXPECT_EQ(b.size, 3u);
    EXPECT_EQ(b.data[2], 3);

    const struct {
        const char* extension;
        const char* description;
        std::string name, ext;
    } cases[] = {{".mpg", "MPEG", "MPEG", "mpg"}, {".", "x", "x", ""}, {"avi", ".hidden", "kept", "avi"}};
    for (const auto& c : cases) {
        MockExporter e;
        std::snprintf(e.info.vsi_Extension, sizeof e.info.vsi_Extension, "%s", c.extension);
        std::snprintf(e.info.vsi_Description, sizeof e.info.vsi_Description, "%s", c.description);
        std::string name = "kept", ext;
        ASSERT_EQ(CEncoders::GetExporterTexts(&e, &name, &ext, 0), S_OK) << c.extension;
        EXPECT_EQ(name, c.name) << c.extension;
        EXPECT_EQ(ext, c.ext) << c.extension;
    }
    EXPECT_EQ(CEncoders::GetExporterTexts(nullptr, nullptr, nullptr, 0), E_POINTER);
}

// The H.264 module's exporter: its type, caption, a status block of its own, and the bitrate by
// kind 2 or the quality by kind 6.
TEST(KitExporter, Mpeg4StatusAndBitrates) {
    IWOXVideoExport* e = CreateWoxMpeg4Exporter();
    ASSERT_NE(e, nullptr) << "woxmpeg4.dll is built into the component folder";
    ExporterStreamInfo info{};
    ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_EQ(info.vsi_FormatCode, 0x7000000u);
    info = ExporterStreamInfo{};
    info.vsi_ValidMask = VSI_MASK_DESCRIPTION | VSI_MASK_EXTENSION;
    ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_STREQ(info.vsi_Description, "Exportation vidéo H.264");
    EXPECT_STREQ(info.vsi_Extension, "mp4");

    IWOXStatus* status = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
    exportkit::AvModuleStatus s{};
    int64_t size = sizeof s;
    ASSERT_EQ(status->GetStatus(&s, &size, 0), S_OK);
    EXPECT_EQ(s.ams_FormatCode, 0x7000000u);
    exportkit::AvModuleStatus other = s;
    other.ams_FormatCode = 2;
    EXPECT_EQ(status->SetStatus(&other, sizeof other, 0), E_FAIL) << "another module's block";
    other = s;
    other.ams_Width = 721;
    EXPECT_EQ(status->SetStatus(&other, sizeof other, 0), E_FAIL);
    EXPECT_EQ(status->SetStatus(&s, sizeof s - 1, 0), E_INVALIDARG);

    IWOXBitrateInfoAndControl* rates = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&rates)), S_OK);
    uint32_t current = 0, low = 0, high = 0;
    ASSERT_EQ(rates->GetBitrate(&current, nullptr, &low, &high, 2), S_OK);
    EXPECT_TRUE(low <= current && current <= high);
    EXPECT_EQ(rates->SetBitrate(high + 1, 2), E_INVALIDARG);
    ASSERT_EQ(rates->SetBitrate(6000000, 2), S_OK);
    uint32_t total = 0, audio = 0;
    ASSERT_EQ(rates->GetBitrate(&total, nullptr, nullptr, nullptr, 3), S_OK);
    ASSERT_EQ(rates->GetBitrate(&audio, nullptr, nullptr, nullptr, 1), S_OK);
    EXPECT_EQ(total, 6000000u + audio);
    ASSERT_EQ(rates->GetBitrate(&current, nullptr, &low, &high, 6), S_OK);
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 100u);
    EXPECT_EQ(rates->SetBitrate(0, 6), E_INVALIDARG);
    ASSERT_EQ(rates->SetBitrate(80, 6), S_OK);
    ASSERT_EQ(status->GetStatus(&s, &size, 0), S_OK);
    EXPECT_EQ(s.ams_Quality, 80u);
    // A reset gives the defaults back.
    ASSERT_EQ(status->SetStatus(nullptr, 0, 0x100000u), S_OK);
    ASSERT_EQ(status->GetStatus(&s, &size, 0), S_OK);
    EXPECT_EQ(s.ams_Quality, 0u);
    rates->Release();
    status->Release();
    EXPECT_EQ(e->Release(), 0u);
}

class BatchTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        g_counted.clear();
        ExportServices s{};
        s.countUsageBy = &RecordCount;
        m_services = s;
        SetExportServices(&m_services);
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (dir.path().string() + "/").c_str(), 0),
                  S_OK);
    }
    void TearDown() override {
        SetExportServices(nullptr);
        ExportTest::TearDown();
    }
    ExportServices m_services{};
};

// Each object of the first track becomes an item; removing, renumbering and duplicating keep the
// numbers in order; the run writes one Windows Media file per object of its length.
TEST_F(BatchTest, ObjectsOfTheFirstTrack) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    const double lengths[] = {0.2, 0.4, 0.6};
    int32_t position = 0;
    for (int i = 0; i < 3; ++i) {
        PlayListEntry* o = Place(a, Sox("o" + std::to_string(i) + ".wav", 2, "synth " + std::to_string(lengths[i]) +
                                                                              " sine 440"),
                                 0, position);
        ASSERT_NE(o, nullptr);
        position = o->ple_EndZeit + 4410;
    }
    CBatchExporter batch;
    int32_t id = -1;
    for (int32_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(batch.AddItem(BATCH_KIND_OBJECT, "Film", nullptr, -1, a, n, &id), S_OK) << n;
        EXPECT_EQ(id, n - 1);
    }
    EXPECT_EQ(batch.AddItem(BATCH_KIND_OBJECT, "Film", nullptr, 45, a, 1, &id), E_FAIL) << "no such encoder";
    EXPECT_EQ(batch.AddItem(BATCH_KIND_FILE, "notes.txt", nullptr, -1, nullptr, -1, &id), E_FAIL);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(batch.GetBatchMode(), BATCH_KIND_OBJECT);
    const SBatchConfig* first = batch.FindItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->encoder.id, BATCH_DEFAULT_ENCODER);
    EXPECT_STREQ(first->extension, "wmv");
    EXPECT_EQ(std::string(first->job.ejp_szTargetFile), dir.file("Film.wmv"));
    EXPECT_EQ(batch.FormatItemLine(*first, false, true), "1. Objet 1 de Film (ouvert) -> Film.wmv - Échec de l'exportation");

    ASSERT_EQ(batch.DuplicateItem(1, &id), S_OK);
    EXPECT_EQ(id, 3);
    ASSERT_EQ(batch.RemoveItem(3), S_OK);
    EXPECT_EQ(batch.RemoveItem(3), E_FAIL);
    EXPECT_EQ(batch.RenumberItems(), 2);

    ASSERT_EQ(batch.RunAll(), S_OK);
    const std::vector<std::string> names = {"Film.wmv", "Film_001.wmv", "Film_002.wmv"};
    int i = 0;
    for (SBatchConfig& item : batch.Items()) {
        EXPECT_EQ(item.result, S_OK);
        const std::string path = dir.file(names[size_t(i)]);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(Probe(path, "stream=codec_name"), "wmv2\nwmav2\n");
        const double duration = std::stod(Probe(path, "format=duration"));
        EXPECT_NEAR(duration, lengths[i], 0.1) << path;
        EXPECT_EQ(batch.FormatItemLine(item, false, true),
                  std::to_string(i + 1) + ". Objet " + std::to_string(i + 1) + " de Film (ouvert) -> " + names[size_t(i)] +
                      " - Exportation réussie.");
        ++i;
    }
    batch.result = S_OK;
    batch.CountStatistics();
    const std::map<std::string, int32_t> expected = {{"NofItemsSuccessfulExported", 3},
                                                     {"NofBatchRunsModeOpenVipObjects", 1},
                                                     {"NofBatchRunsInputMultimedia", 1},
                                                     {"NofBatchRunsSuccessful", 1}};
    EXPECT_EQ(g_counted, expected);
}

TEST(BatchResults, TextsAndFailedRunsInTheStatistics) {
    const struct {
        HRESULT code;
        const char* text;
    } texts[] = {{S_OK, "Exportation réussie."},
                 {BATCH_RESULT_NOT_STARTED, "Échec de l'exportation"},
                 {BATCH_RESULT_CANCELLED, "Annulation par l'utilisateur"},
                 {BATCH_RESULT_IMPORT_FAILED, "Échec de l'importation."},
                 {E_FAIL, "Erreur lors de l'exportation."}};
    for (const auto& t : texts)
        EXPECT_STREQ(BatchResultText(t.code), t.text);
}

TEST(BatchPatterns, ApplyAndMake) {
    const struct {
        const char *target, *pattern;
        bool ok;
        std::string result;
    } apply[] = {
        {"/v/clip.avi", "out_*_hd", true, "/v/out_clip_hd"},
        {"/v/clip.avi", "fixed.wmv", true, "/v/fixed.wmv"},
        {"/v/clip.avi", "/w/*-x.mp4", true, "/w/clip-x.mp4"},
        {"/v/clip.avi", "", true, "/v/"},
    };
    for (const auto& c : apply) {
        char target[MAX_PATH];
        std::snprintf(target, sizeof target, "%s", c.target);
        EXPECT_EQ(ApplyOutputPattern(target, c.pattern), c.ok) << c.pattern;
        EXPECT_EQ(std::string(target), c.result) << c.pattern;
    }
    char target[MAX_PATH] = "/v/clip.avi";
    EXPECT_FALSE(ApplyOutputPattern(target, (std::string(253, 'x') + "*").c_str()));
    EXPECT_STREQ(target, "/v/clip.avi");

    EXPECT_EQ(MakeOutputPattern("/in/clip.avi", "/out/out_clip_hd.wmv"), "/out/out_*_hd.wmv");
    EXPECT_EQ(MakeOutputPattern("/in/clip.avi", "/out/clip.wmv"), "/out/clip.wmv");
    EXPECT_EQ(MakeOutputPattern("/in/clip.avi", "/out/other.wmv"), "/out/other.wmv");
}

// Movie files and project files are known by their extension in either case: a movie file's item
// loads the movie itself when it runs, a project file gives no item of its own (its movies do;
// this one has none).
TEST_F(BatchTest, MovieAndProjectFilesInEitherCase) {
    const struct {
        const char* name;
        HRESULT added;
        bool ownsProject;
    } cases[] = {{"film.ovq", S_OK, true}, {"FILM.OVQ", S_OK, true}, {"Film.Ovq", S_OK, true},
                 {"projet.mfi", S_FALSE, false}, {"PROJET.MFI", S_FALSE, false}};
    for (const auto& c : cases) {
        CBatchExporter batch;
        int32_t id = -1;
        EXPECT_EQ(batch.AddItem(BATCH_KIND_FILE, dir.file(c.name).c_str(), nullptr, 58, nullptr, -1, &id), c.added)
            << c.name;
        const SBatchConfig* item = batch.FindItem(id);
        EXPECT_EQ(item != nullptr && item->ownsProject, c.ownsProject) << c.name;
    }
}

// Bad entries of a batch file are reported and skipped; reading goes on.
TEST_F(BatchTest, BadBatchFileEntries) {
    // A video the import modules read, so that the batch takes it.
    const std::string clip = dir.file("clip.avi");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=0.2:s=64x48 '" +
                                      clip + "'"),
              0);
    StartFileImportController();
    const std::string bcf = dir.file("bad.bcf");
    std::ofstream(bcf) << "[input]\ncount=4\nfilename1=" << clip << "\nfilename2=" << dir.file("none_*.avi")
                       << "\nfilename3=\nfilename4=" << clip << ",ignored\n"
                       << "[filename1]\ncount=3\nformat1=42\npresetlength1=5\npreset1=AAAA\n"
                       << "format3=45\n"
                       << "[filename4]\ncount=1\nformat1=58\nfilenameout1=" << std::string(300, 'y') << "*\n";
    CBatchExporter batch;
    EXPECT_EQ(batch.LoadBatchFile(bcf.c_str()), 2) << "format 2 and the unknown encoder give nothing";
    ASSERT_EQ(batch.ItemCount(), 2);
    const SBatchConfig& first = batch.Items().front();
    EXPECT_EQ(first.encoder.id, 42);
    EXPECT_EQ(first.encoder.data, nullptr) << "a block of another length than stated is ignored";
    const SBatchConfig& last = batch.Items().back();
    EXPECT_EQ(last.encoder.id, 58);
    EXPECT_EQ(std::string(last.job.ejp_szTargetFile), dir.file("clip.mp4")) << "a pattern too long leaves the target";
    EXPECT_EQ(batch.LoadBatchFile(nullptr), E_POINTER);
    EXPECT_EQ(batch.SaveBatchFile(nullptr), E_POINTER);
    CBatchExporter empty;
    EXPECT_EQ(empty.SaveBatchFile(dir.file("e.bcf").c_str()), E_FAIL);
    StopFileImportController();
}

// The result list shows its lines; with a time-out its OK button counts the seconds down from the
// second tick on and the dialog closes at the tick that shows 0.
TEST(ListRequester, LinesAndCountdown) {
    for (const int32_t timeout : {0, 3}) {
        CListRequesterWithTimeoutDlg dialog;
        dialog.AddLine("1. a.avi -> a.wmv - Exportation réussie.");
        dialog.AddLine(std::string(400, 'w').c_str());
        EXPECT_EQ(dialog.SetTimeout(timeout), 0);
        std::vector<std::string> buttons;
        int lines = 0;
        bool closedAtLastTick = false;
        DialogScript script([&](HWND dlg) {
            lines = int(::SendDlgItemMessageA(dlg, IDC_LIST_REQUESTER_LIST, LB_GETCOUNT, 0, 0));
            for (int tick = 0; tick <= timeout && timeout; ++tick) {
                ::SendMessageA(dlg, WM_TIMER, LIST_REQUESTER_TIMER, 0);
                char text[16] = "";
                ::GetDlgItemTextA(dlg, IDOK, text, sizeof text);
                buttons.push_back(text);
                if (tick < timeout && !IsWindowVisible(dlg))
                    return 0;
            }
            closedAtLastTick = timeout && !IsWindowVisible(dlg);
            return timeout ? 0 : int(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << timeout;
        EXPECT_EQ(lines, 2);
        if (timeout) {
            EXPECT_EQ(buttons, (std::vector<std::string>{"3", "2", "1", "0"}));
            EXPECT_TRUE(closedAtLastTick);
        }
    }
}

// The configuration dialog mirrors the batch: one selected line per item with their common format,
// a new format for the selection, removal after the question, the shutdown box, and OK only with
// items.
TEST_F(BatchTest, ConfigurationDialog) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    int32_t position = 0;
    for (int i = 0; i < 3; ++i) {
        PlayListEntry* o = Place(a, Sox("o" + std::to_string(i) + ".wav", 2, "synth 0.2 sine 440"), 0, position);
        ASSERT_NE(o, nullptr);
        position = o->ple_EndZeit + 4410;
    }
    CBatchExporter batch;
    for (int32_t n = 1; n <= 3; ++n)
        ASSERT_EQ(batch.AddItem(BATCH_KIND_OBJECT, "Film", nullptr, -1, a, n, nullptr), S_OK);
    int lines = 0, selected = 0;
    bool addEnabled = true, advancedEnabled = true;
    std::string formatText, mixedText, noneText, singleText;
    int formatCountAfterChoice = 0, formatCountWithText = 0;
    DialogScript script([&](HWND dlg) {
        HWND list = ::GetDlgItem(dlg, IDC_BATCH_LIST), format = ::GetDlgItem(dlg, IDC_BATCH_FORMAT);
        lines = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        selected = int(::SendMessageA(list, LB_GETSELCOUNT, 0, 0));
        addEnabled = ::IsWindowEnabled(::GetDlgItem(dlg, IDC_BATCH_ADD_FILES)) != FALSE;
        advancedEnabled = ::IsWindowEnabled(::GetDlgItem(dlg, IDC_BATCH_ADVANCED)) != FALSE;
        char text[128] = "";
        ::GetWindowTextA(format, text, sizeof text);
        formatText = text;
        // MP4 for the first two lines.
        ::SendMessageA(list, LB_SETSEL, FALSE, -1);
        ::SendMessageA(list, LB_SETSEL, TRUE, 0);
        ::SendMessageA(list, LB_SETSEL, TRUE, 1);
        const LRESULT n = ::SendMessageA(format, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            if (::SendMessageA(format, CB_GETITEMDATA, WPARAM(i), 0) == 58)
                ::SendMessageA(format, CB_SETCURSEL, WPARAM(i), 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BATCH_FORMAT, CBN_SELCHANGE), LPARAM(format));
        formatCountAfterChoice = int(::SendMessageA(format, CB_GETCOUNT, 0, 0));
        // Two formats selected, then none: the box says so.
        auto select = [&](std::initializer_list<int> selection) {
            ::SendMessageA(list, LB_SETSEL, FALSE, -1);
            for (int line : selection)
                ::SendMessageA(list, LB_SETSEL, TRUE, line);
            ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BATCH_LIST, LBN_SELCHANGE), LPARAM(list));
            ::GetWindowTextA(format, text, sizeof text);
            return std::string(text);
        };
        mixedText = select({1, 2});
        noneText = select({});
        formatCountWithText = int(::SendMessageA(format, CB_GETCOUNT, 0, 0));
        singleText = select({2});
        ::CheckDlgButton(dlg, IDC_BATCH_SHUTDOWN, BST_CHECKED);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BATCH_SHUTDOWN, BN_CLICKED), 0);
        return int(IDOK);
    });
    ASSERT_EQ(batch.ShowConfigDialog(), S_OK);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(selected, 3);
    EXPECT_FALSE(addEnabled) << "a batch of objects takes no files";
    EXPECT_TRUE(advancedEnabled) << "the encoder settings of the selected lines";
    EXPECT_EQ(formatText, "Windows Media");
    EXPECT_EQ(mixedText, "(plus d'un format cible sélectionné)");
    EXPECT_EQ(noneText, "(Aucune commande sélectionnée)");
    EXPECT_EQ(singleText, "Windows Media");
    EXPECT_EQ(formatCountAfterChoice, int(GetEncoders().Entries().size())) << "the formats alone once one is chosen";
    EXPECT_EQ(formatCountWithText, formatCountAfterChoice + 1);
    std::vector<int32_t> encoders;
    for (const SBatchConfig& item : batch.Items())
        encoders.push_back(item.encoder.id);
    EXPECT_EQ(encoders, (std::vector<int32_t>{58, 58, 42}));
    EXPECT_STREQ(batch.Items().front().extension, "mp4");
    EXPECT_EQ(batch.shutdownMode, 3);

    // An empty batch: OK is disabled, and the dialog closes without running.
    CBatchExporter empty;
    bool okEnabled = true;
    DialogScript cancel([&](HWND dlg) {
        okEnabled = ::IsWindowEnabled(::GetDlgItem(dlg, IDOK)) != FALSE;
        return int(IDCANCEL);
    });
    EXPECT_EQ(empty.ShowConfigDialog(), E_FAIL);
    EXPECT_FALSE(okEnabled);
}
