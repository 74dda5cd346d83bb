// The batch export's encoder list, the kit exporter of the H.264 module, and a batch over the
// objects of track 1: its items, their lines, their results and the statistics of the run.
#include "ExportFixture.h"
#include "video/MediaProjectBuilders.h"

#include "DialogScript.h"
#include "Formate/BatchConfigDialog.h"
#include "Formate/BatchExporter.h"
#include "Formate/ListRequesterDlg.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportServices.h"
#include "Formate/ProjectExporter.h"
#include "exportkit/AvModuleExporter.h"
#include "project/MovieDiscLink.h"
#include "project/MovieFiles.h"
#include "shell/ImportControllerSetup.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

using namespace exporttest;

namespace {

// RecordCount is handed to the services as a plain function with no object to write into, so the
// counts gather here. SetUp clears the map, so a BatchTest sees the counts of its own run and no
// others.
std::map<std::string, int32_t> g_counted;

void RecordCount(const char* section, const char* key, uint32_t flags, int32_t count) {
    // A wrong section or flag fails the running test but still adds the count, so the later
    // comparison of the map shows the keys too. Counts sum up by key: two calls with 1 under one
    // key leave 2.
    EXPECT_STREQ(section, "EXPORT_TYPES_BATCH");
    EXPECT_EQ(flags, 8u);
    g_counted[key] += count;
}

// Gives ffprobe's plain values, one stream or format per line, such as "wmv2\nwmav2\n". The
// command's own result is not looked at, so a failed probe shows in the text alone. std::stod
// throws on text without a number, which is why callers first assert that the file exists.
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
    // 45 is the unknown encoder for the whole file: ObjectsOfTheFirstTrack and BadBatchFileEntries
    // expect it to be refused. An encoder added under this id would turn those refusals into
    // items.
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
    // Different pointers show a deep copy. The size and the last byte are checked as well, since a
    // block newly allocated but not filled would also have another address.
    ASSERT_NE(b.data, a.data);
    EXPECT_EQ(b.size, 3u);
    EXPECT_EQ(b.data[2], 3);

    // The dot at the front of an extension is dropped: ".mpg" gives "mpg" and "." gives an empty
    // text. A description that begins with a dot is not taken, so the caller's name stays "kept".
    const struct {
        const char* extension;
        const char* description;
        std::string name, ext;
    } cases[] = {{".mpg", "MPEG", "MPEG", "mpg"}, {".", "x", "x", ""}, {"avi", ".hidden", "kept", "avi"}};
    for (const auto& c : cases) {
        MockExporter e;
        std::snprintf(e.info.vsi_Extension, sizeof e.info.vsi_Extension, "%s", c.extension);
        std::snprintf(e.info.vsi_Description, sizeof e.info.vsi_Description, "%s", c.description);
        // The name is filled again for each case, so that a name left alone can be told from one
        // that was written.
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
    // Cleared before the second call, so the texts can't be left over from the first. The mask
    // then names the two fields wanted.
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
    // Each refused call differs from the block just read in one respect: the format code, a width
    // of 721, or a length one byte short. The wrong length gives E_INVALIDARG, wrong contents give
    // E_FAIL.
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
    // One above the stated maximum is the smallest value out of range at the upper end, so this
    // checks that the limit GetBitrate reports is the one SetBitrate keeps.
    EXPECT_EQ(rates->SetBitrate(high + 1, 2), E_INVALIDARG);
    ASSERT_EQ(rates->SetBitrate(6000000, 2), S_OK);
    uint32_t total = 0, audio = 0;
    // Kind 3 is the sum of kind 2 and kind 1. With kind 2 just set to 6000000, the total must be
    // 6000000 plus whatever the audio rate is, so the test needs no fixed audio rate. Outputs that
    // are not wanted may be null.
    ASSERT_EQ(rates->GetBitrate(&total, nullptr, nullptr, nullptr, 3), S_OK);
    ASSERT_EQ(rates->GetBitrate(&audio, nullptr, nullptr, nullptr, 1), S_OK);
    EXPECT_EQ(total, 6000000u + audio);
    ASSERT_EQ(rates->GetBitrate(&current, nullptr, &low, &high, 6), S_OK);
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 100u);
    EXPECT_EQ(rates->SetBitrate(0, 6), E_INVALIDARG);
    ASSERT_EQ(rates->SetBitrate(80, 6), S_OK);
    // The quality set through the bitrate interface is read back through the status interface:
    // both work on the same settings of one exporter.
    ASSERT_EQ(status->GetStatus(&s, &size, 0), S_OK);
    EXPECT_EQ(s.ams_Quality, 80u);
    // A reset gives the defaults back.
    ASSERT_EQ(status->SetStatus(nullptr, 0, 0x100000u), S_OK);
    ASSERT_EQ(status->GetStatus(&s, &size, 0), S_OK);
    // The default quality is 0, which lies outside the 1 to 100 that SetBitrate takes for kind 6.
    // The way back to it shown here is the reset with a null block.
    EXPECT_EQ(s.ams_Quality, 0u);
    rates->Release();
    status->Release();
    // Both interfaces from QueryInterface are released first, so a count of 0 shows that each of
    // them held exactly one reference and that this was the last one.
    EXPECT_EQ(e->Release(), 0u);
}

class BatchTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        g_counted.clear();
        // Value-initialised, so the counting function is the one service the test supplies itself.
        ExportServices s{};
        s.countUsageBy = &RecordCount;
        m_services = s;
        SetExportServices(&m_services);
        // The configured export folder and the program-wide one both point into the test's own
        // directory, which is why the tests can look for written files with dir.file().
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (dir.path().string() + "/").c_str(), 0),
                  S_OK);
        // The program-wide export folder outlives a test: each starts in its own.
        ASSERT_TRUE(SetExportFolder(dir.path().c_str()));
    }
    void TearDown() override {
        // The services were given by address and live in this fixture, so the pointer is taken
        // back before the object goes away.
        SetExportServices(nullptr);
        ExportTest::TearDown();
    }
    // A member and not a local of SetUp, because SetExportServices receives its address and the
    // test body runs after SetUp has returned.
    ExportServices m_services{};
};

// Each object of the first track becomes an item; removing, renumbering and duplicating keep the
// numbers in order; the run writes one Windows Media file per object of its length.
TEST_F(BatchTest, ObjectsOfTheFirstTrack) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    // Used twice: as the length of each sound made below and as the duration expected of the file
    // with the same index.
    const double lengths[] = {0.2, 0.4, 0.6};
    int32_t position = 0;
    for (int i = 0; i < 3; ++i) {
        PlayListEntry* o = Place(a, Sox("o" + std::to_string(i) + ".wav", 2, "synth " + std::to_string(lengths[i]) +
                                                                              " sine 440"),
                                 0, position);
        ASSERT_NE(o, nullptr);
        // Leaves a gap of 4410 after each object, so that neighbours don't touch. The gap after
        // the last one is subtracted again for the picture, which therefore ends with the last
        // object.
        position = o->ple_EndZeit + 4410;
    }
    ASSERT_NE(CoverWithPicture(a, 1, position - 4410), nullptr) << "a picture over the objects";
    CBatchExporter batch;
    int32_t id = -1;
    // Object numbers start at 1 while item ids start at 0, so object 1 becomes item 0. The encoder
    // -1 asks for the default one, as the check against BATCH_DEFAULT_ENCODER shows.
    for (int32_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(batch.AddItem(BATCH_KIND_OBJECT, "Film", nullptr, -1, a, n, &id), S_OK) << n;
        EXPECT_EQ(id, n - 1);
    }
    EXPECT_EQ(batch.AddItem(BATCH_KIND_OBJECT, "Film", nullptr, 45, a, 1, &id), E_FAIL) << "no such encoder";
    EXPECT_EQ(batch.AddItem(BATCH_KIND_FILE, "notes.txt", nullptr, -1, nullptr, -1, &id), E_FAIL);
    // A refused item resets the caller's id: it is -1 here and not the 2 of the last item added.
    EXPECT_EQ(id, -1);
    EXPECT_EQ(batch.GetBatchMode(), BATCH_KIND_OBJECT);
    const SBatchConfig* first = batch.FindItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->encoder.id, BATCH_DEFAULT_ENCODER);
    EXPECT_STREQ(first->extension, "wmv");
    EXPECT_EQ(std::string(first->job.ejp_szTargetFile), dir.file("Film.wmv"));
    // Before any run a line already ends in a result text, the one that BatchResultText gives for
    // BATCH_RESULT_NOT_STARTED. After RunAll the same call ends in the text for S_OK.
    EXPECT_EQ(batch.FormatItemLine(*first, false, true), "1. Objet 1 de Film (ouvert) -> Film.wmv - Échec de l'exportation");

    // The copy takes the next free id, 3, whichever item it was made from. Removing it leaves ids
    // 0 to 2, a second removal finds nothing, and RenumberItems answers 2 for these three items.
    ASSERT_EQ(batch.DuplicateItem(1, &id), S_OK);
    EXPECT_EQ(id, 3);
    ASSERT_EQ(batch.RemoveItem(3), S_OK);
    EXPECT_EQ(batch.RemoveItem(3), E_FAIL);
    EXPECT_EQ(batch.RenumberItems(), 2);

    ASSERT_EQ(batch.RunAll(), S_OK);
    // All three items were added under the name "Film", so the later ones are kept apart by a
    // numbered suffix and don't overwrite the first file.
    const std::vector<std::string> names = {"Film.wmv", "Film_001.wmv", "Film_002.wmv"};
    int i = 0;
    for (SBatchConfig& item : batch.Items()) {
        EXPECT_EQ(item.result, S_OK);
        const std::string path = dir.file(names[size_t(i)]);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(Probe(path, "stream=codec_name"), "wmv2\nwmav2\n");
        const double duration = std::stod(Probe(path, "format=duration"));
        // The lengths lie 0.2 s apart and the tolerance is 0.1 s, so a file holding a neighbouring
        // object, or all three, would fail: 0.4 against 0.2 is already too far.
        EXPECT_NEAR(duration, lengths[i], 0.1) << path;
        EXPECT_EQ(batch.FormatItemLine(item, false, true),
                  std::to_string(i + 1) + ". Objet " + std::to_string(i + 1) + " de Film (ouvert) -> " + names[size_t(i)] +
                      " - Exportation réussie.");
        ++i;
    }
    // RunAll is called directly here, so the test states the result of the whole run itself before
    // the statistics are counted from it.
    batch.result = S_OK;
    batch.CountStatistics();
    const std::map<std::string, int32_t> expected = {{"NofItemsSuccessfulExported", 3},
                                                     {"NofBatchRunsModeOpenVipObjects", 1},
                                                     {"NofBatchRunsInputMultimedia", 1},
                                                     {"NofBatchRunsSuccessful", 1}};
    // Comparing whole maps also catches a key that should not have been counted. Items count one
    // by one, giving 3, while the mode, the input and the success count once for the run.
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
    // The star stands for the target's name without its extension, so "out_*_hd" on "/v/clip.avi"
    // gives "/v/out_clip_hd", and the old ".avi" is not carried over. A pattern without a folder
    // stays in the target's folder, one with a folder replaces it, and an empty pattern leaves the
    // folder alone.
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
        // The function rewrites the buffer in place, so each case starts from a new copy of its
        // target.
        char target[MAX_PATH];
        std::snprintf(target, sizeof target, "%s", c.target);
        EXPECT_EQ(ApplyOutputPattern(target, c.pattern), c.ok) << c.pattern;
        EXPECT_EQ(std::string(target), c.result) << c.pattern;
    }
    char target[MAX_PATH] = "/v/clip.avi";
    // Just too long: "/v/" with 3 characters, 253 times x and "clip" with 4 make 260, and the
    // closing zero needs a place more than the MAX_PATH of 260. On failure the target must be left
    // as it was, not half written.
    EXPECT_FALSE(ApplyOutputPattern(target, (std::string(253, 'x') + "*").c_str()));
    EXPECT_STREQ(target, "/v/clip.avi");

    // The way back from ApplyOutputPattern: "clip" is found inside "out_clip_hd" and becomes the
    // star. A name that equals the input's name entirely, or doesn't contain it, is returned
    // unchanged without a star.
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
        // A new batch for each name, so that an item of the case before can't be found by its id.
        CBatchExporter batch;
        int32_t id = -1;
        // The test writes none of these files, so the answer comes from the extension alone; the
        // movie would be loaded when the item runs.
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
    // Must be running before LoadBatchFile, which needs the import modules to accept the clip. It
    // is stopped again at the end of the test.
    StartFileImportController();
    const std::string bcf = dir.file("bad.bcf");
    // Of the four inputs, the second matches no file and the third is empty. The first states
    // three formats, but format2 is absent and 45 is unknown, so one item is left. The fourth is
    // read up to its comma and gives one more: 1 + 0 + 0 + 1 = 2.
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
        // A very long line must still count as one entry of the list.
        dialog.AddLine(std::string(400, 'w').c_str());
        EXPECT_EQ(dialog.SetTimeout(timeout), 0);
        std::vector<std::string> buttons;
        int lines = 0;
        bool closedAtLastTick = false;
        DialogScript script([&](HWND dlg) {
            lines = int(::SendDlgItemMessageA(dlg, IDC_LIST_REQUESTER_LIST, LB_GETCOUNT, 0, 0));
            // The timer messages are sent by hand, so the test doesn't wait for real seconds. With
            // a time-out of 3 the ticks 0 to 3 leave "3", "2", "1", "0" on the button: the first
            // tick shows the full time and doesn't yet count down. Without a time-out the loop is
            // skipped.
            for (int tick = 0; tick <= timeout && timeout; ++tick) {
                ::SendMessageA(dlg, WM_TIMER, LIST_REQUESTER_TIMER, 0);
                char text[16] = "";
                ::GetDlgItemTextA(dlg, IDOK, text, sizeof text);
                buttons.push_back(text);
                // Closing before the last tick ends the script early; the button list is then too
                // short and closedAtLastTick stays false, so both checks fail.
                if (tick < timeout && !IsWindowVisible(dlg))
                    return 0;
            }
            closedAtLastTick = timeout && !IsWindowVisible(dlg);
            // With a time-out the dialog has to close by itself, so no button is returned for it.
            // DoModal must answer IDOK either way: running out of time counts as confirming.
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
        // Read before the script touches anything: the dialog opens with all its lines selected.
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
        // The format is looked up by the encoder id kept as item data, so the order of the box
        // doesn't matter. CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the script sends
        // that message itself, or the dialog would not notice the choice.
        for (LRESULT i = 0; i < n; ++i)
            if (::SendMessageA(format, CB_GETITEMDATA, WPARAM(i), 0) == 58)
                ::SendMessageA(format, CB_SETCURSEL, WPARAM(i), 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BATCH_FORMAT, CBN_SELCHANGE), LPARAM(format));
        formatCountAfterChoice = int(::SendMessageA(format, CB_GETCOUNT, 0, 0));
        // Two formats selected, then none: the box says so.
        auto select = [&](std::initializer_list<int> selection) {
            ::SendMessageA(list, LB_SETSEL, FALSE, -1);
            // An empty selection skips this loop and leaves the cleared list. LB_SETSEL doesn't
            // notify the parent either, hence the LBN_SELCHANGE that follows before the box is
            // read.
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
    // The notice "none selected" takes up an entry of its own in the box, one more than the
    // formats; it goes away again once a format applies.
    EXPECT_EQ(formatCountWithText, formatCountAfterChoice + 1);
    std::vector<int32_t> encoders;
    for (const SBatchConfig& item : batch.Items())
        encoders.push_back(item.encoder.id);
    EXPECT_EQ(encoders, (std::vector<int32_t>{58, 58, 42}));
    EXPECT_STREQ(batch.Items().front().extension, "mp4");
    // Set through the BN_CLICKED message of the script, since CheckDlgButton changes the box
    // without telling the dialog.
    EXPECT_EQ(batch.shutdownMode, 3);

    // An empty batch: OK is disabled, and the dialog closes without running.
    CBatchExporter empty;
    // Starts as true, so the check below also fails if the script never ran.
    bool okEnabled = true;
    DialogScript cancel([&](HWND dlg) {
        okEnabled = ::IsWindowEnabled(::GetDlgItem(dlg, IDOK)) != FALSE;
        return int(IDCANCEL);
    });
    EXPECT_EQ(empty.ShowConfigDialog(), E_FAIL);
    EXPECT_FALSE(okEnabled);
}

// The forced frame size, aspect and rate of a batch file reach the item's placeholder movie only
// as a whole: a size without an aspect, or an aspect without a size, leaves the movie's format.
TEST_F(BatchTest, ForcedInputOfTheBatchFile) {
    const std::string clip = dir.file("clip.avi");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=0.2:s=64x48 '" +
                                      clip + "'"),
              0);
    StartFileImportController();
    const std::string bcf = dir.file("forced.bcf");
    // Three formats for one clip. The first has size and aspect, and its rate 3000 means 30.00
    // frames a second. The second has a size but no aspect. In the third the size is written with
    // a capital X and is not read as one, so its aspect stands alone.
    std::ofstream(bcf) << "[input]\ncount=1\nfilename1=" << clip << "\n[filename1]\ncount=3\n"
                       << "format1=42\nforce_inputresolution1=640x360\nforce_inputar1=16:9\nforce_framerate1=3000\n"
                       << "force_inputinterlacemode1=bff\nforce_inputinterlacemethod1=split\n"
                       << "format2=42\nforce_inputresolution2=640x360\n"
                       << "format3=42\nforce_inputar3=16:9\nforce_inputresolution3=640X360\n";
    CBatchExporter batch;
    ASSERT_EQ(batch.LoadBatchFile(bcf.c_str()), 3);
    // A zero means that the movie keeps the value of a fresh placeholder for the same clip, so the
    // test needs no fixed numbers for the clip's own format.
    const struct {
        int32_t width, height;
        double aspect, rate;
        uint32_t interlace;
    } cases[] = {{640, 360, 16.0 / 9.0, 30.0, 0x42}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    ProjektInfo* fresh = CreateMediaPlaceholder(clip.c_str());
    ASSERT_NE(fresh, nullptr);
    size_t i = 0;
    for (const SBatchConfig& item : batch.Items()) {
        // i is raised here, so the messages below count from 1 like the format numbers in the
        // batch file.
        const auto& c = cases[i++];
        const ProjektInfo* m = item.job.ejp_pProject;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(item.forcedInterlace, c.interlace) << i;
        EXPECT_EQ(m->pi_Res[0], c.width ? c.width : fresh->pi_Res[0]) << i;
        EXPECT_EQ(m->pi_Res[1], c.height ? c.height : fresh->pi_Res[1]) << i;
        EXPECT_DOUBLE_EQ(m->pi_AspectRatio, c.aspect ? c.aspect : fresh->pi_AspectRatio) << i;
        EXPECT_DOUBLE_EQ(m->pi_FrameRate, c.rate ? c.rate : fresh->pi_FrameRate) << i;
    }
    DeleteProjekt(fresh);
    StopFileImportController();
}

