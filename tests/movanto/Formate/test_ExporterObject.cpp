// The built-in writers on their common base: which interfaces each hands out, that all of them
// share one reference count, and what each answers to the calls it has no work for.
#include "Formate/DVExport.h"
#include "Formate/JpegVideoExport.h"
#include "Formate/MPEGMuxExport.h"
#include "Formate/PictureExport.h"
#include "Formate/WAVExport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Writer {
    std::string name;
    std::function<IWOXVideoExport*()> make;
};

std::vector<Writer> Writers() {
    return {
        {"DV", [] { return CreateC1394Export(); }},
        {"JPEG", [] { return CreateJpegVideoExport(); }},
        {"MPEG mux", [] { return static_cast<IWOXVideoExport*>(new CMPEGMuxExport("/nonexistent")); }},
        {"picture", [] { return CreatePictureExport(); }},
        {"WAV", [] { return CreateWAVExport(); }},
    };
}

} // namespace

TEST(ExporterObject, EachWriterHandsOutItsInterfacesOnOneCount) {
    struct Asked {
        const char* what;
        const IID* iid;
        // DV, JPEG, MPEG mux, picture, WAV
        bool offered[5];
    };
    const Asked table[] = {
        {"IUnknown", &IID_IUnknown, {true, true, true, true, true}},
        {"video export", &IID_IWOXVideoExport, {true, true, true, true, true}},
        {"status", &IID_IWOXStatus, {true, true, true, true, true}},
        {"settings", &IID_IWOXExportSettings, {true, true, false, true, true}},
        {"compressed frames", &IID_IWOXCompressedVideoExport, {true, false, false, false, false}},
        {"parameters", &IID_IWOXParameter, {true, false, false, false, false}},
        {"colour formats", &IID_IWOXColorFormatSupport, {false, true, false, false, false}},
        {"file splitter", &IID_IWOXExportFileSplitter, {false, true, true, false, false}},
    };
    const std::vector<Writer> writers = Writers();
    for (size_t w = 0; w < writers.size(); ++w) {
        IWOXVideoExport* writer = writers[w].make();
        ASSERT_NE(writer, nullptr) << writers[w].name;
        for (const Asked& asked : table) {
            SCOPED_TRACE(writers[w].name + ": " + asked.what);
            IUnknown* got = nullptr;
            const HRESULT hr = writer->QueryInterface(*asked.iid, reinterpret_cast<void**>(&got));
            if (!asked.offered[w]) {
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(got, nullptr);
                continue;
            }
            ASSERT_EQ(hr, S_OK);
            ASSERT_NE(got, nullptr);
            // Whichever interface took the reference, the one count holds it: the object's identity
            // is the same from there, and the writer lives on after that interface lets go.
            IUnknown* identity = nullptr;
            ASSERT_EQ(got->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity, static_cast<IUnknown*>(writer));
            EXPECT_EQ(identity->Release(), 2u);
            EXPECT_EQ(got->AddRef(), 3u);
            EXPECT_EQ(got->Release(), 2u);
            EXPECT_EQ(got->Release(), 1u);
        }
        const GUID unknown = {0x5E7A1C20, 0x0B4D, 0x4C61, {0x9A, 0x2F, 0x61, 0x0D, 0x3B, 0x7E, 0x44, 0x19}};
        void* none = &none;
        EXPECT_EQ(writer->QueryInterface(IID_IWOXVideoExport, nullptr), E_POINTER);
        EXPECT_EQ(writer->QueryInterface(unknown, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(writer->Release(), 0u) << writers[w].name;
    }
}

TEST(ExporterObject, CallsWithoutWorkKeepEachWritersAnswers) {
    // What each writer answers before any export, with nothing to work on.
    struct Answers {
        HRESULT audioFormat, proprietaryData, hostInfo, playExportedFile;
    };
    const Answers expected[] = {
        /* DV */ {S_OK, S_OK, S_FALSE, S_OK},
        /* JPEG (its play-out starts a viewer) */ {S_OK, E_NOTIMPL, S_FALSE, 0},
        /* MPEG mux */ {E_FAIL, S_OK, E_NOTIMPL, E_FAIL},
        /* picture */ {S_OK, E_FAIL, S_OK, E_FAIL},
        /* WAV */ {E_FAIL, E_NOTIMPL, E_NOTIMPL, S_OK},
    };
    const std::vector<Writer> writers = Writers();
    for (size_t w = 0; w < writers.size(); ++w) {
        SCOPED_TRACE(writers[w].name);
        IWOXVideoExport* writer = writers[w].make();
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->SetAudioFormat(nullptr, 0), expected[w].audioFormat);
        EXPECT_EQ(writer->WriteProprietaryData(0, 0, nullptr, 0, 0), expected[w].proprietaryData);
        if (w != 1)
            EXPECT_EQ(writer->PlayExportedFile(), expected[w].playExportedFile);
        IWOXStatus* status = nullptr;
        ASSERT_EQ(writer->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
        EXPECT_EQ(status->SetHostInfo(nullptr), expected[w].hostInfo);
        status->Release();
        writer->Release();
    }
    // The writers without pictures or without sound take those calls and leave their arguments.
    struct Passed {
        IWOXVideoExport* (*make)();
        bool passesPictures, passesSound;
    };
    for (const Passed& p :
         {Passed{&CreateWAVExport, true, false}, Passed{&CreatePictureExport, false, true}}) {
        IWOXVideoExport* writer = p.make();
        ASSERT_NE(writer, nullptr);
        uint32_t written = 77;
        if (p.passesPictures)
            EXPECT_EQ(writer->WriteVideoFrame(0, 0, nullptr, &written, 0), S_OK);
        if (p.passesSound)
            EXPECT_EQ(writer->WriteAudioBuffer(0, 0, nullptr, 0, &written, 0), S_OK);
        EXPECT_EQ(written, 77u);
        writer->Release();
    }
}
