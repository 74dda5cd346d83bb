/*
 * Builds ID3v2 tags and MPEG audio byte by byte, or has mutagen write the tags, saves them in a
 * temporary directory and checks what the tag classes read back and what they leave on disk. The
 * helpers nest: Latin1 or raw bytes give a frame's data, Frame puts the frame header in front, Tag
 * the tag header, and MpegFrames supplies the audio behind. The repair tests compare whole files,
 * so a stray change anywhere shows. Answer hooks and write faults outlive the call that sets them,
 * so the tests take them away again.
 */
#include "core/ID3v2.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <win32/filereplace.h>
#include <win32/messagebox.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& b) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the caller opens the file again.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A stream of MPEG-1 layer III frames (128 kbit/s, 44.1 kHz: 417 bytes each).
Bytes MpegFrames(int count) {
    Bytes audio;
    for (int i = 0; i < count; ++i) {
        // The filler 0x55 holds no 0xFF, so a search for a frame start can't stop inside a frame.
        // The length is 144 × 128000 / 44100 = 417.96, cut to 417.
        Bytes frame(417, uint8_t(0x55));
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frame[3] = 0x64;
        audio.insert(audio.end(), frame.begin(), frame.end());
    }
    return audio;
}

// Stores v in four bytes of seven bits each, highest first, so that no byte has its top bit set.
// 300 = 2 × 128 + 44 becomes 0, 0, 2, 44. Values of 2^28 and above lose their upper bits.
void PutSynchsafe(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t((v >> (7 * (3 - i))) & 0x7F);
}

// Puts the 10-byte header of versions 2.3 and 2.4 in front of the data: id, size, flags. The size
// leaves the header out. Version 2.4 needs synchsafe sizes and 2.3 plain big-endian ones; the two
// forms agree below 128, so a wrong choice shows just with longer frames.
Bytes Frame(const char* id, const Bytes& data, bool synchsafe, uint16_t flags = 0) {
    Bytes f(10, 0);
    memcpy(f.data(), id, 4);
    const uint32_t n = uint32_t(data.size());
    if (synchsafe)
        PutSynchsafe(f, 4, n);
    else
        for (int i = 0; i < 4; ++i)
            f[4 + size_t(i)] = uint8_t(n >> (8 * (3 - i)));
    f[8] = uint8_t(flags >> 8);
    f[9] = uint8_t(flags);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

Bytes Latin1(const char* text) {
    Bytes b(1 + strlen(text), 0); // encoding byte 0, then the text
    memcpy(b.data() + 1, text, strlen(text));
    return b;
}

// The size field leaves out these 10 header bytes and is synchsafe in all the versions built here,
// even where frame sizes are plain. Flags are written as given; the caller has to supply a body
// that matches them.
Bytes Tag(uint8_t version, uint8_t flags, const Bytes& body) {
    Bytes t = {'I', 'D', '3', version, 0, flags, 0, 0, 0, 0};
    PutSynchsafe(t, 6, uint32_t(body.size()));
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

// Takes over an array made with new[] and frees it once the returned string has been copied from
// it. The pointer must not be null, so the getters passed in here have to answer a missing text
// with an empty string.
std::string Text(char* owned) {
    std::unique_ptr<char[]> guard(owned);
    return owned;
}

} // namespace

TEST(ID3v2, TagsWrittenByMutagenReadTheSame) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import mutagen'") != 0)
        GTEST_SKIP() << "python3-mutagen not installed";
    testsupport::ScopedTempDir dir;
    struct Case {
        int version, encoding;
        const char* title;
    } cases[] = {{3, 0, "Été à Paris"},
                 {3, 1, "Été – ☀"},
                 {4, 1, "Ελληνικά"},
                 {4, 2, "日本語のタイトル"},
                 {4, 3, "Ünïcødé ✓ 𝄞"}};
    // The title travels to the script inside single quotes on a shell command line, so a new case
    // must not contain an apostrophe.
    for (const Case& c : cases) {
        const std::string file =
            dir.file("song" + std::to_string(c.version) + std::to_string(c.encoding) + ".mp3");
        WriteBytes(file, MpegFrames(20));
        // The picture the script adds has 600 data bytes, so its frame size lies above 127, where
        // 2.3 and 2.4 encode sizes differently. The album frame is added too, and a size read in
        // the wrong form would lose the way between frames.
        const std::string script = dir.file("tag.py");
        testsupport::WriteFileText(
            script, "import sys\n"
                    "from mutagen.id3 import ID3, TIT2, TPE1, TALB, COMM, APIC\n"
                    "t = ID3()\n"
                    "e = int(sys.argv[3])\n"
                    "t.add(TIT2(encoding=e, text=sys.argv[2]))\n"
                    "t.add(COMM(encoding=e, lang='fra', desc='', text='un commentaire'))\n"
                    "t.add(TPE1(encoding=e, text='Zoé Artiste'))\n"
                    "t.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=b'\\xff\\x00' * 300))\n"
                    "t.add(TALB(encoding=e, text='Album n°1'))\n"
                    "t.save(sys.argv[1], v2_version=int(sys.argv[4]))\n");
        ASSERT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + file + "' '" + c.title + "' " +
                                          std::to_string(c.encoding) + " " + std::to_string(c.version)),
                  0);
        ID3V2Tags tags(file.c_str());
        ASSERT_TRUE(tags.HasTag()) << file;
        EXPECT_EQ(tags.GetTag()->GetVersion(), c.version);
        EXPECT_EQ(Text(tags.GetTitle()), c.title);
        EXPECT_EQ(Text(tags.GetArtist()), "Zoé Artiste");
        EXPECT_EQ(Text(tags.GetAlbum()), "Album n°1");
        EXPECT_NE(tags.GetFrame("APIC"), nullptr);
        // The audio follows the tag: the check passes without a question.
        ID3V2Tags check;
        EXPECT_EQ(check.CheckAndRepair(file.c_str(), FALSE), 1);
        // The tag's size is the file without its audio, so any padding mutagen left behind the
        // frames has to be counted in.
        EXPECT_EQ(tags.GetTotalSize(), int(ReadBytes(file).size() - MpegFrames(20).size()));
        EXPECT_EQ(Text(GetID3v2Title(file.c_str())), c.title);
    }
}

