// The hdauthor tool on Blu-ray descriptions written as a user writes them: paths with backslashes
// beside the description, a bare description name, and values the disc cannot hold, each refused
// with the key at fault, its code and text and one log line. Streams come from ffmpeg, the
// finished disc is read by libbluray's bd_info.
#include "test_bd_bdmv_fixture.h"
#include "test_hd_tools.h"

#include <cstdio>
#include <fstream>
#include <memory>

using namespace bdtest;

namespace {

// The streams are made once for the whole suite and copied into a fresh folder for each test, so a
// test may delete or change its files without touching the next one.
class BdTool : public ::testing::Test {
protected:
    // A missing tool or a failed ffmpeg run is noted in why_ instead of failing here. SetUp then
    // skips each test with that text, before it touches media_, which is still null when the tool
    // was not found.
    static void SetUpTestSuite() {
        if (hdtools::OutsideTool("hdauthor", &why_).empty())
            return;
        media_ = std::make_unique<testsupport::ScopedTempDir>();
        const std::string src = "ffmpeg -v error -y -f lavfi -i ";
        // The clip is a transport stream with 192-byte packets, as m2ts mode writes them; the menu
        // is a single picture in a bare video stream.
        const bool made =
            testsupport::RunCommand(src +
                                    "testsrc=size=720x576:rate=25 -t 2 -c:v mpeg2video -b:v 4M -f mpegts " +
                                    "-mpegts_m2ts_mode 1 " + media_->file("clip1.m2ts")) == 0 &&
            testsupport::RunCommand(src + "smptebars=size=1920x1080:rate=25 -frames:v 1 -c:v mpeg2video " +
                                    "-f mpeg2video " + media_->file("menu1.m2v")) == 0;
        if (!made)
            why_ = "ffmpeg could not make the streams";
    }
    static void TearDownTestSuite() { media_.reset(); }

    void SetUp() override {
        if (!why_.empty())
            GTEST_SKIP() << why_;
        fs::create_directories(Disc() + "/BDMV/STREAM");
        fs::create_directories(dir_.file("clips"));
        fs::create_directories(dir_.file("menu"));
        fs::copy_file(media_->file("clip1.m2ts"), dir_.file("clips/clip1.m2ts"));
        // The clip has to lie on the disc before the tool runs: without it the tool fails and
        // names this file, as the last test checks.
        fs::copy_file(media_->file("clip1.m2ts"), Disc() + "/BDMV/STREAM/00000.m2ts");
        fs::copy_file(media_->file("menu1.m2v"), dir_.file("menu/menu1.m2v"));
        // The four numbers of the area are those of button1 in Base, so the two must be changed
        // together.
        WriteMenuBmp(dir_.file("menu/menu.bmp"), 1920, 1080, 100, 400, 100, 200, 2);
    }

    std::string Disc() const { return dir_.file("disc"); }

    // One clip with three chapters and a still menu whose button plays it, every path relative
    // with backslashes.
    static Description Base() {
        // Returns a fresh, valid description on each call, so a test overrides only the keys it is
        // about. Chapter times are in 90 kHz units: 45000 is half a second and 90000 one second,
        // both inside the 2 s clip.
        Description d;
        d.Set("COMMON", "type", "BDMV").Set("COMMON", "version", "1.0");
        d.Set("root", "menus", "1").Set("root", "clips", "1");
        d.Set("MENU_1", "background", "menu\\menu1.m2v").Set("MENU_1", "subpicture", "menu\\menu.bmp");
        d.Set("MENU_1", "colortable1", "0,0,0").Set("MENU_1", "colortable2", "255,255,255");
        d.Set("MENU_1", "buttons", "1").Set("MENU_1", "button1", "100,400,100,200,1,1,1,1,BD_CMD_MOVIE(1,0)");
        d.Set("clip_1", "source", "clips\\clip1.m2ts").Set("clip_1", "resolution", "720x576");
        d.Set("clip_1", "vcoding", "mpeg2").Set("clip_1", "chapters", "3");
        d.Set("clip_1", "chapter1", "0")
            .Set("clip_1", "chapter2", "45000")
            .Set("clip_1", "chapter3", "90000");
        return d;
    }

