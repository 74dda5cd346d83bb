// PlaySoundA on the capture device: a wave file made by sox plays exactly its samples, waited
// for or on its own thread; a missing or damaged file plays nothing.
#include "AudioFixture.h"

#include <chrono>
#include <thread>

namespace {

class PlaySoundTest : public AudioFixture {};

TEST_F(PlaySoundTest, AWaveFilePlaysItsSamplesAndBadOnesNothing) {
    const std::string sound = dir_.file("click.wav"), raw = dir_.file("click.raw");
    Sox("-R -n -r 8000 -c 1 -b 16 -e signed " + sound + " synth 0.2 sine 1000 gain -6");
    Sox(sound + " -t raw " + raw);
    const std::vector<char> samples = ReadBytes(raw);
    ASSERT_EQ(3200u, samples.size());
    struct Case {
        DWORD flags;
        const char* what;
    } cases[] = {{SND_FILENAME | SND_NODEFAULT, "waited for"}, {SND_FILENAME | SND_ASYNC | SND_NODEFAULT, "async"}};
    for (const Case& c : cases) {
        const std::string captured = dir_.file(std::string("played_") + (c.flags & SND_ASYNC ? "a" : "s") + ".wav");
        Choose("capture:" + captured, false);
        ASSERT_TRUE(PlaySoundA(sound.c_str(), nullptr, c.flags)) << c.what;
        if (c.flags & SND_ASYNC) {
            // The sound plays on: wait until the device has closed its file (its length written).
            for (int i = 0; i < 400 && RunCommand("soxi -s '" + captured + "' 2>/dev/null | grep -qx 1600") != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string out = dir_.file("played.raw");
        Sox("'" + captured + "' -t raw -r 8000 -c 1 -b 16 -e signed " + out);
        const std::vector<char> played = ReadBytes(out);
        ASSERT_GE(played.size(), samples.size()) << c.what;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), played.begin())) << c.what;
    }
    EXPECT_FALSE(PlaySoundA(dir_.file("missing.wav").c_str(), nullptr, SND_FILENAME | SND_NODEFAULT));
    std::vector<char> bytes = ReadBytes(sound);
    bytes.resize(30); // the header cut inside the format chunk
    std::ofstream(dir_.file("cut.wav"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(PlaySoundA(dir_.file("cut.wav").c_str(), nullptr, SND_FILENAME | SND_NODEFAULT));
    EXPECT_FALSE(PlaySoundA(sound.c_str(), nullptr, SND_ASYNC)) << "only file names are played";
}

} // namespace