TEST(ID3v2, UnsynchronisationExtendedHeadersOldVersionsAndUnknownFrames) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        Bytes tag;
    } cases[] = {
        // 2.3, unsynchronised as a whole, with an extended header of 6 bytes after its size.
        {"v23unsync",
         [] {
             // The first four bytes say 6 and the six that follow are the extended header itself.
             // The first frame therefore starts at offset 10 of the body.
             Bytes body = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
             Bytes title = Frame("TIT2", Latin1("\xff\xe0 Titre"), false);
             Bytes unsynced;
             // A zero goes in behind every 0xFF after the frame is built, so the frame's size
             // still counts the original bytes: it says 9 while 10 are stored. A reader has to
             // undo this for the whole tag before it walks the frames.
             for (uint8_t b : title) {
                 unsynced.push_back(b);
                 if (b == 0xFF)
                     unsynced.push_back(0);
             }
             body.insert(body.end(), unsynced.begin(), unsynced.end());
             // 0x80 marks the tag as unsynchronised and 0x40 announces the extended header.
             return Tag(3, 0x80 | 0x40, body);
         }()},
        // 2.4, one frame unsynchronised with a data length indicator, an unknown frame before it.
        {"v24frame",
         [] {
             Bytes body = Frame("QQQQ", Bytes(7, 1), true);
             Bytes data = {0, 0, 0, 9, 0, 'T', 'i', 't', 'r', 'e', 0xFF, 0x00, 'A'};
             // In the flags, 2 marks the frame as unsynchronised and 1 announces the length in
             // front of its data. Neither the four length bytes nor the zero behind 0xFF may reach
             // the title.
             Bytes title = Frame("TIT2", data, true, 0x0003);
             body.insert(body.end(), title.begin(), title.end());
             Bytes empty = Frame("TPE1", Bytes(), true); // an empty text frame
             body.insert(body.end(), empty.begin(), empty.end());
             // Padding lies inside the tag's size. The zeros are no frame id, so reading the
             // frames has to end here.
             body.resize(body.size() + 50, 0); // padding
             return Tag(4, 0, body);
         }()},
        // 2.2: three-character ids and sizes.
        {"v22",
         [] {
             // Frame headers of 2.2 have six bytes and no flags. TT2 has size 6, the encoding byte
             // and "Titre"; TAL has size 3, the encoding byte and "Al".
             Bytes body = {'T', 'T', '2', 0,   0, 6, 0, 'T', 'i', 't', 'r',
                           'e', 'T', 'A', 'L', 0, 0, 3, 0,   'A', 'l'};
             return Tag(2, 0, body);
         }()},
    };
    for (Case& c : cases) {
        Bytes file = c.tag;
        const Bytes audio = MpegFrames(5);
        file.insert(file.end(), audio.begin(), audio.end());
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        WriteBytes(path, file);
        ID3V2Tags tags(path.c_str());
        ASSERT_TRUE(tags.HasTag()) << c.name;
        EXPECT_EQ(tags.GetTotalSize(), int(c.tag.size())) << c.name;
        // The title expected for v24frame is written as two literals because a hex escape takes
        // every hex digit that follows: "\xbfA" in one piece would be a single, too large escape.
        const std::string title = Text(tags.GetTitle());
        if (std::string(c.name) == "v23unsync")
            EXPECT_EQ(title, "\xc3\xbf\xc3\xa0 Titre"); // ÿà in UTF-8
        else if (std::string(c.name) == "v24frame")
            EXPECT_EQ(title, "Titre\xc3\xbf"
                             "A");
        else
            EXPECT_EQ(title, "Titre");
        // Just v24frame has an artist frame, and that one is empty; the others have none. Both
        // must give an empty string.
        EXPECT_EQ(Text(tags.GetArtist()), "") << c.name;
        ID3V2Tags check;
        EXPECT_EQ(check.CheckAndRepair(path.c_str(), FALSE), 1) << c.name;
        EXPECT_EQ(ReadBytes(path), file) << c.name;
    }
}

