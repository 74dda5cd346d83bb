// A DVB recording: the tuner over the transport-stream files plays a multiplex on the tick count
// set by hand, the demultiplexer hands one programme's video and audio PES payload to the
// multiplex writer of "MuxWriter.ax", which gives the elementary streams to the program-stream
// exporter; 60 seconds of the clock make a ".MPG" that ffprobe reads as 60 seconds of MPEG-2
// video and MPEG audio, and the radio programme an ".MPA" of MPEG audio alone.
#include "DvbRecordGraph.h"
#include "TestSupport.h"
#include "dshow/graph.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Probe(const std::string& args) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error " + args, &out);
    return out;
}

} // namespace

TEST(DvbRecording, SixtySecondsOfAProgrammeAreAProgramStreamOfSixtySeconds) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + TELEVISION_TESTS +
                                      "/dvb_folder.py make '" + folder + "'"),
              0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));

    const char* failed = "";
    const std::string mpg = dir.file("Aufnahme.MPG");
    ASSERT_EQ(dvbrecord::Record(folder, 522000, mpg, 256, 257, 60, &failed), S_OK) << failed;
    EXPECT_EQ(Probe("-show_entries format=format_name -of csv=p=0 '" + mpg + "'"), "mpeg\n");
    // Beside the DVD navigation packets of the multiplexer.
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mpeg2video,\n");
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mp2\n");
    const double seconds =
        std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpg + "'").c_str());
    EXPECT_NEAR(seconds, 60.0, 0.5);
    std::string errors;
    testsupport::RunCommand("ffmpeg -nostdin -v error -i '" + mpg + "' -f null - 2>&1", &errors);
    EXPECT_EQ(errors, "");

    const std::string mpa = dir.file("Radio.MPA");
    ASSERT_EQ(dvbrecord::Record(folder, 522000, mpa, 0, 258, 10, &failed), S_OK) << failed;
    EXPECT_EQ(Probe("-show_entries stream=codec_name -of csv=p=0 '" + mpa + "'"), "mp2\n");
    EXPECT_EQ(Probe("-show_entries format=format_name -of csv=p=0 '" + mpa + "'"), "mp3\n");
    const double radio = std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpa + "'").c_str());
    EXPECT_NEAR(radio, 10.0, 0.5);
}
