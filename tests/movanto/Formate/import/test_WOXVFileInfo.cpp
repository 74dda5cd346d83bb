/*
 * Checks how a WOXV container's frame table is read, rebuilt after damage and written back, and
 * how a second file object shares an open handle. Most tests build a file in memory with MakeWoxv,
 * may damage its bytes, write it to a temporary directory and open or scan it there. The returned
 * layout keeps the frame positions, sizes and header counts, which serve as the expected values.
 * An outside Python script walks finished and repaired files, so their verdict does not rest on
 * the reader under test alone. The scramble and lookup tests need no file at all.
 */
#include "Formate/import/WOXVFileInfo.h"

#include "TestSupport.h"
#include "WoxvWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kWalker = std::string(WOXV_CHECKS_DIR) + "/woxv_walk.py";

// Returns what the script printed and passes its exit code out through status. The path is wrapped
// in single quotes for the shell, so it may hold blanks but no single quote.
std::string Walk(const std::string& path, int* status) {
    std::string out;
    *status = testsupport::RunCommand("/usr/bin/python3 " + kWalker + " '" + path + "'", &out);
    return out;
}

// Overwrites eight bytes in the host's byte order. The caller must keep at + 8 within the buffer;
// memcpy allows an offset that is not aligned for a 64-bit value.
void PutU64(std::vector<uint8_t>* b, size_t at, uint64_t v) {
    std::memcpy(&(*b)[at], &v, 8);
}

// The file as a test changes it.
struct TableCase {
    const char* name;
    WoxvSpec spec;
    // Changes only the file's bytes. The header and the entry lists of the layout keep describing
    // the undamaged file, which is what the test compares against.
    void (*damage)(WoxvLayout* file);
    int32_t answer;         // the user's answer to writing the rebuilt table back (1: keep in memory)
    HRESULT result;
    int64_t videoFrames;    // -1: the spec's count
    int64_t audioFrames;
    // Stands last with a default, so that rows reading a file as the version it was written in can
    // leave it out.
    uint32_t readVersion = 0; // 0: the spec's version
};

void NoDamage(WoxvLayout*) {}
// Counts back from the end of the file, where the audio entries follow the video entries. With 4
// audio entries the chunk starts 20 + 32 * 4 = 148 bytes before the end, without audio 20 bytes.
// Only the four id bytes change, so the chunks behind it stay where they were.
void DropOneVfte(WoxvLayout* f) {
    // The table list's last VFTE becomes an unknown 32-bit chunk of the same size.
    const size_t at = f->bytes.size() - 20 - 32 * f->audio.size();
    std::memcpy(&f->bytes[at], "XXXX", 4);
}
// Keeps 40 bytes of the last video frame, so a spec of 5 frames must come back as 4.
void CutInsideLastVideoFrame(WoxvLayout* f) {
    f->bytes.resize(size_t(f->video.back().position) + 40);
}
// Leaves 24 bytes of the last audio frame. The video frames all lie before the cut: with 5 of
// each, 5 video and 4 audio frames remain.
void CutInsideLastAudioFrame(WoxvLayout* f) {
    f->bytes.resize(size_t(f->audio.back().position) + 24);
}
void GarbageBehindFrames(WoxvLayout* f) {
    // The last frame's end was overwritten: garbage where its tail and the next header were.
    const size_t at = size_t(f->video.back().position) + f->video.back().sztSize - 8;
    f->bytes.resize(at);
    // The hex escapes end at the g, which is no hex digit. The insert below uses sizeof, so the
    // closing null byte goes into the file too.
    const char junk[] = "\x01garbage\xFFgarbage-garbage-garbage";
    f->bytes.insert(f->bytes.end(), junk, junk + sizeof(junk));
}
// Puts the largest signed 64-bit value into the last frame, 8 bytes behind its start. Adding a
// file position to such a number would overflow, so the scan has to reject it before using it in a
// sum; of 3 frames 2 remain.
void HugeEntry(WoxvLayout* f) {
    PutU64(&f->bytes, size_t(f->video.back().position) + 8, 0x7FFFFFFFFFFFFFFFull);
}
// Only the header copy inside the bytes is changed: for 3 frames it says 8. The layout's own
// header still says 3, and that is the count the test hands to ReadFrameTable.
void DisagreeingCount(WoxvLayout* f) {
    WOXVHeader h = f->header;
    h.jpgvh_n64VideoFrames += 5;
    std::memcpy(&f->bytes[24 + 16], &h, 112);
}

