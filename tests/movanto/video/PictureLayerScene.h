// A small arrangement of picture layers for composition tests: pictures written as 24-bit BMP
// files, one track and object per layer (bottom first), effect values and rubber curves set on an
// object, and the composed frames read back as bytes.
#pragma once

#include "TestSupport.h"

#include "audio/samples/SbGlobals.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace picturelayers {

// A 24-bit BMP file of a smooth picture; with blueBorder, blue everywhere but an inner box (for
// the blue key).
inline std::string PictureFile(const std::string& path, int w, int h, int seed, bool blueBorder) {
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> file(54 + size_t(stride) * h);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &file[54 + size_t(y) * stride + size_t(x) * 3];
            const bool inner = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
            if (blueBorder && !inner) {
                p[0] = 255, p[1] = 0, p[2] = 0;
                continue;
            }
            p[0] = uint8_t((x * 255 / w + seed * 40) & 255);
            p[1] = uint8_t((y * 255 / h + seed * 70) & 255);
            p[2] = uint8_t(((x ^ y) * 5 + seed * 20) & 255);
        }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return path;
}

using EffectValues = std::vector<std::pair<EffectParamId, int32_t>>;
// Rubber curves as {id, value at the start, value at the end of the minute the objects last}.
using EffectCurves = std::vector<std::tuple<EffectParamId, int32_t, int32_t>>;

class PictureLayerScene : public ::testing::Test {
protected:
    static constexpr int kW = 320, kH = 180;

    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        Clear();
        FreeSampleBase();
    }

    // Drops the arrangement, its layers and the allocator.
    void Clear() {
        for (ProjektInfo* source : sources)
            DeleteProjekt(source);
        sources.clear();
        if (allocator)
            allocator->Release();
        allocator = nullptr;
        // The objects are the fixture's own records: their curves go with them.
        for (auto& o : objects)
            FreeAllObjectCurves(o.get());
        tracks.clear(), media.clear(), objects.clear();
        arrangement = ProjektInfo{};
    }

    // A fresh kW x kH arrangement without layers.
    void StartArrangement() {
        CountedListInit(&arrangement.pi_SampleInfoList);
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 48000;
        arrangement.pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
        arrangement.pi_Res[0] = kW, arrangement.pi_Res[1] = kH;
        arrangement.pi_AspectRatio = double(kW) / kH;
    }

    // A layer above those added before: the picture file on a track of its own, for a minute.
    PlayListEntry* Layer(const std::string& path) {
        ProjektInfo* source = CreateBMPProject(path.c_str(), &arrangement, 0);
        EXPECT_NE(source, nullptr) << path;
        if (source)
            sources.push_back(source);
        SIZE size{0, 0};
        GetBMPProjectSourceSize(&size, source);
        auto& t = tracks.emplace_back(std::make_unique<SampleInfo>());
        CountedListInit(&t->si_PlayListEntryList);
        ListAddTail(&arrangement.pi_SampleInfoList.list, &t->si_Node, &arrangement.pi_SampleInfoList.count, 0);
        auto& m = media.emplace_back(std::make_unique<SampleInfo>());
        m->si_Flags = SI_PICTURE;
        auto& o = objects.emplace_back(std::make_unique<PlayListEntry>());
        SetPlayListEntryConstants(o.get());
        o->ple_Sample = m.get();
        o->ple_PI = source;
        o->ple_EndZeit = o->ple_TempEndZeit = o->ple_EndSample = o->ple_OrigEndSample = 48000 * 60;
        o->ple_OrigSize[0] = size.cx, o->ple_OrigSize[1] = size.cy;
        SetNewObjectEffectDefaults(o.get());
        o->ple_PictureFlags = GRAPHIC_SOLID;
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o.get();
    }

    static void SetEffects(PlayListEntry* o, const EffectValues& values, const EffectCurves& curves) {
        for (const auto& [id, value] : values) {
            SFXSetValue(o, id, value, 0);
            SFXSetActive(o, id);
        }
        for (const auto& [id, from, to] : curves) {
            FindRubberCurve(o, id, 1);
            SetRubberCurveActive(o, id);
            SetRubberPoint(o, id, 0, from);
            SetRubberPoint(o, id, 48000 * 60 - 1, to);
        }
    }

    // The blue key the pictures with a blue border are made for.
    static void KeyBlue(PlayListEntry* o) {
        o->ple_PictureFlags = GRAPHIC_BLUE_BOX;
        o->ple_VideoWords[VKW_BLUE_UPPER] = 60;
        o->ple_VideoWords[VKW_BLUE_LOWER] = 40;
    }

    // The RGB24 request of the arrangement's size and the allocator the frames come from.
    void PrepareRequest() {
        InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, double(kW) / kH, 0);
        ASSERT_TRUE(SUCCEEDED(GetGlobalVideoAllocator(&allocator)) && allocator);
    }

    // The picture bytes of the composed frame at the position; empty when none came.
    std::vector<uint8_t> Frame(int32_t position) {
        IWOXVideoFrame* f = GetVideoFrameFromVIP(&arrangement, position, &request, 0, allocator, nullptr);
        EXPECT_NE(f, nullptr);
        if (!f)
            return {};
        const uint8_t* bits = f->GetBits();
        std::vector<uint8_t> out(bits, bits + GetDIBImageSize(f->GetBitmapInfo()));
        f->Release();
        return out;
    }

    ProjektInfo arrangement{};
    std::vector<std::unique_ptr<SampleInfo>> tracks, media;
    std::vector<std::unique_ptr<PlayListEntry>> objects;
    std::vector<ProjektInfo*> sources;
    testsupport::ScopedTempDir folder;
    VideoFrameRequest request{};
    IWOXVideoAllocator* allocator = nullptr;
};

} // namespace picturelayers
