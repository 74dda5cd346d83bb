/*
 * Checks the MP3 and Ogg Vorbis readers and the ID3 tag look-ups against independent tools. The
 * usual path is to create a file in a temporary directory, let a reference program decode or
 * describe it, then read the same positions through the reader and compare. GetAudioBuffer takes
 * its position in sample frames but its size in bytes, so buffers of interleaved 16-bit samples
 * pass twice their element count. Buffers are often prefilled with a non-zero value, so that zeros
 * found later prove the reader wrote them. Tests that depend on external audio programs skip
 * themselves when one they look for is missing.
 */
#include "AudioFixtures.h"
#include "Formate/import/audi_OGG.h"
#include "Formate/import/audr_mp3.h"
#include "RuViCore/CoreMemory.h"
#include "model/records/ProjektInfo.h"

#include "ProgressRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace audiofixtures;

namespace {

// Has to run before an MP3 reader is created or opened, so that the path is in place by then. The
// final 1 replaces a value already in the environment, and the macro must be a string literal
// because it is joined to the path at compile time.
void UseBuiltComponents() {
    setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
}

// The three amplitudes add up to 0.6, so the sum cannot clip. Four seconds at 44100 Hz give 176400
// sample frames before an -ar option resamples them.
const char kSignal[] =
    "aevalsrc='0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t+1)+0.1*sin(2*PI*5000*t)':s=44100:d=4";

// A heap text as the project keeps its tag texts.
void SetInfoText(char** slot, const char* text) {
    *slot = static_cast<char*>(CoreAlloc(int32_t(std::strlen(text) + 1), PI_INFO_TEXT_MEMTYPE));
    // The terminator is copied as well. FreeTagTexts works out the block's size again from strlen,
    // so a text must not be shortened in place between the two calls.
    std::memcpy(*slot, text, std::strlen(text) + 1);
}

// CoreFree is told the size, which is taken as strlen + 1. That also has to fit the texts
// LookUpID3 and LookUpID3Trimmed put into the slots, since those are released here too. Clearing
// each slot makes a second call harmless.
void FreeTagTexts(ProjektInfo* project) {
    for (char** slot : {&project->pi_InfoName, &project->pi_InfoArtist, &project->pi_InfoAlbum}) {
        if (*slot)
            CoreFree(*slot, int32_t(std::strlen(*slot) + 1), PI_INFO_TEXT_MEMTYPE);
        *slot = nullptr;
    }
}

// The options stand behind the input, so ffmpeg applies them to the output. The signal needs its
// double quotes because of its parentheses and single quotes; the path goes in unquoted and must
// hold no blanks.
bool MakeMp3(const std::string& path, const std::string& options) {
    return RunTool(std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"") + kSignal + "\" " +
                   options + " -c:a libmp3lame " + path);
}

// Takes over the reference the Create function returned and gives it back at the end of the scope.
// A failing ASSERT_ returns from the test at once, so a Release at the bottom of the test would be
// skipped.
struct Reader {
    IWOXBasicAudioReader* r;
    explicit Reader(IWOXBasicAudioReader* reader) : r(reader) {}
    ~Reader() {
        if (r)
            r->Release();
    }
};

