// An arrangement of ffmpeg-made clips for the plug-in host's tests: an outgoing clip on the first
// track, a plug-in holder on the second, the incoming clip on the third, the clips read through the
// program's AVI reader wrappers.
#pragma once

#include "../Formate/import/AviFixtures.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "TestSupport.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace vfxtest {

using avifixtures::Bytes;

// Guards the map behind Readers(). LookupReader, Arrangement::Open and the destructor each hold it
// while they touch the map. Being a static of an inline function, it is one mutex for the whole
// test program, however many sources include this header.
inline std::mutex& ReaderLock() {
    static std::mutex lock;
    return lock;
}
// Maps a source's address to its opened stream. Each entry owns one reference, the one Open got
// from QueryInterface, and ~Arrangement gives it back. The function takes no lock itself, so
// callers must hold ReaderLock().
inline std::map<const ProjektInfo*, IWOXVideoStream*>& Readers() {
    static std::map<const ProjektInfo*, IWOXVideoStream*> readers;
    return readers;
}

// Returns the stream with a reference added for the caller, who must release it. The AddRef
// happens under the lock, as otherwise a destructor on another thread could drop the last
// reference between the find and the AddRef. A source without an entry, such as that of a clip
// made with an empty path, gives null.
inline IUnknown* LookupReader(const ProjektInfo* source) {
    std::lock_guard lock(ReaderLock());
    auto it = Readers().find(source);
    if (it == Readers().end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

struct Arrangement {
    std::unique_ptr<ProjektInfo> arrangement = std::make_unique<ProjektInfo>();
    // Deques, because emplace_back on them leaves earlier elements where they are. List nodes,
    // ple_Sample, ple_PI and the keys of Readers() all hold addresses of these elements, which a
    // growing vector would invalidate.
    std::deque<SampleInfo> tracks, media;
    std::deque<ProjektInfo> sources;
    std::deque<PlayListEntry> objects;

    Arrangement() {
        CountedListInit(&arrangement->pi_SampleInfoList);
        arrangement->pi_Periods = 48000;
        arrangement->pi_FrameRate = 25.0;
        arrangement->pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
    }
    // Runs before the members are destroyed, so the addresses of the sources are still valid keys.
    // Erasing them matters because a later arrangement may get a source at the same address and
    // would otherwise find a released stream.
    ~Arrangement() {
        std::lock_guard lock(ReaderLock());
        for (ProjektInfo& s : sources) {
            auto it = Readers().find(&s);
            if (it != Readers().end()) {
                it->second->Release();
                Readers().erase(it);
            }
        }
    }
    SampleInfo* Track() {
        SampleInfo& t = tracks.emplace_back();
        // The track's own list has to be initialised before Clip appends the first object to it.
        CountedListInit(&t.si_PlayListEntryList);
        ListAddTail(&arrangement->pi_SampleInfoList.list, &t.si_Node, &arrangement->pi_SampleInfoList.count,
                    0);
        return &t;
    }
    PlayListEntry* Clip(SampleInfo* track, const std::string& path, int32_t start, int32_t end,
                        uint32_t kind) {
        SampleInfo& m = media.emplace_back();
        m.si_Flags = kind;
        ProjektInfo& source = sources.emplace_back();
        source.pi_Periods = 48000;
        PlayListEntry& o = objects.emplace_back();
        o.ple_Sample = &m;
        o.ple_PI = &source;
        o.ple_StartZeit = start;
        o.ple_EndZeit = o.ple_TempEndZeit = end;
        // Both ends are lengths here, not positions: a clip from 48000 to 144000 gets 96000.
        o.ple_EndSample = o.ple_OrigEndSample = end - start; // the source from its start
        o.ple_PictureFlags = kind == SI_EFFECTLIB ? 0 : GRAPHIC_SOLID;
        o.ple_Volume = PLE_DEFAULT_VOLUME;
        ListAddTail(&track->si_PlayListEntryList.list, &o.ple_Node, &track->si_PlayListEntryList.count, 0);
        if (!path.empty())
            Open(&source, path);
        return &o;
    }
    // Returns void because gtest's ASSERT macros leave the function with a plain return. After a
    // failure the test is marked failed, but Clip still returns its object, with no reader
    // registered.
    static void Open(ProjektInfo* source, const std::string& path) {
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        ASSERT_NE(plugIn, nullptr);
        IWOXVideoStream* stream = nullptr;
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        // The stream reference from QueryInterface keeps the object alive from here on.
        plugIn->Release();
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0), S_OK);
        std::lock_guard lock(ReaderLock());
        Readers()[source] = stream;
    }
};

// The frame of the arrangement at the position as top-down packed rows; empty when none.
inline Bytes FrameAt(ProjektInfo* arrangement, int32_t position, int w, int h) {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{w, h}, -1.0, 0);
    IWOXVideoFrame* f = GetVideoFrameFromVIP(arrangement, position, &r, 0, nullptr, nullptr);
    if (!f)
        return {};
    const BITMAPINFOHEADER* bh = f->GetBitmapInfo();
    const BYTE* bits = f->GetBits();
    // DIB rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and takes (30
    // + 3) & ~3 = 32. The loop copies only the 30.
    const int rows = bh->biHeight, stride = (3 * bh->biWidth + 3) & ~3;
    Bytes out;
    // A DIB of positive height stores its bottom row first, so walking from the last stored row
    // gives top-down order. The bytes are copied before the frame is released.
    for (int y = rows - 1; y >= 0; --y)
        out.insert(out.end(), bits + y * stride, bits + y * stride + 3 * bh->biWidth);
    f->Release();
    return out;
}

// Frame n of an ffmpeg filter graph over the two clips, top-down BGR24.
inline Bytes FfmpegGraphFrame(const testsupport::ScopedTempDir& dir, const std::string& a,
                              const std::string& b, const std::string& graph, int n) {
    const std::string out = dir.file("graph.raw");
    // Calls with the same directory share this file name, so a frame left by an earlier call must
    // not be read back as this one's result.
    std::remove(out.c_str());
    // The comma inside eq() is escaped because a bare comma separates filters in an ffmpeg graph.
    // Select counts from 0, so n = 0 is the graph's first frame.
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i " + a + " -i " + b +
                            " -filter_complex \"" + graph + ",format=bgr24,select=eq(n\\," +
                            std::to_string(n) + ")\" -vsync 0 -frames:v 1 -pix_fmt bgr24 -f rawvideo " + out;
    if (testsupport::RunCommand(cmd) != 0)
        return {};
    return avifixtures::ReadBytes(out);
}

} // namespace vfxtest
