// The plug-in host as the plug-in tests start it: the installed LADSPA plug-ins through the
// component folder, the test filters, the settings in a file of the test's own, and every
// requester answered OK with its text kept.
#pragma once

#include "audio/AudioWindows.h"
#include "audio/Playback.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInRegistry.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "samples/AudioSampleFixture.h"

#include "PlugInTestFilters.h"

#include "dshow/graph.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace plugintest {

// The CLSID dxladspa gives the LADSPA plug-in of the unique id.
inline CLSID LadspaClsid(unsigned long id) {
    CLSID c{0, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x64, 0x78, 0x70, 0x6C, 0x67}};
    c.Data1 = id;
    return c;
}

// The 0-based registry index of a plug-in, -1 when it is not listed.
inline int32_t RegistryIndex(const CLSID& clsid) {
    int32_t value = 0;
    return PlugInIndexFromClsid(clsid, &value) == 0 ? value - 2 : -1;
}
inline int32_t RegistryIndex(unsigned long ladspaId) {
    return RegistryIndex(LadspaClsid(ladspaId));
}

// Loads the control values into a dxladspa plug-in as its stored state (id, count, floats).
inline void SetControls(PInNode* node, unsigned long id, const std::vector<float>& values) {
    ASSERT_NE(node, nullptr);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const DWORD header[2] = {static_cast<DWORD>(id), static_cast<DWORD>(values.size())};
    stream->Write(header, sizeof header, nullptr);
    stream->Write(values.data(), static_cast<ULONG>(values.size() * 4), nullptr);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(node->pn_Persist->Load(stream), S_OK);
    stream->Release();
}

class PlugInHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", DXLADSPA_DIR, 1);
        setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
        saved = CAppServices::GetSettingsFile();
        CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
        CAppServices::WriteSettingInt("DirectX", "IgnoreOldRuntime", 1);
        ASSERT_EQ(InitSampleBase(), 1);
        // A playback stopped by an earlier test leaves its stop request; these tests fill blocks
        // themselves, without the start that clears it.
        SetPlayStopRequest(0);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        ASSERT_EQ(RegisterPlugInTestFilters(), S_OK);
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            messages.push_back(q.text);
            return IDOK;
        });
        // The host's windows, as the shell hands them in at start.
        RegisterAudioWindows();
        InitAM();
        // The host starts once a process: a suite run before may have emptied its registry.
        if (RegistryIndex(1049ul) < 0 || RegistryIndex(CLSID_TestPresetsFilter) < 0) {
            ClearPlugInRegistry();
            ScanAudioPlugIns();
        }
        ASSERT_GE(RegistryIndex(1049ul), 0);
        ASSERT_GE(RegistryIndex(CLSID_TestPresetsFilter), 0);
        SaveSampleBase.ssb_MixSampleFormat = 1;
    }
    void TearDown() override {
        // The arrangements first: their objects may play the wave projects.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
        win32::SetAnswerHook(previousHook);
        CAppServices::SetSettingsFile(saved);
        CoUninitialize();
    }

    // An arrangement of one track, 44100 frames at 44.1 kHz.
    ProjektInfo* NewArrangement() {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = 44100;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folderText.c_str();
        ProjektInfo* p = NewProjekt(&d, 0);
        if (p)
            p->pi_Periods = 44100;
        return p;
    }

    testsupport::ScopedTempDir dir;
    std::string folderText = dir.str();
    CString saved;
    win32::AnswerHook previousHook;
    std::vector<std::string> messages;
};

} // namespace plugintest
