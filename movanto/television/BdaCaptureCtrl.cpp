/*
 * Builds, tunes and runs a DirectShow graph for a BDA television tuner. OpenVideoDevice binds the
 * tuner and creates the graph; SetupPreview or StartRecordingTo then has InitGraph join provider,
 * tuner and demultiplexer and attaches the mux writer. RunGraph starts the result and sends the
 * tune request and PIDs through UpdateDeviceSettings. DismantleGraph removes the filters but keeps
 * m_graph and m_deviceMoniker, from which InitGraph can build again. It takes filters out only
 * while m_built or m_failed is set, so the order in which these flags change matters.
 */
#include "television/BdaCaptureCtrl.h"

#include "television/ServiceScan.h"

#include "Formate/MPEGMuxExport.h"
#include "capture/ChannelStore.h"
#include "capture/DeviceIdentification.h"
#include "capture/RecordItem.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "RuViCore/CoreFile.h"
#include "dialogs/FlexReq.h"
#include "television/BdaTuning.h"
#include "television/TelevisionRecorderServices.h"
#include "television/TransponderLists.h"

#include "dshow/DirectShowUtilities.h"
#include "muxwriter/MuxWriter.h"

#include <afxwin.h>
#include <devenum.h>
#include <objbase.h>

// The receiver components and the transport information filters of the device enumerator.
DEFINE_GUID(KSCATEGORY_BDA_RECEIVER_COMPONENT, 0xFD0A5AF4, 0xB41D, 0x11D2, 0x9C, 0x95, 0x00, 0xC0, 0x4F, 0x79,
            0x71, 0xE0);
DEFINE_GUID(KSCATEGORY_BDA_TRANSPORT_INFORMATION, 0xA2E3074F, 0x6C3D, 0x11D3, 0xB6, 0x53, 0x00, 0xC0, 0x4F,
            0x79, 0x49, 0x8E);

namespace {

// Clears the caller's pointer as well, so teardown paths may overlap and free the same member
// twice without harm.
template <typename T> void Free(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// The graph holds its own reference to an added filter; releasing ours alone would leave the
// filter in the graph.
void RemoveAndFree(IGraphBuilder* graph, IBaseFilter*& filter) {
    if (filter && graph)
        dshow::RemoveFilterFromGraph(graph, filter);
    Free(filter);
}

// The input pin a sections filter or writer takes: its first free input.
IPin* FirstFreeInput(IBaseFilter* filter) {
    // The callers release the pin they get.
    return filter ? dshow::FindPinOf(filter, PINDIR_INPUT, false) : nullptr;
}

} // namespace

CBDACaptureCtrl::CBDACaptureCtrl(const char* name, IUnknown* outer, HRESULT* result)
    : CDVBCaptureController(name, outer, result) {}

CBDACaptureCtrl::~CBDACaptureCtrl() {
    CloseDevice();
}

// A graph that already exists counts as an open device: the call succeeds without looking at the
// record's moniker.
STDMETHODIMP CBDACaptureCtrl::OpenVideoDevice(const WOXDeviceOpenRecord* record) {
    if (!record)
        return E_POINTER;
    if (m_graph)
        return S_OK;
    if (!record->moniker)
        return E_POINTER;
    // The moniker is kept with a reference of its own because InitGraph binds the tuner from it
    // again after DismantleGraph has released the filter.
    Free(m_deviceMoniker);
    m_deviceMoniker = record->moniker;
    m_deviceMoniker->AddRef();
    HRESULT hr = m_deviceMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                               reinterpret_cast<void**>(&m_tunerDevice));
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&m_graph));
    if (FAILED(hr))
        return hr;
    hr = m_graph->AddFilter(m_tunerDevice, u"Tuner for Connection Test");
    if (FAILED(hr)) {
        m_deviceName.Empty();
        return hr;
    }
    m_deviceName = GetMonikerFriendlyName(m_deviceMoniker);
    m_videoDeviceName = m_deviceName;
    // m_moniker gets a separate reference, so it stays valid when CloseDevice frees
    // m_deviceMoniker. One that is already set is left alone.
    if (!m_moniker) {
        m_moniker = m_deviceMoniker;
        m_moniker->AddRef();
    }
    return S_OK;
}

// Works from the outside in: the event thread and the running graph end first, then the filters
// go, and the base class closes last.
STDMETHODIMP CBDACaptureCtrl::CloseDevice() {
    EndTempEventThread();
    if (m_running)
        StopGraph();
    // A device that was opened but never built has neither flag set; its tuner is removed by the
    // separate call below.
    if (m_built || m_failed)
        DismantleGraph();
    Free(m_muxExport);
    Free(m_muxControl);
    RemoveAndFree(m_graph, m_muxWriter);
    RemoveAndFree(m_graph, m_tunerDevice);
    Free(m_control);
    Free(m_deviceMoniker);
    // The channels are saved before they are cleared. An empty list is not saved.
    if (!m_dvb.transponders.empty()) {
        SaveChannelArchive(nullptr);
        ClearChannels();
    }
    return CDirectShowController::CloseDevice();
}