TEST(ID3v2, RepairKeepsTheTagAndAsksFirst) {
    testsupport::ScopedTempDir dir;
    Bytes tag = Tag(3, 0, Frame("TIT2", Latin1("Garde"), false));
    Bytes file = tag;
    // 0x12 can't be taken for the 0xFF that starts an MPEG frame, so the audio is first found
    // behind all 333 bytes.
    Bytes junk(333, 0x12);
    file.insert(file.end(), junk.begin(), junk.end());
    const Bytes audio = MpegFrames(8);
    file.insert(file.end(), audio.begin(), audio.end());
    const std::string path = dir.file("junk.mp3");
    WriteBytes(path, file);

    std::string asked;
    // The hook stands in for the user: it keeps the text of the question and answers no. It refers
    // to the local asked and so must be removed before the test ends.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked = q.text;
        return IDNO;
    });
    ID3V2Tags declined;
    EXPECT_EQ(declined.CheckAndRepair(path.c_str(), FALSE), 0);
    win32::SetAnswerHook(nullptr);
    EXPECT_NE(asked.find("Des informations ID3 non valides"), std::string::npos);
    EXPECT_NE(asked.find(path), std::string::npos);
    EXPECT_EQ(ReadBytes(path), file);

    ID3V2Tags repair;
    // TRUE lets the repair go ahead without asking: no hook is set any more, and the file is
    // changed all the same.
    EXPECT_EQ(repair.CheckAndRepair(path.c_str(), TRUE), 1);
    // The tag stays byte for byte and the audio moves up to it; the 333 bytes between them are
    // gone.
    Bytes expected = tag;
    expected.insert(expected.end(), audio.begin(), audio.end());
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(Text(GetID3v2Title(path.c_str())), "Garde");

    // Without a tag, the bytes in front of the audio go.
    Bytes loose = junk;
    loose.insert(loose.end(), audio.begin(), audio.end());
    WriteBytes(path, loose);
    EXPECT_EQ(ID3V2Tags().CheckAndRepair(path.c_str(), TRUE), 1);
    EXPECT_EQ(ReadBytes(path), audio);
}