WoxvSpec Spec(int frames, int audio = 0, uint32_t version = 3, bool finished = true) {
    WoxvSpec s;
    s.frames = frames;
    s.audioPerFrame = audio;
    s.version = version;
    s.finished = finished;
    return s;
}

class WoxvTableTest : public ::testing::TestWithParam<TableCase> {
protected:
    testsupport::ScopedTempDir dir;
};

// Plays the user's part. The context points to the answer, which must live until ReadFrameTable
// returns: 0 writes the rebuilt table into the file, 1 keeps it in memory, and -1 makes the read
// fail.
int32_t Answer(void* context, const char*) {
    return *static_cast<int32_t*>(context);
}

// Opens the damaged file, lets ReadFrameTable read or rebuild the table and compares it with the
// writer's entries. When the table was written back, a second part scans the file again, corrects
// its headers and lets the script judge it.
TEST_P(WoxvTableTest, ReadsOrRebuildsTheTable) {
    const TableCase& c = GetParam();
    WoxvLayout file = MakeWoxv(c.spec);
    c.damage(&file);
    const std::string path = dir.file("t.woxv");
    ASSERT_TRUE(WriteWoxv(path, file.bytes));
    CWOXVFileInfo* info = nullptr;
    ASSERT_EQ(CWOXVFileInfo::OpenFile(&info, path.c_str(), WOXV_MODE_READ, INVALID_HANDLE_VALUE), S_OK);
    // Opening alone reads no table; the count is -1 until ReadFrameTable has succeeded.
    EXPECT_EQ(info->NumVideoFrames(), -1);
    int32_t answer = c.answer;
    WOXVRebuildCallback callback;
    callback.askWriteBack = Answer;
    callback.context = &answer;
    // An unfinished file is read with counts of 0, a finished one with the counts its writer put
    // in the header.
    const HRESULT hr = info->ReadFrameTable(c.readVersion ? c.readVersion : c.spec.version, c.spec.finished ? file.header.jpgvh_n64VideoFrames : 0,
                                            c.spec.finished ? file.header.jpgvh_n64AudioFrames : 0, &callback);
    EXPECT_EQ(hr, c.result);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(info->NumVideoFrames(), c.videoFrames < 0 ? c.spec.frames : c.videoFrames);
        EXPECT_EQ(info->NumAudioFrames(), c.audioFrames);
        EXPECT_EQ(info->CheckFrameTable(), 1);
        // Every entry found is the frame the writer put there.
        for (int64_t i = 0; i < info->NumVideoFrames(); ++i) {
            // Damage costs frames only at the end of the list, so the entries found are a prefix
            // of those written and the same index fits both.
            const WOXVVideoEntry found = info->table->video[size_t(i)], written = file.video[size_t(i)];
            EXPECT_EQ(int64_t(found.position), int64_t(written.position));
            EXPECT_EQ(uint32_t(found.sztSize), uint32_t(written.sztSize));
        }
        // Once the table is there, a further call answers S_FALSE and needs neither matching
        // counts nor a callback.
        EXPECT_EQ(info->ReadFrameTable(3, 0, 0, nullptr), S_FALSE);
    }
    // Released before the file is opened for writing below, so that this object's handle is gone
    // by then.
    info->Release();
    if (hr == WOXV_S_TABLE_REBUILT_WRITTEN) {
        // The repaired file: the outside walker finds the table it was given.
        CWOXVFrameTable table;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_TRUE(table.Build(h, nullptr));
        // The counts come from the new scan and not from the spec, because damage may have cost
        // frames: the cut audio case needs 5 video and 4 audio frames in the header.
        WOXVHeader header = file.header;
        header.jpgvh_n64VideoFrames = table.NumVideoFrames();
        header.jpgvh_n64AudioFrames = table.NumAudioFrames();
        EXPECT_EQ(RewriteHeaders(h, header), S_OK);
        CloseHandle(h);
        int status = 0;
        const std::string out = Walk(path, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("video=" + std::to_string(c.videoFrames < 0 ? c.spec.frames : c.videoFrames)),
                  std::string::npos)
            << out;
    }
}