void CBDACaptureCtrl::ChooseArchivePath() {
    const char* name = m_dvb.networkType == kDvbNetCable         ? "DVBC_ChannelList.dat"
                       : m_dvb.networkType == kDvbNetSatellite   ? "DVBS_ChannelList.dat"
                       : m_dvb.networkType == kDvbNetTerrestrial ? "DVBT_ChannelList.dat"
                                                                 : nullptr;
    // With a network type other than these three the path stays as it was.
    if (name)
        m_archivePath = TransponderFolder(kDvbNetSatellite) + name;
}

// Loads m_tuning with the current transponder's values and puts the current programme's PIDs over
// them. A programme that is not found, or is missing from the ordered list, leaves m_tuning
// unchanged.
void CBDACaptureCtrl::RefreshCurrentTuning() {
    const DvbChannelData& d = m_dvb;
    DVB_PROGRAM* program = nullptr;
    if (!GetProgramByIndex(&program, d.currentTransponder, d.currentProgram))
        return;
    bool listed = false;
    for (const DVB_SIMPLE_LIST& e : d.order)
        listed = listed || (e.transponder == d.currentTransponder && e.program == d.currentProgram);
    if (!listed)
        return;
    // The transponder number is used as an index without a check of its own, so the lookup above
    // has to succeed first.
    m_tuning = d.transponders[static_cast<size_t>(d.currentTransponder)]->tuning;
    m_tuning.value[DVB_TUNING_PARAMS::VideoPid] = program->videoPid;
    m_tuning.value[DVB_TUNING_PARAMS::AudioPid] = program->audioPid;
}

// A programme is radio when it has audio streams and no video stream. One with no streams, or no
// current programme, is not radio.
bool CBDACaptureCtrl::CurrentIsRadio() const {
    DVB_PROGRAM* program = nullptr;
    return GetProgramByIndex(&program, m_dvb.currentTransponder, m_dvb.currentProgram) &&
           CountVideoStreams(program) == 0 && CountAudioStreams(program) > 0;
}

// Tries the devices of a category in turn until one can be added and joined to the neighbour;
// without a neighbour the first that can be added is taken. With upstream set, the neighbour's
// outputs feed the new filter, otherwise the reverse. *result must be null on entry, or the search
// is skipped. S_OK with *result still null means that no device joined.
HRESULT CBDACaptureCtrl::LoadFilter(REFGUID category, IBaseFilter** result, IBaseFilter* neighbour,
                                    bool upstream) {
    if (!m_graph)
        return E_FAIL;
    if (!m_devEnum) {
        const HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_ICreateDevEnum, reinterpret_cast<void**>(&m_devEnum));
        if (FAILED(hr))
            return hr;
    }
    IEnumMoniker* monikers = nullptr;
    HRESULT hr = m_devEnum->CreateClassEnumerator(category, &monikers, 0);
    if (FAILED(hr))
        return hr;
    // The enumerator reports an empty category with S_FALSE. The callers take the resulting
    // E_UNEXPECTED as "not present" and carry on.
    if (hr == S_FALSE || !monikers)
        return E_UNEXPECTED;
    IMoniker* moniker = nullptr;
    ULONG got = 0;
    hr = S_OK;
    while (!*result && monikers->Next(1, &moniker, &got) == S_OK) {
        IBaseFilter* filter = nullptr;
        const CString name = GetMonikerFriendlyName(moniker);
        if (SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                            reinterpret_cast<void**>(&filter)))) {
            const std::u16string wide(name.GetString(), name.GetString() + name.GetLength());
            // Pins can be connected only between filters of the same graph, so the candidate is
            // added before the attempt and removed again if it does not join.
            hr = m_graph->AddFilter(filter, wide.c_str());
            if (FAILED(hr)) {
                OutputDebugStringA("Cannot add filter");
                Free(filter);
                moniker->Release();
                break;
            }
            if (!neighbour || SUCCEEDED(upstream ? ConnectBDAFilters(neighbour, filter)
                                                 : ConnectBDAFilters(filter, neighbour))) {
                *result = filter;
                // The reference now belongs to *result, and the filled *result ends the loop.
                filter = nullptr;
            } else {
                dshow::RemoveFilterFromGraph(m_graph, filter);
                Free(filter);
            }
        }
        moniker->Release();
    }
    monikers->Release();
    return FAILED(hr) ? hr : S_OK;
}