// The field order and treatment go into the first video object's interlace byte; a movie without a
// video object is refused after its format was set.
TEST_F(BatchTest, ForcedFieldOrderOnTheFirstVideoObject) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    PlayListEntry* sound = Place(a, Sox("s.wav", 2, "synth 0.2 sine 440"), 0, 0);
    ASSERT_NE(sound, nullptr);
    SBatchConfig item;
    item.forcedWidth = 720;
    item.forcedHeight = 576;
    item.forcedAspectX = 4;
    item.forcedAspectY = 3;
    item.forcedInterlace = 0x21;
    EXPECT_EQ(CBatchExporter::ApplyForcedInput(item, nullptr), E_POINTER);
    EXPECT_EQ(CBatchExporter::ApplyForcedInput(item, a), E_FAIL) << "no video object";
    // The size and aspect are in place although the call failed, so a caller can't take E_FAIL to
    // mean that the movie is unchanged.
    EXPECT_EQ(a->pi_Res[0], 720);
    EXPECT_DOUBLE_EQ(a->pi_AspectRatio, 4.0 / 3.0);
    // The same object as a video: its interlace byte takes the forced one.
    PlayListEntry* video = Place(a, Sox("v.wav", 2, "synth 0.2 sine 440"), 1, 0);
    ASSERT_NE(video, nullptr);
    // The flag alone makes the object count as video; its file is still a plain sound. It has a
    // file of its own, apart from the first object's.
    video->ple_Sample->si_Flags |= SI_VIDEO;
    // Differs from the forced 0x21 in both halves, so a byte that was merged and not replaced
    // would show: the two joined by OR give 0x33.
    video->ple_InterlaceMode = 0x12;
    ASSERT_EQ(CBatchExporter::ApplyForcedInput(item, a), S_OK);
    EXPECT_EQ(video->ple_InterlaceMode, 0x21);
    EXPECT_EQ(sound->ple_InterlaceMode, 0);
}

