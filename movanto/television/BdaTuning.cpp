/*
 * Prepares the COM objects and parameter blocks by which a BDA receiver is tuned, and reads the
 * signal back. CreateTuningSpace makes the space for a network type, ProbeTuning fills a block
 * with values to try, and MakeTuneRequest joins the two into a request whose locator carries the
 * block's values. The block is a plain integer array, so these functions agree only through its
 * slot numbers. The remaining functions reach the hardware through the tuner filter's control
 * node. Nothing is kept between calls; COM must be initialised on the calling thread, and each
 * interface handed out belongs to the caller.
 */
#include "television/BdaTuning.h"

#include "core/AppServices.h"
#include "core/Logger.h"

#include <windows.h>

#include <objbase.h>
#include <win32/profile.h>

#include <string>

HRESULT CreateTuningSpace(int networkType, IDVBTuningSpace2** space) {
    if (!space)
        return E_POINTER;
    *space = nullptr;
    const CLSID* provider = networkType == kDvbNetCable         ? &CLSID_DVBCNetworkProvider
                            : networkType == kDvbNetSatellite   ? &CLSID_DVBSNetworkProvider
                            : networkType == kDvbNetTerrestrial ? &CLSID_DVBTNetworkProvider
                                                                : nullptr;
    // An unknown type is no error here, so a caller must test the pointer as well as the result.
    // MakeTuneRequest answers such a null space with E_FAIL.
    if (!provider)
        return S_OK;
    HRESULT hr = CoCreateInstance(
        networkType == kDvbNetSatellite ? CLSID_DVBSTuningSpace : CLSID_DVBTuningSpace, nullptr,
        CLSCTX_INPROC_SERVER, IID_IDVBTuningSpace2, reinterpret_cast<void**>(space));
    if (FAILED(hr))
        return hr;
    char16_t text[64] = {};
    // The space names its network by the provider's class id in text form. That text takes 39
    // characters with its terminator, so 64 are enough.
    StringFromGUID2(*provider, text, 64);
    (*space)->put_NetworkType(text);
    (*space)->put_FrequencyMapping(u"-1");
    (*space)->put_SystemType(networkType == kDvbNetCable       ? DVB_Cable
                             : networkType == kDvbNetSatellite ? DVB_Satellite
                                                               : DVB_Terrestrial);
    if (networkType == kDvbNetTerrestrial) {
        // The default locator is optional: if it cannot be made, the space is still returned
        // without one.
        ILocator* locator = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_DVBTLocator, nullptr, CLSCTX_INPROC_SERVER, IID_ILocator,
                                       reinterpret_cast<void**>(&locator)))) {
            locator->put_CarrierFrequency(177500);
            locator->put_SymbolRate(0);
            (*space)->put_DefaultLocator(locator);
            locator->Release();
        }
    }
    // Of all the put calls only this one decides the result; the others' results are dropped. The
    // space stays in *space even when this fails, so the caller has to release it in that case
    // too.
    hr = (*space)->put_NetworkID(-1);
    if (networkType == kDvbNetSatellite) {
        IDVBSTuningSpace* s = nullptr;
        if (SUCCEEDED((*space)->QueryInterface(IID_IDVBSTuningSpace, reinterpret_cast<void**>(&s)))) {
            // Frequencies are in kHz. The switch value divides the band between the two
            // oscillators: 11954000 lies above 11700000, so the high one applies and the tuner
            // sees 11954000 - 10600000 = 1354000; 10714000 would use the low one and give 964000.
            s->put_HighOscillator(10600000);
            s->put_InputRange(u"-1");
            s->put_LNBSwitch(11700000);
            s->put_LowOscillator(9750000);
            // Only a starting value: MakeTuneRequest overwrites it from slot 18 of the block for
            // each satellite request.
            s->put_SpectralInversion(2);
            s->Release();
        }
    }
    return hr;
}