// A 2.4 tag may end in a 10-byte footer: the audio begins behind it, the tag is sound.
TEST(ID3v2, AFooterIsPartOfTheTag) {
    testsupport::ScopedTempDir dir;
    Bytes file = Tag(4, 0x10, Frame("TIT2", Latin1("Pied"), true));
    // The footer is a copy of the header with the id turned round to "3DI". The size in both
    // leaves the footer out, so the tag takes 10 + 15 + 10 = 35 bytes, although its size field
    // says 15.
    Bytes footer(file.begin(), file.begin() + 10);
    memcpy(footer.data(), "3DI", 3);
    file.insert(file.end(), footer.begin(), footer.end());
    const size_t tagBytes = file.size();
    const Bytes audio = MpegFrames(6);
    file.insert(file.end(), audio.begin(), audio.end());
    const std::string path = dir.file("footer.mp3");
    WriteBytes(path, file);

    EXPECT_EQ(Text(GetID3v2Title(path.c_str())), "Pied");
    ID3V2Tags tags(path.c_str());
    EXPECT_TRUE(tags.HasTag());
    EXPECT_EQ(tags.GetTotalSize(), int(tagBytes));
    // The hook is there to notice a question. Without the flag, an unwanted question answered with
    // no would still leave the file unchanged.
    bool asked = false;
    win32::SetAnswerHook([&](const win32::Question&) {
        asked = true;
        return IDNO;
    });
    EXPECT_EQ(ID3V2Tags().CheckAndRepair(path.c_str(), FALSE), 1);
    win32::SetAnswerHook(nullptr);
    EXPECT_FALSE(asked);
    EXPECT_EQ(ReadBytes(path), file);
}

TEST(ID3v2, ReplacingTheHeadKeepsTheModeAndLeavesNoTemporary) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("private.mp3");
    const Bytes audio = MpegFrames(3);
    Bytes file(100, 0x12);
    file.insert(file.end(), audio.begin(), audio.end());
    WriteBytes(path, file);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The first 100 bytes give way to the three of "ID3", so the file shrinks by 97 and the audio
    // has to move forward intact.
    ASSERT_TRUE(ReplaceFileHead(path.c_str(), 100, "ID3", 3));
    Bytes expected = {'I', 'D', '3'};
    expected.insert(expected.end(), audio.begin(), audio.end());
    EXPECT_EQ(ReadBytes(path), expected);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits, the special ones
    // included.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A write that fails keeps the file as it was.
    win32::SetFileReplacementFault(win32::ReplaceStep::Write, ENOSPC);
    // A success would cut off the three bytes "ID3" and show in the comparison below.
    EXPECT_FALSE(ReplaceFileHead(path.c_str(), 3, nullptr, 0));
    win32::SetFileReplacementFault(win32::ReplaceStep::Write, 0);
    EXPECT_EQ(ReadBytes(path), expected);
    // The listing comes after one replacement that worked and one that failed, so a temporary file
    // left by either would appear in it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"private.mp3"});
}

TEST(ID3v2, DamagedAndForeignInputNeverCrash) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"short", {'I', 'D', '3', 3}},
        {"toolong", Tag(3, 0, Frame("TIT2", Latin1("x"), false))},
        {"v5", Tag(5, 0, Bytes(20, 0))},
        {"frame past end", Tag(4, 0, Frame("TIT2", Latin1("abc"), true))},
        {"not a tag", {'R', 'I', 'F', 'F', 0, 0, 0, 0}},
    };
    // Byte 9 is the last byte of the tag size: the tag now claims 127 bytes of body where 12
    // follow.
    cases[1].bytes[9] = 0x7F;  // a tag size far past the file
    cases[3].bytes[13] = 0x7F; // a frame size past the tag
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.mp3");
        WriteBytes(path, c.bytes);
        ID3V2Tags tags(path.c_str());
        EXPECT_EQ(Text(tags.GetTitle()), "") << c.name;
        // The result is left unchecked, as it may differ between these inputs; what counts is that
        // the file is unchanged even with TRUE.
        ID3V2Tags().CheckAndRepair(path.c_str(), TRUE);
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name; // nothing to keep: the file stays
    }
    EXPECT_FALSE(HasID3v2Tag(dir.file("missing.mp3").c_str()));
    ID3V2Tag tag;
    EXPECT_FALSE(tag.AddFrame(new ID3V2Frame(&tag, "abcd", 0, nullptr, 0)));
    // An id need not be a known one to be valid, but it needs four characters.
    EXPECT_TRUE(tag.IsValidFrameId("XABC"));
    EXPECT_FALSE(tag.IsValidFrameId("TIT"));
}