// The structure is zeroed and its size stated before the call. The check is an EXPECT_ because
// ASSERT_ returns without a value and cannot be used in a function that has one to return; after a
// failure the caller still gets the structure.
WOXAudioReaderInfo InfoOf(IWOXBasicAudioReader* r) {
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    EXPECT_EQ(r->GetAudioInfo(&info, 0), S_OK);
    return info;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// Channels and rate must agree with the options; without -ar the signal's own 44100 Hz applies.
struct Mp3Case {
    const char* name;
    const char* options;
    int channels;
    int rate;
};

// The plain TESTs further down that also say Mp3Reader do not use this fixture. They run as suite
// Mp3Reader, the parameterised ones as Kinds/Mp3Reader.
class Mp3Reader : public ::testing::TestWithParam<Mp3Case> {};

// One-second reads at random positions equal ffmpeg's decode at the same positions (SNR >= 60
// dB); the probe's length of a CBR file lies within a frame of ffprobe's duration.
TEST_P(Mp3Reader, RandomReadsMatchFfmpeg) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    UseBuiltComponents();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("in.mp3");
    ASSERT_TRUE(MakeMp3(path, GetParam().options));
    const std::vector<int16_t> ref = FfmpegDecode16(dir, path);
    ASSERT_FALSE(ref.empty());
    const int ch = GetParam().channels;

    Reader reader(CreateMP3Reader());
    // CheckAudioFile answers 0 for a file it accepts. The info is fetched between the check and
    // the open on purpose: the valid mask at this point is that of a probe, and it changes once
    // the file is open.
    ASSERT_EQ(reader.r->CheckAudioFile(path.c_str()), 0);
    EXPECT_EQ(InfoOf(reader.r).ari_ValidMask, ARI_VALID_MP3_PROBED);
    ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), E_FAIL); // already open
    const WOXAudioReaderInfo info = InfoOf(reader.r);
    EXPECT_EQ(info.ari_ValidMask, ARI_VALID_MP3_OPEN);
    EXPECT_EQ(info.ari_Kind, ARI_KIND_MP3);
    EXPECT_EQ(info.ari_Format.nChannels, ch);
    EXPECT_EQ(int(info.ari_Format.nSamplesPerSec), GetParam().rate);
    // The encoder's delay and padding stated by the file's first frame are left out, as ffmpeg
    // does: the same length, the same samples at the same positions.
    const int64_t frames = int64_t(ref.size()) / ch;
    EXPECT_EQ(info.ari_Length, frames);

    // The fixed seed repeats the same positions from run to run with the same standard library, so
    // a failure can be reproduced.
    std::mt19937 random(3);
    const int64_t second = GetParam().rate;
    for (int k = 0; k < 4; ++k) {
        // The upper bound keeps each read clear of the end. With 176400 frames at 44100 Hz, p is
        // at most 88200 and the read stops at 132300 or earlier.
        const int64_t p = std::uniform_int_distribution<int64_t>(0, frames - 2 * second)(random);
        std::vector<int16_t> ours(size_t(second) * ch);
        ASSERT_EQ(reader.r->GetAudioBuffer(p, ours.data(), int32_t(ours.size() * 2), 0), S_OK);
        const std::vector<int16_t> slice(ref.begin() + p * ch, ref.begin() + (p + second) * ch);
        EXPECT_GE(AlignedSnr(slice, ours, ch, 0), 60.0) << "at " << p;
    }
    // A read near the end gives the file's last samples and leaves the rest zero.
    std::vector<int16_t> tail(size_t(second) * ch, 7);
    // Only 100 frames are left at this position, yet a whole second is asked for and the answer is
    // still S_OK. The 7s in the buffer have to be overwritten with zeros behind the audio.
    ASSERT_EQ(reader.r->GetAudioBuffer(info.ari_Length - 100, tail.data(), int32_t(tail.size() * 2), 0),
              S_OK);
    EXPECT_TRUE(std::all_of(tail.begin() + 200 * ch, tail.end(), [](int16_t v) { return v == 0; }));
}

// The cases cover constant and variable bit rate, and mono at 22050 Hz, where an MP3 frame holds
// 576 samples per channel and not 1152.
INSTANTIATE_TEST_SUITE_P(Kinds, Mp3Reader,
                         ::testing::Values(Mp3Case{"cbr", "-ac 2 -b:a 128k", 2, 44100},
                                           Mp3Case{"vbr", "-ac 2 -q:a 2", 2, 44100},
                                           Mp3Case{"mono22050", "-ac 1 -ar 22050 -b:a 64k", 1, 22050}),
                         [](const auto& info) { return std::string(info.param.name); });

// Channels and rate describe the wave sox makes, not an encoder option. The expected samples come
// from mpg123 reading the finished MP3, so an encoder is free in how it treats its input.
struct GaplessCase {
    const char* name;
    const char* encode; // the encoder's command, given IN and OUT
    int channels;
    int rate;
    bool cut; // the file cut to two thirds, its header's frame count left as it was
};

class Mp3Gapless : public ::testing::TestWithParam<GaplessCase> {};