// Tries each free output of the first filter against the free inputs of the second until one pair
// connects. ConnectDirect puts no other filter between them, and the null media type leaves the
// format to the pins. E_FAIL means that no pair agreed.
HRESULT CBDACaptureCtrl::ConnectBDAFilters(IBaseFilter* from, IBaseFilter* to) {
    if (!from || !to || !m_graph)
        return E_FAIL;
    IEnumPins* outs = nullptr;
    HRESULT hr = from->EnumPins(&outs);
    if (FAILED(hr))
        return hr;
    IPin* out = nullptr;
    ULONG got = 0;
    bool joined = false;
    while (!joined && outs->Next(1, &out, &got) == S_OK) {
        PIN_DIRECTION dir = PINDIR_INPUT;
        IPin* peer = nullptr;
        // A pin that is already connected hands out a reference to its peer, which is released at
        // the end of the pass.
        if (SUCCEEDED(out->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && out->ConnectedTo(&peer) != S_OK) {
            IEnumPins* ins = nullptr;
            if (SUCCEEDED(to->EnumPins(&ins))) {
                IPin* in = nullptr;
                while (!joined && ins->Next(1, &in, &got) == S_OK) {
                    IPin* other = nullptr;
                    PIN_DIRECTION d2 = PINDIR_OUTPUT;
                    const HRESULT c = in->ConnectedTo(&other);
                    if (other)
                        other->Release();
                    if (c == VFW_E_NOT_CONNECTED && SUCCEEDED(in->QueryDirection(&d2)) && d2 == PINDIR_INPUT)
                        joined = SUCCEEDED(m_graph->ConnectDirect(out, in, nullptr));
                    in->Release();
                }
                ins->Release();
            }
        }
        if (peer)
            peer->Release();
        out->Release();
    }
    outs->Release();
    return joined ? S_OK : E_FAIL;
}

// The tuning space names its network type as a CLSID string, and that CLSID is the provider to
// create. An existing m_space is reused, so a change of network type needs it freed first, as
// ReplaceNetworkProvider does.
HRESULT CBDACaptureCtrl::CreateNetworkProvider() {
    if (!m_graph)
        return E_FAIL;
    if (!m_space) {
        const HRESULT hr = CreateTuningSpace(m_dvb.networkType, &m_space);
        if (FAILED(hr) || !m_space)
            return E_FAIL;
    }
    LPOLESTR text = nullptr;
    HRESULT hr = m_space->get_NetworkType(&text);
    if (FAILED(hr))
        return hr;
    CLSID provider{};
    hr = CLSIDFromString(text, &provider);
    // The string is COM task memory and is freed before the result is checked, which covers both
    // outcomes.
    CoTaskMemFree(text);
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(provider, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&m_provider));
    if (FAILED(hr)) {
        // Told once; the user may silence it for good.
        CFlexReq req(nullptr, 1);
        req.SetOwner(CWnd::FromHandle(GetMainFrameHwnd()));
        req.SetTextID(kDvbConnectionErrorText);
        req.SetButtonTextID(0, 2719);
        req.SetFlags(0x2000);
        req.SetCheckMode(2, "SHOW_CAPTURE_DVBT_WARNING");
        req.DoModal();
        return hr;
    }
    return m_graph->AddFilter(m_provider, u"DVB Network Provider");
}

// Makes a provider for the current m_dvb.networkType, joins it to the tuner and sends a first tune
// request. Success therefore shows that the tuner accepts this type, which InitGraph uses to find
// the type by trial.
HRESULT CBDACaptureCtrl::ReplaceNetworkProvider() {
    if (!m_graph)
        return E_FAIL;
    // The space and the tuning interface belong to the old provider's network type, so all three
    // are renewed together.
    RemoveAndFree(m_graph, m_provider);
    Free(m_space);
    Free(m_scanning);
    HRESULT hr = CreateNetworkProvider();
    if (SUCCEEDED(hr) && !m_provider)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = m_provider->QueryInterface(IID_IScanningTuner, reinterpret_cast<void**>(&m_scanning));
    // The provider joins the tuner first: a tuner of another delivery system refuses it, and a
    // provider tunes only what it is connected to.
    if (SUCCEEDED(hr))
        hr = ConnectBDAFilters(m_provider, m_tunerDevice);
    if (SUCCEEDED(hr))
        hr = PutTuneRequest();
    if (FAILED(hr)) {
        DismantleGraph();
        m_failed = true;
    }
    return hr;
}