// A video count of -1 stands for the frames of the spec. The last row writes a version 1 file but
// reads it as version 3, so the old table does not count and a rebuild follows, while the row
// before it reads the same kind of file as version 1 and gets S_OK. The names become part of the
// test names, so they may hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Files, WoxvTableTest,
    ::testing::Values(TableCase{"Finished", Spec(4, 100), NoDamage, 1, S_OK, -1, 4},
                      TableCase{"MissingVfteRebuilds", Spec(4, 100), DropOneVfte, 1, S_OK, -1, 4},
                      TableCase{"RefusedRebuild", Spec(4), DropOneVfte, -1, E_FAIL, 0, 0},
                      TableCase{"UnfinishedRebuilds", Spec(5, 0, 3, false), NoDamage, 1, S_OK, -1, 0},
                      TableCase{"UnfinishedWrittenBack", Spec(5, 50, 3, false), NoDamage, 0,
                                WOXV_S_TABLE_REBUILT_WRITTEN, -1, 5},
                      TableCase{"CutInVideoFrame", Spec(5, 0, 3, false), CutInsideLastVideoFrame, 1, S_OK, 4, 0},
                      TableCase{"CutInAudioFrame", Spec(5, 20, 3, false), CutInsideLastAudioFrame, 0,
                                WOXV_S_TABLE_REBUILT_WRITTEN, 5, 4},
                      TableCase{"GarbageBehindFrames", Spec(5, 0, 3, false), GarbageBehindFrames, 0,
                                WOXV_S_TABLE_REBUILT_WRITTEN, 4, 0},
                      TableCase{"HugeEntry", Spec(3, 0, 3, false), HugeEntry, 1, S_OK, 2, 0},
                      TableCase{"DisagreeingCount", Spec(3), DisagreeingCount, 1, S_OK, -1, 0},
                      TableCase{"VersionOneOldTable", Spec(3, 0, 1), NoDamage, 1, S_OK, -1, 0},
                      TableCase{"VersionThreeOnlyOldTableRebuilds", Spec(3, 0, 1), NoDamage, 0,
                                WOXV_S_TABLE_REBUILT_WRITTEN, -1, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Tries the script on undamaged files, since the table tests rely on its verdict. With one audio
// frame per video frame, Spec(4, 441) must print "video=4 audio=4".
TEST(WoxvWalker, ReadsEveryKindOfFinishedFile) {
    testsupport::ScopedTempDir dir;
    struct Kind {
        WoxvSpec spec;
    };
    WoxvSpec fields = Spec(3, 64);
    fields.fields = WOXV_FLAG_FIELDS_BFF;
    WoxvSpec scrambled = Spec(3);
    scrambled.scramble = 0x5A5AA5A5u;
    for (const WoxvSpec& spec : {Spec(3), Spec(4, 441), fields, scrambled}) {
        const WoxvLayout file = MakeWoxv(spec);
        const std::string path = dir.file("w.woxv");
        ASSERT_TRUE(WriteWoxv(path, file.bytes));
        int status = 0;
        const std::string out = Walk(path, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("video=" + std::to_string(spec.frames) + " audio=" + std::to_string(file.audio.size())),
                  std::string::npos)
            << out;
    }
}

TEST(WoxvScramble, TwiceGivesTheDataBackAndLeavesTheTail) {
    // Eleven bytes make two whole 32-bit words and a tail of three bytes that must stay as it is.
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<uint8_t> original = data;
    ScrambleFrameData(data.data(), data.size(), 0xA1B2C3D4u);
    EXPECT_NE(data, original);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 8, data.end()), std::vector<uint8_t>(original.begin() + 8, original.end()));
    // The key's lowest byte meets the first data byte: 1 ^ 0xD4 = 0xD5. Since it is an exclusive
    // or, the second run below undoes the first.
    EXPECT_EQ(data[0], 1 ^ 0xD4);
    ScrambleFrameData(data.data(), data.size(), 0xA1B2C3D4u);
    EXPECT_EQ(data, original);
}