// Files made by LAME and by ffmpeg read as mpg123 plays them gapless: the same length and the same
// samples from the first one on (offset 0, within 1 of its rounding), whether the header states
// a gap or not, and in a file cut short.
TEST_P(Mp3Gapless, ReadsAsMpg123Gapless) {
    const GaplessCase& c = GetParam();
    for (const char* tool : {"sox", "lame", "ffmpeg", "mpg123"})
        if (!testsupport::HaveTool(tool))
            GTEST_SKIP() << tool << " missing";
    UseBuiltComponents();
    testsupport::ScopedTempDir dir;
    const std::string in = dir.file("in.wav"), path = dir.file("in.mp3");
    // 1.37 seconds are no whole number of MP3 frames at the rates used: 60417 sample frames at
    // 44100 Hz are 52.4 times 1152. The encoder therefore has to pad, and a reader that ignored
    // the padding would show a wrong length.
    ASSERT_TRUE(RunTool("sox -n -b 16 -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                        " " + in + " synth 1.37 sine 330 whitenoise vol 0.4"));
    std::string encode = c.encode;
    // The first match is replaced, so nothing in front of a placeholder may contain its letters.
    // As the input path is put in before OUT is searched, that path must not contain OUT either. A
    // command without a placeholder makes replace throw std::out_of_range.
    encode.replace(encode.find("IN"), 2, in);
    encode.replace(encode.find("OUT"), 3, path);
    ASSERT_TRUE(RunTool(encode));
    // The cut goes by bytes and takes no notice of frame borders. It must come before mpg123 runs,
    // so that both decoders see the same shortened file.
    if (c.cut) {
        Bytes b = ReadBytes(path);
        b.resize(b.size() * 2 / 3);
        WriteBytes(path, b);
    }
    const std::string raw = dir.file("mpg123.raw");
    ASSERT_TRUE(RunTool("mpg123 -q -e s16 -O " + raw + " " + path));
    const std::vector<int16_t> ref = ReadRaw16(raw);
    ASSERT_FALSE(ref.empty());

    Reader reader(CreateMP3Reader());
    ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    const WOXAudioReaderInfo info = InfoOf(reader.r);
    // An ASSERT_, because the loops below index the reader's samples with positions taken from
    // mpg123's and would run out of range if the lengths differed.
    ASSERT_EQ(info.ari_Length, int64_t(ref.size()) / c.channels);
    // The whole file in reads of an odd size.
    const int64_t step = 3001, length = info.ari_Length;
    // Rounded up to whole steps, since the last read asks for a full step too. For 60417 frames
    // that is 21 * 3001 = 63021, and the last read starts at 60020. As 3001 is no multiple of 576
    // or 1152, the reads start at shifting places within the MP3 frames.
    std::vector<int16_t> ours(size_t((length / step + 1) * step * c.channels));
    for (int64_t p = 0; p < length; p += step)
        ASSERT_EQ(
            reader.r->GetAudioBuffer(p, ours.data() + p * c.channels, int32_t(step * c.channels * 2), 0),
            S_OK);
    // The size of the reference stands for "no deviation yet". Only the first difference above 1
    // is kept, because it tells a wrong start from a decoder that drifts later.
    int worst = 0;
    size_t first = ref.size();
    for (size_t i = 0; i < ref.size(); ++i) {
        const int d = std::abs(int(ours[i]) - int(ref[i]));
        if (d > 1 && first == ref.size())
            first = i;
        worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 1) << "first at frame " << first / size_t(c.channels);
    // Reads that start anywhere give the samples the reads in order gave, to the bit.
    for (int64_t at = 0; at + 1200 < length; at += 1777) {
        // Compared with the reader's own samples from the pass in order, so no rounding is allowed
        // for. An MP3 frame may depend on data and overlap from the frames before it; a read that
        // jumps in without decoding those first would differ in its opening samples.
        std::vector<int16_t> part(size_t(1200 * c.channels));
        ASSERT_EQ(reader.r->GetAudioBuffer(at, part.data(), int32_t(part.size() * 2), 0), S_OK);
        ASSERT_TRUE(std::equal(part.begin(), part.end(), ours.begin() + at * c.channels))
            << "a read from " << at;
    }
    // A read across the end: the last samples, then silence.
    std::vector<int16_t> tail(size_t(1000 * c.channels), 7);
    ASSERT_EQ(reader.r->GetAudioBuffer(length - 10, tail.data(), int32_t(tail.size() * 2), 0), S_OK);
    EXPECT_TRUE(
        std::equal(tail.begin(), tail.begin() + 10 * c.channels, ours.begin() + (length - 10) * c.channels));
    EXPECT_TRUE(std::all_of(tail.begin() + 10 * c.channels, tail.end(), [](int16_t v) { return v == 0; }));
}

// The rates cover both frame sizes: 1152 samples at 32000 Hz and above, 576 at 22050 and 24000 Hz.
// The cut cases have a header that promises more frames than the file holds, and -t makes lame
// leave the header out.
INSTANTIATE_TEST_SUITE_P(
    Encoders, Mp3Gapless,
    ::testing::Values(
        GaplessCase{"lame_cbr", "lame --quiet -b 128 IN OUT", 2, 44100, false},
        GaplessCase{"lame_vbr", "lame --quiet -V 4 IN OUT", 2, 48000, false},
        GaplessCase{"lame_vbr_mpeg2_mono", "lame --quiet -V 2 IN OUT", 1, 22050, false},
        GaplessCase{"lame_cbr_cut", "lame --quiet -b 96 IN OUT", 2, 32000, true},
        GaplessCase{"lame_no_header", "lame --quiet -t -b 128 IN OUT", 2, 44100, false},
        GaplessCase{"ffmpeg_cbr", "ffmpeg -nostdin -y -i IN -c:a libmp3lame -b:a 128k OUT", 1, 48000, false},
        GaplessCase{"ffmpeg_vbr_cut", "ffmpeg -nostdin -y -i IN -c:a libmp3lame -q:a 4 OUT", 2, 24000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe of a CBR file with ID3v2 and ID3v1 tags by mutagen: behind the ID3v2 tag, the length
// within a frame of ffprobe's duration; the ID3v1 texts are mutagen's.
TEST(Mp3Probe, TaggedCbrFile) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("tagged.mp3");
    // With -write_xing 0 there is no leading frame that states a frame count, so the probe has to
    // find the length by other means.
    ASSERT_TRUE(MakeMp3(path, "-ac 1 -ar 22050 -b:a 64k -write_xing 0"));
    // The title has exactly 30 characters and fills its ID3v1 field without a terminator. The
    // 5000-byte picture pushes the audio well behind the start of the file, and v1=2 makes mutagen
    // write the ID3v1 tag even though none exists yet.
    const std::string script =
        "import mutagen.id3 as m\n"
        "t=m.ID3()\n"
        "t.add(m.TIT2(encoding=3,text='A title that fills thirty chrs'))\n"
        "t.add(m.TPE1(encoding=3,text='Artist'))\n"
        "t.add(m.TALB(encoding=3,text='Album'))\n"
        "t.add(m.APIC(encoding=3,mime='image/png',type=3,desc='c',data=b'\\x00'*5000))\n"
        "t.save('" +
        path + "', v1=2)\n";
    testsupport::WriteFileText(dir.file("tag.py"), script);
    ASSERT_TRUE(RunTool(testsupport::SystemPython() + " " + dir.file("tag.py")));
    std::string duration;
    testsupport::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " + path, &duration);
    int64_t length = 0;
    WAVEFORMATEX format{};
    int32_t rate = 0;
    ASSERT_TRUE(ProbeMP3File(path.c_str(), &length, &format, &rate));
    // This rate is the bit rate in kbit/s. The one GetMP3LengthAndRate hands out below is the
    // sample rate, 22050.
    EXPECT_EQ(rate, 64);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    // ffprobe answers in seconds, so its duration is multiplied by the sample rate. The tolerance
    // of 576 is one frame at 22050 Hz.
    EXPECT_NEAR(double(length), std::stod(duration) * 22050, 576.0);
    int32_t probedRate = 0;
    EXPECT_EQ(GetMP3LengthAndRate(path.c_str(), &probedRate), uint32_t(length));
    EXPECT_EQ(probedRate, 22050);

    Reader reader(CreateMP3Reader());
    ASSERT_EQ(reader.r->CheckAudioFile(path.c_str()), 0);
    // The description is there after the check alone; the file has not been opened.
    EXPECT_STREQ(InfoOf(reader.r).ari_Description, "22050 Hz, Mono, 64 kBit/s");

    TID3v1Texts texts;
    ASSERT_TRUE(ReadID3v1Texts(path.c_str(), &texts));
    EXPECT_STREQ(texts.title, "A title that fills thirty chrs");
    EXPECT_STREQ(texts.artist, "Artist");
    EXPECT_STREQ(texts.album, "Album");

    ProjektInfo project{};
    LookUpID3(path.c_str(), &project);
    ASSERT_NE(project.pi_InfoName, nullptr);
    EXPECT_STREQ(project.pi_InfoName, "A title that fills thirty chrs");
    ASSERT_NE(project.pi_InfoArtist, nullptr);
    EXPECT_STREQ(project.pi_InfoArtist, "Artist");
    ASSERT_NE(project.pi_InfoAlbum, nullptr);
    EXPECT_STREQ(project.pi_InfoAlbum, "Album");
    LookUpID3(dir.file("missing.mp3").c_str(), &project); // nothing changes
    EXPECT_STREQ(project.pi_InfoArtist, "Artist");
    FreeTagTexts(&project);
}

// ID3v1 tags written by mutagen on a small file: the project's title, artist and album become
// the tag's fields as mutagen reads them back (30 characters at most, unterminated when full);
// earlier texts are replaced, and a file without a tag changes nothing.
TEST(Mp3Tags, LookUpTakesTitleArtistAndAlbum) {
    testsupport::ScopedTempDir dir;
    // The three texts are what the project must hold afterwards. An empty one means an empty
    // string and not a null slot, and without a tag the old texts are expected.
    struct Case {
        const char* name;
        const char* frames; // mutagen frames added to the tag; null: no tag at all
        const char* title;
        const char* artist;
        const char* album;
    };
    // The album of 30 characters leaves no room for a terminator, and the year field follows
    // directly in an ID3v1 tag. A copy that looked for the terminator would run on into the year.
    const Case cases[] = {
        {"AllThree", "TIT2:Song|TPE1:Singer|TALB:Record", "Song", "Singer", "Record"},
        {"AlbumFillsItsField", "TIT2:T|TALB:An album title of thirty chars", "T", "",
         "An album title of thirty chars"},
        {"LongAlbumIsCut", "TALB:An album title far longer than the field holds", "", "",
         "An album title far longer than"},
        {"NoAlbum", "TIT2:Only a title|TPE1:Someone", "Only a title", "Someone", ""},
        {"NoTag", nullptr, "old title", "old artist", "old album"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        // No MPEG frame is needed here: the look-up has to work from the tag alone.
        testsupport::WriteFileText(path, std::string(4000, 'x'));
        if (c.frames) {
            std::string script = "import mutagen.id3 as m\nt=m.ID3()\n";
            std::string frames = c.frames;
            for (size_t at = 0; at < frames.size();) {
                // At the last item find returns npos, which min turns into the length. In
                // "TIT2:Song|TPE1:Singer" the first bar is at 9, so the item is "TIT2:Song" and
                // the next search starts at 10; after the last item the position lies past the end
                // and the loop stops.
                const size_t end = std::min(frames.find('|', at), frames.size());
                const std::string item = frames.substr(at, end - at);
                const size_t colon = item.find(':');
                script += "t.add(m." + item.substr(0, colon) + "(encoding=3,text='" + item.substr(colon + 1) +
                          "'))\n";
                at = end + 1;
            }
            script += "t.save('" + path + "', v1=2)\n";
            // mutagen's own reading of the ID3v1 tag it wrote.
            script += "f=m.ParseID3v1(open('" + path +
                      "','rb').read()[-128:])\n"
                      "print('|'.join(str(f[k]) if k in f else '' for k in ('TIT2','TPE1','TALB')))\n";
            testsupport::WriteFileText(dir.file("tag.py"), script);
            std::string out;
            ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + dir.file("tag.py"), &out),
                      0)
                << out;
            // Holds the table itself against mutagen's reading. If mutagen cut or filled a field
            // differently, this line would fail and not just the look-up's checks below.
            EXPECT_EQ(out.substr(0, out.find('\n')), std::string(c.title) + "|" + c.artist + "|" + c.album);
        }
        ProjektInfo project{};
        // Texts set beforehand tell a replaced text from an untouched one, which slots left null
        // could not.
        SetInfoText(&project.pi_InfoName, "old title");
        SetInfoText(&project.pi_InfoArtist, "old artist");
        SetInfoText(&project.pi_InfoAlbum, "old album");
        LookUpID3(path.c_str(), &project);
        ASSERT_NE(project.pi_InfoName, nullptr);
        ASSERT_NE(project.pi_InfoArtist, nullptr);
        ASSERT_NE(project.pi_InfoAlbum, nullptr);
        EXPECT_STREQ(project.pi_InfoName, c.title);
        EXPECT_STREQ(project.pi_InfoArtist, c.artist);
        EXPECT_STREQ(project.pi_InfoAlbum, c.album);
        FreeTagTexts(&project);
    }
}

// The recording side's look-up on tags that python packs with blank padding: every text as
// python's rstrip(' ') leaves it, the year as a number, the comment handed out; no tag: false.
TEST(Mp3Tags, TrimmedLookUpDropsTrailingBlanks) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        const char* fields; // title|artist|album|year|comment, padded with blanks; null: no tag
        int32_t year;
    };
    // The rows cover blanks inside a text, which must stay, fields that are empty, a year of two
    // digits, and a year and comment made up of blanks, which must give 0 and an empty text.
    const Case cases[] = {
        {"Padded", "Song  with  gaps|Singer|Record|1999|A comment", 1999},
        {"FullFields", "A title that fills thirty chrs|Artist||2024|Thirty characters of comment!", 2024},
        {"ShortYear", "T|||19|", 19},
        {"NoYear", "T|A|B||   ", 0},
        {"NoTag", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        const std::string py = testsupport::SystemPython();
        std::string expected = "old title|old artist|old album";
        std::string comment;
        if (c.fields) {
            // The helper w pads each field with blanks and cuts it to its width. 3 + 30 + 30 + 30
            // + 4 + 30 + 1 makes the 128 bytes an ID3v1 tag has at the end of a file.
            const std::string script = "import sys\nf = sys.argv[2].split('|')\n"
                                       "w = lambda s, n: s.encode().ljust(n, b' ')[:n]\n"
                                       "tag = b'TAG' + w(f[0], 30) + w(f[1], 30) + w(f[2], 30) + w(f[3], 4) "
                                       "+ w(f[4], 30) + b'\\x0c'\n"
                                       "open(sys.argv[1], 'wb').write(b'x' * 4000 + tag)\n"
                                       "print('|'.join(s.rstrip(' ') for s in f))\n";
            testsupport::WriteFileText(dir.file("tag.py"), script);
            std::string out;
            ASSERT_EQ(testsupport::RunCommand(
                          py + " " + dir.file("tag.py") + " '" + path + "' '" + c.fields + "'", &out),
                      0)
                << out;
            out = out.substr(0, out.find('\n'));
            // Finds the third bar, which ends title, artist and album. For "Song  with
            // gaps|Singer|Record|1999|A comment" the bars are at 16, 23 and 30, so the first 30
            // characters are compared with the project and the part behind the last bar with the
            // comment.
            const size_t third = out.find('|', out.find('|', out.find('|') + 1) + 1);
            expected = out.substr(0, third);
            comment = out.substr(out.rfind('|') + 1);
        } else {
            testsupport::WriteFileText(path, std::string(4000, 'x'));
        }
        ProjektInfo project{};
        SetInfoText(&project.pi_InfoName, "old title");
        SetInfoText(&project.pi_InfoArtist, "old artist");
        SetInfoText(&project.pi_InfoAlbum, "old album");
        // Neither start value can come from a tag that was found, so they show that a file without
        // one leaves both outputs alone.
        int32_t year = -1;
        char* text = nullptr;
        EXPECT_EQ(LookUpID3Trimmed(path.c_str(), &project, &year, &text), c.fields != nullptr);
        EXPECT_EQ(std::string(project.pi_InfoName) + "|" + project.pi_InfoArtist + "|" + project.pi_InfoAlbum,
                  expected);
        if (c.fields) {
            EXPECT_EQ(year, c.year);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), comment);
        } else {
            EXPECT_EQ(year, -1);
            EXPECT_EQ(text, nullptr);
        }
        // The comment belongs to the caller and has its own release function, apart from the
        // project's texts. In the case without a tag it is called with null.
        FreeID3Comment(text);
        FreeTagTexts(&project);
    }
    EXPECT_FALSE(LookUpID3Trimmed(nullptr, nullptr, nullptr, nullptr));
}