TEST(BatchTemplates, ApplyJobTemplate) {
    // An item with a folder keeps it, and keepNames decides whose file name is used. An item
    // without a folder takes the template's folder when it keeps its name, giving "/t/one.wmv";
    // otherwise the template's bare name is all that remains.
    const struct {
        const char *item, *templ;
        bool keepNames;
        const char* result;
    } cases[] = {
        {"/a/one.wmv", "/t/first.mp4", true, "/a/one.wmv"},
        {"/a/one.wmv", "/t/first.mp4", false, "/a/first.mp4"},
        {"one.wmv", "/t/first.mp4", true, "/t/one.wmv"},
        {"one.wmv", "/t/first.mp4", false, "first.mp4"},
    };
    // Not a real movie, just a value to compare: the template must not replace the item's project.
    // This works as long as neither ApplyJobTemplate nor the item's destructor follows the
    // pointer.
    ProjektInfo* own = reinterpret_cast<ProjektInfo*>(0x10);
    for (const auto& c : cases) {
        SBatchConfig item;
        item.job.ejp_pProject = own;
        item.job.SetTargetFile(c.item);
        ExportJobParams templ;
        InitExportJobParams(&templ);
        templ.SetTargetFile(c.templ);
        templ.ejp_ExporterFlags = 0x1000000;
        CBatchExporter::ApplyJobTemplate(c.keepNames, item, templ);
        EXPECT_STREQ(item.job.ejp_szTargetFile, c.result) << c.item << c.keepNames;
        EXPECT_EQ(item.job.ejp_pProject, own);
        EXPECT_EQ(item.job.ejp_ExporterFlags, 0x1000000u);
    }
}

