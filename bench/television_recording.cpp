// Recording 60 seconds of a 4 Mbit/s multiplex's programme as fast as the clock allows (the
// tuner over the transport-stream file, the demultiplexer, "MuxWriter.ax" and the program-stream
// exporter, the tick count advanced as soon as the tuner has delivered what it owes) beside
// ffmpeg copying the same programme into an MPEG program stream.
#include "SideBySide.h"

#include "../tests/television/DvbRecordGraph.h"
#include "dshow/graph.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const auto f =
            std::filesystem::temp_directory_path() / ("bench_recording_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f.string();
    }();
    return folder;
}

bool MakeMux() {
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25:d=60 -f lavfi -i "
        "sine=f=440:d=60:sample_rate=48000 -c:v mpeg2video -b:v 3500k -minrate 3500k -maxrate 3500k "
        "-bufsize 1835k -c:a mp2 -b:a 192k -program program_num=1:title=one:st=0:st=1 -muxrate 4000000 "
        "-f mpegts '" +
        Folder() + "/T-506000.ts'";
    return std::system(command.c_str()) == 0;
}

void Ours() {
    const char* failed = "";
    // A second of the clock at a time.
    if (dvbrecord::Record(Folder(), 506000, Folder() + "/ours.mpg", 256, 257, 60, &failed, 1000) != S_OK) {
        std::printf("the recording failed: %s\n", failed);
        std::exit(1);
    }
}

void Peer() {
    const std::string command = "ffmpeg -nostdin -v error -y -i '" + Folder() +
                                "/T-506000.ts' -map 0:p:1 -c copy -f mpeg '" + Folder() + "/peer.mpg'";
    if (std::system(command.c_str()) != 0)
        std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!MakeMux()) {
        std::printf("ffmpeg could not make the multiplex\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(dshow::RegisterGraphClasses()))
        return 1;
    std::vector<double> o, p;
    for (int round = 0; round < 5; ++round) {
        double a = 0, b = 0;
        InterleavedRound(Ours, Peer, 1, round, a, b);
        o.push_back(a);
        p.push_back(b);
    }
    std::printf("recording 60 s of a 4 Mbit/s multiplex's programme (tuner, demultiplexer, MuxWriter.ax, "
                "program-stream exporter) / ffmpeg -map 0:p:1 -c copy -f mpeg: %.2fx (goal 2x)\n",
                Median(o) / Median(p));
    std::filesystem::remove_all(Folder());
    return 0;
}
