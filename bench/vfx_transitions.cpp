// Plug-in transitions on full-HD frames: a "wipe.vfx" frame through the host's render road (the
// engine's hook: the holder's render record moved to the position, the pixel maps filled, the
// module called) beside the module's xEffect called alone on the same pixel maps; the COM dissolve
// through its instance and the connector beside the plug-in's render interface driven alone.
// Goal: within 1.1x for both, and the render road allocation-free after its first frame.
//
// Counters: ours_ms and peer_ms per frame, ratio = ours / peer, allocations counted over the
// timed frames of the road.
#include "AllocationCounter.h"
#include "SideBySide.h"

#include "core/ComponentLibrary.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include <uuids.h>
#include "vfx/LegacyPluginHost.h"
#include "vfx/VfxPluginHost.h"
#include "vfx/VfxPluginInstance.h"

#include <cstring>
#include <string>

namespace {

constexpr int kW = 1920, kH = 1080;

struct Frames {
    IWOXVideoAllocator* pool = nullptr;
    IWOXVideoFrame* first = nullptr;
    IWOXVideoFrame* second = nullptr;
    Frames() {
        GetGlobalVideoAllocator(&pool);
        VideoFrameRequest r;
        InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{kW, kH}, -1.0, 0);
        pool->AllocVideoFrame(&first, &r, 0, __FILE__, __LINE__);
        pool->AllocVideoFrame(&second, &r, 0, __FILE__, __LINE__);
        const size_t bytes = size_t(kW) * 3 * kH;
        std::memset(first->GetBits(), 0x30, bytes);
        std::memset(second->GetBits(), 0xC0, bytes);
    }
    ~Frames() {
        first->Release();
        second->Release();
        pool->Release();
    }
};

// A holder over one second of an arrangement at 25 frames a second, its sample carrying the plug-in
// file of VfxPlugins.
struct HolderScene {
    ProjektInfo arrangement{};
    SampleInfo sample{};
    PlayListEntry holder{};
    bool attached = false;
    explicit HolderScene(const char* file) {
        RegisterVideoFrameRequestServices();
        arrangement.pi_Periods = 48000;
        arrangement.pi_FrameRate = 25.0;
        holder.ple_Sample = &sample;
        holder.ple_StartZeit = 0, holder.ple_EndZeit = 48000;
        attached = AttachPluginToSample(&sample, (GetComponentFolder() + "/VfxPlugins/" + file).c_str());
    }
    ~HolderScene() {
        FreeObjectPluginData(&holder);
        DetachPluginFromSample(&sample);
    }
};

VfxPixelMap MapOf(IWOXVideoFrame* f) {
    return VfxPixelMap{sizeof(VfxPixelMap), 0, 0, kW, kH, kW * 3, 24, 0, f->GetBits(), uint64_t(kW) * 3 * kH};
}

void BM_WipeThroughTheRenderRoad(benchmark::State& state) {
    HolderScene scene("wipe.vfx");
    Frames frames;
    ProjektInfo& arrangement = scene.arrangement;
    PlayListEntry& holder = scene.holder;
    PlayListEntry other{};
    if (!scene.attached) {
        state.SkipWithError("wipe.vfx missing");
        return;
    }
    void* context = nullptr;
    int32_t position = 0;
    const auto ours = [&] {
        position = (position + 1920) % 48000;
        MixVfxTransitionFrames(&context, &arrangement, &holder, position, &other, frames.first,
                               frames.second);
    };
    ours(); // the first frame makes the record
    // The peer: the module's entry on the same pixel maps, the record filled by hand.
    VfxEffectRecord* record = static_cast<VfxEffectRecord*>(holder.ple_pEffectData);
    const VfxEntryPoint entry = GetPluginSample(&scene.sample)->entry;
    VfxPixelMap a = MapOf(frames.first), b = MapOf(frames.second), out = MapOf(frames.first);
    const auto peer = [&] {
        position = (position + 1920) % 48000;
        VfxEffectRecord* r = record;
        r->inputA = &a, r->inputB = &b, r->output = &out;
        r->position = position;
        entry(VFX_SELECT_RENDER, &r);
    };
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 10; ++i)
        ours();
    g_counting = false;
    const long allocations = g_allocations.load();
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    state.counters["allocations"] = double(allocations);
    DetachRenderRecord(reinterpret_cast<VfxRenderRecord**>(&context));
}

void BM_ComDissolveThroughTheConnector(benchmark::State& state) {
    HolderScene scene("dissolve.VXX");
    Frames frames;
    PlayListEntry& holder = scene.holder;
    if (!scene.attached || !CreateObjectPluginInstance(&holder, &scene.arrangement)) {
        state.SkipWithError("dissolve.dll missing");
        return;
    }
    auto* instance = static_cast<VfxPluginInstance*>(holder.ple_EffectInstance);
    instance->SetRenderPosition(24000);
    const auto ours = [&] { instance->Render(frames.first, frames.second, frames.first); };
    // The peer: a plug-in object of the same module, its render interface driven directly with
    // the same maps.
    IWOXVFXRender* render = nullptr;
    {
        const std::string dll = GetComponentFolder() + "/VfxPlugins/dissolve.dll";
        HMODULE module = LoadLibraryA(dll.c_str());
        auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
        IClassFactory* factory = nullptr;
        get(CLSID_WOXVFXPlugin, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        factory->CreateInstance(nullptr, IID_IWOXVFXRender, reinterpret_cast<void**>(&render));
        factory->Release();
    }
    VfxPixelMap a = MapOf(frames.first), b = MapOf(frames.second), out = MapOf(frames.first);
    const auto peer = [&] {
        render->Begin(VFX_CATEGORY_TRANSITION);
        render->AddInput(&a);
        render->AddInput(&b);
        render->SetParameter(VFX_PARAM_POSITION, 12);
        render->SetParameter(VFX_PARAM_LENGTH, 25);
        render->Render(&out);
        render->End();
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    render->Release();
}

} // namespace

BENCHMARK(BM_WipeThroughTheRenderRoad)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ComDissolveThroughTheConnector)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_MAIN();