// Turns m_tuning into a tune request for the network type and puts it to the provider. Types
// outside the range from cable to terrestrial fail before anything is sent.
HRESULT CBDACaptureCtrl::PutTuneRequest() {
    const int type = m_dvb.networkType;
    m_tuning.value[DVB_TUNING_PARAMS::NetworkType] = type;
    if (type < kDvbNetCable || type > kDvbNetTerrestrial) {
        TraceLog("No Network Type !!!\n");
        return E_FAIL;
    }
    // Set only while InitGraph tries out network types; later requests use m_tuning without this
    // step.
    if (m_probing)
        ProbeTuning(type, m_dvb, GetProgramFolder(), &m_tuning);
    if (type == kDvbNetSatellite)
        SetLNBRange(m_tunerDevice, static_cast<ULONG>(m_tuning.value[DVB_TUNING_PARAMS::LnbInput]));
    IDVBTuneRequest* request = nullptr;
    // Starts as a copy, so a value that MakeTuneRequest does not write back keeps its present
    // setting.
    DVB_TUNING_PARAMS back = m_tuning;
    HRESULT hr = MakeTuneRequest(m_space, type, m_tuning, &request, &back);
    // Without the scanning interface the request is made and released but not put, and the result
    // of making it is returned.
    if (SUCCEEDED(hr) && m_scanning) {
        hr = m_scanning->put_TuneRequest(request);
        if (SUCCEEDED(hr))
            TraceLog("succeeded to put dvb tune request\n");
        else
            TraceLog("failed to create dvb tune request\n");
    }
    if (request)
        request->Release();
    // For cable, m_tuning is kept as it was sent.
    if (SUCCEEDED(hr) && type != kDvbNetCable) {
        // The locator's settled values, the PIDs and the LNB input kept.
        back.value[DVB_TUNING_PARAMS::VideoPid] = m_tuning.value[DVB_TUNING_PARAMS::VideoPid];
        back.value[DVB_TUNING_PARAMS::AudioPid] = m_tuning.value[DVB_TUNING_PARAMS::AudioPid];
        back.value[DVB_TUNING_PARAMS::LnbInput] = m_tuning.value[DVB_TUNING_PARAMS::LnbInput];
        m_tuning = back;
    }
    // The copy taken back may carry another network type, so it is set once more.
    m_tuning.value[DVB_TUNING_PARAMS::NetworkType] = type;
    return hr;
}

// Without a sections interface the scan succeeds with *found at 0 and an empty m_found.
HRESULT CBDACaptureCtrl::ScanTransponder(int* found) {
    if (!found)
        return E_FAIL;
    *found = 0;
    m_found.clear();
    IMpeg2Data* data = SectionsData();
    if (!data)
        return S_OK;
    // Inside the class the plain name finds this method; the :: reaches the free function that
    // does the scan.
    const HRESULT hr = ::ScanTransponder(data, m_tuning, &m_dvb, m_channelList, DeviceEntry(), found, &m_found);
    data->Release();
    return hr;
}

int CBDACaptureCtrl::NextTransponder() {
    // When the base class has no further transponder, the search is marked as ended.
    if (!CDVBCaptureController::NextTransponder()) {
        m_searchRunning = 0;
        return 0;
    }
    return 1;
}

// Tunes first and maps the PIDs afterwards. If tuning fails the graph is dismantled, and
// SetupPreview or StartRecordingTo has to build it again.
HRESULT CBDACaptureCtrl::UpdateDeviceSettings() {
    const HRESULT hr = PutTuneRequest();
    if (FAILED(hr)) {
        DismantleGraph();
        m_failed = true;
        return hr;
    }
    return ApplyPids();
}

// Brings the graph from any earlier state to a tuned one with its demultiplexer. A known network
// type is used directly; with kDvbNetNone the types are tried one after the other. The writer is
// left to the callers.
HRESULT CBDACaptureCtrl::InitGraph() {
    if (m_built) {
        if (m_running)
            StopGraph();
        const HRESULT hr = DismantleGraph();
        if (FAILED(hr))
            return hr;
    }
    // After OpenVideoDevice the tuner is still in place; after DismantleGraph it has to be bound
    // and added again.
    if (!m_tunerDevice) {
        if (!m_graph || !m_deviceMoniker)
            return E_FAIL;
        HRESULT hr = m_deviceMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                   reinterpret_cast<void**>(&m_tunerDevice));
        if (FAILED(hr))
            return hr;
        hr = m_graph->AddFilter(m_tunerDevice, u"Tuner for Connection Test");
        if (FAILED(hr))
            return hr;
    }
    // A receiver component follows the tuner when the system has one that joins it.
    HRESULT hr = LoadFilter(KSCATEGORY_BDA_RECEIVER_COMPONENT, &m_receiver, m_tunerDevice, true);
    // E_UNEXPECTED only says that the category is empty, and the tuner then feeds the
    // demultiplexer directly.
    if (FAILED(hr) && hr != E_UNEXPECTED) {
        DismantleGraph();
        m_failed = true;
        return hr;
    }
    hr = S_OK;
    if (m_dvb.networkType != kDvbNetNone) {
        hr = ReplaceNetworkProvider();
    } else {
        m_probing = true;
        hr = E_FAIL;
        while (FAILED(hr) && m_dvb.networkType < 4) {
            // Cleared before each try: with it set, the DismantleGraph call in a failing
            // ReplaceNetworkProvider would remove the tuner that the next type needs.
            m_failed = false;
            ++m_dvb.networkType;
            if (m_dvb.networkType > kDvbNetTerrestrial)
                break;
            hr = ReplaceNetworkProvider();
        }
        if (SUCCEEDED(hr)) {
            if (m_dvb.networkType == kDvbNetCable)
                m_dvb.modulation = 3;
            else if (m_dvb.networkType == kDvbNetTerrestrial)
                m_dvb.modulation = 1;
            // The type just found decides the file name, so the path is chosen before loading, and
            // the current tuning is read from the channel data after it.
            ChooseArchivePath();
            LoadChannelArchive();
            RefreshCurrentTuning();
        }
    }
    // Ends the trial phase on success and failure alike, so that later tune requests skip
    // ProbeTuning.
    m_probing = false;
    if (SUCCEEDED(hr))
        hr = CompleteGraph();
    if (SUCCEEDED(hr)) {
        TraceLog("InitGraph is ready. m_pDevice->eNetType = %d", m_dvb.networkType);
        return S_OK;
    }
    DismantleGraph();
    m_failed = true;
    return hr;
}