// The defaults touch only the slots they name, so whatever the caller left in the others stays,
// for instance the PIDs in the satellite case. Cable uses its defaults even when a current channel
// exists.
void ProbeTuning(int networkType, const DvbChannelData& data, const char* programFolder,
                 DVB_TUNING_PARAMS* block) {
    if (!block)
        return;
    int32_t* t = block->value;
    t[DVB_TUNING_PARAMS::NetworkType] = networkType;
    // The indices are used below without another range check, and a negative one would become huge
    // in the cast to size_t. The copy therefore depends on this test.
    const bool current = data.Names(data.currentTransponder, data.currentProgram);
    if ((networkType == kDvbNetSatellite || networkType == kDvbNetTerrestrial) && current) {
        const DVB_STREAM_INFO& transponder = *data.transponders[static_cast<size_t>(data.currentTransponder)];
        const DVB_PROGRAM& program = *transponder.programs[static_cast<size_t>(data.currentProgram)];
        *block = transponder.tuning;
        t[DVB_TUNING_PARAMS::VideoPid] = program.videoPid;
        t[DVB_TUNING_PARAMS::AudioPid] = program.audioPid;
    } else if (networkType == kDvbNetCable) {
        t[DVB_TUNING_PARAMS::Frequency] = 394000;
        t[DVB_TUNING_PARAMS::SymbolRate] = 6900;
        // Slot 5 is the modulation, the one MakeTuneRequest gives to put_Modulation.
        t[5] = 3;
        t[DVB_TUNING_PARAMS::VideoPid] = 49;
        t[DVB_TUNING_PARAMS::AudioPid] = 50;
    } else if (networkType == kDvbNetSatellite) {
        t[DVB_TUNING_PARAMS::Frequency] = 11954000;
        t[DVB_TUNING_PARAMS::SymbolRate] = 27500;
        t[5] = 20;
        t[DVB_TUNING_PARAMS::Polarisation] = 1;
        t[18] = CAppServices::ReadSettingIntAsText("VCR", "DVBS_Inversion", 0);
        t[DVB_TUNING_PARAMS::LnbLow] = CAppServices::ReadSettingIntAsText("VCR", "DVBS_LOsc", 9750000);
        t[DVB_TUNING_PARAMS::LnbHigh] = CAppServices::ReadSettingIntAsText("VCR", "DVBS_HOsc", 10600000);
        t[DVB_TUNING_PARAMS::LnbSwitch] =
            CAppServices::ReadSettingIntAsText("VCR", "DVBS_LNBSwitch", 11700000);
    } else if (networkType == kDvbNetTerrestrial) {
        t[DVB_TUNING_PARAMS::Frequency] = 177500;
        // The folder is joined without a separator, so it must end in one. With a null folder only
        // the bare name is left, which the profile functions look for in the Windows directory. A
        // missing file or key yields modulation 1.
        const std::string ini = std::string(programFolder ? programFolder : "") + "DVBTMod.ini";
        t[5] = static_cast<int32_t>(GetPrivateProfileIntA("Special", "DVBTModulationType", 1, ini.c_str()));
        t[DVB_TUNING_PARAMS::VideoPid] = 49;
        t[DVB_TUNING_PARAMS::AudioPid] = 50;
    }
    // Set a second time because copying the transponder's block replaces the whole array,
    // including the type stored at the top.
    t[DVB_TUNING_PARAMS::NetworkType] = networkType;
}

namespace {

// Uses the same slots from which MakeTuneRequest fills the locator, such as 2 for the carrier
// frequency and 8 for the symbol rate. A getter that fails leaves its slot unchanged, so the block
// may mix new and earlier values.
void ReadLocator(ILocator* locator, DVB_TUNING_PARAMS* block) {
    long v = 0;
    int32_t* t = block->value;
    if (SUCCEEDED(locator->get_CarrierFrequency(&v)))
        t[2] = v;
    if (SUCCEEDED(locator->get_InnerFEC(&v)))
        t[3] = v;
    if (SUCCEEDED(locator->get_InnerFECRate(&v)))
        t[4] = v;
    if (SUCCEEDED(locator->get_Modulation(&v)))
        t[5] = v;
    if (SUCCEEDED(locator->get_OuterFEC(&v)))
        t[6] = v;
    if (SUCCEEDED(locator->get_OuterFECRate(&v)))
        t[7] = v;
    if (SUCCEEDED(locator->get_SymbolRate(&v)))
        t[8] = v;
}

} // namespace