    // Runs the tool in the description's folder on its bare name; the exit status, and the output in *said.
    int Run(const Description& d, std::string* said) {
        // Writes the description anew and removes the old log, so LogLines counts this run alone.
        // The disc folder is left as it is; a test that needs it clean has to clear it.
        testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
        fs::remove(dir_.file("log.txt"));
        // Changing the folder inside the command makes disc.ini, disc and log.txt relative names
        // without moving the test process itself. Error output is merged into *said, where the
        // messages are looked for.
        return testsupport::RunCommand("cd " + dir_.path().string() + " && " + hdtools::ToolPath("hdauthor") +
                                           " -q disc.ini disc --log log.txt 2>&1",
                                       said);
    }

    size_t LogLines() const {
        const std::string log = testsupport::ReadFileText(dir_.file("log.txt"));
        size_t n = 0;
        // The log is UTF-16 with the low byte first. Going in steps of two looks at whole
        // characters, so a 0x0A that is the high byte of another character is not taken for a line
        // end.
        for (size_t i = 0; i + 1 < log.size(); i += 2)
            n += log[i] == '\n' && log[i + 1] == 0;
        return n;
    }

    testsupport::ScopedTempDir dir_;
    static inline std::unique_ptr<testsupport::ScopedTempDir> media_;
    static inline std::string why_;
};

TEST_F(BdTool, RelativePathsWithEitherSeparatorAndABareDescriptionName) {
    std::string said;
    ASSERT_EQ(Run(Base(), &said), 0) << said;
    // The single clip has number 00000, so the menu gets the next one.
    EXPECT_TRUE(fs::exists(Disc() + "/BDMV/STREAM/00001.m2ts")); // the menu, from menu\menu1.m2v
    std::string info;
    ASSERT_EQ(testsupport::RunCommand("bd_info " + Disc() + " 2>&1", &info), 0) << info;
    EXPECT_NE(info.find("BluRay detected     : yes"), std::string::npos) << info;
    EXPECT_NE(info.find("HDMV titles         : 1"), std::string::npos) << info;

    // The same with forward slashes.
    Description d = Base();
    // This run writes over the finished disc of the first one, and also tries a leading "./".
    d.Set("MENU_1", "background", "menu/menu1.m2v").Set("MENU_1", "subpicture", "./menu/menu.bmp");
    EXPECT_EQ(Run(d, &said), 0) << said;
}

TEST_F(BdTool, ValuesTheDiscCannotHoldNameTheirKey) {
    // One change to the valid description. A null value stands for a key left out, as in the cases
    // with too few marks or no title.
    struct Edit {
        const char* section;
        const char* key;
        const char* value;
    };
    // The decimal error number in a message is the low 16 bits of the code: 0x0401040C ends in
    // 0x040C, which is 1036. The clip's 2 s are 180000 units, so a mark at 190000 lies about 0.1 s
    // past the end.
    const struct {
        const char* what;
        std::vector<Edit> edits;
        const char* said; // what the message holds after the description's name
        HdErrorCode code;
    } cases[] = {
        {"marks out of order",
         {{"clip_1", "chapter3", "100"}},
         " [clip_1] chapter3: 0401040c Error 1036: ",
         0x0401040C},
        {"a mark equal to the one before",
         {{"clip_1", "chapter3", "45000"}},
         " [clip_1] chapter3: ",
         0x0401040C},
        {"fewer marks than chapters",
         {{"clip_1", "chapter3", nullptr}},
         " [clip_1] chapter3: 040103eb Error 1003: ",
         0x040103EB},
        {"more chapters than a clip holds",
         {{"clip_1", "chapters", "1000"}},
         " [clip_1] chapters: 0401040f ",
         0x0401040F},
        {"no title",
         {{"root", "clips", nullptr}},
         " [root] clips: 04010411 Error 1041: no title on the disc",
         0x04010411},
        {"a mark beyond the clip",
         {{"clip_1", "chapter3", "1000000000000"}},
         " [clip_1] chapter3: 0401040d Error 1037: chapter mark beyond the end of the clip",
         0x0401040D},
        {"a mark just past the clip's 2 s",
         {{"clip_1", "chapter3", "190000"}},
         " [clip_1] chapter3: 0401040d ",
         0x0401040D},
        {"a button outside the menu bitmap",
         {{"MENU_1", "button1", "100,2000,100,200,1,1,1,1,BD_CMD_MOVIE(1,0)"}},
         " [MENU_1] button1: 0401040e Error 1038: button outside the picture",
         0x0401040E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so that the checks at the end speak of this run and not of
        // what an earlier one left.
        fs::remove_all(Disc() + "/BDMV/PLAYLIST");
        fs::remove(Disc() + "/BDMV/index.bdmv");
        Description d = Base();
        for (const Edit& e : c.edits)
            d.Set(e.section, e.key, e.value);
        std::string said;
        EXPECT_EQ(Run(d, &said), 1) << said;
        // The description's full path must stand directly before the section and key, although the
        // tool was given only the bare name.
        EXPECT_NE(said.find(dir_.file("disc.ini") + c.said), std::string::npos) << said;
        EXPECT_EQ(LogLines(), 1u);
        char line[32];
        std::snprintf(line, sizeof line, "Error: %08x - ", c.code);
        // Widens the expected text to the log's encoding by adding a zero byte after each
        // character.
        std::string wide;
        for (const char* p = line; *p; ++p)
            wide += std::string(1, *p) + '\0';
        // rfind with position 0 matches only at the very start, so the log must open with this
        // line and have no byte order mark before it.
        EXPECT_EQ(testsupport::ReadFileText(dir_.file("log.txt")).rfind(wide, 0), 0u);
        EXPECT_FALSE(fs::exists(Disc() + "/BDMV/index.bdmv"));
        // Nothing of the refused write stays, however far it came.
        EXPECT_FALSE(fs::exists(Disc() + "/BDMV/PLAYLIST"));
    }
}

// A menu background that holds no picture is named as the file at fault, not the bitmap read
// after it: a sequence header followed by noise, and a picture stream of another coding.
TEST_F(BdTool, ABackgroundWithoutPictureNamesTheBackground) {
    // 00 00 01 B3 is the MPEG-2 sequence header code, so the file begins like a video stream.
    std::vector<uint8_t> noise = {0, 0, 1, 0xB3};
    // A fixed seed gives the same noise on each run, and the unsigned product simply wraps. Bits
    // 16 to 23 are taken because the lowest bits of such a generator repeat after a few steps.
    for (uint32_t i = 0, x = 12345; i < 20000; ++i, x = x * 1103515245 + 12345)
        noise.push_back(static_cast<uint8_t>(x >> 16));
    std::ofstream(dir_.file("menu/noise.m2v"), std::ios::binary)
        .write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(noise.size()));
    // A real picture of the right size but in H.264, where the menu's background is expected as
    // MPEG-2.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i smptebars=size=1920x1080:rate=25 -frames:v 1 "
                                      "-c:v libx264 -f h264 " + dir_.file("menu/menu1.264")),
              0);
    for (const char* background : {"menu\\noise.m2v", "menu\\menu1.264"}) {
        SCOPED_TRACE(background);
        Description d = Base();
        d.Set("MENU_1", "background", background);
        std::string said;
        EXPECT_EQ(Run(d, &said), 1) << said;
        std::string file = background;
        // The message names the file with the separator already turned, so the expected path is
        // changed in the same way.
        file.replace(file.find('\\'), 1, "/");
        EXPECT_NE(said.find(dir_.file(file) + ": 04010410 Error 1040: menu background holds no picture"),
                  std::string::npos)
            << said;
        EXPECT_FALSE(fs::exists(Disc() + "/BDMV/index.bdmv"));
    }
}

// When a file cannot be opened, the message carries the file's path and the system's own code, 2
// for no such file, in place of a section and key.
TEST_F(BdTool, SystemErrorsNameTheirFile) {
    Description d = Base();
    d.Set("MENU_1", "background", "menu\\missing.m2v");
    std::string said;
    EXPECT_EQ(Run(d, &said), 1) << said;
    EXPECT_NE(said.find(dir_.file("menu/missing.m2v") + ": 00000002 "), std::string::npos) << said;

    // Now the description is valid and only the stream on the disc is gone.
    fs::remove(Disc() + "/BDMV/STREAM/00000.m2ts");
    EXPECT_EQ(Run(Base(), &said), 1) << said;
    // The output folder was given relative, as the name is.
    EXPECT_NE(said.find(" disc/BDMV/STREAM/00000.m2ts: 00000002 "), std::string::npos) << said;

    // Called directly because Run would first write the description that has to be absent here.
    EXPECT_EQ(testsupport::RunCommand(
                  hdtools::ToolPath("hdauthor") + " " + dir_.file("none.ini") + " out 2>&1", &said),
              1);
    EXPECT_NE(said.find(dir_.file("none.ini") + ": "), std::string::npos) << said;
}

} // namespace
