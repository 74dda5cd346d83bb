// MP3 files lame wrote through the MPEG audio reader: the tag in front, the first frame, its
// header and the encoder's header frame are what mutagen reads from them; broken headers, tags and
// false syncs are told apart.
#include "imaging/MpegAudio.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One line of what the reader tells: tag size, first frame, version, layer, rate, channels, the
// encoder header's kind, frames, bytes, delay and padding.
std::string Describe(const Bytes& b) {
    TId3v2Header tag;
    const int64_t tagSize = ReadId3v2Header(b.data(), b.size(), &tag) ? tag.total : 0;
    const int64_t at = FindMpegFrame(b.data(), b.size(), size_t(tagSize));
    TMpegHeaderInfo info{};
    if (at < 0 || !GetMpegHeaderInfo(b.data() + at, &info))
        return "no frame";
    const bool mpeg25 = !info.mpeg1 && (b[size_t(at) + 1] & 0x10) == 0;
    TMpegEncoderHeader enc;
    const bool hasEnc = ReadMpegEncoderHeader(b.data() + at, b.size() - size_t(at), &enc);
    const char* kind = !hasEnc                                      ? "none"
                       : enc.kind == TMpegEncoderHeader::Kind::Xing ? "Xing"
                       : enc.kind == TMpegEncoderHeader::Kind::Info ? "Info"
                                                                    : "VBRI";
    std::ostringstream out;
    out << tagSize << ' ' << at << ' '
        << (info.mpeg1 ? "1"
            : mpeg25   ? "2.5"
                       : "2")
        << ' ' << info.layer << ' ' << info.sampleRate << ' ' << info.channels << ' ' << kind;
    if (hasEnc)
        out << ' ' << enc.frames << ' ' << enc.bytes << ' ' << (enc.hasGap ? enc.delay : -1) << ' '
            << (enc.hasGap ? enc.padding : -1);
    return out.str();
}

// mutagen's reading of the same file, in the same form.
const char* const kMutagenDescribe = R"(import sys
from mutagen.mp3 import MP3
from mutagen.mp3._util import XingHeader, XingHeaderError
f = MP3(sys.argv[1])
i = f.info
tag = f.tags.size if f.tags is not None else 0
v = {1: '1', 2: '2', 2.5: '2.5'}[i.version]
line = '%d %d %s %d %d %d' % (tag, i.frame_offset, v, i.layer, i.sample_rate, i.channels)
with open(sys.argv[1], 'rb') as s:
    s.seek(i.frame_offset + XingHeader.get_offset(i))
    try:
        x = XingHeader(s)
        lame = x.lame_header
        line += ' %s %d %d %d %d' % ('Info' if x.is_info else 'Xing', x.frames, x.bytes,
                                     lame.encoder_delay_start if lame else -1,
                                     lame.encoder_padding_end if lame else -1)
    except XingHeaderError:
        line += ' none'
print(line)
)";

TEST(MpegAudioOutside, LameFilesReadAsMutagenReadsThem) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import mutagen' 2>/dev/null") != 0 ||
        testsupport::RunCommand("lame --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lame or python3-mutagen not installed";
    testsupport::ScopedTempDir dir;
    const std::string script = dir.file("describe.py");
    testsupport::WriteFileText(script, kMutagenDescribe);
    const std::string stereo = dir.file("stereo.wav"), mono = dir.file("mono.wav");
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -c 2 '" + stereo + "' synth 1.3 sine 440 sine 660"),
              0);
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 44100 -c 1 '" + mono + "' synth 1.3 sine 300"), 0);
    struct Case {
        const char* name;
        const char* options;
        bool monoSource;
    } cases[] = {
        {"cbr", "-b 128 --add-id3v2 --tt Title --pad-id3v2-size 333", false},
        {"vbr", "-V 4 --id3v2-only --ta Artist", false},
        {"mpeg2", "-m m -b 32 --resample 22.05", true},
        {"mpeg25", "-m m -b 16 --resample 8", true},
        {"noheader", "-b 96 -t", false},
        {"abr", "--abr 100 -m j", false},
    };
    for (const Case& c : cases) {
        const std::string mp3 = dir.file(std::string(c.name) + ".mp3");
        ASSERT_EQ(testsupport::RunCommand("lame --quiet " + std::string(c.options) + " '" +
                                          (c.monoSource ? mono : stereo) + "' '" + mp3 + "'"),
                  0)
            << c.name;
        std::string theirs;
        ASSERT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + mp3 + "'", &theirs), 0) << c.name;
        EXPECT_EQ(Describe(ReadBytes(mp3)) + "\n", theirs) << c.name;
    }
}

