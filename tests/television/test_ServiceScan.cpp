// The channel search: a transponder's tables from a sections filter that hands out prepared
// sections (missing tables, unusable services, names, a known service updated in place, the
// search question's answers), and a whole search over the DVB tuner of the transport-stream
// files made by ffmpeg: the tuner from the device enumerator locks only where a multiplex
// plays, and the archive and the store the search fills agree with ffprobe's services.
#include "television/ServiceScan.h"

#include "core/AppServices.h"
#include "television/ChannelStore.h"
#include "television/TransponderLists.h"

#include "SectionBuilder.h"
#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"

#include <devenum.h>
#include <mpeg2demux.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

using namespace sectionbuilder;

namespace {

// Whole tables by (PID, table id), handed out at once; a missing one times out.
class TableSections : public IMpeg2Data {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    // The counts are constant because the object lives on the test's stack: a Release by the
    // scanner must not destroy it.
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetSection(PID, TID, PMPEG2_FILTER, DWORD, ISectionList**) override { return E_NOTIMPL; }
    // The request is noted before the lookup, so tables that are missing show up in asked too. A
    // found table comes as a new list whose single reference belongs to the caller, who frees it
    // with Release. A missing one fails at once, without waiting for the timeout.
    STDMETHODIMP GetTable(PID pid, TID tid, PMPEG2_FILTER, DWORD timeout, ISectionList** list) override {
        asked.push_back({pid, timeout});
        auto it = m_tables.find({pid, tid});
        if (it == m_tables.end())
            return MPEG2_E_SECTION_NOT_FOUND;
        *list = new List(it->second);
        return S_OK;
    }
    STDMETHODIMP GetStreamOfSections(PID, TID, PMPEG2_FILTER, HANDLE, IMpeg2Stream**) override {
        return E_NOTIMPL;
    }
    // The table id is the section's first byte, so the key follows from the data. Sections added
    // under the same PID and id pile up in order and are handed out together as one table.
    void Add(PID pid, const Bytes& section) { m_tables[{pid, section[0]}].push_back(section); }
    void Remove(PID pid, TID tid) { m_tables.erase({pid, tid}); }
    std::vector<std::pair<int, DWORD>> asked;

private:
    class List : public ISectionList {
    public:
        // The list owns a copy of the sections, so a later Add or Remove does not change a list
        // already handed out.
        explicit List(std::vector<Bytes> sections) : m_sections(std::move(sections)) {}
        virtual ~List() = default;
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
        STDMETHODIMP_(ULONG) Release() override {
            const ULONG n = --m_refs;
            if (n == 0)
                delete this;
            return n;
        }
        STDMETHODIMP CancelPendingRequest() override { return S_OK; }
        STDMETHODIMP GetNumberOfSections(WORD* count) override {
            *count = static_cast<WORD>(m_sections.size());
            return S_OK;
        }
        // The pointer leads into the list's own bytes: it is valid until the last Release, and the
        // index must be below the number GetNumberOfSections gave.
        STDMETHODIMP GetSectionData(WORD index, DWORD* length, PSECTION* section) override {
            *length = static_cast<DWORD>(m_sections[index].size());
            *section = reinterpret_cast<PSECTION>(m_sections[index].data());
            return S_OK;
        }
        STDMETHODIMP GetProgramIdentifier(PID*) override { return E_NOTIMPL; }
        STDMETHODIMP GetTableIdentifier(TID*) override { return E_NOTIMPL; }

