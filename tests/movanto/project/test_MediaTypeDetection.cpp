/*
 * Checks how a file's import type and project kind are found from its RIFF content and its name,
 * and how the last answer is remembered. A fake import controller is installed globally for the
 * length of a test; its query counter shows whether a lookup reached the controller or was served
 * from memory. Small RIFF files in a temporary folder supply the forms and chunk orders. The
 * predicates for surround sound, project names and type ids are then checked on top of those
 * lookups.
 */
#include "project/MediaTypeDetection.h"

#include "RuViCore/CoreFile.h"
#include "project/FileType.h"
#include "project/ProjectFileName.h"

#include "RiffFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Answers RIFF files by their form and everything else from a fixed table; counts the questions.
class CFakeController : public IFileImportController {
public:
    // Fills info words 0 and 3 before the outcome is known, so they are set for a missing file
    // too. It writes to info without a null test: GetIFIType has to hand over a real array even
    // when its own caller passed null, as one call below does.
    int32_t QueryType(const char* file, DWORD info[4], DWORD) override {
        ++queries;
        info[0] = 0x11;
        info[3] = 0x44;
        // Goes by the path text alone, before any open, so a test gets "cannot open" without
        // preparing a file.
        if (std::string(file).find("missing") != std::string::npos)
            return IFI_TYPE_CANNOT_OPEN;
        HMMIO f = CoreFileOpen(file, MMIO_READ, 0);
        if (!f)
            return 45;
        const int32_t t = GetIFITypeOfRiff(f, file);
        CoreFileClose(f);
        // A readable RIFF file without a type of its own counts as 45, the same as a file that
        // does not open; 0 never leaves this method.
        return t ? t : 45;
    }
    // 0x8 has just bit 3 set, which HasImportPropertyBit3 reports as 1.
    DWORD QueryProperty(DWORD, DWORD, DWORD, DWORD) override { return 0x8; }
    // "51" anywhere in the path gives six channels: "/v/film51.avi" reads as surround,
    // "/v/stereo.avi" with the default two does not.
    int32_t QueryModeChannels(const char* file) override {
        return std::string(file).find("51") != std::string::npos ? 6 : channels;
    }
    BOOL HasFilterForExtension(const char*) override { return 1; }
    int queries = 0;
    int32_t channels = 2;
};

// The controller is registered as a plain pointer. Declare this after the controller object, so
// that it is destroyed first and the pointer is cleared while the object still lives.
struct ScopedController {
    explicit ScopedController(IFileImportController* c) { SetFileImportController(c); }
    ~ScopedController() { SetFileImportController(nullptr); }
};

// A RIFF form of empty chunks of the given sizes.
std::string WriteRiff(const std::string& path, const char* form,
                      const std::vector<std::pair<const char*, int>>& chunks) {
    std::vector<rifffixture::Chunk> c;
    for (const auto& [id, size] : chunks)
        c.push_back({id, rifffixture::Bytes(static_cast<size_t>(size), 0)});
    return rifffixture::WriteRiff(path, form, c);
}

} // namespace