// A frame of MPEG-1 layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417 bytes.
Bytes Frame(uint8_t b1 = 0xFB, uint8_t b2 = 0x90, uint8_t b3 = 0x44) {
    Bytes f(417, 0);
    f[0] = 0xFF, f[1] = b1, f[2] = b2, f[3] = b3;
    return f;
}

void Append(Bytes& to, const Bytes& what) {
    to.insert(to.end(), what.begin(), what.end());
}

void Put(Bytes& b, size_t at, const std::string& text) {
    std::memcpy(b.data() + at, text.data(), text.size());
}

TEST(MpegAudio, HeadersTagsAndEncoderFramesOfHandMadeStreams) {
    // A false sync before the stream: a header whose next frame is not of the stream.
    Bytes stream = {0x00, 0xFF, 0xFB, 0x90, 0x44, 0x11};
    stream.resize(1 + 417 + 3, 0x11);
    const size_t real = stream.size();
    Append(stream, Frame());
    Append(stream, Frame());
    EXPECT_EQ(FindMpegFrame(stream.data(), stream.size(), 0), int64_t(real));
    // The last frame of a stream is taken though no header follows it.
    EXPECT_EQ(FindMpegFrame(stream.data(), stream.size(), real + 1), int64_t(real + 417));
    EXPECT_EQ(FindMpegFrame(stream.data(), 3, 0), -1);

    const uint8_t reservedVersion[4] = {0xFF, 0xEB, 0x90, 0x44};
    EXPECT_FALSE(GetMpegHeaderInfo(reservedVersion, nullptr));
    EXPECT_EQ(MpegFrameLength(reservedVersion), 0);

    // The footer counts only in version 2.4.
    const struct {
        const char* name;
        Bytes head;
        bool tag;
        int64_t total;
    } tags[] = {
        {"2.4 footer", {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x02, 0x01}, true, 10 + 257 + 10},
        {"2.3 flag", {'I', 'D', '3', 3, 0, 0x10, 0, 0, 0x02, 0x01}, true, 10 + 257},
        {"2.3", {'I', 'D', '3', 3, 0, 0x00, 0x01, 0, 0, 0}, true, 10 + (1 << 21)},
        {"short", {'I', 'D', '3', 3, 0, 0, 0, 0, 0}, false, 0},
        {"not a tag", {'T', 'A', 'G', 3, 0, 0, 0, 0, 0, 0}, false, 0},
    };
    for (const auto& t : tags) {
        TId3v2Header h;
        EXPECT_EQ(ReadId3v2Header(t.head.data(), t.head.size(), &h), t.tag) << t.name;
        if (t.tag)
            EXPECT_EQ(h.total, t.total) << t.name;
    }

    // Xing behind the side information of a stereo MPEG-1 frame (36 bytes in), VBRI 36 bytes in,
    // a frame with "Xing" elsewhere, and an Info form cut before its frame count.
    Bytes xing = Frame();
    Put(xing, 36, "Xing");
    xing[43] = 0x03; // frames and bytes
    xing[47] = 0x64; // 100 frames
    xing[50] = 0x01; // 256 bytes
    Put(xing, 52, "LAME3.100");
    xing[52 + 21] = 0x24, xing[52 + 22] = 0x01, xing[52 + 23] = 0x23; // delay 576, padding 291
    TMpegEncoderHeader h;
    ASSERT_TRUE(ReadMpegEncoderHeader(xing.data(), xing.size(), &h));
    EXPECT_EQ(h.kind, TMpegEncoderHeader::Kind::Xing);
    EXPECT_EQ(h.frames, 100);
    EXPECT_EQ(h.bytes, 256);
    EXPECT_TRUE(h.hasGap);
    EXPECT_EQ(h.delay, 576);
    EXPECT_EQ(h.padding, 291);

    Bytes vbri = Frame();
    Put(vbri, 36, "VBRI");
    vbri[36 + 12] = 0x10; // 4096 bytes
    vbri[36 + 17] = 0x2A; // 42 frames
    ASSERT_TRUE(ReadMpegEncoderHeader(vbri.data(), vbri.size(), &h));
    EXPECT_EQ(h.kind, TMpegEncoderHeader::Kind::Vbri);
    EXPECT_EQ(h.frames, 42);
    EXPECT_EQ(h.bytes, 4096);

    Bytes elsewhere = Frame();
    Put(elsewhere, 21, "Xing"); // the mono place, in a stereo frame
    EXPECT_FALSE(ReadMpegEncoderHeader(elsewhere.data(), elsewhere.size(), &h));

    Bytes cut = Frame();
    Put(cut, 36, "Info");
    cut[43] = 0x01;
    ASSERT_TRUE(ReadMpegEncoderHeader(cut.data(), 46, &h));
    EXPECT_EQ(h.kind, TMpegEncoderHeader::Kind::Info);
    EXPECT_EQ(h.frames, -1);
    EXPECT_FALSE(h.hasGap);
}

} // namespace
