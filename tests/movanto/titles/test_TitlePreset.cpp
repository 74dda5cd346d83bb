// Title presets: the level rules of the setters and of loading, the archive form, the file.
#include "titles/TitlePreset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A preset file as the table lays it out, written byte by byte.
struct Form {
    // The bytes written so far. Each writer appends here and returns the form, so the items are
    // chained in file order.
    std::vector<uint8_t> b;
    // Least significant byte first whatever the host: 0x111111 becomes 11 11 11 00.
    Form& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Copies the bit pattern into an integer first, since a double cannot be shifted.
    Form& F64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // One length byte and then the characters, without a terminator: "Titre" is 05 and five
    // letters. This is the archive's short string form, good for fewer than 255 characters.
    Form& Str(const std::string& s) {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Items 1 to 5.
    Form& Head(uint32_t level, uint32_t layout, uint32_t background) {
        // Always 28 bytes. The two doubles are the relative positions.
        return U32(level).U32(layout).F64(0.25).F64(0.75).U32(background);
    }
    // Items 6 to 18: every switch on, shadow (3, 4), outline width 6, 3D (7, 8).
    Form& Effects() {
        // These thirteen values may be added only for levels that have them; otherwise the loader
        // would take them for the text.
        return U32(1).U32(0x111111).U32(3).U32(4).U32(1).U32(0x222222).U32(1).U32(6).U32(1).U32(0x333333).U32(7).U32(8).U32(1);
    }
};

void Load(CTitlePreset& p, const Form& f) {
    LoadTitlePresetBytes(p, f.b.data(), f.b.size());
}

// The cause of the archive exception loading throws, -1 when it loads.
int LoadFailure(CTitlePreset& p, const Form& f) {
    // MFC throws a pointer, so the cause has to be read before Delete() frees the exception.
    try {
        Load(p, f);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST(TitlePreset, LoadingAppliesTheLevelRules) {
    struct Case {
        uint32_t level, background;
        bool effects;
        uint32_t wantLevel, wantBackground;
        int32_t shadowX, outlineWidth, depthX, on;
    };
    // Level 21 keeps the file's numbers, level 11 replaces them with 10, 2 and 5, and lower levels
    // have no effects. The background is kept at level 21 and forced to white at level 0; at level
    // 1 black stays, but 0x123456 turns white.
    const Case cases[] = {
        {21, 0, true, 21, 0, 3, 6, 7, 1},
        {11, 0xFFFFFF, true, 11, 0xFFFFFF, 10, 2, 5, 1},
        {1, 0, false, 1, 0, 0, 0, 0, 0},
        {0, 0, false, 0, 0xFFFFFF, 0, 0, 0, 0},
        {1, 0x123456, false, 1, 0xFFFFFF, 0, 0, 0, 0},
        // Bad levels are level 0: no extension items are read.
        {12, 0, false, 0, 0xFFFFFF, 0, 0, 0, 0},
        {31, 0, false, 0, 0xFFFFFF, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Form f;
        // All nine low bits are set in the file; 0xF7 is what must remain, so bits 0x008 and 0x100
        // are dropped.
        f.Head(k.level, 0x1FF, k.background);
        if (k.effects)
            f.Effects();
        // Since C++17 the chain before insert runs ahead of its arguments, so f.b.end() is taken
        // after the vector has grown and is still valid.
        f.Str("Exemple").U32(5).b.insert(f.b.end(), {'{', '\\', 'r', 't', 'f'});
        CTitlePreset p;
        // Whatever the preset held before, a low level switches the effects off.
        p.m_bShadow = p.m_bOutline = p.m_b3D = p.m_bHighResolution = 1;
        Load(p, f);
        SCOPED_TRACE(k.level);
        EXPECT_EQ(p.m_nLevel, k.wantLevel);
        EXPECT_EQ(p.m_nLayoutFlags, 0xF7u);
        EXPECT_EQ(p.m_crBackground, k.wantBackground);
        EXPECT_EQ(p.m_nShadowX, k.shadowX);
        EXPECT_EQ(p.m_nOutlineWidth, k.outlineWidth);
        EXPECT_EQ(p.m_n3DX, k.depthX);
        EXPECT_EQ(p.m_bShadow, k.on);
        EXPECT_EQ(p.m_b3D, k.on);
        EXPECT_EQ(p.m_bHighResolution, k.on);
        EXPECT_EQ(std::string(p.m_strText.GetString()), "Exemple");
        // Fatal on a wrong length, so the comparison below never reads beyond the text.
        ASSERT_EQ(p.m_nRtfLength, 5);
        EXPECT_EQ(std::memcmp(p.m_pRtf, "{\\rtf", 5), 0);
    }
}

TEST(TitlePreset, OldFilesEndAfterTheTextAndCorruptLengthsLoadNothing) {
    Form old;
    old.Head(21, 0, 0).Effects().Str("Ancien");
    CTitlePreset p;
    // The preset holds a text before loading; a file that ends early must clear it and not leave
    // it behind. A length of 0 has the setter measure the string itself.
    p.SetRtf("{\\rtf1 x}", 0);
    Load(p, old);
    EXPECT_EQ(p.m_nRtfLength, 0);
    EXPECT_EQ(p.m_pRtf, nullptr);
    EXPECT_EQ(p.m_nShadowY, 4);

    // The first length is -1 when read as signed, the second is far too large to be true, and the
    // third asks for 6 bytes where only 3 follow. Each must fail before the preset gets a buffer.
    for (uint32_t length : {0xFFFFFFFFu, 0x7FFFFFF0u, 6u}) {
        Form bad;
        bad.Head(1, 0, 0).Str("x").U32(length).b.insert(bad.b.end(), {'a', 'b', 'c'});
        CTitlePreset q;
        EXPECT_EQ(LoadFailure(q, bad), CArchiveException::genericException) << length;
        EXPECT_EQ(q.m_pRtf, nullptr);
    }
    Form cut;
    // Ends after the first of the thirteen effect items. Running dry there is reported as the end
    // of the file, not as a bad length.
    cut.Head(21, 0, 0).U32(1);
    CTitlePreset r;
    EXPECT_EQ(LoadFailure(r, cut), CArchiveException::endOfFile);
}

TEST(TitlePreset, StoringWritesTheTableAndRoundTrips) {
    CTitlePreset p;
    p.m_nLevel = 1;
    p.m_strText = "Titre";
    Form want;
    // At level 1 the effect items are left out, but the RTF length is written even when there is
    // no RTF.
    want.U32(1).U32(0).F64(0.5).F64(0.5).U32(0).Str("Titre").U32(0);
    EXPECT_EQ(StoreTitlePresetBytes(p), want.b);

    CTitlePreset full;
    // A negative offset has to survive the unsigned 32-bit form. It comes back as -3, so the level
    // of a new preset is one that keeps free values.
    full.m_nShadowX = -3;
    full.m_cr3D = 0xABCDEF;
    full.SetRtf("{\\rtf1 abc}", 0);
    const std::vector<uint8_t> stored = StoreTitlePresetBytes(full);
    CTitlePreset back;
    LoadTitlePresetBytes(back, stored.data(), stored.size());
    EXPECT_EQ(back.m_nShadowX, -3);
    EXPECT_EQ(back.m_cr3D, 0xABCDEFu);
    ASSERT_EQ(back.m_nRtfLength, 11);
    EXPECT_EQ(std::string(back.m_pRtf, 11), "{\\rtf1 abc}");
}

TEST(TitlePreset, SettersKeepTheRulesAndCopyIsDeep) {
    CTitlePreset p;
    // The setters read the level at the time of the call, so it is set before them: at 11 a shadow
    // of 3 becomes 10 and an outline of 7 becomes 2.
    p.m_nLevel = 11;
    p.SetShadowX(3);
    EXPECT_EQ(p.m_nShadowX, 10);
    p.SetOutlineWidth(7);
    EXPECT_EQ(p.m_nOutlineWidth, 2);
    p.SetLayoutFlags(0x1FF);
    EXPECT_EQ(p.m_nLayoutFlags, 0xF7u);
    p.SetBackground(0x808080);
    EXPECT_EQ(p.m_crBackground, 0xFFFFFFu);
    p.m_nLevel = 1;
    p.SetHighResolution(1);
    // Level 1 has no effects, so the switch stays off although 1 was passed.
    EXPECT_EQ(p.m_bHighResolution, 0);
    p.SetRtf("abc", 0);
    CTitlePreset q;
    q.Copy(p);
    // Each preset owns its RTF; with a shared buffer, clearing p below would take the text from q.
    ASSERT_NE(q.m_pRtf, p.m_pRtf);
    EXPECT_EQ(std::string(q.m_pRtf, 3), "abc");
    p.SetRtf(nullptr, 0);
    EXPECT_EQ(p.m_nRtfLength, 0);

    CTitlePreset a, b;
    a.m_nLevel = b.m_nLevel = 11;
    a.m_strText = "beta";
    b.m_strText = "ALPHA";
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(b >= a);
    // The level is compared before the text: with equal levels "beta" ranks above "ALPHA", but
    // level 21 now puts b first.
    b.m_nLevel = 21;
    EXPECT_TRUE(b >= a);
}

TEST(LoadTitlePresetFile, OverwritesItsOnePresetAndReportsMissingFiles) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("tpt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const Form& f) {
        const auto path = dir / name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before it is loaded.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.b.data()),
                                                    static_cast<std::streamsize>(f.b.size()));
        return path.string();
    };
    Form rich, plain;
    rich.Head(21, 0, 0).Effects().Str("riche").U32(0);
    plain.Head(1, 0, 0xFFFFFF).Str("simple").U32(0);
    const std::string a = write("a.tpt", rich), b = write("b.tpt", plain);
    CTitlePreset* first = LoadTitlePresetFile(CString(a.c_str()));
    // Checked before the second load, which overwrites the very object this pointer refers to.
    EXPECT_EQ(first->m_bShadow, 1);
    CTitlePreset* second = LoadTitlePresetFile(CString(b.c_str()));
    EXPECT_EQ(first, second);
    // A sum of 0 shows that none of the switches turned on by the first file is left over.
    EXPECT_EQ(second->m_bShadow + second->m_bOutline + second->m_b3D + second->m_bHighResolution, 0);
    EXPECT_EQ(second->m_crBackground, 0xFFFFFFu);
    EXPECT_NE(std::string(second->m_strFilePath.GetString()).find("b.tpt"), std::string::npos);

    auto cause = [](const CString& path) {
        try {
            LoadTitlePresetFile(path);
        } catch (CFileException* e) {
            const int c = e->m_cause;
            e->Delete();
            return c;
        }
        return -1;
    };
    // An empty path and a missing file are different causes, and both arrive as exceptions, not as
    // a null result.
    EXPECT_EQ(cause(CString("")), CFileException::invalidFile);
    EXPECT_EQ(cause(CString((dir / "none.tpt").string().c_str())), CFileException::fileNotFound);
    std::filesystem::remove_all(dir);
}
