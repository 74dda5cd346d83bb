// libbluray reads what we write: every title to its end and as long as its clip (the last group
// of pictures included), with our clip and mark counts, and the menu's buttons lead where their
// commands say. The reader is a small program on libbluray-dev, compiled here; without
// libbluray-dev the test is skipped.
#include "test_bd_bdmv_fixture.h"

using namespace bdtest;

namespace {

const char* const kReader = R"(#include <libbluray/bluray.h>
#include <libbluray/keys.h>
#include <libbluray/overlay.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// libbluray numbers the titles in the order the file system lists the playlist folder, which
// differs between file systems: the titles are reported in playlist order instead.
static int titles(BLURAY* bd) {
    uint32_t n = bd_get_titles(bd, TITLES_ALL, 0);
    printf("titles %u\n", n);
    for (uint32_t done = 0, last = 0; done < n; ++done) {
        uint32_t pick = n, playlist = 0;
        for (uint32_t i = 0; i < n; ++i) {
            BLURAY_TITLE_INFO* ti = bd_get_title_info(bd, i, 0);
            if (!ti) return 3;
            if ((done == 0 || ti->playlist > last) && (pick == n || ti->playlist < playlist)) {
                pick = i;
                playlist = ti->playlist;
            }
            bd_free_title_info(ti);
        }
        if (pick == n) return 3;
        last = playlist;
        BLURAY_TITLE_INFO* ti = bd_get_title_info(bd, pick, 0);
        if (!ti) return 3;
        if (!bd_select_title(bd, pick)) return 4;
        uint64_t size = bd_get_title_size(bd), got = 0;
        unsigned char buf[6144];
        int r;
        while ((r = bd_read(bd, buf, sizeof buf)) > 0) got += (uint64_t)r;
        printf("playlist %05u clips %u marks %u chapters %u length %.3f read %s\n", ti->playlist,
               ti->clip_count, ti->mark_count, ti->chapter_count, ti->duration / 90000.0,
               (r == 0 && got == size) ? "all" : "short");
        bd_free_title_info(ti);
    }
    return 0;
}

// Plays from first play; once the menu playlist runs, presses the keys of argv[2]
// ('d' down, 'e' enter) one at a time and reports the navigation events.
static void Overlay(void* handle, const struct bd_overlay_s* const overlay) {
    (void)handle;
    (void)overlay;
}

static int menu(BLURAY* bd, const char* keys, unsigned menuPlaylist) {
    bd_register_overlay_proc(bd, NULL, Overlay);
    if (!bd_play(bd)) return 5;
    unsigned char buf[6144];
    BD_EVENT ev;
    int inMenu = 0, wait = 0;
    for (int loops = 0; loops < 4000; ++loops) {
        int r = bd_read_ext(bd, buf, sizeof buf, &ev);
        if (r < 0) return 6;
        while (ev.event != BD_EVENT_NONE) {
            if (ev.event == BD_EVENT_TITLE) printf("title %u\n", ev.param);
            if (ev.event == BD_EVENT_PLAYLIST) {
                printf("playlist %05u\n", ev.param);
                inMenu = ev.param == menuPlaylist;
                wait = 0;
            }
            if (ev.event == BD_EVENT_CHAPTER) printf("chapter %u\n", ev.param);
            if (!bd_get_event(bd, &ev)) break;
        }
        if (inMenu && *keys && ++wait > 20) {
            bd_user_input(bd, -1, *keys == 'd' ? BD_VK_DOWN : BD_VK_ENTER);
            printf("key %c\n", *keys++);
            wait = 0;
        }
        if (!*keys && !inMenu && r == 0) break;
    }
    return 0;
}

int main(int argc, char** argv) {
    BLURAY* bd = bd_open(argv[1], NULL);
    if (!bd) return 2;
    int r = argc > 3 ? menu(bd, argv[2], (unsigned)atoi(argv[3])) : titles(bd);
    bd_close(bd);
    return r;
}
)";