// Adds everything behind the tuner: the demultiplexer, the optional information filter, the video
// and audio pins with their PID maps, and the sections filter. It needs the provider and the tuner
// in the graph already.
HRESULT CBDACaptureCtrl::CompleteGraph() {
    HRESULT hr = CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_demux));
    if (FAILED(hr) || FAILED(hr = m_graph->AddFilter(m_demux, u"Demux")))
        return hr;
    // The demultiplexer follows the last filter of the chain, which is the tuner when no receiver
    // component joined.
    IBaseFilter* upstream = m_receiver ? m_receiver : m_tunerDevice;
    if (FAILED(hr = ConnectBDAFilters(upstream, m_demux)))
        return hr;
    // The transport information filter, when the system has one.
    hr = LoadFilter(KSCATEGORY_BDA_TRANSPORT_INFORMATION, &m_tif, m_demux, true);
    if (FAILED(hr) && hr != E_UNEXPECTED)
        return hr;
    if (!m_provider || !m_graph)
        return E_FAIL;
    IBDA_TIF_REGISTRATION* registration = nullptr;
    if (m_tif && SUCCEEDED(m_provider->QueryInterface(IID_IBDA_TIF_REGISTRATION,
                                                      reinterpret_cast<void**>(&registration)))) {
        IPin* in = FirstFreeInput(m_tif);
        // Introduces the information filter to the network provider. DismantleGraph later releases
        // m_tifData and resets the context.
        registration->RegisterTIFEx(in, &m_tifContext, &m_tifData);
        Free(in);
        registration->Release();
    }
    TraceLog("-------------------------------------------------------------------\nconnect demuxer "
             "output-pins...\n");
    // The pins by their roles: the video and audio of the programme, the sections.
    IMpeg2Demultiplexer* demuxer = nullptr;
    if (FAILED(hr = m_demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demuxer))))
        return hr;
    AM_MEDIA_TYPE video{};
    video.majortype = MEDIATYPE_Video;
    video.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    AM_MEDIA_TYPE audio{};
    audio.majortype = MEDIATYPE_Audio;
    audio.subtype = MEDIASUBTYPE_MPEG2_AUDIO;
    IPin* sectionsOut = nullptr;
    // The created pins carry no programme yet: SetPids chooses the streams through the PID maps
    // fetched below.
    hr = demuxer->CreateOutputPin(&video, const_cast<LPWSTR>(u"Pin2"), &m_videoPin);
    if (SUCCEEDED(hr))
        hr = demuxer->CreateOutputPin(&audio, const_cast<LPWSTR>(u"Pin3"), &m_audioPin);
    if (SUCCEEDED(hr))
        hr = demuxer->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"Pin5"), &sectionsOut);
    demuxer->Release();
    if (SUCCEEDED(hr))
        hr = m_videoPin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&m_videoMap));
    if (SUCCEEDED(hr))
        hr = m_audioPin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&m_audioMap));
    if (SUCCEEDED(hr))
        hr = dshow::AddFilterByCLSID(m_graph, CLSID_Mpeg2SectionsAndTables, u"Mpeg2 Sections and Tables",
                                     &m_sections, IID_IUnknown, nullptr);
    if (SUCCEEDED(hr)) {
        IPin* in = FirstFreeInput(m_sections);
        hr = in ? m_graph->ConnectDirect(sectionsOut, in, nullptr) : E_FAIL;
        Free(in);
    }
    // Released on success and failure; a pin stays alive through its filter.
    Free(sectionsOut);
    TraceLog("\t\tconnect pins (hr=0x%X)\n", static_cast<unsigned>(hr));
    return hr;
}