// The published frame table opens the file again without a scan; bad state is not trusted.
TEST(Mp3Reader, StateSparesTheScan) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    UseBuiltComponents();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("in.mp3");
    ASSERT_TRUE(MakeMp3(path, "-ac 2 -b:a 128k"));
    Reader first(CreateMP3Reader());
    ProgressRecorder scanning;
    ASSERT_EQ(first.r->OpenAudio(path.c_str(), nullptr, 0, &scanning), S_OK);
    EXPECT_EQ(scanning.title, "Vérification fichier MP3...");
    EXPECT_EQ(scanning.opened, 1);
    EXPECT_EQ(scanning.closed, 1);
    const WOXAudioReaderInfo info = InfoOf(first.r);
    ASSERT_EQ(info.ari_State.ars_Type, ARS_TYPE_MP3_FRAME_TABLE);
    // Copied into a buffer of its own, so the state given to the second reader does not rest on
    // memory reached through the first.
    std::vector<uint8_t> table(static_cast<const uint8_t*>(info.ari_State.ars_Data),
                               static_cast<const uint8_t*>(info.ari_State.ars_Data) +
                                   info.ari_State.ars_Size);
    const WOXAudioReaderState state{ARS_TYPE_MP3_FRAME_TABLE, info.ari_State.ars_Size, table.data()};
    // The counter is static and shared by all readers, so it is noted after the first open and
    // later values are compared with it.
    const int32_t scans = CMP3Reader::FrameTableScans();
    Reader second(CreateMP3Reader());
    ProgressRecorder spared;
    ASSERT_EQ(second.r->OpenAudio(path.c_str(), &state, 0, &spared), S_OK);
    EXPECT_EQ(CMP3Reader::FrameTableScans(), scans);
    EXPECT_EQ(spared.opened, 0) << "no scan, no progress";
    EXPECT_EQ(InfoOf(second.r).ari_Length, info.ari_Length);
    // Offsets past the file: scanned again.
    std::vector<uint32_t> wrong(10, 0xFFFFFF00u);
    // 40 bytes are the ten 4-byte offsets. The type is right and only the contents are wrong, so
    // the reader has to check the offsets against the file to notice.
    const WOXAudioReaderState bad{ARS_TYPE_MP3_FRAME_TABLE, 40, wrong.data()};
    Reader third(CreateMP3Reader());
    ASSERT_EQ(third.r->OpenAudio(path.c_str(), &bad, 0, nullptr), S_OK);
    EXPECT_EQ(CMP3Reader::FrameTableScans(), scans + 1);
}

