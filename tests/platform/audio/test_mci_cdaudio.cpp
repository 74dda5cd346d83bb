// The CD audio device of the media control interface on a sox-made BIN/CUE image: a track played
// in the tracks/minutes/seconds/frames format reaches the capture device byte for byte, closing
// the alias lets it play on, a drive another program plays answers 291, and bad commands are
// refused with their codes.
#include "AudioFixture.h"

#include <mci.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Each test gets its own two-track disc image in the fixture's directory and talks to the device
// through command strings alone.
class MciCdAudioTest : public AudioFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(RunCommand(testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR "/tests/support/make_cd_image.py '" +
                             dir_.str() + "' '0.5 sine 330 vol 0.4' '0.4 sine 660 vol 0.6'"),
                  0);
        cue = dir_.file("disc.cue");
    }
    // Sends one command, checks its code and returns the answer. The buffer starts as "x", so an
    // answer that was not written cannot pass for an empty one.
    std::string Mci(const std::string& command, MCIERROR want = 0) {
        char answer[64] = "x";
        EXPECT_EQ(mciSendStringA(command.c_str(), answer, sizeof answer, nullptr), want) << command;
        return answer;
    }
    // Waits until the alias's drive stops playing.
    bool WaitStopped(const std::string& alias) {
        // Polls for about 10 seconds of real time at most, then gives up with false.
        for (int i = 0; i < 1000; ++i) {
            if (Mci("status " + alias + " mode") == "stopped")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string cue;
};

TEST_F(MciCdAudioTest, PlayedTrackReachesTheCaptureDeviceAndPlaysOnAfterClose) {
    const std::string captured = dir_.file("played.wav");
    Choose("capture:" + captured, false);
    Mci("open \"" + cue + "\" type cdaudio alias cd1 shareable");
    // In this format the bare numbers 2 and 3 of the play command are tracks. The disc has two, so
    // "to 3" means the end of the disc.
    Mci("set cd1 time format tmsf");
    EXPECT_EQ(Mci("status cd1 number of tracks"), "2");
    Mci("play cd1 from 2 to 3");
    EXPECT_EQ(Mci("status cd1 mode"), "playing");
    Mci("close cd1"); // the drive keeps playing
    // The first alias is gone, so the state of the drive is read through a new one on the same
    // image.
    Mci("open \"" + cue + "\" type cdaudio alias cd2");
    EXPECT_TRUE(WaitStopped("cd2"));
    Mci("close cd2");
    // The captured audio is the second track: 0.4 s, exactly 30 sectors at the image's end.
    ASSERT_EQ(RunCommand(testsupport::SystemPython() + " -c \"\nimport wave\n"
                         "w = wave.open('" + captured + "'); got = w.readframes(w.getnframes())\n"
                         "disc = open('" + dir_.file("disc.bin") + "', 'rb').read()\n"
                         "assert w.getframerate() == 44100 and w.getnchannels() == 2 and w.getsampwidth() == 2\n"
                         "assert len(got) == 30 * 2352 and got == disc[-30 * 2352:], (len(got), len(disc))\n\""),
              0);
}

TEST_F(MciCdAudioTest, StopEndsThePlayOfAnotherAlias) {
    Choose("null", false);
    // The device type and the image can also be given as one name, joined by an exclamation mark.
    Mci("open cdaudio!" + cue + " alias a");
    Mci("play a");
    // Neither open says shareable, yet the second succeeds: aliases within one program share the
    // drive.
    Mci("open \"" + cue + "\" type cdaudio alias b");
    EXPECT_EQ(Mci("status b mode"), "playing");
    // The play belongs to the drive and not to the alias that started it.
    Mci("stop b");
    EXPECT_EQ(Mci("status a mode"), "stopped");
    Mci("close all");
}

TEST_F(MciCdAudioTest, ADriveAnotherProgramPlaysIsNotShared) {
    Choose("null", false);
    // The lock another program playing the image holds.
    const int other = open(win32::audio::MciDriveLockPath(cue.c_str()).c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    // A flock lock goes with the open file description, so this descriptor conflicts with the
    // device's own even within one process.
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    Mci("open \"" + cue + "\" type cdaudio alias busy", MCIERR_MUST_USE_SHAREABLE);
    char text[128];
    ASSERT_TRUE(mciGetErrorStringA(MCIERR_MUST_USE_SHAREABLE, text, sizeof text));
    EXPECT_STREQ(text, "The device is already in use by another application.");
    // Closing the descriptor drops the lock. The refused open must not have claimed the alias, as
    // the same name is used again next.
    close(other);
    Mci("open \"" + cue + "\" type cdaudio alias busy");
    Mci("close busy");
}

TEST_F(MciCdAudioTest, BadCommandsAreRefused) {
    Choose("null", false);
    Mci("open \"" + cue + "\" type cdaudio alias cd");
    // Sets how the positions below are read: 9 is a track the disc lacks, and 1:00:61:00 has 61
    // seconds.
    Mci("set cd time format tmsf");
    const struct {
        std::string command;
        MCIERROR error;
    } cases[] = {
        {"", MCIERR_UNRECOGNIZED_COMMAND},
        {"eject cd", MCIERR_UNRECOGNIZED_COMMAND},
        {"play nosuchalias", MCIERR_INVALID_DEVICE_ID},
        {"play cd from 9", MCIERR_OUTOFRANGE},
        {"play cd from 1:00:61:00", MCIERR_OUTOFRANGE},
        {"play cd from 2 to 1", MCIERR_OUTOFRANGE},
        {"play cd from x", MCIERR_OUTOFRANGE},
        {"play cd sideways", MCIERR_UNRECOGNIZED_KEYWORD},
        {"set cd time format furlongs", MCIERR_OUTOFRANGE},
        {"open \"" + cue + "\" type cdaudio alias cd", MCIERR_DUPLICATE_ALIAS},
        {"open \"" + cue + "\" type waveaudio alias w", MCIERR_INVALID_DEVICE_NAME},
        {"open \"" + dir_.file("missing.cue") + "\" type cdaudio alias m", MCIERR_HARDWARE},
        {"open \"" + dir_.file("disc.bin") + "\" type cdaudio alias m", MCIERR_HARDWARE},
    };
    // The cases share one open alias, so a refused command must leave it open; the duplicate alias
    // case depends on that. disc.bin exists but is not a cue sheet, and it gets the same code as a
    // missing file.
    for (const auto& c : cases)
        Mci(c.command, c.error);
    // A null command is answered like an empty one, here with no buffer for the answer either.
    EXPECT_EQ(mciSendStringA(nullptr, nullptr, 0, nullptr), static_cast<MCIERROR>(MCIERR_UNRECOGNIZED_COMMAND));
    Mci("close cd");
}

} // namespace
