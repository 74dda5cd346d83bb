// Authoring a DVD through the disc-maker component (movanto-disc: each movie converted with
// libavcodec into the DVD program stream, then dvdauthor) beside the same done by hand with
// ffmpeg -target pal-dvd at the same bitrates and dvdauthor: one 2-minute 720x576 movie, and four
// 30-second movies as four titles. Both sides are whole processes on the same source files.
// A third case converts a 2-minute movie of the program (movanto-edit places the testsrc clip and
// a sox sine on it): the program renders it and its MPEG exporter module encodes it for the
// component, beside ffmpeg -target pal-dvd from the clip and the sine, both authored by dvdauthor.
// A fourth encodes a photo page: a 720x576 BMP (ImageMagick) as a still of 75 frames through the
// component and the program's still encoder (movanto-disc still), beside ffmpeg -loop 1 -frames:v 75
// -target pal-dvd on the same picture.
// The source is 4:2:0 H.264, as a camera's; the movie cases print the PSNR of our title's picture
// at 10 s against the source's, so a run that lost the pictures (a reader module missing) shows.
#include "BenchFolder.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = benchsupport::MakeTempFolder("disc_authoring", "/tmp/disc-bench-XXXXXX");

int Run(const std::string& command) {
    return benchsupport::RunQuiet(command);
}

fs::path Source(int seconds) {
    const fs::path p = kRoot / ("source_" + std::to_string(seconds) + ".mp4");
    if (!fs::exists(p))
        Run("ffmpeg -y -f lavfi -i testsrc=size=720x576:rate=25:duration=" + std::to_string(seconds) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
            " -aspect 16:9 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest '" + p.string() + "'");
    return p;
}

// ffmpeg's PSNR of the picture at 10 s of our first title against the source's (0: not read).
double PictureDb(const fs::path& ours, const fs::path& source) {
    const std::string command = "ffmpeg -nostdin -v info -ss 10 -i '" + ours.string() + "' -ss 10 -i '" +
                                source.string() + "' -frames:v 1 -lavfi '[0:v][1:v]scale2ref[a][b];[a][b]psnr' -f null - 2>&1";
    double db = 0;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p))
            if (const char* at = std::strstr(line, "average:"))
                db = std::strtod(at + 8, nullptr);
        pclose(p);
    }
    return db;
}

void Ours(const std::vector<fs::path>& movies, const fs::path& out) {
    fs::remove_all(out);
    std::string command = "MOVANTO_HEADLESS=1 '" MOVANTO_DISC_TOOL "' author";
    for (const fs::path& m : movies)
        command += " '" + m.string() + "'";
    command += " --type 0 --out '" + out.string() + "'";
    if (Run(command) != 0)
        std::fprintf(stderr, "movanto-disc failed\n");
}

// The program's movie of the clip and the sine (4:3, as movanto-edit makes it).
fs::path ProgramMovie(int seconds, fs::path* clip, fs::path* tone) {
    *clip = Source(seconds);
    *tone = kRoot / ("tone_" + std::to_string(seconds) + ".wav");
    const fs::path film = kRoot / ("film_" + std::to_string(seconds) + ".ovq");
    if (!fs::exists(film)) {
        Run("sox -n -r 48000 -c 2 -b 16 '" + tone->string() + "' synth " + std::to_string(seconds) +
            " sine 440 vol 0.5");
        const fs::path script = kRoot / "film.txt";
        std::ofstream(script) << "place " << clip->string() << " 0 0\nplace " << tone->string() << " 1 0\n";
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + film.string() + "' new:2:48000 '" +
                script.string() + "'") != 0)
            std::fprintf(stderr, "movanto-edit failed\n");
    }
    return film;
}

// inputs: the ffmpeg input options of each title ("-i a.mp4 -i b.wav").
void ByHand(const std::vector<std::string>& inputs, const fs::path& out, const char* aspect = "16:9") {
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream xml(out / "dvd.xml");
    xml << "<dvdauthor dest=\"" << out.string() << "\"><vmgm/><titleset><titles>"
        << "<video format=\"pal\" aspect=\"" << aspect << "\""
        << (std::string(aspect) == "16:9" ? " widescreen=\"nopanscan\"" : "") << "/>";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const fs::path mpg = out / ("t" + std::to_string(i) + ".mpg");
        Run("ffmpeg -y " + inputs[i] + " -target pal-dvd -aspect " + aspect +
            " -b:v 6000k -maxrate 9000k "
            "-c:a ac3 -b:a 192k '" +
            mpg.string() + "'");
        xml << "<pgc><vob file=\"" << mpg.string() << "\"/></pgc>";
    }
    xml << "</titles></titleset></dvdauthor>\n";
    xml.close();
    Run("VIDEO_FORMAT=PAL dvdauthor -x '" + (out / "dvd.xml").string() + "'");
}

void Compare(benchmark::State& state, const std::vector<fs::path>& movies,
             const std::vector<std::string>& peerInputs, const fs::path& source, const char* aspect = "16:9") {
    std::vector<double> ours, peer;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Ours(movies, kRoot / "ours");
        auto t1 = std::chrono::steady_clock::now();
        ByHand(peerInputs, kRoot / "peer", aspect);
        auto t2 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        peer.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ours_s"] = Median(ours);
    state.counters["ffmpeg_dvdauthor_s"] = Median(peer);
    state.counters["ratio"] = Median(peer) > 0 ? Median(ours) / Median(peer) : 0;
    state.counters["ours_psnr_db"] = PictureDb(kRoot / "ours" / "VIDEO_TS" / "VTS_01_1.VOB", source);
}

std::string Input(const fs::path& p) {
    return "-i '" + p.string() + "'";
}

void BM_AuthorTwoMinuteMovie(benchmark::State& state) {
    const fs::path m = Source(120);
    Compare(state, {m}, {Input(m)}, m);
}

void BM_AuthorFourTitles(benchmark::State& state) {
    const fs::path m = Source(30);
    Compare(state, {m, m, m, m}, std::vector<std::string>(4, Input(m)), m);
}

void BM_ConvertTwoMinuteProgramMovie(benchmark::State& state) {
    fs::path clip, tone;
    const fs::path film = ProgramMovie(120, &clip, &tone);
    Compare(state, {film}, {Input(clip) + " " + Input(tone)}, clip, "4:3");
}

void BM_StillOfSeventyFiveFrames(benchmark::State& state) {
    const fs::path page = kRoot / "page.bmp";
    if (!fs::exists(page))
        Run("convert -size 720x576 xc:skyblue -fill red -draw 'rectangle 100,100 300,300' -type TrueColor 'BMP3:" +
            page.string() + "'");
    std::vector<double> ours, peer;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_DISC_TOOL "' still '" + page.string() + "' '" +
                (kRoot / "still.bmp").string() + "' 3000") != 0)
            std::fprintf(stderr, "movanto-disc still failed\n");
        auto t1 = std::chrono::steady_clock::now();
        Run("ffmpeg -y -loop 1 -i '" + page.string() + "' -frames:v 75 -target pal-dvd -an '" +
            (kRoot / "peer_still.mpg").string() + "'");
        auto t2 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        peer.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ours_s"] = Median(ours);
    state.counters["ffmpeg_s"] = Median(peer);
    state.counters["ratio"] = Median(peer) > 0 ? Median(ours) / Median(peer) : 0;
}

BENCHMARK(BM_AuthorTwoMinuteMovie)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_AuthorFourTitles)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_ConvertTwoMinuteProgramMovie)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_StillOfSeventyFiveFrames)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// The scratch folder goes at exit (benchsupport::MakeTempFolder).
BENCHMARK_MAIN();