// Loads the writer filter once and remembers its first two input pins. A writer that is already
// there is kept together with its pins.
HRESULT CBDACaptureCtrl::LoadWriter() {
    if (m_muxWriter)
        return S_OK;
    const HRESULT hr = dshow::AddFilterFromModule(m_graph, MUXWRITER_MODULE, CLSID_MuxWriterFilter,
                                                  &m_muxWriter, u"DSCapture", IID_IWOXInviteVideoExport,
                                                  reinterpret_cast<void**>(&m_muxControl));
    if (FAILED(hr))
        return hr;
    // The inner cast selects the IWOXVideoExport base before the pointer becomes an integer;
    // casting the object pointer directly could give a different address.
    m_muxControl->Operation1(reinterpret_cast<uintptr_t>(static_cast<IWOXVideoExport*>(m_muxExport)));
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(m_muxWriter->EnumPins(&pins))) {
        IPin* pin = nullptr;
        ULONG got = 0;
        while (pins->Next(1, &pin, &got) == S_OK) {
            PIN_DIRECTION dir = PINDIR_OUTPUT;
            if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_INPUT) {
                // The order of enumeration fixes the roles: ConnectWriterInputs feeds video to the
                // first input and audio to the second. Both are held without a reference, so they
                // must be cleared whenever the writer goes.
                if (!m_writerInput1)
                    m_writerInput1 = pin;
                else if (!m_writerInput2)
                    m_writerInput2 = pin;
            }
            pin->Release(); // the writer keeps its pins
        }
        pins->Release();
    }
    return S_OK;
}

