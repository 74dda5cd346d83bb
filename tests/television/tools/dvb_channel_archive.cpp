// Writes the channel archive a search over the tuner of MOVANTO_DVB_MUXES leaves: the receiver's
// controller made by the capture engine's factory for the enumerator's BDA tuner searches the
// terrestrial multiplexes given and saves what it found (the program checks' channel lists);
// with --store, also the channel store such a search leaves: the tuner's device with its channels
// in bouquets, the first current.
//
//     dvb_channel_archive [--store DEVICEMANAGER] ARCHIVE KHZ...
#include "television/BdaCaptureCtrl.h"
#include "television/ChannelStore.h"

#include "capture/ControllerFactory.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"
#include "core/AppServices.h"
#include "television/ServiceScan.h"

#include "dshow/graph.h"

#include <devenum.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

IMoniker* FirstBdaTuner() {
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return nullptr;
    IEnumMoniker* monikers = nullptr;
    IMoniker* moniker = nullptr;
    ULONG got = 0;
    if (devices->CreateClassEnumerator(KSCATEGORY_BDA_NETWORK_TUNER, &monikers, 0) == S_OK) {
        monikers->Next(1, &moniker, &got);
        monikers->Release();
    }
    devices->Release();
    return moniker;
}

// The store a search with a channel store leaves: the controller's device registered, its tree
// built from the channel order, its first channel current.
bool WriteStore(const char* path, CBDACaptureCtrl* c) {
    ChannelStore store(path);
    TSettings settings{};
    const CString name = c->VideoDeviceName();
    std::snprintf(settings.videoDriver, sizeof settings.videoDriver, "%s", static_cast<const char*>(name));
    std::snprintf(settings.deviceDescription, sizeof settings.deviceDescription, "%s",
                  static_cast<const char*>(name));
    if (FAILED(store.RegisterDevice(c->TunerIdentity(), settings, name)))
        return false;
    c->SetChannelList(&store);
    c->BuildChannelTree(0, 0, 0, 1);
    c->SetChannelList(nullptr);
    bool current = false;
    for (int i = 0; i < store.EntryCount() && !current; ++i)
        if (CHANNEL_LIST_ENTRY* e = store.EntryAt(i); e->kind == kEntryChannel) {
            e->flags |= kEntryCurrent;
            current = true;
        }
    store.UpdateCurrentEntry();
    store.UnregisterController(c->TunerIdentity());
    return current && store.SaveChannelMap() == 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* storePath = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--store") == 0) {
        storePath = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: dvb_channel_archive [--store DEVICEMANAGER] ARCHIVE KHZ...\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(dshow::RegisterGraphClasses()))
        return 1;
    RegisterBdaCaptureController();
    IMoniker* moniker = FirstBdaTuner();
    IWOXCaptureController* made = moniker ? CreateCaptureController(moniker, 0) : nullptr;
    auto* c = dynamic_cast<CBDACaptureCtrl*>(made);
    WOXDeviceOpenRecord open{};
    open.size = sizeof open;
    open.moniker = moniker;
    if (!c || c->OpenVideoDevice(&open) != S_OK || c->SetupPreview(0x2000) != S_OK) {
        std::fprintf(stderr, "no BDA tuner over MOVANTO_DVB_MUXES\n");
        return 1;
    }
    c->RunGraph();
    IMpeg2Data* data = c->SectionsData();
    int found = 0;
    for (int i = 2; i < argc && data; ++i) {
        DVB_TUNING_PARAMS tuning;
        c->GetTuningParams(&tuning);
        tuning.value[DVB_TUNING_PARAMS::Frequency] = std::atoi(argv[i]);
        c->SetTuningParams(&tuning, 0);
        if (c->PutTuneRequest() != S_OK)
            continue;
        c->GetTuningParams(&tuning);
        int count = 0;
        if (ScanCurrentTransponder(data, tuning, &c->Channels(), &count, nullptr) == S_OK)
            found += count;
    }
    if (data)
        data->Release();
    DvbChannelData& d = c->Channels();
    // The order a search leaves: the programmes that can be played (not scrambled, with a picture
    // or a sound).
    for (size_t t = 0; t < d.transponders.size(); ++t)
        for (size_t p = 0; p < d.transponders[t]->programs.size(); ++p) {
            const DVB_PROGRAM* program = d.transponders[t]->programs[p].get();
            if (!program->scrambled && (CDVBCaptureController::CountVideoStreams(program) > 0 ||
                                        CDVBCaptureController::CountAudioStreams(program) > 0))
                d.order.push_back({static_cast<int32_t>(t), static_cast<int32_t>(p)});
        }
    c->TearDownPreview();
    bool saved = found > 0 && c->SaveChannelArchive(argv[1]);
    if (saved && storePath)
        saved = WriteStore(storePath, c);
    d.Clear();
    c->CloseDevice();
    made->Release();
    moniker->Release();
    std::printf("%d channels\n", found);
    return saved ? 0 : 1;
}
