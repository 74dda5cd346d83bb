// The scanner on a real MPEG-2 program stream: ffmpeg writes the stream, a small Python writer
// puts navigation packs in front of every tenth pack, and after the scan a Python reader checks
// the scan-info file field by field while ffprobe and ffmpeg read the patched stream.
#include "hdauthor.h"
#include "TestSupport.h"
#include "test_navpack_fixture.h"

#include <gtest/gtest.h>

using namespace navtest;
using testsupport::ScopedTempDir;

namespace {

// Each group of ten packs, or fewer at the end, gets one 2048-byte navigation pack in front, which
// borrows the 14-byte pack header of the group's first pack with the stuffing length cleared. The
// packet lengths must chain exactly to the end of the pack: 20 + 0x15 = 41, 47 + 0x101 = 304, 310
// + 0x3D1 = 1287, 1293 + 0x2F3 = 2048. Times advance by 15015 per group, which the checker counts
// as 15015 / 3003 = 5 frames. The search information at 1656 stays zero, so the values the checker
// expects there can only come from the scan.
const char* const kWriter = R"PY(
import struct, sys
src, dst = sys.argv[1], sys.argv[2]
d = open(src, 'rb').read()
packs = [d[i:i + 2048] for i in range(0, len(d), 2048)]
out = bytearray()
for k in range(0, len(packs), 10):
    group = packs[k:k + 10]
    nav = bytearray(2048)
    nav[0:14] = group[0][0:14]
    nav[13] = nav[13] & 0xF8
    nav[14:20] = b'\x00\x00\x01\xbb\x00\x15'
    nav[20:41] = bytes([0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8]) + bytes(12)
    nav[41:47] = b'\x00\x00\x01\xbf\x01\x01'
    nav[304:310] = b'\x00\x00\x01\xbf\x03\xd1'
    start = (k // 10) * 15015
    struct.pack_into('>II', nav, 311 + 12, start, start + 15015)
    nav[311 + 24:311 + 28] = b'\x00\x00\x80\x80'
    nav[1287:1293] = b'\x00\x00\x01\xbf\x02\xf3'
    struct.pack_into('>I', nav, 1294 + 8, len(group))
    struct.pack_into('>H', nav, 1294 + 24, 1)
    out += nav
    for p in group:
        out += p
open(dst, 'wb').write(out)
)PY";

// Reads the scan-info file and the patched stream on its own terms.
const char* const kChecker = R"PY(
import struct, sys
info, stream, cell_length = sys.argv[1], sys.argv[2], int(sys.argv[3])
d = open(stream, 'rb').read()
f = open(info, 'rb').read()
def fail(msg):
    print(msg); sys.exit(1)
version, total = struct.unpack_from('<II', f, 0)
if version != 1: fail('version %d' % version)
if total != len(d) // 2048: fail('total %d of %d packs' % (total, len(d) // 2048))
if (len(f) - 8) % 48: fail('record area %d' % (len(f) - 8))
navs = [i // 2048 for i in range(0, len(d), 2048)
        if d[i + 14:i + 18] == b'\x00\x00\x01\xbb' and d[i + 43:i + 47] == b'\x01\xbf\x01\x01'
        and d[i + 306:i + 310] == b'\x01\xbf\x03\xd1' and d[i + 1289:i + 1293] == b'\x01\xbf\x02\xf3']
if len(navs) != (len(f) - 8) // 48: fail('%d records for %d navigation packs' % ((len(f) - 8) // 48, len(navs)))
for r, n in enumerate(navs):
    p = d[n * 2048:(n + 1) * 2048]
    w = struct.unpack_from('<12I', f, 8 + 48 * r)
    start, end = struct.unpack_from('>II', p, 311 + 12)
    end_address = struct.unpack_from('>I', p, 1294 + 8)[0]
    cell = start // cell_length + 1
    want = (n, n + end_address, 0, start, (end - start) // 3003,
            struct.unpack_from('>H', p, 1294 + 24)[0], cell, 0, 0, 0, 0, 0)
    if w != want: fail('record %d: %s, want %s' % (r, w, want))
    if p[1294 + 27] != cell: fail('cell byte of pack %d' % n)
    search = struct.unpack_from('>42I', p, 1656)
    if search != (0xBFFFFFFF,) + (0x3FFFFFFF,) * 40 + (0xBFFFFFFF,): fail('search information of pack %d' % n)
print('ok')
)PY";