// Gives the writer a new export object and links the demultiplexer's video and audio pins to its
// inputs. LoadWriter must have run, since m_muxControl is used unchecked and a missing pin fails
// the call.
HRESULT CBDACaptureCtrl::ConnectWriterInputs() {
    Free(m_muxExport);
    m_muxExport = CreateMPEGMuxExport();
    if (!m_muxExport)
        return E_FAIL;
    HRESULT hr =
        m_muxControl->Operation1(reinterpret_cast<uintptr_t>(static_cast<IWOXVideoExport*>(m_muxExport)));
    if (FAILED(hr))
        return hr;
    struct Link {
        IPin* out;
        IPin* in;
    } links[] = {{m_videoPin, m_writerInput1}, {m_audioPin, m_writerInput2}};
    for (const Link& l : links) {
        if (!l.out || !l.in)
            return E_FAIL;
        hr = m_graph->ConnectDirect(l.out, l.in, nullptr);
        // Connect may insert intermediate filters, so it is tried only after the direct link
        // fails.
        if (FAILED(hr))
            hr = m_graph->Connect(l.out, l.in);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Prepares a graph for viewing, but RunGraph has to start it. With 0x2000 and no current
// programme, as in a search, the graph is built without a writer.
STDMETHODIMP CBDACaptureCtrl::SetupPreview(DWORD flags) {
    m_graphState = 0;
    HRESULT hr = InitGraph();
    if (FAILED(hr))
        return hr;
    if (!m_graph)
        return S_OK;
    if (!(flags & 0x2000) || (m_dvb.currentTransponder >= 0 && m_dvb.currentProgram >= 0)) {
        m_graphMode = 1;
        // A radio programme forces flag 0x2, whatever the caller passed.
        if (CurrentIsRadio()) {
            flags |= 0x2;
            m_graphMode = 2;
        }
        // The writer is optional for a preview: if it cannot be loaded, the graph is still marked
        // as built.
        if (SUCCEEDED(LoadWriter()) && m_muxControl) {
            hr = ConnectWriterInputs();
            if (SUCCEEDED(hr)) {
                m_muxExport->PrepareSettings(nullptr, 0, 0, 0, nullptr);
                // Flag 0x2 wins over 0x1: flags 0x3 give 0x180, 0x1 gives 0x140, and neither gives
                // 0x340.
                const uint32_t mode = (flags & 0x2) ? 0x180u : (flags & 0x1) ? 0x140u : 0x340u;
                hr = m_muxExport->InitWriter(nullptr, nullptr, 0, nullptr, mode);
            }
            if (FAILED(hr)) {
                // Set before the call, because m_built is still false here and DismantleGraph
                // would otherwise leave the filters in the graph.
                m_failed = true;
                DismantleGraph();
                Free(m_muxExport);
                return hr;
            }
        }
    }
    m_built = true;
    m_failed = false;
    m_graphState = 1;
    // Kept with the radio flag included; RunGraph and RebuildGraph read it later.
    m_previewFlags = flags;
    return S_OK;
}

// Serves preview and recording alike. The graph is stopped before Finish so that the export is not
// closed in the middle of incoming data.
STDMETHODIMP CBDACaptureCtrl::TearDownPreview() {
    EndTempEventThread();
    if (m_running)
        StopGraph();
    if (m_muxExport)
        m_muxExport->Finish();
    Free(m_muxExport);
    if (m_muxControl)
        m_muxControl->Operation1(0);
    DismantleGraph();
    Free(m_muxControl);
    // DismantleGraph has usually removed the writer already; this covers a graph with neither flag
    // set, where it skips the filters.
    RemoveAndFree(m_graph, m_muxWriter);
    m_writerInput1 = m_writerInput2 = nullptr;
    m_graphState = 0;
    return S_OK;
}

STDMETHODIMP CBDACaptureCtrl::BuildRecordGraph(IWOXRecordItem* item) {
    if (!item)
        return E_FAIL;
    RecordItemBaseInfo* base = nullptr;
    if (FAILED(item->GetBaseInfoPtr(&base)) || !base || FAILED(item->StartRecording()))
        return E_FAIL;
    const HRESULT hr = StartRecordingTo(base->basePath, base->flags);
    // The item gets m_recordPath rather than its own base path, since StartRecordingTo changes the
    // extension. Nothing is added when the start failed.
    if (SUCCEEDED(hr))
        item->AddPhysFile(m_recordPath, 0);
    return hr;
}

// Builds the graph for writing to a file. Unlike in SetupPreview, a missing writer is an error.
// RunGraph starts the actual recording.
HRESULT CBDACaptureCtrl::StartRecordingTo(const char* path, uint32_t settingsFlags) {
    m_graphState = 0;
    HRESULT hr = InitGraph();
    if (FAILED(hr))
        return hr;
    if (!m_videoPin || !m_audioPin || !path)
        return E_FAIL;
    if (FAILED(hr = LoadWriter()))
        return hr;
    const bool radio = CurrentIsRadio();
    CString name(path);
    const int slash = name.ReverseFind('/');
    const int dot = name.ReverseFind('.');
    // A dot counts only behind the last slash: "D:/rec.2/news" keeps its name and becomes
    // "D:/rec.2/news.MPG", while "D:/rec/news.ts" becomes "D:/rec/news.MPG".
    if (dot > slash)
        name = name.Left(dot);
    name += radio ? ".MPA" : ".MPG";
    m_recordPath = name;
    m_outputFile = name;
    if (FAILED(hr = ConnectWriterInputs()))
        return hr;
    m_muxExport->PrepareSettings(nullptr, 0, 0, 0, nullptr);
    const int64_t largest = GetMaxFileSizeForPath(nullptr, name);
    IWOXExportFileSplitter* splitter = nullptr;
    // The split size is set before InitWriter opens the output, and only when the path has a limit
    // and the export can split.
    if (largest > 0 &&
        SUCCEEDED(
            m_muxExport->QueryInterface(IID_IWOXExportFileSplitter, reinterpret_cast<void**>(&splitter))) &&
        splitter) {
        splitter->SetSplitSize(static_cast<uint64_t>(largest), 0);
        splitter->Release();
    }
    // With settings 0x1 a television programme gives 0x40; with 0x101 a radio programme gives
    // 0x280; with 0 television gives 0x240.
    uint32_t mode = (!(settingsFlags & 0x1) || (settingsFlags & 0x100)) ? 0x200u : 0u;
    mode |= radio ? 0x80u : 0x40u;
    hr = m_muxExport->InitWriter(name, nullptr, 0, nullptr, mode);
    if (FAILED(hr)) {
        Free(m_muxExport);
        return hr;
    }
    m_built = true;
    m_failed = false;
    m_graphState = 2;
    m_graphMode = radio ? 2 : 1;
    return S_OK;
}

STDMETHODIMP CBDACaptureCtrl::TearDownRecordGraph() {
    TearDownPreview();
    return S_OK;
}

// A graph that is already running is left alone, without a new tune request. The control interface
// is fetched on first use and again after DismantleGraph has freed it.
HRESULT CBDACaptureCtrl::RunGraph() {
    if (!m_graph)
        return E_FAIL;
    if (m_running)
        return S_OK;
    if (!m_control) {
        const HRESULT hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
        if (FAILED(hr))
            return hr;
    }
    if (SUCCEEDED(m_control->Run()))
        m_running = true;
    else
        m_control->Stop();
    if (m_tif)
        m_tif->Stop();
    // DismantleGraph drops the PID mappings, so each newly built graph needs them set once more.
    const HRESULT hr = UpdateDeviceSettings();
    // The recorder is told only when a video or audio PID is mapped and the preview flags lack
    // 0x2000.
    if (!(m_previewFlags & 0x2000) && (m_videoPidInUse > 0 || m_audioPidInUse > 0))
        if (TelevisionRecorder().notifyRecorderTuning)
            TelevisionRecorder().notifyRecorderTuning();
    return hr;
}

// Does nothing, and notifies nobody, when the graph is not running.
HRESULT CBDACaptureCtrl::StopGraph() {
    if (!m_running || !m_control)
        return S_OK;
    m_control->Pause();
    const HRESULT hr = m_control->Stop();
    // If Stop fails the graph still counts as running, so a later call tries again.
    m_running = FAILED(hr);
    if (TelevisionRecorder().notifyRecorderGraphStopped)
        TelevisionRecorder().notifyRecorderGraphStopped(1);
    return hr;
}

// Switches between radio and television by rebuilding with the last preview flags: from 0x2001,
// mode 2 gives 0x2003 and any other mode 0x2001. SetupPreview may still add 0x2 for a radio
// programme.
HRESULT CBDACaptureCtrl::RebuildGraph(int mode) {
    StopGraph();
    TearDownPreview();
    HRESULT hr = SetupPreview(mode == 2 ? (m_previewFlags | 0x2) : (m_previewFlags & ~0x2u));
    if (SUCCEEDED(hr))
        hr = RunGraph();
    return hr;
}

// Replaces the mapped PIDs; a value below 1 only removes the old mapping. SetPids(512, -1) maps
// video to 512 and leaves audio unmapped, with m_audioPidInUse at -1.
HRESULT CBDACaptureCtrl::SetPids(int videoPid, int audioPid) {
    HRESULT hr = S_OK;
    struct Map {
        IMPEG2PIDMap* map;
        int* inUse;
        int pid;
    } maps[] = {{m_videoMap, &m_videoPidInUse, videoPid}, {m_audioMap, &m_audioPidInUse, audioPid}};
    for (const Map& m : maps) {
        if (!m.map)
            continue;
        // The old PID is unmapped first, or the pin would go on delivering the previous stream
        // beside the new one.
        if (*m.inUse >= 1) {
            ULONG old = static_cast<ULONG>(*m.inUse);
            m.map->UnmapPID(1, &old);
        }
        *m.inUse = -1;
        if (m.pid >= 1) {
            ULONG pid = static_cast<ULONG>(m.pid);
            // The pin gets the payload of the transport packets, not the packets themselves.
            hr = m.map->MapPID(1, &pid, MEDIA_TRANSPORT_PAYLOAD);
            if (SUCCEEDED(hr))
                *m.inUse = m.pid;
        }
    }
    return hr;
}

// Takes the filters out and releases their interfaces, but leaves m_graph for the next InitGraph.
// The tuning space and the PID mappings are dropped in every case. m_failed is not changed here;
// the callers manage it.
HRESULT CBDACaptureCtrl::DismantleGraph() {
    Free(m_space);
    // Unmapping goes through the PID maps, so it comes before they are released.
    SetPids(-1, -1);
    m_tifContext = 0;
    if (m_graph && (m_built || m_failed)) {
        Free(m_videoMap);
        Free(m_audioMap);
        Free(m_videoPin);
        Free(m_audioPin);
        RemoveAndFree(m_graph, m_tif);
        if (m_sections) {
            // The event thread is ended before the sections filter is taken away.
            EndTempEventThread();
            RemoveAndFree(m_graph, m_sections);
        }
        RemoveAndFree(m_graph, m_demux);
        RemoveAndFree(m_graph, m_receiver);
        RemoveAndFree(m_graph, m_tunerDevice);
        RemoveAndFree(m_graph, m_provider);
        Free(m_scanning);
        Free(m_control);
        Free(m_devEnum);
        Free(m_tifData);
        m_writerInput1 = m_writerInput2 = nullptr;
        // Zero withdraws the export pointer from the writer before the writer itself goes.
        if (m_muxControl)
            m_muxControl->Operation1(0);
        Free(m_muxControl);
        RemoveAndFree(m_graph, m_muxWriter);
        IEnumFilters* filters = nullptr;
        if (FAILED(m_graph->EnumFilters(&filters)))
            return E_FAIL;
        IBaseFilter* f = nullptr;
        ULONG got = 0;
        // Removes whatever is left, such as filters that Connect inserted. Each removal changes
        // the graph and invalidates the enumerator, so it is reset and starts over.
        while (filters->Next(1, &f, &got) == S_OK) {
            m_graph->RemoveFilter(f);
            f->Release();
            filters->Reset();
        }
        filters->Release();
    }
    m_built = false;
    return S_OK;
}

long CBDACaptureCtrl::GetSignalQuality() {
    return ::GetSignalQuality(m_tunerDevice);
}

long CBDACaptureCtrl::GetSignalStrength() {
    return ::GetSignalStrength(m_tunerDevice, m_scanning);
}

// The caller owns the returned reference. The result is null without a sections filter or when it
// lacks the interface.
IMpeg2Data* CBDACaptureCtrl::SectionsData() const {
    IMpeg2Data* data = nullptr;
    if (m_sections)
        m_sections->QueryInterface(IID_IMpeg2Data, reinterpret_cast<void**>(&data));
    return data;
}

void RegisterBdaCaptureController() {
    // Works on a copy of the present hooks and changes one entry, so that the others are
    // registered again as they were.
    CaptureControllerHooks hooks = CaptureHooks();
    hooks.createBdaController = []() -> IWOXCaptureController* {
        // Gives null instead of throwing when memory runs out.
        return new (std::nothrow) CBDACaptureCtrl(nullptr, nullptr, nullptr);
    };
    SetCaptureControllerHooks(&hooks);
}