// Broken MPEG files: fewer than 3 frames, free format, an ID3v2 size past the end, a cut last
// frame, garbage. The open fails or reads what is there; nothing crashes.
TEST(Mp3Reader, BrokenFiles) {
    UseBuiltComponents();
    testsupport::ScopedTempDir dir;
    // 128 kbit/s MPEG-1 Layer III frames at 44100 Hz are 417 bytes.
    Bytes frame(417, 0);
    // 144 * 128000 / 44100 is 417.96, cut to 417 because the header's padding bit is clear. The
    // upper half of the third byte selects the bit rate.
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x00;
    auto frames = [&](int n) {
        Bytes b;
        for (int i = 0; i < n; ++i)
            b.insert(b.end(), frame.begin(), frame.end());
        return b;
    };
    Bytes freeFormat = frames(10);
    // A bit-rate index of 0 means free format in an MPEG audio header, so the frame length can no
    // longer be worked out from the header.
    for (size_t i = 0; i < freeFormat.size(); i += 417)
        freeFormat[i + 2] = 0x00;
    // An ID3v2 size has seven bits in each byte, so four times 0x7F states 268435455 bytes, while
    // only one frame of 417 follows.
    Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    id3.insert(id3.end(), frame.begin(), frame.end());
    Bytes cut = frames(5);
    // Leaves 1885 of 2085 bytes: four whole frames take 1668, and 217 bytes of the fifth remain.
    cut.resize(cut.size() - 200);
    struct Case {
        const char* name;
        Bytes bytes;
        bool opens;
    };
    const std::vector<Case> cases = {{"two frames", frames(2), false}, {"free format", freeFormat, false},
                                     {"id3 past end", id3, false},     {"garbage", Bytes(5000, 0x5A), false},
                                     {"empty", Bytes{}, false},        {"cut last frame", cut, true}};
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.mp3");
        WriteBytes(path, c.bytes);
        Reader reader(CreateMP3Reader());
        EXPECT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr) == S_OK, c.opens) << c.name;
        std::vector<int16_t> out(44100 * 2);
        // Called after a failed open as well: the reader must refuse and not crash. In the case
        // that opens, one second is asked for although only 4608 frames exist, and the answer is
        // still S_OK.
        const HRESULT r = reader.r->GetAudioBuffer(0, out.data(), int32_t(out.size() * 2), 0);
        EXPECT_EQ(r == S_OK, c.opens) << c.name;
        if (c.opens) {
            EXPECT_EQ(InfoOf(reader.r).ari_Length, 4 * 1152); // the cut frame is not counted
        }
    }
}