TEST(MediaTypeDetection, TypeOfOwnRiffFiles) {
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        const char* form;
        std::vector<std::pair<const char*, int>> chunks;
        int32_t type;
        FOURCC chunkId;
    };
    // In a.ovq the search has to step over an odd-sized unknown chunk. In b.mfi OVKH decides the
    // type, yet the project chunk id is SVIP. g.DIP and h.bin hold the same WAVE form, so only the
    // name makes the first a disc project.
    const Case cases[] = {
        {"a.ovq", "KVOR", {{"ABCD", 3}, {"SVIP", 10}}, IFI_TYPE_ARRANGEMENT, mmioFOURCC('S', 'V', 'I', 'P')},
        {"b.mfi", "KVOR", {{"OVKH", 4}, {"SVIP", 4}}, IFI_TYPE_MOVIE_FILE, mmioFOURCC('S', 'V', 'I', 'P')},
        {"c.hdp", "KVOR", {{"SHDP", 8}}, IFI_TYPE_HD_WAVE_PROJECT, mmioFOURCC('S', 'H', 'D', 'P')},
        {"d.afx", "KVOR", {{"MAFX", 2}}, IFI_TYPE_AUDIO_EFFECT, mmioFOURCC('M', 'A', 'F', 'X')},
        // SCFX is a project chunk but no import type
        {"e.cfx", "KVOR", {{"SCFX", 2}}, 0, mmioFOURCC('S', 'C', 'F', 'X')},
        {"f.afx", "AUFX", {{"data", 2}}, IFI_TYPE_AUDIO_EFFECT, 0},
        {"g.DIP", "WAVE", {{"fmt ", 16}}, IFI_TYPE_DISC_PROJECT, 0},
        {"h.bin", "WAVE", {{"fmt ", 16}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteRiff(dir.file(c.name), c.form, c.chunks);
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(GetIFITypeOfRiff(f, path.c_str()), c.type);
        CoreFileClose(f);
        // Takes a path and opens the file itself, hence the close before it.
        EXPECT_EQ(GetRiffProjectChunkId(path.c_str()), c.chunkId);
    }
    // A truncated form: whatever it holds, no crash and no type.
    const std::string cut = dir.file("cut.ovq");
    // The size field reads 0x7FFFFFFF while the file has 14 bytes and ends inside a chunk id, so
    // the walk must stop at the real end of the data.
    testsupport::WriteFileText(cut, std::string("RIFF\xFF\xFF\xFF\x7FKVORSV", 14));
    EXPECT_EQ(GetRiffProjectChunkId(cut.c_str()), 0u);
}

TEST(MediaTypeDetection, RemembersTheLastAnswer) {
    CFakeController fake;
    ScopedController scope(&fake);
    DWORD info[4] = {};
    EXPECT_EQ(GetIFIType("/v/Clip.avi", __FILE__, __LINE__, info, 0), 45);
    EXPECT_EQ(info[3], 0x44u);
    // Zeroed anew: 0x11 can only get in here from the remembered answer, since the query count
    // stays at 1.
    DWORD again[4] = {};
    EXPECT_EQ(GetIFIType("/v/CLIP.AVI", __FILE__, __LINE__, again, 0), 45); // letter case differs
    EXPECT_EQ(again[0], 0x11u);
    EXPECT_EQ(fake.queries, 1);
    // The flag bypasses the remembered answer although the path matches, and the count goes from 1
    // to 2.
    GetIFIType("/v/Clip.avi", __FILE__, __LINE__, nullptr, IFI_FLAG_NO_MEMORY);
    EXPECT_EQ(fake.queries, 2);
    // A remembered "cannot open" is asked again.
    GetIFITypeOfFile("/v/missing.avi", __FILE__, __LINE__);
    GetIFITypeOfFile("/v/missing.avi", __FILE__, __LINE__);
    EXPECT_EQ(fake.queries, 4);
    EXPECT_EQ(HasImportPropertyBit3(0, 0, 0, 0), 1);
    // Without a controller the lookups answer 0. The path is new, so no remembered answer can hide
    // this.
    SetFileImportController(nullptr);
    EXPECT_EQ(GetIFITypeOfFile("/v/other.avi", __FILE__, __LINE__), 0);
    EXPECT_EQ(HasImportFilterForExtension("/v/other.avi"), 0);
}

TEST(MediaTypeDetection, FileTypeSurroundAndContentPredicates) {
    testsupport::ScopedTempDir dir;
    CFakeController fake;
    ScopedController scope(&fake);
    EXPECT_EQ(CFileType("/v/stereo.avi").m_Surround, 0);
    EXPECT_EQ(CFileType("/v/film51.avi").m_Surround, 1);
    // The caller's option decides, the channels are not asked.
    CFileType forced;
    // The fake would report two channels for this path, which means no surround, so a 1 can only
    // come from the option.
    const TImportOptions surround{FILETYPE_OPT_SURROUND};
    forced.GetFromFile("/v/mono.avi", &surround);
    EXPECT_EQ(forced.m_Surround, 1);
    CFileType unknown("/v/missing.avi");
    EXPECT_EQ(unknown.m_Type, IFI_TYPE_CANNOT_OPEN);
    EXPECT_EQ(unknown.m_Surround, 0);

    // The .dat name says nothing about the kind: the argument 1 lets the content decide, with 0
    // the answer is no.
    const std::string arrangement = WriteRiff(dir.file("renamed.dat"), "KVOR", {{"SVIP", 4}});
    const std::string movie = WriteRiff(dir.file("m.bin"), "KVOR", {{"OVKH", 4}});
    EXPECT_TRUE(CProjectFileName(arrangement.c_str()).IsArrangementFile(1));
    EXPECT_FALSE(CProjectFileName(arrangement.c_str()).IsArrangementFile(0));
    EXPECT_TRUE(CProjectFileName(movie.c_str()).IsDiscProjectOrMovieFile());
    EXPECT_FALSE(CProjectFileName(movie.c_str()).IsMediaFile());

    // Audio ids are not one unbroken range: 40 and 125 belong to it, 45 between them is video.
    EXPECT_TRUE(IsAudioTypeId(40));
    EXPECT_TRUE(IsAudioTypeId(125));
    EXPECT_FALSE(IsAudioTypeId(45));
    EXPECT_TRUE(IsVideoTypeId(45));
    EXPECT_TRUE(IsPictureTypeId(51));
}