TEST(WoxvFrameTable, ResolvesDroppedFramesAndFindsAudioBySample) {
    CWOXVFrameTable t;
    // One position occurs twice, one entry has size 0 and the last one is invalid. None of the
    // lookups below answers 200, the position of the entry without data.
    t.video = {{100, 50}, {100, 50}, {200, 0}, {300, 60}, {-1, 0xFFFFFFFFu}};
    EXPECT_EQ(int64_t(t.VideoFrameTableEntry(1).position), 100);
    EXPECT_EQ(int64_t(t.VideoFrameTableEntry(2).position), 100);
    EXPECT_EQ(int64_t(t.VideoFrameTableEntry(3).position), 300);
    EXPECT_EQ(int64_t(t.VideoFrameTableEntry(4).position), 300);
    EXPECT_EQ(int64_t(t.VideoFrameTableEntry(5).position), -1);
    // The invalid entry's size of 0xFFFFFFFF must not count as the largest.
    EXPECT_EQ(uint32_t(t.MaxVideoFrameSize()), 60u);
    EXPECT_FALSE(t.Check()); // the invalid entry
    t.video.pop_back();
    EXPECT_TRUE(t.Check());
    // Each row holds position, size, first sample and number of samples. The lookup counts from
    // the first frame's start: sample 19 is 1000 + 19 = 1019, which lies in the second frame (1010
    // to 1019), so the answer is index 1. The total is 10 + 10 + 30 = 50, hence 50 is already
    // outside and gives -1.
    t.audio = {{150, 40, 1000, 10}, {250, 40, 1010, 10}, {350, 60, 1020, 30}};
    EXPECT_EQ(t.AudioTotalLengthSamples(), 50);
    const int64_t cases[][2] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {49, 2}, {50, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(t.FindAudioFrameBySample(c[0]), c[1]) << c[0];
    t.video.push_back({250, 10});
    EXPECT_FALSE(t.Check()); // behind the previous frame
}

} // namespace

// Opening again while an object holds the file: the new object shares that open handle when the
// name (in any case) and the read/write bits agree; otherwise it opens the file itself. The file
// is renamed away first, so only a shared handle can succeed.
struct ReopenCase {
    const char* name;
    const char* askedName;   // the name asked for the second object
    uint32_t mode;           // the second object's mode
    bool previousClosed;     // the first object's handle closed before
    bool passPrevious;       // the first object handed in
    HRESULT result;
};

class WoxvReopenTest : public ::testing::TestWithParam<ReopenCase> {
protected:
    testsupport::ScopedTempDir dir;
};

TEST_P(WoxvReopenTest, SharesTheOpenHandleOfTheSameFile) {
    const ReopenCase& c = GetParam();
    const WoxvLayout file = MakeWoxv(Spec(3));
    const std::string path = dir.file("t.woxv");
    ASSERT_TRUE(WriteWoxv(path, file.bytes));
    CWOXVFileInfo* first = nullptr;
    ASSERT_EQ(CWOXVFileInfo::OpenFile(&first, path.c_str(), WOXV_MODE_READ, INVALID_HANDLE_VALUE), S_OK);
    ASSERT_EQ(R64Seek(first->file, 100, FILE_BEGIN), 100);
    // The seek above moved only the handle, so the object's own position is set to match.
    first->position = 100;
    if (c.previousClosed)
        first->CloseFileHandle();
    ASSERT_EQ(std::rename(path.c_str(), dir.file("moved.woxv").c_str()), 0);

    // OpenFile uses this pointer both ways: it goes in as the previous object, or null, and comes
    // out as the new one, or null on failure.
    CWOXVFileInfo* second = c.passPrevious ? first : nullptr;
    const HRESULT hr = CWOXVFileInfo::OpenFile(&second, dir.file(c.askedName).c_str(), c.mode, INVALID_HANDLE_VALUE);
    EXPECT_EQ(hr, c.result);
    EXPECT_EQ(first->refs.load(), 1); // the caller's reference is left alone
    // The first object goes before the second is used, so everything below works only if the
    // second has a handle of its own.
    first->Release();
    if (FAILED(hr)) {
        EXPECT_EQ(second, nullptr);
        return;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(second->refs.load(), 1);
    // The duplicate outlives the first object and carries its position.
    EXPECT_EQ(second->position, 100u);
    // A seek by 0 from the current place reports the handle's real position, not the one the
    // object remembers.
    EXPECT_EQ(R64Seek(second->file, 0, FILE_CURRENT), 100);
    uint8_t bytes[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(second->file, bytes, sizeof(bytes), &got, nullptr));
    ASSERT_EQ(got, sizeof(bytes));
    EXPECT_EQ(std::memcmp(bytes, &file.bytes[100], sizeof(bytes)), 0);
    // The read above left the handle at 116, so the table must be found from any position.
    EXPECT_EQ(second->ReadFrameTable(3, 3, 0, nullptr), S_OK);
    EXPECT_EQ(second->NumVideoFrames(), 3);
    second->Release();
}

// After the rename none of the asked names exists, so a row that cannot share the handle has to
// open the file itself and ends with E_ACCESSDENIED. The capture flag does not prevent sharing,
// because only the read and write bits are compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, WoxvReopenTest,
    ::testing::Values(ReopenCase{"SameName", "t.woxv", WOXV_MODE_READ, false, true, S_OK},
                      ReopenCase{"NameInOtherCase", "T.WOXV", WOXV_MODE_READ, false, true, S_OK},
                      ReopenCase{"OtherFlagsSameAccess", "t.woxv", WOXV_MODE_READ | WOXV_MODE_CAPTURE, false,
                                 true, S_OK},
                      ReopenCase{"ReadWriteAsked", "t.woxv", WOXV_MODE_READWRITE, false, true, E_ACCESSDENIED},
                      ReopenCase{"OtherName", "u.woxv", WOXV_MODE_READ, false, true, E_ACCESSDENIED},
                      ReopenCase{"PreviousHandleClosed", "t.woxv", WOXV_MODE_READ, true, true, E_ACCESSDENIED},
                      ReopenCase{"NoPreviousObject", "t.woxv", WOXV_MODE_READ, false, false, E_ACCESSDENIED}),
    [](const auto& info) { return std::string(info.param.name); });