// Creates the request from the space, sets the three ids, then attaches a locator of the network
// type's class. *out is set only on success, and the caller releases it. The block is no longer
// read once the read back starts, so block and readBack may be the same object.
HRESULT MakeTuneRequest(IDVBTuningSpace2* space, int networkType, const DVB_TUNING_PARAMS& block,
                        IDVBTuneRequest** out, DVB_TUNING_PARAMS* readBack) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!space)
        return E_FAIL;
    const int32_t* t = block.value;
    const CLSID* locatorClass = networkType == kDvbNetCable         ? &CLSID_DVBCLocator
                                : networkType == kDvbNetSatellite   ? &CLSID_DVBSLocator
                                : networkType == kDvbNetTerrestrial ? &CLSID_DVBTLocator
                                                                    : nullptr;
    if (!locatorClass) {
        TraceLog("No Network Type !!!\n");
        return E_FAIL;
    }
    if (networkType == kDvbNetSatellite) {
        IDVBSTuningSpace* s = nullptr;
        if (SUCCEEDED(space->QueryInterface(IID_IDVBSTuningSpace, reinterpret_cast<void**>(&s)))) {
            // The inversion belongs to the tuning space and not to the locator, so this changes
            // the caller's space and lasts beyond this request.
            s->put_SpectralInversion(t[18]);
            s->Release();
        }
    }
    IDVBTuneRequest* request = nullptr;
    HRESULT hr = space->CreateTuneRequest(&request);
    if (FAILED(hr) || !request)
        return FAILED(hr) ? hr : E_FAIL;
    request->put_ONID(t[DVB_TUNING_PARAMS::OriginalNetworkId]);
    request->put_SID(t[DVB_TUNING_PARAMS::ServiceId]);
    request->put_TSID(t[DVB_TUNING_PARAMS::TransportStreamId]);
    ILocator* locator = nullptr;
    hr = CoCreateInstance(*locatorClass, nullptr, CLSCTX_INPROC_SERVER, IID_ILocator,
                          reinterpret_cast<void**>(&locator));
    if (FAILED(hr)) {
        request->Release();
        return hr;
    }
    locator->put_CarrierFrequency(t[2]);
    if (networkType == kDvbNetTerrestrial) {
        locator->put_Modulation(t[5]);
    } else if (networkType == kDvbNetCable) {
        locator->put_SymbolRate(t[8]);
        // A modulation of -1 means not set; the locator then keeps its own default. Only cable
        // makes this exception.
        if (t[5] != -1)
            locator->put_Modulation(t[5]);
    } else {
        locator->put_SymbolRate(t[8]);
        locator->put_Modulation(t[5]);
        locator->put_InnerFECRate(t[4]);
        locator->put_OuterFECRate(t[7]);
        IDVBSLocator* s = nullptr;
        if (SUCCEEDED(locator->QueryInterface(IID_IDVBSLocator, reinterpret_cast<void**>(&s)))) {
            s->put_SignalPolarisation(t[DVB_TUNING_PARAMS::Polarisation]);
            s->Release();
        }
    }
    request->put_Locator(locator);
    // For cable nothing is read back, and readBack keeps what the caller put there.
    if (readBack && networkType != kDvbNetCable) {
        ReadLocator(locator, readBack);
        long v = 0;
        IDVBTLocator* terrestrial = nullptr;
        IDVBSLocator* satellite = nullptr;
        // The locator's interfaces tell which extra slots apply: 15 to 17 for terrestrial, 9 to 13
        // for satellite.
        if (SUCCEEDED(locator->QueryInterface(IID_IDVBTLocator, reinterpret_cast<void**>(&terrestrial)))) {
            if (SUCCEEDED(terrestrial->get_Guard(&v)))
                readBack->value[15] = v;
            if (SUCCEEDED(terrestrial->get_HAlpha(&v)))
                readBack->value[16] = v;
            if (SUCCEEDED(terrestrial->get_Mode(&v)))
                readBack->value[17] = v;
            terrestrial->Release();
        } else if (SUCCEEDED(
                       locator->QueryInterface(IID_IDVBSLocator, reinterpret_cast<void**>(&satellite)))) {
            if (SUCCEEDED(satellite->get_Azimuth(&v)))
                readBack->value[9] = v;
            if (SUCCEEDED(satellite->get_Elevation(&v)))
                readBack->value[10] = v;
            if (SUCCEEDED(satellite->get_OrbitalPosition(&v)))
                readBack->value[11] = v;
            if (SUCCEEDED(satellite->get_SignalPolarisation(&v)))
                readBack->value[12] = v;
            // The value is a COM boolean whose true is -1; the block stores it as 1.
            if (SUCCEEDED(satellite->get_WestPosition(&v)))
                readBack->value[13] = v != 0 ? 1 : 0;
            satellite->Release();
        }
        if (SUCCEEDED(request->get_ONID(&v)))
            readBack->value[DVB_TUNING_PARAMS::OriginalNetworkId] = v;
        if (SUCCEEDED(request->get_TSID(&v)))
            readBack->value[DVB_TUNING_PARAMS::TransportStreamId] = v;
        if (SUCCEEDED(request->get_SID(&v)))
            readBack->value[DVB_TUNING_PARAMS::ServiceId] = v;
    }
    locator->Release();
    *out = request;
    return S_OK;
}