// Ogg Vorbis reads equal oggdec's decode, at the current position without seeking and after one
// seek elsewhere.
TEST(OggReader, ReadsMatchOggdec) {
    if (!testsupport::HaveTool("oggenc") || !testsupport::HaveTool("oggdec") || !testsupport::HaveTool("sox"))
        GTEST_SKIP() << "vorbis-tools missing";
    testsupport::ScopedTempDir dir;
    ASSERT_TRUE(MakeSoxWave(dir.file("src.wav"), "-b 16 -e signed-integer", 2.0));
    const std::string ogg = dir.file("in.ogg");
    ASSERT_TRUE(RunTool("oggenc -Q -q 4 -o " + ogg + " " + dir.file("src.wav")));
    ASSERT_TRUE(RunTool("oggdec -Q -R -b 16 -o " + dir.file("ref.raw") + " " + ogg));
    const std::vector<int16_t> ref = ReadRaw16(dir.file("ref.raw"));

    Reader reader(CreateOGGReader());
    ASSERT_EQ(reader.r->CheckAudioFile(ogg.c_str()), 0);
    ASSERT_EQ(reader.r->OpenAudio(ogg.c_str(), nullptr, 0, nullptr), S_OK);
    // SeekCount is called through the concrete class, so the interface pointer is cast down. This
    // holds only because CreateOGGReader made the object.
    auto* oggReader = static_cast<COGGReader*>(reader.r);
    const WOXAudioReaderInfo info = InfoOf(reader.r);
    EXPECT_EQ(info.ari_ValidMask, ARI_VALID_OGG);
    EXPECT_EQ(info.ari_Kind, ARI_KIND_OGG);
    EXPECT_EQ(info.ari_Length * 2, int64_t(ref.size()));
    EXPECT_EQ(info.ari_State.ars_Type, 0); // nothing published
    EXPECT_EQ(info.ari_State.ars_Data, nullptr);

    std::vector<int16_t> all(ref.size());
    // Each read starts where the one before ended, which is why no seek may be counted afterwards.
    // A stereo frame of 16-bit samples has 4 bytes, so a full read of 8192 frames asks for 32768,
    // and the last read is shortened to what is left.
    for (int64_t f = 0; f < info.ari_Length; f += 8192) {
        const int32_t n = int32_t(std::min<int64_t>(8192, info.ari_Length - f));
        ASSERT_EQ(reader.r->GetAudioBuffer(f, all.data() + f * 2, n * 4, 0), S_OK);
    }
    EXPECT_EQ(all, ref);
    EXPECT_EQ(oggReader->SeekCount(), 0);
    std::vector<int16_t> piece(2000);
    // The loop left the reader at the end, so going back to frame 30000 costs one seek. The 4000
    // bytes are 1000 stereo frames, found in the reference from sample 60000 on.
    ASSERT_EQ(reader.r->GetAudioBuffer(30000, piece.data(), 4000, 0), S_OK);
    EXPECT_EQ(oggReader->SeekCount(), 1);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), ref.begin() + 60000));
    // A seek that fails delivers zeros and says so.
    std::fill(piece.begin(), piece.end(), 9);
    // The start itself lies past the end here. A read that starts inside and merely runs over the
    // end answers S_OK, as the chained file shows below.
    EXPECT_EQ(reader.r->GetAudioBuffer(info.ari_Length + 100, piece.data(), 4000, 0), S_FALSE);
    EXPECT_TRUE(std::all_of(piece.begin(), piece.end(), [](int16_t v) { return v == 0; }));
}