// Builds the reader once per test; empty when libbluray-dev is missing.
std::string BuildReader(const testsupport::ScopedTempDir& dir) {
    const std::string source = dir.file("bdread.c"), program = dir.file("bdread");
    testsupport::WriteFileText(source, kReader);
    if (testsupport::RunCommand("cc -O1 -o " + program + " " + source + " -lbluray 2>/dev/null") != 0)
        return {};
    return program;
}

// The lines after the first one that equals `from`.
std::string After(const std::string& text, const std::string& from) {
    const size_t at = text.find(from + "\n");
    return at == std::string::npos ? std::string() : text.substr(at + from.size() + 1);
}

} // namespace

TEST_F(BdBdmv, LibblurayPlaysTitlesAndFollowsButtons) {
    const std::string out = Out();
    Prepare("BDMV", out);
    ASSERT_EQ(Run(out), 0u);
    const std::string reader = BuildReader(dir_);
    if (reader.empty())
        GTEST_SKIP() << "libbluray-dev not available";

    std::string titles;
    ASSERT_EQ(testsupport::RunCommand(reader + " " + out, &titles), 0) << titles;
    // 75 and 50 pictures at 25 Hz; the menu's one picture shows for a picture of 23.976 Hz.
    EXPECT_EQ(titles, "titles 3\n"
                      "playlist 00000 clips 1 marks 3 chapters 3 length 3.000 read all\n"
                      "playlist 00001 clips 1 marks 1 chapters 1 length 2.000 read all\n"
                      "playlist 00002 clips 1 marks 1 chapters 1 length 0.042 read all\n");

    // First play runs clip 1, then the top menu starts the menu's playlist 00002.
    std::string enter;
    ASSERT_EQ(testsupport::RunCommand("timeout 60 " + reader + " " + out + " e 2", &enter), 0) << enter;
    EXPECT_EQ(enter.rfind("title 65535\n", 0), 0u) << enter;
    EXPECT_NE(enter.find("playlist 00000\nchapter 1\nchapter 2\nchapter 3\ntitle 0\nplaylist 00002\n"),
              std::string::npos)
        << enter;
    // Button 1: BD_CMD_MOVIE(1,2), title 1 from its second chapter.
    const std::string afterEnter = After(enter, "key e");
    EXPECT_EQ(afterEnter.rfind("title 1\nplaylist 00000\n", 0), 0u) << enter;
    EXPECT_NE(afterEnter.find("chapter 2\n"), std::string::npos) << enter;

    // Down to button 2: BD_CMD_MOVIE(2,0), title 2.
    std::string down;
    ASSERT_EQ(testsupport::RunCommand("timeout 60 " + reader + " " + out + " de 2", &down), 0) << down;
    EXPECT_EQ(After(down, "key e").rfind("title 2\nplaylist 00001\n", 0), 0u) << down;
}

TEST_F(BdBdmv, LibblurayReadsAvchdShortNames) {
    const std::string out = dir_.file("AVCHD");
    Description d = Prepare("AVCHD", out);
    // H.264 clips from ffmpeg, described explicitly so the writer reads their parameter sets.
    const Bytes first = FfmpegH264(dir_.str(), 75), second = FfmpegH264(dir_.str(), 50);
    if (first.empty() || second.empty())
        GTEST_SKIP() << "ffmpeg with libx264 not available";
    WriteBytes(out + "/BDMV/STREAM/00000.MTS", MuxH264Clip(first));
    WriteBytes(out + "/BDMV/STREAM/00001.MTS", MuxH264Clip(second));
    for (const char* clip : {"clip_1", "clip_2"})
        d.Set(clip, "vcoding", "avc").Set(clip, "resolution", "720x576");
    testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
    ASSERT_EQ(Run(out), 0u);
    const std::string reader = BuildReader(dir_);
    if (reader.empty())
        GTEST_SKIP() << "libbluray-dev not available";
    std::string titles;
    ASSERT_EQ(testsupport::RunCommand(reader + " " + out + " 2>/dev/null", &titles), 0) << titles;
    // x264 puts an I picture every 12: the titles still end with their last pictures.
    EXPECT_EQ(titles, "titles 2\n"
                      "playlist 00000 clips 1 marks 3 chapters 3 length 3.000 read all\n"
                      "playlist 00001 clips 1 marks 1 chapters 1 length 2.000 read all\n");
}
