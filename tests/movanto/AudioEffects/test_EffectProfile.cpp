// The text form of effect settings, read back by configparser, crudini and zlib-flate; damaged
// data lines fail and leave the data parameter at its initial contents.
#include "ChainTestEffects.h"

#include "TestSupport.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace chaintest;

namespace {

// Runs a command line and returns its output with the error text mixed in, so a failed check can
// print the tool's own message. The status is 0 on success and -1 when the command could not be
// started.
std::string Shell(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

// Copies the contents before ReleaseDataParameter, because the pointer belongs to the effect. A
// null pointer gives an empty vector, and the release is called in that case too.
std::vector<uint8_t> Bytes(IAudioEffect* e, int32_t id) {
    int32_t bytes = 0, got = 0;
    const auto* v = static_cast<const uint8_t*>(e->GetNextDataParameter(id, &bytes, 0, &got, nullptr, 0));
    std::vector<uint8_t> out = v ? std::vector<uint8_t>(v, v + bytes) : std::vector<uint8_t>{};
    e->ReleaseDataParameter(id);
    return out;
}

// The numbers reappear in the profile as four digits: parameter 30 is stored under B0030, 31 under
// B0031.
constexpr int32_t BLOCK = 30, TEXT = 31;

class EffectProfileTest : public ChainTest {
protected:
    // An offset effect with a 100-byte block (initial contents: 100 x 0x11) and a text parameter.
    COffsetEffect* Make() {
        auto* e = AsOffset(CreateAudioEffect(22, nullptr, 0, nullptr));
        std::vector<uint8_t> init(100, 0x11);
        e->AddByteDataParameter(BLOCK, "Block", 100, init.data(), 100, 0);
        e->AddByteDataParameter(TEXT, "Label", 8, nullptr, 0, 0x8);
        return e;
    }
    void Write(const char* key, const char* value) {
        WritePrivateProfileStringA("S", key, value, ini.c_str());
    }
    testsupport::ScopedTempDir dir;
    // Has to follow dir, since members are initialised in the order of their declaration and this
    // one calls dir.
    std::string ini = dir.file("effect.ini");
};

// The head line of a data parameter holds size, state and name. Here the block is saved in state
// 2, packed and written as hex under B0030_2_n, and the text in state 1, readable under B0031_1_n.
// In state 0 the lines are plain hex under B0030_n.
TEST_F(EffectProfileTest, SavedSectionReadsInOutsideToolsAndLoadsBack) {
    COffsetEffect* e = Make();
    e->SetParameterValueById(0, -2.5f, false, true);
    e->SetParameterAttachment(0, 4);
    std::vector<uint8_t> block(100);
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<uint8_t>(i % 7);
    e->SetDataParameter(BLOCK, block.data(), 100, true);
    // Six bytes are five letters and the terminator, hence the "6, 1, Label" expected below.
    e->SetDataParameter(TEXT, "hello", 6, true);
    ASSERT_EQ(e->SaveProfileParameters(ini.c_str(), "S"), 1);

    int st = 0;
    // The parser is told to keep the case of keys and to leave percent signs alone. Every packed
    // line but the last must have 64 digits, that is 32 bytes; joined, they are written to
    // packed.bin for the next tool.
    const std::string py =
        Shell("python3 -c \"import configparser,sys,binascii\n"
              "c=configparser.ConfigParser(strict=False,interpolation=None); c.optionxform=str; "
              "c.read(sys.argv[1])\n"
              "s=c['S']; print(s['P0000']); print(s['B0030']); print(s['B0031']); print(s['B0031_1_1'])\n"
              "n=[s['B0030_2_%d'%i] for i in range(1,100) if 'B0030_2_%d'%i in s]\n"
              "assert n and all(len(x)==64 for x in n[:-1]) and 0<len(n[-1])<=64\n"
              "h=''.join(n)\n"
              "open(sys.argv[2],'wb').write(binascii.unhexlify(h))\" '" +
                  ini + "' '" + dir.file("packed.bin") + "'",
              &st);
    ASSERT_EQ(st, 0) << py;
    EXPECT_NE(py.find("-2.500000,4,Offset"), std::string::npos) << py;
    EXPECT_NE(py.find("100, 2, Block"), std::string::npos) << py;
    EXPECT_NE(py.find("6, 1, Label"), std::string::npos) << py;
    EXPECT_NE(py.find("hello"), std::string::npos) << py;

    const std::string level = Shell("crudini --get '" + ini + "' S P0001", &st);
    ASSERT_EQ(st, 0) << level;
    // Level was not touched, so this is its starting value, with -1 where an attached parameter
    // such as Offset has its 4.
    EXPECT_EQ(level, "50.000000,-1,Level\n");

    // od and tr turn the unpacked bytes into one unbroken hex string, the same form as want. The
    // -v keeps od from folding equal rows into a star.
    const std::string raw = Shell(
        "zlib-flate -uncompress < '" + dir.file("packed.bin") + "' | od -An -tx1 -v | tr -d ' \\n'", &st);
    ASSERT_EQ(st, 0) << raw;
    std::string want;
    for (uint8_t b : block) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", b);
        want += h;
    }
    EXPECT_EQ(raw, want);

    // A fresh effect starts with 0x11 in its block, so the values compared below can come just
    // from the file.
    COffsetEffect* back = Make();
    ASSERT_EQ(back->LoadProfileParameters(ini.c_str(), "S"), 1);
    EXPECT_FLOAT_EQ(back->GetParameterValueById(0), -2.5f);
    EXPECT_EQ(back->GetParameterAttachment(0), 4);
    EXPECT_EQ(Bytes(back, BLOCK), block);
    // The string is built up to the terminator, which was stored as the sixth byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes(back, TEXT).data())), "hello");
    back->Release();
    e->Release();
}

TEST_F(EffectProfileTest, PlainLinesLoadAndDamagedOnesResetToTheInitialContents) {
    // 100 bytes in state 0: lines of 32, 32, 32 and 4 bytes.
    std::vector<uint8_t> want;
    std::string hex;
    Write("B0030", "100, 0, Block");
    // Line numbers start at 1, while at runs through the whole block. From at = 86 the product
    // passes 255 (258 becomes 02), and the mask and the cast cut it alike.
    for (int line = 1, at = 0; at < 100; ++line) {
        std::string text;
        for (int k = 0; k < 32 && at < 100; ++k, ++at) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", at * 3 & 0xff);
            text += h;
            want.push_back(static_cast<uint8_t>(at * 3));
        }
        Write(("B0030_" + std::to_string(line)).c_str(), text.c_str());
    }
    COffsetEffect* e = Make();
    EXPECT_EQ(e->LoadProfileParameters(ini.c_str(), "S"), 1);
    EXPECT_EQ(Bytes(e, BLOCK), want);
    e->Release();