TEST(ID3v2, FrameClassesFollowTheirIdsAndTextFramesGiveTheirText) {
    testsupport::ScopedTempDir dir;
    Bytes body;
    auto append = [](Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); };
    // The same data goes into each of these frames, so any difference in class or text comes from
    // the id alone.
    for (const char* id : {"TDRC", "TYER", "TIT2", "TXXX", "COMM", "APIC"})
        append(body, Frame(id, Latin1("2024"), false));
    append(body, Frame("TPE1", Bytes(1, 0), false)); // only the encoding byte
    Bytes file = Tag(3, 0, body);
    append(file, MpegFrames(2));
    const std::string path = dir.file("kinds.mp3");
    WriteBytes(path, file);
    ID3V2Tags tags(path.c_str());
    const struct {
        const char* id;
        bool text, date;
        const char* content;
    } cases[] = {
        {"TDRC", true, true, "2024"}, {"TYER", true, true, "2024"}, {"TIT2", true, false, "2024"},
        {"TXXX", false, false, ""},   {"APIC", false, false, ""},   {"TPE1", true, false, ""},
    };
    for (const auto& c : cases) {
        ID3V2Frame* frame = tags.GetFrame(c.id);
        ASSERT_NE(frame, nullptr) << c.id;
        // The casts test the dynamic type. A date frame has to pass both, since TDRC and TYER are
        // expected to be text frames too.
        EXPECT_EQ(dynamic_cast<TextFrame*>(frame) != nullptr, c.text) << c.id;
        EXPECT_EQ(dynamic_cast<TimeStampFrame*>(frame) != nullptr, c.date) << c.id;
        EXPECT_EQ(frame->GetText(), c.content) << c.id;
    }
}

// Layers II and III of MPEG-1 take 144 × bit rate / sample rate, layer III of the lower versions
// 72 ×, rounded down, plus one byte if padded. 144 × 160000 / 44100 gives 522 and 72 × 80000 /
// 22050 gives 261. Zero stands for a header that gives no usable length; the last case breaks the
// sync bits.
TEST(ID3v2, MpegFrameLengths) {
    struct Case {
        uint8_t h[4];
        int length;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, 417}, // MPEG-1 layer III 128k 44.1 kHz
        {{0xFF, 0xFB, 0x92, 0x64}, 418}, // padded
        {{0xFF, 0xFD, 0x90, 0x00}, 522}, // MPEG-1 layer II 160k 44.1 kHz
        {{0xFF, 0xF3, 0x90, 0x64}, 261}, // MPEG-2 layer III 80k 22.05 kHz
        {{0xFF, 0xE3, 0x90, 0x00}, 522}, // MPEG-2.5 layer III 80k 11.025 kHz
        {{0xFF, 0xFB, 0x00, 0x00}, 0},   // free format
        {{0xFF, 0xFB, 0xF0, 0x00}, 0},   // bad bitrate
        {{0xFF, 0xFB, 0x9C, 0x00}, 0},   // reserved rate
        {{0xFF, 0xF9, 0x90, 0x00}, 0},   // layer 0
        {{0xFF, 0xEB, 0x90, 0x00}, 0},   // reserved version
        {{0xFE, 0xFB, 0x90, 0x00}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetMpegFrameLength(c.h), c.length) << std::hex << int(c.h[1]) << " " << int(c.h[2]);
}
