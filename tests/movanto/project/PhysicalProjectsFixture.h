// Media for the tests of the media list: small WAVE files written here, opened as wave projects
// through the project loader, and objects of an arrangement that play them.
#pragma once

#include "ProjectReadFixture.h"

#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "project/LoadFileMissingDlg.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"

#include <string>

namespace physicaltest {

using projectreadtest::Bytes;

// A mono 16-bit WAVE file of frames samples (a ramp, so that the data is not all zero).
inline std::string WriteWave(const std::string& path, int32_t frames, int32_t rate = 48000) {
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    CFileRecord r(44 + data);
    r.PutBytes(0, "RIFF", 4);
    r.PutU32(4, 36 + data);
    r.PutBytes(8, "WAVEfmt ", 8);
    r.PutU32(16, 16);
    r.PutI16(20, 1); // PCM
    r.PutI16(22, 1); // mono
    r.PutU32(24, static_cast<uint32_t>(rate));
    r.PutU32(28, static_cast<uint32_t>(rate) * 2);
    r.PutI16(32, 2);
    r.PutI16(34, 16);
    r.PutBytes(36, "data", 4);
    r.PutU32(40, data);
    for (int32_t i = 0; i < frames; ++i)
        r.PutI16(44 + 2 * static_cast<size_t>(i), static_cast<int16_t>(i * 7));
    projectreadtest::WriteBytes(path, Bytes(r.Data(), r.Data() + r.Size()));
    return path;
}

class PhysicalProjectsTest : public projectreadtest::ProjectReadTest {
protected:
    // A wave project of a new WAVE file in the test folder, opened by the loader.
    ProjektInfo* Media(const std::string& name, int32_t frames = 96000) {
        const std::string path = WriteWave(folder.file(name), frames);
        CProjectLoader loader(path.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* p = nullptr;
        EXPECT_EQ(loader.Load(&p, 5, nullptr, 0, 0, -1, 120.0f), S_OK) << name;
        return p;
    }
    // An object of the source's first sample on the track, sorted in by the caller's order.
    static PlayListEntry* Play(ProjektInfo* arrangement, int track, ProjektInfo* source, int32_t start,
                               int32_t length) {
        PlayListEntry* o = AddObject(arrangement, track, start, start + length);
        if (!o)
            return nullptr;
        o->ple_PI = source;
        o->ple_Sample = LockSample(Track(source, 0));
        o->ple_StartSample = 0;
        o->ple_EndSample = length;
        o->ple_OrigStartSample = 0;
        o->ple_OrigEndSample = length;
        return o;
    }
    // The arrangement written the way the save writes it (temporary file, then renamed).
    static bool Save(ProjektInfo* p, const std::string& path, uint32_t flags = 0) {
        CProjectSaveFile save(path.c_str());
        HMMIO f = save.Open();
        return f && WriteArrangementFile(p, path.c_str(), f, flags) == 1 && save.Commit() == 1;
    }
    // Only the question of the missing-file dialog; other questions take their default.
    int MissingDialogs() const {
        int n = 0;
        for (const std::string& k : kinds)
            n += k == "CLoadFileMissingDlg";
        return n;
    }
    void SetUp() override {
        ProjectReadTest::SetUp();
        RegisterLoadFileMissingDialog();
        win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back(q.text);
            kinds.push_back(q.kind);
            if (q.kind == "CLoadFileMissingDlg" && onMissing)
                return onMissing(q);
            return answer ? answer : q.defaultAnswer;
        });
    }
    void TearDown() override {
        SetLoadFileMissingHook(nullptr);
        ForgetImportFolders(nullptr);
        ProjectReadTest::TearDown();
    }

    std::vector<std::string> kinds;
    std::function<int(const win32::Question&)> onMissing;
};

} // namespace physicaltest