// The recovery scan's progress display: opened once with its title and the range 0 to 1000,
// moved to each frame's position in permille of the file size (on change only), closed once.
struct ProgressLog {
    std::vector<std::string> events;
    // Callbacks are plain function pointers, so the members are static and get their log back from
    // the context.
    static void Open(void* c, const char* title, int32_t minimum, int32_t maximum) {
        static_cast<ProgressLog*>(c)->events.push_back("open " + std::string(title) + " " +
                                                       std::to_string(minimum) + ".." + std::to_string(maximum));
    }
    static void Step(void* c, int32_t permille) {
        static_cast<ProgressLog*>(c)->events.push_back(std::to_string(permille));
    }
    static void Close(void* c) { static_cast<ProgressLog*>(c)->events.push_back("close"); }
};

TEST(WoxvFrameTable, RebuildShowsItsProgressUnderItsTitle) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        int frames;
        bool withDisplay; // false: only the step callback is given
    };
    for (const Case& c : {Case{"Display", 6, true}, Case{"OneFrame", 1, true}, Case{"StepsOnly", 4, false}}) {
        SCOPED_TRACE(c.name);
        const WoxvLayout file = MakeWoxv(Spec(c.frames, 0, 3, false));
        const std::string path = dir.file("p.woxv");
        ASSERT_TRUE(WriteWoxv(path, file.bytes));
        std::vector<std::string> expected;
        if (c.withDisplay)
            expected.push_back("open Création d'une table de frames 0..1000");
        // No permille is negative, so the first frame is expected even when it rounds to 0.
        int32_t last = -1;
        for (const WOXVVideoEntry& e : file.video) {
            // Rounded to the nearest step: position 1234 in a file of 5000 bytes gives 246.8 and
            // therefore 247. Neighbouring frames that round to the same number make one event.
            const auto permille = int32_t(std::lround(double(e.position) * 1000.0 / double(file.bytes.size())));
            if (permille != last)
                expected.push_back(std::to_string(last = permille));
        }
        if (c.withDisplay)
            expected.push_back("close");
        ProgressLog log;
        WOXVRebuildCallback callback;
        // Without a display the open and close callbacks keep their defaults, and the log must
        // then hold steps only.
        if (c.withDisplay) {
            callback.openProgress = ProgressLog::Open;
            callback.closeProgress = ProgressLog::Close;
        }
        callback.progress = ProgressLog::Step;
        callback.context = &log;
        // Read access is enough, because Build only collects the table and leaves the file as it
        // is.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CWOXVFrameTable table;
        EXPECT_TRUE(table.Build(h, &callback));
        CloseHandle(h);
        EXPECT_EQ(table.NumVideoFrames(), c.frames);
        EXPECT_EQ(log.events, expected);
    }
}
