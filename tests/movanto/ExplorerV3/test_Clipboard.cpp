/*
 * Checks the file-list clipboard code from two sides: the DROPFILES memory block as raw bytes, and
 * copy, cut and paste calls working on real files in a temporary folder. The block test builds and
 * parses memory without opening the clipboard. The paste test uses the shared clipboard, so each
 * of its steps relies on what the step before left there, and it empties the clipboard at its end.
 */
#include "TestSupport.h"

#include "ExplorerV3/ExplorerClipboard.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

using namespace explorerv3;
namespace fs = std::filesystem;

namespace {

// Copies the whole allocation. GlobalSize may report more than was requested, so a caller should
// compare only the prefix whose length it knows.
std::string Bytes(HGLOBAL block) {
    const auto* p = static_cast<const char*>(GlobalLock(block));
    std::string out(p, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// Lays the names directly behind the header unless another offset is given; the offset is written
// unchecked so that broken headers can be made. Names holding zeros must come as a std::string
// with an explicit length, since a plain literal would end at its first zero.
std::vector<uint8_t> Block(LONG x, const std::string& names, BOOL wide = FALSE, DWORD offset = sizeof(DROPFILES)) {
    DROPFILES h{};
    h.pFiles = offset;
    h.pt = POINT{x, 7};
    h.fWide = wide;
    std::vector<uint8_t> out(sizeof h + names.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!names.empty())
        std::memcpy(out.data() + sizeof h, names.data(), names.size());
    return out;
}

TEST(ExplorerClipboard, DropFileBlocksReadBackAndBadOnesAreRefused) {
    // The cut marker travels in the x of the drop point, which is why the point is read back
    // below.
    HGLOBAL block = MakeDropFilesBlock({"/v/a.avi", "/v/b c.wav"}, POINT{kCutMarker, 0});
    ASSERT_NE(block, nullptr);
    const DropFileList read = ReadDropFilesBlock(block);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.paths, (std::vector<std::string>{"/v/a.avi", "/v/b c.wav"}));
    EXPECT_EQ(read.point.x, kCutMarker);
    // The 21 bytes are 8 + 1 for the first name, 10 + 1 for the second and 1 for the zero that
    // closes the list.
    EXPECT_EQ(Bytes(block).substr(sizeof(DROPFILES), 21), std::string("/v/a.avi\0/v/b c.wav\0\0", 21));
    // This block is never given to the clipboard, so the test still owns it and has to free it.
    GlobalFree(block);
    EXPECT_EQ(MakeDropFilesBlock({}, POINT{}), nullptr);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool valid;
        size_t count;
    };
    // Each name ends with a zero and the list with one more. A lone zero is therefore a valid
    // empty list, while "/a" with a single zero is refused, and a refused block yields no paths at
    // all, not even the names read so far.
    const Case cases[] = {
        {"empty list", Block(0, std::string("\0", 1)), true, 0},
        {"one name", Block(0, std::string("/a\0\0", 4)), true, 1},
        {"no final zero", Block(0, std::string("/a\0", 3)), false, 0},
        {"name without zero", Block(0, "/abc"), false, 0},
        {"wide names", Block(0, std::string("/\0a\0\0\0\0\0", 8), TRUE), false, 0},
        {"offset outside", Block(0, std::string("/a\0\0", 4), FALSE, 4000), false, 0},
        {"offset inside the header", Block(0, std::string("/a\0\0", 4), FALSE, 4), false, 0},
        {"header cut", std::vector<uint8_t>(10, 0), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DropFileList l = ReadDropFiles(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(l.valid, c.valid);
        EXPECT_EQ(l.paths.size(), c.count);
    }
    // The fixed seed makes a failing sequence repeat on the next run.
    std::mt19937 random(3577);
    const std::vector<uint8_t> good = Block(0, std::string("/v/a.avi\0/v/b\0\0", 15));
    for (int i = 0; i < 3000; ++i) {
        // The + 1 lets the cut length run from 0 to the full size, so both the empty and the uncut
        // block occur. An empty block skips the byte changes, because the modulo would divide by
        // zero.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(random() % (good.size() + 1)));
        for (int f = 0; f < 4 && !bytes.empty(); ++f)
            bytes[random() % bytes.size()] = uint8_t(random());
        ReadDropFiles(bytes.data(), bytes.size()); // only that it returns
    }
}

TEST(ExplorerClipboard, CopiedFilesPasteAsCopiesAndCutFilesMoveOnce) {
    testsupport::ScopedTempDir d;
    fs::create_directories(d.path() / "to");
    testsupport::WriteFileText(d.path() / "clip.avi", "c");
    testsupport::WriteFileText(d.path() / "song.wav", "s");

    // The last argument chooses between copy (false) and cut (true).
    ASSERT_TRUE(CopyFilesToClipboard(nullptr, {d.file("clip.avi")}, false));
    EXPECT_TRUE(ClipboardHasFileList());
    EXPECT_EQ(PasteFilesFromClipboard(nullptr, d.file("to")).size(), 1u);
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "to/clip.avi"), "c");
    // Pasted into its own folder the copy takes a free name; the list stays for more pastes.
    const auto same = PasteFilesFromClipboard(nullptr, d.str() + "/");
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].second, d.file("clip - Copie.avi"));
    EXPECT_TRUE(ClipboardHasFileList());

    ASSERT_TRUE(CopyFilesToClipboard(nullptr, {d.file("song.wav")}, true));
    EXPECT_EQ(PasteFilesFromClipboard(nullptr, d.file("to")).size(), 1u);
    EXPECT_FALSE(fs::exists(d.path() / "song.wav"));
    EXPECT_TRUE(fs::exists(d.path() / "to/song.wav"));
    EXPECT_FALSE(ClipboardHasFileList()); // a cut list is pasted once
    EXPECT_TRUE(PasteFilesFromClipboard(nullptr, d.file("to")).empty());

    // A list another program put there with its own marker is copied.
    HGLOBAL foreign = MakeDropFilesBlock({d.file("to/song.wav")}, POINT{0, 0});
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once SetClipboardData succeeds the system owns the block, so it is not freed here as the one
    // in the first test is.
    SetClipboardData(CF_HDROP, foreign);
    CloseClipboard();
    EXPECT_EQ(PasteFilesFromClipboard(nullptr, d.str()).size(), 1u);
    EXPECT_TRUE(fs::exists(d.path() / "to/song.wav"));
    EXPECT_TRUE(fs::exists(d.path() / "song.wav"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

} // namespace