    const std::vector<uint8_t> initial(100, 0x11);
    struct Case {
        const char* what;
        const char* head;
        const char* key;
        const char* line;
    };
    const Case cases[] = {
        {"odd length", "3, 0, Block", "B0030_1", "0a0"},
        {"not hex", "2, 0, Block", "B0030_1", "0g"},
        {"compressed bytes that do not inflate", "4, 2, Block", "B0030_2_1", "0102030405"},
        {"no data line", "4, 0, Block", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        // Each case starts without a file; a B0030_1 left by an earlier case would otherwise give
        // the last one a data line.
        std::remove(ini.c_str());
        Write("B0030", k.head);
        if (k.key)
            Write(k.key, k.line);
        COffsetEffect* d = Make();
        // 0x55 differs from the initial 0x11, so contents that were merely left alone are not
        // mistaken for a reset.
        std::vector<uint8_t> other(100, 0x55);
        d->SetDataParameter(BLOCK, other.data(), 100, true);
        EXPECT_EQ(d->LoadProfileParameters(ini.c_str(), "S"), 0) << k.what;
        if (k.key)
            EXPECT_EQ(Bytes(d, BLOCK), initial) << k.what;
        d->Release();
    }
    // No "B" key at all: back to the initial contents, and that is no failure.
    std::remove(ini.c_str());
    // Gives the section an entry, so that it exists while the block's key is absent. Unlike a head
    // without data lines, which returned 0 above, this counts as a successful load.
    Write("P0000", "1.0,0,Offset");
    COffsetEffect* m = Make();
    std::vector<uint8_t> other(100, 0x55);
    m->SetDataParameter(BLOCK, other.data(), 100, true);
    EXPECT_EQ(m->LoadProfileParameters(ini.c_str(), "S"), 1);
    EXPECT_EQ(Bytes(m, BLOCK), initial);
    m->Release();
}

} // namespace