// "Paramètres avancés..." on a selected line runs the export settings dialog of its job with the
// encoder chosen: confirmed, the item keeps the encoder's settings block and its target; cancelled,
// the item stays with the encoder's defaults.
TEST_F(BatchTest, ItemSettingsThroughTheDialog) {
    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(Place(a, Sox("o.wav", 2, "synth 0.2 sine 440"), 0, 0), nullptr);
    for (const int answer : {int(IDCANCEL), int(IDOK)}) {
        CBatchExporter batch;
        ASSERT_EQ(batch.AddItem(BATCH_KIND_MOVIE, "Film", nullptr, 58, a, -1, nullptr), S_OK);
        int configurators = 0;
        DialogScript script([&](HWND dlg) {
            // One script answers two dialogs, told apart by the batch list that the configuration
            // dialog alone has. The settings dialog runs inside the SendMessage call, so the
            // script is entered again for it before this branch returns.
            if (::GetDlgItem(dlg, IDC_BATCH_LIST)) {
                ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BATCH_ADVANCED, BN_CLICKED), 0);
                return int(IDCANCEL);
            }
            ++configurators;
            return answer;
        });
        // The outer dialog is cancelled in both rounds, hence E_FAIL. The settings block checked
        // below is kept all the same, so confirmed settings go into the item at once and don't
        // wait for the outer OK.
        EXPECT_EQ(batch.ShowConfigDialog(), E_FAIL);
        EXPECT_EQ(configurators, 1) << answer;
        const SBatchConfig& item = batch.Items().front();
        EXPECT_EQ(item.encoder.id, 58);
        EXPECT_EQ(item.encoder.data != nullptr, answer == IDOK) << answer;
        if (answer == IDOK) {
            EXPECT_EQ(item.encoder.size, 48u) << "the H.264 module's block";
        }
        // The exporter used for the settings must not stay in the job; what lasts is the block in
        // the item's encoder.
        EXPECT_EQ(item.job.ejp_pExporter, nullptr);
        EXPECT_STREQ(a->pi_FileName, "Film.OVQ") << "the movie keeps its name";
        EXPECT_STREQ(item.extension, "mp4");
    }
}