namespace {

// The tuner's control node (input 0, output 1, type 0) with the interface, or null.
template <typename T> T* TunerNode(IBaseFilter* tuner, REFIID iid) {
    if (!tuner)
        return nullptr;
    // The node is reached in two steps, filter to topology to control node. Both intermediate
    // references are released on the way out, so the caller owns just the returned interface.
    IBDA_Topology* topology = nullptr;
    if (FAILED(tuner->QueryInterface(IID_IBDA_Topology, reinterpret_cast<void**>(&topology)))) {
        OutputDebugStringA("m_pTunerDevice->QI: Can't QI for IBDA_Topology.\n");
        return nullptr;
    }
    IUnknown* node = nullptr;
    T* out = nullptr;
    if (FAILED(topology->GetControlNode(0, 1, 0, &node)) || !node)
        OutputDebugStringA("pBDA_Topology->QI: Can't query for tuner control node.\n");
    else if (FAILED(node->QueryInterface(iid, reinterpret_cast<void**>(&out))))
        out = nullptr;
    if (node)
        node->Release();
    topology->Release();
    return out;
}

} // namespace

HRESULT SetLNBRange(IBaseFilter* tuner, ULONG range) {
    if (!tuner) {
        MessageBeep(MB_OK);
        return E_NOINTERFACE;
    }
    // The range is set on the filter interface of the same node that reports the signal. A missing
    // topology, node or interface all end here as null.
    IBDA_FrequencyFilter* filter = TunerNode<IBDA_FrequencyFilter>(tuner, IID_IBDA_FrequencyFilter);
    if (!filter) {
        OutputDebugStringA("pIUnknown->QI: Can't QI for IBDA_FrequencyFilter.\n");
        return E_NOINTERFACE;
    }
    const HRESULT hr = filter->put_Range(range);
    filter->Release();
    return hr;
}

long GetSignalQuality(IBaseFilter* tuner) {
    IBDA_SignalStatistics* stats = TunerNode<IBDA_SignalStatistics>(tuner, IID_IBDA_SignalStatistics);
    long quality = 0;
    if (stats) {
        // A failed call may leave the variable in an unknown state, so it is put back to 0, the
        // value for unavailable.
        if (FAILED(stats->get_SignalQuality(&quality)))
            quality = 0;
        stats->Release();
    }
    return quality;
}

long GetSignalStrength(IBaseFilter* tuner, IScanningTuner* provider) {
    IBDA_SignalStatistics* stats = TunerNode<IBDA_SignalStatistics>(tuner, IID_IBDA_SignalStatistics);
    long strength = 0;
    if (stats) {
        if (FAILED(stats->get_SignalStrength(&strength)))
            strength = 0;
        stats->Release();
    }
    // A node without statistics, a failed call and a true reading of 0 look alike here, and each
    // leads to the provider. The provider is optional; without it the result stays 0.
    if (strength == 0 && provider && FAILED(provider->get_SignalStrength(&strength)))
        strength = 0;
    return strength;
}