    private:
        std::vector<Bytes> m_sections;
        // Starts at one for the reference that GetTable passes to its caller; a start at zero
        // would make the first Release wrap round and never delete.
        ULONG m_refs = 1;
    };
    std::map<std::pair<int, int>, std::vector<Bytes>> m_tables;
};

// The answer is the entry to go on with, and it belongs to the store. The caller must not delete
// it.
CHANNEL_LIST_ENTRY* AddDevice(ChannelStore* store, const char* name) {
    auto* device = new CHANNEL_LIST_ENTRY;
    device->kind = kEntryDevice;
    std::snprintf(device->name, sizeof device->name, "%s", name);
    // A store read from a file may hold the device already: it answers its own, ours is freed.
    CHANNEL_LIST_ENTRY* kept = store->AddEntry(device, nullptr, 0);
    if (kept != device)
        delete device;
    return kept;
}

// Flattens the two levels below a device into one line that a test can compare, in the order of
// the sibling links: "group/channel" joined by "|", with "[r]" after a radio channel. A device
// without channels gives an empty string.
std::string Tree(const CHANNEL_LIST_ENTRY* device) {
    std::string out;
    for (const CHANNEL_LIST_ENTRY* g = device->firstChild; g; g = g->next)
        for (const CHANNEL_LIST_ENTRY* c = g->firstChild; c; c = c->next)
            out += (out.empty() ? "" : "|") + std::string(g->name) + "/" + c->name +
                   ((c->flags & kEntryRadio) ? "[r]" : "");
    return out;
}

// A transponder of four services: television (1), radio (2), scrambled (3), no streams (4), and
// one named by neither name nor provider (5).
void FillTransponder(TableSections* s, const std::string& firstName) {
    // Program 0 is the network entry and no service. Each other program's map sits on the PID
    // given here, and the streams in it start one PID higher.
    s->Add(0, Pat({{0, 0x10}, {1, 0x100}, {2, 0x200}, {3, 0x300}, {4, 0x400}, {5, 0x500}}));
    s->Add(0x100, Pmt(1, 0x101, Cat({PmtStream(2, 0x101), PmtStream(3, 0x102)})));
    s->Add(0x200, Pmt(2, 0x201, PmtStream(4, 0x201)));
    s->Add(0x300, Pmt(3, 0x301, Cat({PmtStream(2, 0x301), PmtStream(6, 0x302, Descriptor(0x6A, {0}))})));
    // Service 4 has a name but no stream, and service 5 is the reverse, so each checks one reason
    // for dropping a service by itself.
    s->Add(0x400, Pmt(4, 0x401, {}));
    s->Add(0x500, Pmt(5, 0x501, PmtStream(3, 0x501)));
    // All five descriptions share one section of table 0x42 on PID 0x11, so taking that single
    // table away leaves every service without a name.
    s->Add(0x11, Sdt(Cat({SdtService(1, 0, ServiceDescriptor("Movanto", firstName)),
                          SdtService(2, 0,
                                     ServiceDescriptor("", "Radio\x8a"
                                                           "Deux")),
                          SdtService(3, 1, ServiceDescriptor("Pay", "Film")),
                          SdtService(4, 0, ServiceDescriptor("Movanto", "Vide")),
                          SdtService(5, 0, ServiceDescriptor("", ""))})));
}

template <class Condition> bool WaitFor(Condition done, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Releases from left to right and skips null. The callers name T themselves, since a list of
// different interface pointers gives the compiler no common type to deduce.
template <class T> void ReleaseAll(std::initializer_list<T*> items) {
    for (T* i : items)
        if (i)
            i->Release();
}

} // namespace

TEST(ServiceScan, ATransponderBecomesProgrammesAndBouquets) {
    testsupport::ScopedTempDir dir;
    TableSections sections;
    FillTransponder(&sections, "Premi\xc1"
                               "ere");
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner DVB-T");
    DvbChannelData data;
    DVB_TUNING_PARAMS tuning;
    tuning.value[DVB_TUNING_PARAMS::NetworkType] = kDvbNetTerrestrial;
    tuning.value[DVB_TUNING_PARAMS::Frequency] = 506000;
    int count = -1;
    std::vector<DVB_PROGRAM*> found;
    ASSERT_EQ(ScanTransponder(&sections, tuning, &data, &store, device, &count, &found), S_OK);
    // Service 4 has no stream, 5 no name: both dropped; the scrambled one stays in the record.
    EXPECT_EQ(count, 3);
    ASSERT_EQ(data.transponders.size(), 1u);
    EXPECT_EQ(data.transponders[0]->tuning.value[2], 506000);
    const auto& programs = data.transponders[0]->programs;
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(programs[0]->name, "Premi\xc3\xa8re");
    // The line break code reads as a space.
    EXPECT_EQ(programs[1]->name, "Radio Deux");
    // An empty provider is replaced by "Inconnu", which then also names the channel's group in the
    // store, as the tree below shows.
    EXPECT_EQ(programs[1]->provider, "Inconnu");
    EXPECT_EQ(programs[2]->scrambled, 1);
    EXPECT_EQ(programs[0]->videoPid, 0x101);
    EXPECT_EQ(programs[0]->audioPid, 0x102);
    // The scrambled service is missing here although it is in the record. The store and the order
    // list take just the two free services, while the count, the programs and the found list have
    // three.
    EXPECT_EQ(Tree(device), "Movanto/Premi\xc3\xa8re|Inconnu/Radio Deux[r]");
    ASSERT_EQ(data.order.size(), 2u);
    // An order position refers to a programme by its index within the transponder: the second
    // position is programs[1], the radio service.
    EXPECT_EQ(data.order[1].program, 1);
    for (const auto& [pid, timeout] : sections.asked)
        EXPECT_EQ(timeout, kScanTableTimeoutMs) << pid;
    EXPECT_EQ(StreamInfoText(*programs[0]), "VideoChannel: 1/1\r\nAudioChannel: 1/1");

    // The same services again: the known ones are updated in place, nothing is added.
    TableSections again;
    FillTransponder(&again, "Neu");
    // The tuning is the same as before, so the services are looked up in the transponder already
    // recorded. The changed first name shows that the update reaches the existing record.
    ASSERT_EQ(ScanTransponder(&again, tuning, &data, &store, device, &count, &found), S_OK);
    EXPECT_EQ(count, 1); // only the scrambled one, which has no order position
    EXPECT_EQ(data.transponders[0]->programs[0]->name, "Neu");
    EXPECT_EQ(data.order.size(), 2u);
}

TEST(ServiceScan, AMissingTableAddsNothingAndTheSearchGoesOn) {
    struct Case {
        int pid, tid; // the table taken away
    } cases[] = {{0, 0}, {0x100, 2}, {0x11, 0x42}};
    // One entry each for the PAT, the program map of service 1 and the service descriptions. The
    // second shows how strict the scan is: one missing map out of five discards the whole
    // transponder, not just its service.
    for (const Case& c : cases) {
        testsupport::ScopedTempDir dir;
        TableSections sections;
        FillTransponder(&sections, "Eins");
        sections.Remove(static_cast<PID>(c.pid), static_cast<TID>(c.tid));
        ChannelStore store(dir.file("devicemanager.dat").c_str());
        CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner");
        DvbChannelData data;
        int count = -1;
        // A transponder that can't be read still answers S_OK, so that the caller's loop goes on
        // to the next frequency. The count starts at -1 to prove that the scan itself sets it to
        // 0.
        EXPECT_EQ(ScanTransponder(&sections, DVB_TUNING_PARAMS(), &data, &store, device, &count, nullptr),
                  S_OK)
            << c.pid;
        EXPECT_EQ(count, 0) << c.pid;
        EXPECT_TRUE(data.transponders.empty()) << c.pid;
        EXPECT_EQ(Tree(device), "") << c.pid;
    }
    // New channels without a store are refused.
    TableSections sections;
    FillTransponder(&sections, "Eins");
    DvbChannelData data;
    int count = 0;
    // The tables are complete here, so the refusal comes from the missing store alone. The second
    // call also shows that the count pointer may be null.
    EXPECT_EQ(ScanTransponder(&sections, DVB_TUNING_PARAMS(), &data, nullptr, nullptr, &count, nullptr),
              E_FAIL);
    EXPECT_EQ(ScanTransponder(&sections, DVB_TUNING_PARAMS(), &data, nullptr, nullptr, nullptr, nullptr),
              E_FAIL);
}

TEST(ServiceScan, OnlyDeleteClearsTheKnownChannels) {
    struct Case {
        // Clearing loses the user's channels, so it needs its one explicit answer. Answers outside
        // the known ones cancel: 0, IDCANCEL and the -1 that a dialog returns when it could not be
        // shown.
        int answer;
        SearchStart start;
    } cases[] = {{kSearchAnswerApply, SearchStart::Keep},
                 {kSearchAnswerDelete, SearchStart::Clear},
                 {kSearchAnswerCancel, SearchStart::Cancel},
                 {0, SearchStart::Cancel},
                 {IDCANCEL, SearchStart::Cancel},
                 {-1, SearchStart::Cancel}};
    for (const Case& c : cases)
        EXPECT_EQ(SearchStartFor(c.answer), c.start) << c.answer;
}

TEST(ServiceScan, TheTunerOverFilesLocksOnlyWhereAMultiplexPlays) {
    testsupport::ScopedTempDir dir;
    // A transport packet is 188 bytes long and starts with 0x47. Three packets make a multiplex
    // that plays; the next file, at 187 bytes, is one short of a single packet and must not lock.
    std::ofstream(dir.file("T-506000.ts"), std::ios::binary) << std::string(188 * 3, '\x47');
    std::ofstream(dir.file("T-514000.ts"), std::ios::binary) << std::string(187, '\x47');
    std::ofstream(dir.file("S-11720-H.ts"), std::ios::binary) << std::string(188, '\x47');
    std::ofstream(dir.file("S-11720-V-2.ts"), std::ios::binary) << std::string(188, '\x47');
    // The file name carries the tuning: system, frequency and, for satellite, polarisation and
    // LNB. Polarisation 1 finds the H file and 2 the V file, but the latter is named for LNB 2, so
    // asking for it with LNB 0 finds no signal.
    struct Case {
        dshow::DvbDelivery system;
        long khz;
        int polarisation, lnb;
        bool locked;
    } cases[] = {
        {dshow::DvbDelivery::Terrestrial, 506000, 0, 0, true},
        {dshow::DvbDelivery::Terrestrial, 514000, 0, 0, false},
        {dshow::DvbDelivery::Terrestrial, 522000, 0, 0, false},
        {dshow::DvbDelivery::Cable, 506000, 0, 0, false},
        {dshow::DvbDelivery::Satellite, 11720, 1, 0, true},
        {dshow::DvbDelivery::Satellite, 11720, 2, 0, false},
        {dshow::DvbDelivery::Satellite, 11720, 2, 2, true},
        {dshow::DvbDelivery::Satellite, 11720, 5, 0, false},
    };
    for (const Case& c : cases) {
        const dshow::DvbSignal s = dshow::TuneDvbMux(dir.str(), {c.system, c.khz, c.polarisation, c.lnb});
        EXPECT_EQ(s.locked, c.locked) << c.khz << " " << c.polarisation;
        EXPECT_EQ(s.strength, c.locked ? 80 : 0);
        EXPECT_EQ(s.quality, c.locked ? 90 : 0);
    }
    std::string names;
    // A delivery system gets a tuner when the folder has files for it: T and S here, and no cable
    // tuner until devices.ini names one.
    for (const dshow::DvbMuxTuner& t : dshow::ListDvbMuxTuners(dir.str()))
        names += t.friendlyName + "|";
    EXPECT_EQ(names, "Tuner DVB-T (fichiers TS)|Tuner DVB-S (fichiers TS)|");
    // Listed devices come after those found from the files. The entry with the unknown system
    // letter X is left out although Count includes it.
    std::ofstream(dir.file("devices.ini")) << "[Devices]\nCount=2\n1=C,Kabel Tuner\n2=X,Nichts\n"
                                           << "[Signal]\nStrength=55\nQuality=66\n";
    names.clear();
    for (const dshow::DvbMuxTuner& t : dshow::ListDvbMuxTuners(dir.str()))
        names += t.friendlyName + "|";
    EXPECT_EQ(names, "Tuner DVB-T (fichiers TS)|Tuner DVB-S (fichiers TS)|Kabel Tuner|");
    // The same tuning as the first case now reports the values of the [Signal] section, in place
    // of the 80 and 90 used without the file.
    const dshow::DvbSignal s = dshow::TuneDvbMux(dir.str(), {dshow::DvbDelivery::Terrestrial, 506000, 0, 0});
    EXPECT_EQ(s.strength, 55);
    EXPECT_EQ(s.quality, 66);
    EXPECT_TRUE(dshow::ListDvbMuxTuners("").empty());
}

// A search over the network of the fixture folder, through the tuner the device enumerator
// lists, the demultiplexer and the sections filter.
TEST(ServiceScan, ASearchOverTheMuxesFillsArchiveAndStoreAsFfprobeReadsThem) {
    testsupport::ScopedTempDir dir;
    const std::string python = testsupport::SystemPython();
    const std::string tool = python + " " + TELEVISION_TESTS + "/dvb_folder.py ";
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(tool + "make '" + folder + "'"), 0);
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    // Must be set before the enumerator runs, because the tuners it lists come from this folder.
    setenv("MOVANTO_DVB_MUXES", folder.c_str(), 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The classes created below through CoCreateInstance must be registered first.
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));

    // The tuner from the device enumerator's BDA tuner category.
    IBaseFilter* tuner = nullptr;
    {
        ICreateDevEnum* devices = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   reinterpret_cast<void**>(&devices)),
                  S_OK);
        IEnumMoniker* monikers = nullptr;
        // Compared with S_OK and not merely tested for success: for an empty category this call
        // answers S_FALSE, a success code, and leaves the enumerator null.
        ASSERT_EQ(devices->CreateClassEnumerator(KSCATEGORY_BDA_NETWORK_TUNER, &monikers, 0), S_OK);
        IMoniker* moniker = nullptr;
        ULONG got = 0;
        ASSERT_EQ(monikers->Next(1, &moniker, &got), S_OK);
        ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&tuner)),
                  S_OK);
        ReleaseAll<IUnknown>({moniker, monikers, devices});
    }
    // The bound tuner goes on finding its files without the variable, as the locks further down
    // show. Removing it here keeps the folder out of the tests that follow.
    unsetenv("MOVANTO_DVB_MUXES");
    IGraphBuilder* graph = nullptr;
    IBaseFilter *demux = nullptr, *sectionsFilter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&demux)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Mpeg2SectionsAndTables, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&sectionsFilter)),
              S_OK);
    // Both filters of a connection must be in the graph before ConnectDirect can join their pins,
    // so all three are added first.
    graph->AddFilter(tuner, u"Tuner");
    graph->AddFilter(demux, u"Demux");
    graph->AddFilter(sectionsFilter, u"Mpeg2 Sections and Tables");
    IPin* out = dshow::FindPinOf(tuner, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(demux, PINDIR_INPUT, false);
    ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
    ReleaseAll<IPin>({out, in});
    IMpeg2Demultiplexer* demuxer = nullptr;
    ASSERT_EQ(demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demuxer)), S_OK);
    IPin* sectionsOut = nullptr;
    // The demultiplexer makes its outputs on request, so this pin has to exist before the sections
    // filter can be connected.
    ASSERT_EQ(demuxer->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"Sections"), &sectionsOut), S_OK);
    IPin* sectionsIn = dshow::FindPinOf(sectionsFilter, PINDIR_INPUT, false);
    ASSERT_EQ(graph->ConnectDirect(sectionsOut, sectionsIn, nullptr), S_OK);
    ReleaseAll<IPin>({sectionsIn});
    IMpeg2Data* data = nullptr;
    ASSERT_EQ(sectionsFilter->QueryInterface(IID_IMpeg2Data, reinterpret_cast<void**>(&data)), S_OK);
    dshow::IDvbMuxTuning* tuning = nullptr;
    ASSERT_EQ(tuner->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning)), S_OK);
    // A tuning of another delivery system is refused.
    const dshow::DvbTuneRequest cable{dshow::DvbDelivery::Cable, 506000, 0, 0};
    // The first tuner listed is the terrestrial one, so a cable request must fail even though its
    // frequency is one that the terrestrial network uses.
    EXPECT_EQ(tuning->Tune(&cable), E_INVALIDARG);
    IMediaControl* control = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    // The graph must run before the scan, since sections arrive only while packets flow. Run may
    // answer S_FALSE while the change of state is still under way, hence the test for success
    // alone.
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    const std::string list = folder + "/DVB_T.ini";
    NetworkSelection network;
    // The answer is the number of transponders in the chosen network; the lock string below has
    // one entry for each of the four.
    ASSERT_EQ(SelectNetwork(kDvbNetTerrestrial, list.c_str(), (folder + "/").c_str(), 0, &network), 4);
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner DVB-T (fichiers TS)");
    DvbChannelData channels;
    channels.networkType = kDvbNetTerrestrial;
    std::string locks;
    for (const TRANSPONDER_INFO& t : network.transponders) {
        const dshow::DvbTuneRequest request{dshow::DvbDelivery::Terrestrial, t.frequency, 0, 0};
        ASSERT_EQ(tuning->Tune(&request), S_OK);
        dshow::DvbSignal signal;
        tuning->GetSignal(&signal);
        locks += std::to_string(t.frequency) + (signal.locked ? ":80/90 " : ":0 ");
        // No section can arrive without a lock, so a scan here would do no more than wait for its
        // tables to time out.
        if (!signal.locked)
            continue;
        EXPECT_EQ(signal.strength, 80);
        EXPECT_EQ(signal.quality, 90);
        DVB_TUNING_PARAMS params;
        params.value[DVB_TUNING_PARAMS::NetworkType] = kDvbNetTerrestrial;
        params.value[DVB_TUNING_PARAMS::Frequency] = t.frequency;
        params.value[DVB_TUNING_PARAMS::Bandwidth] = t.bandwidth;
        int count = 0;
        // The archive data and the store are shared by all rounds, so each multiplex adds to what
        // the earlier ones found. The list of found programmes is optional and left out.
        ASSERT_EQ(ScanTransponder(data, params, &channels, &store, device, &count, nullptr), S_OK);
        EXPECT_GT(count, 0) << t.frequency;
    }
    // Two of the four frequencies have a multiplex. The string pins down the order of the search
    // as well as the signal values.
    EXPECT_EQ(locks, "506000:80/90 522000:80/90 538000:0 546000:0 ");
    EXPECT_GT(tuning->PacketsDelivered(), 0);
    // Streaming ends before the interfaces are given back, and the graph that holds the filters is
    // released last.
    control->Stop();
    ReleaseAll<IUnknown>({control, tuning, data, sectionsOut, demuxer, sectionsFilter, demux, tuner, graph});

    const std::string archive = dir.file("DVBT_ChannelList.dat");
    ASSERT_TRUE(SaveChannelArchive(archive.c_str(), channels));
    // Writes to the path the store was built with, the file that the check below reads. Here 0
    // means success, unlike the archive's true.
    ASSERT_EQ(store.SaveChannelMap(), 0);
    std::string problems;
    // The script compares both saved files with the services ffprobe reads from the multiplexes.
    // Its output is captured so that a failure names the differences, and it must be empty as well
    // as the exit code being 0.
    ASSERT_EQ(testsupport::RunCommand(tool + "check-scan '" + folder + "' '" + archive + "' '" +
                                          dir.file("devicemanager.dat") + "'",
                                      &problems),
              0);
    EXPECT_EQ(problems, "");
}