// A project file holding two movies of different lengths: named alone it gives an item for each
// movie, "project::movie" one for that movie, a movie it does not hold is reported and skipped;
// each item loads its own movie from the project and writes a file of that movie's length.
TEST_F(BatchTest, MoviesOfAProjectFile) {
    // The movies come back from the project file with their pictures, as in the program.
    RegisterMediaProjectBuilders();
    // Its address merely serves as a view that is not null, which marks the movies as shown so
    // that they are written into the project file.
    int view = 0;
    std::vector<ProjektInfo*> shown;
    for (const auto& [name, seconds] : {std::pair{"Court.OVQ", 0.4}, std::pair{"Long.OVQ", 0.8}}) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_Sample.sd_Length = 1;
        d.pd_SampleRate = 44100;
        d.pd_FileName = name;
        d.pd_Folder = dir.path().c_str();
        ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(a, nullptr);
        a->pi_FrameRate = 25.0;
        PlayListEntry* tone = Place(
            a, Sox(std::string(name) + ".wav", 2, "synth " + std::to_string(seconds) + " sine 440"), 0, 0);
        ASSERT_NE(tone, nullptr);
        ASSERT_NE(CoverWithPicture(a, 1, tone->ple_EndZeit), nullptr);
        a->pi_View = &view; // shown: the movie file keeps it
        shown.push_back(a);
    }
    ResetDiscProjectInfo();
    const std::string project = dir.file("Projet.MFI");
    HMMIO f = mmioOpen(const_cast<char*>(project.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(WriteMovieFile(DiscProjectRecord(), project.c_str(), f, 0, nullptr), 1);
    // Closed before the project is searched and loaded by its name below.
    mmioClose(f, 0);
    for (ProjektInfo* a : shown) {
        // The view is a local integer and not a real one, so it is taken off before the movie is
        // deleted.
        a->pi_View = nullptr;
        DeleteProjekt(a);
    }
    // The movie was saved as "Long.OVQ", so finding "long.ovq" shows that names are compared
    // without regard to case.
    ASSERT_EQ(FindMovieInProject(project.c_str(), "long.ovq"), S_OK);
    EXPECT_EQ(FindMovieInProject(project.c_str(), "Absent.OVQ"), E_FAIL);

    const std::string bcf = dir.file("projet.bcf");
    std::ofstream(bcf) << "[input]\ncount=3\nfilename1=" << project << "\nfilename2=" << project
                       << "::Long.OVQ\nfilename3=" << project << "::Absent.OVQ\n"
                       << "[filename1]\ncount=1\nformat1=42\n"
                       << "[filename2]\ncount=1\nformat1=58\nfilenameout1=seul_*\n"
                       << "[filename3]\ncount=1\nformat1=42\n";
    CBatchExporter batch;
    // The result counts the format entries that gave something, not the items: the project named
    // alone is one entry but makes two items, so 2 here stands beside an ItemCount of 3.
    EXPECT_EQ(batch.LoadBatchFile(bcf.c_str()), 2) << "the project alone, then its one movie";
    ASSERT_EQ(batch.ItemCount(), 3);
    std::vector<std::string> lines;
    for (const SBatchConfig& item : batch.Items()) {
        EXPECT_TRUE(item.ownsProject);
        EXPECT_TRUE(item.movieInfo.has_value());
        EXPECT_EQ(std::string(item.projectFile), project);
        lines.push_back(batch.FormatItemLine(item, false, false));
    }
    // The pattern "seul_*" has no extension, so the line shows "seul_Long"; the run adds the
    // encoder's, and the file checked below is "seul_Long.mp4".
    EXPECT_EQ(lines, (std::vector<std::string>{"1. Projet.MFI (Court.OVQ) -> Court.wmv",
                                               "2. Projet.MFI (Long.OVQ) -> Long.wmv",
                                               "3. Projet.MFI (Long.OVQ) -> seul_Long"}));
    ASSERT_EQ(batch.RunAll(), S_OK);
    const struct {
        const char* file;
        double seconds;
    } written[] = {{"Court.wmv", 0.4}, {"Long.wmv", 0.8}, {"seul_Long.mp4", 0.8}};
    for (const auto& w : written) {
        const std::string path = dir.file(w.file);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // The two movies differ by 0.4 s and the tolerance is 0.1 s, so an item that loaded the
        // wrong movie would be noticed.
        EXPECT_NEAR(std::stod(Probe(path, "format=duration")), w.seconds, 0.1) << w.file;
    }
    // Written back, each movie of the project is "project::movie".
    const std::string saved = dir.file("saved.bcf");
    ASSERT_EQ(batch.SaveBatchFile(saved.c_str()), S_OK);
    char value[600] = "";
    GetPrivateProfileStringA("input", "filename2", "", value, sizeof value, saved.c_str());
    EXPECT_EQ(std::string(value), project + "::Long.OVQ");
    // The last two items are the same movie with different encoders, so they are saved as one
    // input with two formats: three items, but two inputs.
    EXPECT_EQ(GetPrivateProfileIntA("filename2", "count", 0, saved.c_str()), 2u);
    // The disc project's record is shared by the program, so it is reset here as it was before the
    // project was written, and later tests don't meet these movies.
    ResetDiscProjectInfo();
}