// A chained file is read as its first stream; a corrupt one does not open.
TEST(OggReader, ChainedAndCorruptFiles) {
    if (!testsupport::HaveTool("oggenc") || !testsupport::HaveTool("sox"))
        GTEST_SKIP() << "vorbis-tools missing";
    testsupport::ScopedTempDir dir;
    ASSERT_TRUE(MakeSoxWave(dir.file("a.wav"), "-b 16 -e signed-integer", 0.5));
    ASSERT_TRUE(MakeSoxWave(dir.file("b.wav"), "-b 16 -e signed-integer", 0.7, 1, 22050));
    ASSERT_TRUE(RunTool("oggenc -Q -o " + dir.file("a.ogg") + " " + dir.file("a.wav")));
    ASSERT_TRUE(RunTool("oggenc -Q -o " + dir.file("b.ogg") + " " + dir.file("b.wav")));
    // Ogg streams are chained by simply putting their bytes one behind the other. The second is
    // made with other settings than the first, so a reader that went on into it would show.
    WriteBytes(dir.file("chain.ogg"), [&] {
        Bytes a = ReadBytes(dir.file("a.ogg")), b = ReadBytes(dir.file("b.ogg"));
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }());
    Reader reader(CreateOGGReader());
    ASSERT_EQ(reader.r->OpenAudio(dir.file("chain.ogg").c_str(), nullptr, 0, nullptr), S_OK);
    const WOXAudioReaderInfo info = InfoOf(reader.r);
    // Half a second at 44100 Hz, the length of the first stream alone; the 0.7 seconds of the
    // second add nothing.
    EXPECT_EQ(info.ari_Length, 22050);
    EXPECT_EQ(info.ari_Format.nChannels, 2);
    std::vector<int16_t> out(2 * 30000, 5);
    ASSERT_EQ(reader.r->GetAudioBuffer(0, out.data(), int32_t(out.size() * 2), 0), S_OK);
    EXPECT_TRUE(std::all_of(out.begin() + 2 * 22050, out.end(), [](int16_t v) { return v == 0; }));

    Bytes corrupt = ReadBytes(dir.file("a.ogg"));
    // Flips bits in the first 200 bytes, which spoils the "OggS" mark every Ogg page begins with.
    for (size_t i = 0; i < 200 && i < corrupt.size(); ++i)
        corrupt[i] ^= 0x5A;
    WriteBytes(dir.file("corrupt.ogg"), corrupt);
    EXPECT_EQ(reader.r->CheckAudioFile(dir.file("corrupt.ogg").c_str()), 1);
    EXPECT_EQ(reader.r->OpenAudio(dir.file("corrupt.ogg").c_str(), nullptr, 0, nullptr), E_FAIL);
    // The same reader had the chained file open before. After the failed open it must not go on
    // delivering that file, so even a read of a single frame is refused.
    EXPECT_EQ(reader.r->GetAudioBuffer(0, out.data(), 4, 0), E_FAIL);
}

} // namespace