// Output callback of the scan. user carries the address of the Bytes that collects the patched
// stream, so that vector must outlive the scan.
uint32_t AppendTo(const uint8_t* packs, uint32_t length, uintptr_t user) {
    auto* out = reinterpret_cast<Bytes*>(user);
    out->insert(out->end(), packs, packs + length);
    return 0;
}

} // namespace

TEST(NavPackScannerFfmpeg, ScanInfoAndPatchedStreamReadFromOutside) {
    // Both tools are probed first, so a machine without them skips the test instead of failing it.
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0 ||
        testsupport::RunCommand("ffprobe -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    ScopedTempDir dir;
    const std::string vob = dir.file("in.vob"), evo = dir.file("nav.evo"), out = dir.file("out.evo");
    const std::string info = dir.file("scan.inf");
    testsupport::WriteFileText(dir.file("writer.py"), kWriter);
    testsupport::WriteFileText(dir.file("checker.py"), kChecker);
    ASSERT_EQ(
        testsupport::RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=3 "
                                "-c:v mpeg2video -g 15 -b:v 2M -f vob '" +
                                vob + "'"),
        0);
    const std::string python = testsupport::SystemPython();
    ASSERT_EQ(
        testsupport::RunCommand(python + " '" + dir.file("writer.py") + "' '" + vob + "' '" + evo + "'"), 0);

    const Bytes stream = ReadBytes(evo);
    // ReadBytes returns an empty vector when the file can't be opened, so this also catches a
    // missing file. More than 20 packs means at least two navigation packs, as a full group takes
    // 11.
    ASSERT_GT(stream.size(), 20u * 2048);
    Bytes patched;
    // Needs a name of its own: p keeps only the pointer, and a temporary string would be gone
    // before the scan begins.
    const std::wstring wideInfo = Wide(info);
    StreamScanParamsW p{};
    p.scanInfoFile = wideInfo.c_str();
    // Two groups of 15015 make one cell: starts 0 and 15015 fall in cell 1, 30030 and 45045 in
    // cell 2. The checker gets the same number as its last argument, so change both together.
    p.cellLength = 30030;
    StreamScanState state = nullptr;
    ASSERT_EQ(nppBeginStreamScanW(&p, AppendTo, reinterpret_cast<uintptr_t>(&patched), &state), 0u);
    // 5000 is no multiple of 2048 (two packs and 904 bytes), so packs are split across calls; the
    // last call passes only what remains.
    for (size_t at = 0; at < stream.size(); at += 5000)
        ASSERT_EQ(
            nppScanBuffer(state, stream.data() + at, uint32_t(std::min<size_t>(5000, stream.size() - at))),
            0u);
    ASSERT_EQ(nppEndStreamScan(state), 0u);
    // Equal sizes show that packs are patched in place, with none added or dropped.
    ASSERT_EQ(patched.size(), stream.size());
    WriteBytes(out, patched);

    std::string said;
    // The checker prints its first mismatch and exits with 1, so said explains a failure.
    EXPECT_EQ(testsupport::RunCommand(
                  python + " '" + dir.file("checker.py") + "' '" + info + "' '" + out + "' 30030", &said),
              0)
        << said;
    said.clear();
    EXPECT_EQ(testsupport::RunCommand(
                  "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + out + "'", &said),
              0);
    EXPECT_NE(said.find("mpeg2video"), std::string::npos) << said;
    said.clear();
    // Decodes the whole stream and discards the result. Since ffmpeg can report decoding errors
    // and still exit with 0, stderr is captured too and must be empty.
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -i '" + out + "' -f null - 2>&1", &said), 0);
    EXPECT_EQ(said, "");
}
