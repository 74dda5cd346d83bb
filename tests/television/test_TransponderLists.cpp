// Networks, transponder files and VDR channel lists: the line tables, the multi-LNB files, the
// import into a device's channels (bouquets, streams, favourites), the archive import that keeps
// the old archive when the copy fails, and a channels.conf that dvb-format-convert wrote from a
// DVBV5 list of the fixture muxes' services.
#include "television/TransponderLists.h"

#include "core/AppServices.h"
#include "television/ChannelStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the end of
// the statement, so the file is complete before anything reads it.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Joins the fields in a fixed order that the expected texts in the tests rely on; changing it
// means changing them all.
std::string Info(const TRANSPONDER_INFO& t) {
    return std::to_string(t.frequency) + "," + std::to_string(t.symbolRate) + "," +
           std::to_string(t.inversion) + "," + std::to_string(t.bandwidth) + "," +
           std::to_string(t.modulation) + "," + std::to_string(t.polarisation) + "," +
           std::to_string(t.codeRate);
}

// Callers must go on with the returned entry, since the one made here may already be deleted.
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

// "group/channel[r][f]" for every channel under the device, in tree order.
std::string Tree(const CHANNEL_LIST_ENTRY* device) {
    std::string out;
    // The tree has two levels below a device: firstChild goes down a level and next goes along it.
    for (const CHANNEL_LIST_ENTRY* g = device->firstChild; g; g = g->next)
        for (const CHANNEL_LIST_ENTRY* c = g->firstChild; c; c = c->next) {
            // Checks the way back up as well, which the finished text would not show.
            EXPECT_EQ(c->parent, g);
            out += (out.empty() ? "" : "|") + std::string(g->name) + "/" + c->name +
                   ((c->flags & kEntryRadio) ? "[r]" : "") + ((c->flags & kEntryFavourite) ? "[f]" : "");
        }
    return out;
}

// kind:type:pid of every stream.
std::string Streams(const DVB_PROGRAM& p) {
    std::string out;
    for (const DVB_SERVICE& s : p.streams)
        out += (out.empty() ? "" : " ") + std::to_string(s.kind) + ":" + std::to_string(s.streamType) + ":" +
               std::to_string(s.pid);
    return out;
}

} // namespace

// The lines of a row are read one after the other into the same record, and only the state after
// the last line is compared.
TEST(TransponderLists, LinesOfEachNetworkTypeKeepWhatTheyDoNotGive) {
    struct Case {
        int type;
        std::vector<const char*> lines;
        const char* last; // frequency,symbol rate,inversion,bandwidth,modulation,polarisation,code rate
    } cases[] = {
        {kDvbNetSatellite, {"12551, V, 22000, 56"}, "12551,22000,-1,4,-1,2,6"},
        {kDvbNetSatellite, {"12551,V,22000,56", "11720,H,27500"}, "11720,27500,-1,4,-1,1,6"},
        {kDvbNetSatellite, {"10714,L,22000,35", "10729,R,22000,99"}, "10729,22000,-1,4,-1,4,4"},
        {kDvbNetSatellite, {"10714,X,x22000,78"}, "10714,0,-1,4,-1,-1,8"},
        {kDvbNetTerrestrial, {"474000,8"}, "474000,0,-1,3,-1,-1,0"},
        {kDvbNetTerrestrial, {"474000,7", "482000"}, "482000,0,-1,2,-1,-1,0"},
        {kDvbNetTerrestrial, {"474000,6"}, "474000,0,-1,4,-1,-1,0"},
        {kDvbNetCable, {"346000,6900,0,4,1"}, "346000,6900,2,2,11,-1,0"},
        {kDvbNetCable, {"346000,6900,1,3,9", "354000"}, "354000,6900,3,-1,7,-1,0"},
        {kDvbNetCable, {"abc,,x,5,3"}, "0,0,-1,4,-1,-1,0"},
    };
    for (const Case& c : cases) {
        // A new record for each row, so the untouched fields show their starting values: -1 for
        // inversion, modulation and polarisation, 4 for bandwidth and 0 for the code rate.
        TRANSPONDER_INFO info;
        // A field that is absent or not understood keeps what the line before gave. After
        // "474000,7" the line "482000" changes the frequency and keeps bandwidth 2; after a line
        // with code rate 35 the unknown 99 leaves the 4 in place.
        for (const char* line : c.lines)
            ParseTransponderLine(c.type, line, &info);
        EXPECT_EQ(Info(info), c.last) << c.lines.back();
    }
}

TEST(TransponderLists, NetworkListsFilesAndLnbInputs) {
    testsupport::ScopedTempDir dir;
    const std::string list = dir.file("DVB_S.ini");
    Write(list, "[Base]\nCount=4\n[NETWORK_0]\nNetworkName=Astra 19.2E\nFile=astra.ini\n"
                "[NETWORK_1]\nNetworkName=Hotbird 13E\nFile=hotbird.ini\n[NETWORK_2]\nFile=kabel.conf\n"
                "[NETWORK_3]\nNetworkName=Astra + Hotbird\nFile=multi.ini\n");
    // Key 0 of the DVB section holds the number of lines and the lines are numbered from 1.
    Write(dir.file("astra.ini"), "[DVB]\n0=2\n1=12551,V,22000,56\n2=11720,H,27500\n");
    Write(dir.file("hotbird.ini"), "[DVB]\n0=1\n1=11034,V,27500,34\n");
    // The LNB section holds network numbers, not transponders: two inputs, the first with network
    // 0 and the second with network 1.
    Write(dir.file("multi.ini"), "[SPECIAL]\nTYPE=1\n[LNB]\n0=2\n1=0\n2=1\n");

    // Filters 0 and 3 list everything, 1 leaves out the network with a ".conf" file and 2 lists
    // only that one. The number shown is the one in the section name, so filter 1 gives 0, 1 and 3
    // without closing the gap.
    struct FilterCase {
        int filter;
        const char* names;
    } filters[] = {{0, "0 Astra 19.2E|1 Hotbird 13E|2 -- ??? --|3 Astra + Hotbird"},
                   {1, "0 Astra 19.2E|1 Hotbird 13E|3 Astra + Hotbird"},
                   {2, "2 -- ??? --"},
                   {3, "0 Astra 19.2E|1 Hotbird 13E|2 -- ??? --|3 Astra + Hotbird"}};
    for (const FilterCase& f : filters) {
        std::string got;
        for (const NetworkName& n : ReadNetworkNames(kDvbNetSatellite, list.c_str(), f.filter))
            got +=
                (got.empty() ? "" : "|") + std::to_string(n.index) + " " + static_cast<const char*>(n.name);
        EXPECT_EQ(got, f.names) << f.filter;
    }
    // The same file asked for as cable gives no networks at all.
    EXPECT_TRUE(ReadNetworkNames(kDvbNetCable, list.c_str(), 0).empty());

    const std::string folder = dir.str() + "/";
    NetworkSelection sel;
    // The result is the number of transponders read, here the two lines of astra.ini.
    EXPECT_EQ(SelectNetwork(kDvbNetSatellite, list.c_str(), folder.c_str(), 0, &sel), 2);
    EXPECT_EQ(Info(sel.transponders[1]), "11720,27500,-1,4,-1,1,6");
    EXPECT_EQ(sel.scanPosition, -1);
    // A ".conf" network is an import, no transponder list.
    EXPECT_EQ(SelectNetwork(kDvbNetSatellite, list.c_str(), folder.c_str(), 2, &sel), 0);
    // The path is made from the folder and the File entry, ready to be opened.
    EXPECT_EQ(std::string(sel.channelListToImport), folder + "kabel.conf");
    EXPECT_TRUE(sel.transponders.empty());
    // The multi-LNB file selects the first satellite and notes the second for LNB 2.
    sel = NetworkSelection();
    // The returned 2 counts the transponders of the first satellite, not the two LNB inputs.
    EXPECT_EQ(SelectNetwork(kDvbNetSatellite, list.c_str(), folder.c_str(), 3, &sel), 2);
    EXPECT_EQ(sel.network, 0);
    // The fields hold network numbers, so 1 means Hotbird; -1 marks an input that is not used.
    EXPECT_EQ(sel.lnb2, 1);
    EXPECT_EQ(sel.lnb3, -1);
    EXPECT_EQ(sel.lnb4, -1);
    // Goes on to the network noted for LNB 2 and loads its list, so the selection now describes
    // Hotbird with its single transponder.
    EXPECT_EQ(NextLnbNetwork(kDvbNetSatellite, list.c_str(), folder.c_str(), &sel), 1);
    EXPECT_EQ(sel.network, 1);
    EXPECT_EQ(sel.lnbInput, 1);
    EXPECT_EQ(Info(sel.transponders.at(0)), "11034,27500,-1,4,-1,2,3");
    // LNB 3 has no network, so there is nothing to load, but the input number still moves on to 2.
    // A caller has to stop on the result 0.
    EXPECT_EQ(NextLnbNetwork(kDvbNetSatellite, list.c_str(), folder.c_str(), &sel), 0);
    EXPECT_EQ(sel.lnbInput, 2);
    // A missing transponder file leaves the list empty.
    Write(list, "[Base]\nCount=1\n[NETWORK_0]\nFile=gone.ini\n");
    EXPECT_EQ(SelectNetwork(kDvbNetSatellite, list.c_str(), folder.c_str(), 0, &sel), 0);
    EXPECT_TRUE(sel.transponders.empty());
    // Inputs are counted from 0 to 3; -1 and 4 are the nearest values outside.
    for (int i : {-1, 0, 3, 4})
        EXPECT_EQ(IsValidLnbIndex(i), i >= 0 && i <= 3) << i;
}

TEST(TransponderLists, VdrLinesAndParameters) {
    // A line needs thirteen fields: "Kurz" has twelve and is refused, as are a group line and an
    // empty one.
    struct Case {
        const char* line;
        bool taken;
        const char*
            fields; // name|frequency|terrestrial|symbol rate|video|audio|audio text|tpid|ca|sid|nid|tid
    } cases[] = {
        {"Das Erste;ARD:11836:hC34:S19.2E:27500:101=2:102=deu,103=2ch;106=deu:104:0:28106:1:1101:0", true,
         "Das Erste;ARD|11836|0|27500|101|102|102=deu,103=2ch;106=deu|104|0|28106|1|1101"},
        {"arte:506000:B8C23D0G4M16T8Y0:T:27500:256+256=2:257:0:0:1:8442:1:0", true,
         "arte|506000|1|27500|256|257|257|0|0|1|8442|1"},
        {"Xx:abc:M64:C:x:y:z:0:0:q:0:0:0", true, "Xx|0|0|0|0|0|z|0|0|0|0|0"},
        {"Kurz:1:2:T:4:5:6:7:8:9:10:11", false, ""},
        {":Gruppe", false, ""},
        {"", false, ""},
    };
    // A number is read up to the first character that does not belong to it: "101=2" gives 101 and
    // "256+256=2" gives 256, while "abc" gives 0. The audio field is also kept as text, because it
    // may name several streams.
    for (const Case& c : cases) {
        struct_VDR_CONF_ENTRY e;
        // Stops the test when the answer is wrong, so the fields of a refused line are never read.
        ASSERT_EQ(ParseVdrLine(c.line, &e), c.taken) << c.line;
        if (!c.taken)
            continue;
        const std::string got = std::string(e.name) + "|" + std::to_string(e.frequency) + "|" +
                                std::to_string(e.terrestrial) + "|" + std::to_string(e.symbolRate) + "|" +
                                std::to_string(e.videoPid) + "|" + std::to_string(e.audioPid) + "|" +
                                e.audioPids + "|" + std::to_string(e.teletextPid) + "|" +
                                std::to_string(e.caId) + "|" + std::to_string(e.serviceId) + "|" +
                                std::to_string(e.networkId) + "|" + std::to_string(e.transportStreamId);
        EXPECT_EQ(got, c.fields) << c.line;
        EXPECT_EQ(e.radioId, 0);
    }
    // Names over 255 characters are cut.
    struct_VDR_CONF_ENTRY e;
    // A name of 300 characters and parameters of 400 both exceed their buffers; the line must
    // still be taken, with each text cut to 255.
    const std::string longName(300, 'n');
    ASSERT_TRUE(
        ParseVdrLine((longName + ":1:" + std::string(400, 'p') + ":T:0:1:2:0:0:3:0:0:0").c_str(), &e));
    EXPECT_EQ(std::strlen(e.name), 255u);
    EXPECT_EQ(std::strlen(e.parameters), 255u);

    // The map lists only the indices a text may set. Letters count in either case, and a value
    // that is not known, such as C99 or a C without digits, gives 0 at index 4.
    struct Params {
        const char* text;
        std::map<int, int> tuning; // index -> value
    } params[] = {
        {"B8C23D0G4M16T8Y0", {{14, 3}, {4, 2}, {7, 0}, {15, 4}, {5, 1}, {17, 2}, {16, 0}}},
        {"b6c12d78g32m256t2y4i1", {{14, 1}, {4, 1}, {7, 8}, {15, 1}, {5, 11}, {17, 1}, {16, 3}, {18, 3}}},
        {"B7C45G16M128I0Y2", {{14, 2}, {4, 5}, {15, 2}, {5, 7}, {18, 2}, {16, 2}}},
        {"B5C99G2M8T4Y3I7", {{14, 4}, {4, 0}, {15, 0}, {5, 0}, {17, 0}, {16, 0}, {18, 0}}},
        {"hC56", {{12, 1}, {4, 6}}},
        {"VC34", {{12, 2}, {4, 3}}},
        {"L", {{12, 3}}},
        {"R", {{12, 4}}},
        {"S1O35P0x#", {}},
        {"C", {{4, 0}}},
    };
    for (const Params& p : params) {
        DVB_TUNING_PARAMS t;
        // No row expects -7, so an index that was left alone can be told from one that was set to
        // 0.
        for (int i = 0; i < DVB_TUNING_PARAMS::Count; ++i)
            t.value[i] = -7;
        ApplyVdrParameters(ParseVdrParameters(p.text), &t);
        // All indices are compared, not only those in the map, so a parameter that writes to a
        // wrong place fails as well.
        for (int i = 0; i < DVB_TUNING_PARAMS::Count; ++i) {
            const auto it = p.tuning.find(i);
            EXPECT_EQ(t.value[i], it == p.tuning.end() ? -7 : it->second) << p.text << " index " << i;
        }
    }
}

TEST(TransponderLists, VdrImportMakesTranspondersBouquetsAndFavourites) {
    testsupport::ScopedTempDir dir;
    // The file's name matters: without its extension it becomes the provider of each channel that
    // names none.
    const std::string conf = dir.file("Kabel Nord.conf");
    // Lines 1 and 3 share a frequency (their polarisation differs): one transponder with the
    // first line's tuning; a group line and a short line between them are skipped, and the
    // last line has no line end. A block boundary falls inside the long second line.
    std::string text =
        "Das Erste;ARD:11836:hC34:S19.2E:27500:101:102=deu,103=2ch;106=deu:104:0:28106:1:1101:0\r\n"
        ":Gruppe\n"
        "Radio Eins:12000:vC56:S19.2E:27500:0:" +
        std::string(900, '9').replace(0, 4, "300,") +
        ":0:0:40:1:1:0\n"
        "Kurz:1:2\n"
        "Phoenix;ARD:11836:vC23:S19.2E:22000:201:202:0:0:28725:1:1101:0\n\n\r\n"
        "Bezahlt:12000:v:S19.2E:27500:0:0:0:0:41:1:1:0";
    Write(conf, text);
    // The same file goes to both kinds of device. Both turns use one store file, so the second may
    // find the device already there.
    for (int type : {kDvbNetSatellite, kDvbNetTerrestrial}) {
        ChannelStore store(dir.file("devicemanager.dat").c_str());
        CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner");
        DvbChannelData data;
        data.networkType = type;
        // An import that takes none of the lines still succeeds; the terrestrial turn gets S_OK
        // and an empty tree.
        ASSERT_EQ(
            ImportChannelList(conf.c_str(), type, dir.file("archive.dat").c_str(), &data, &store, device),
            S_OK);
        if (type == kDvbNetTerrestrial) {
            // Satellite lines are not taken by a terrestrial device.
            EXPECT_TRUE(data.transponders.empty());
            EXPECT_EQ(Tree(device), "");
            continue;
        }
        std::string freqs;
        for (const auto& t : data.transponders)
            freqs += std::to_string(t->tuning.value[2]) + ":" + std::to_string(t->programs.size()) + " ";
        // Four channels on two frequencies, 11836 and 12000, give two transponders. The assertion
        // guards the indexing below and prints what was found.
        ASSERT_EQ(data.transponders.size(), 2u) << freqs;
        const DVB_STREAM_INFO& first = *data.transponders[0];
        EXPECT_EQ(first.tuning.value[1], 0);
        EXPECT_EQ(first.tuning.value[2], 11836);
        // The first line's symbol rate stays; the 22000 of Phoenix on the same frequency does not
        // replace it.
        EXPECT_EQ(first.tuning.value[8], 27500);
        // The polarisation is the first line's h, which gives 1, and not the v of Phoenix.
        EXPECT_EQ(first.tuning.value[12], 1);
        EXPECT_EQ(first.tuning.value[4], 3);
        ASSERT_EQ(first.programs.size(), 2u);
        // The audio streams come first and the video last. PIDs separated by commas get stream
        // type 3, those behind the semicolon type 6.
        EXPECT_EQ(Streams(*first.programs[0]), "2:3:102 2:3:103 2:6:106 1:1:101");
        EXPECT_EQ(first.programs[0]->name, "Das Erste");
        EXPECT_EQ(first.programs[0]->provider, "ARD");
        // The list names no PID for the clock, so the video PID 101 serves.
        EXPECT_EQ(first.programs[0]->pcrPid, 101);
        EXPECT_EQ(first.programs[0]->serviceId, 28106);
        EXPECT_EQ(first.programs[1]->name, "Phoenix");
        const DVB_STREAM_INFO& second = *data.transponders[1];
        ASSERT_EQ(second.programs.size(), 2u);
        EXPECT_EQ(second.programs[0]->provider, "Kabel Nord");
        // Only the beginning is compared, since the rest of the long PID field is filler that
        // makes the line cross a block boundary.
        EXPECT_EQ(Streams(*second.programs[0]).substr(0, 12), "2:3:300 2:3:");
        EXPECT_EQ(Streams(*second.programs[1]), ""); // no audio: no channel
        // Channels are grouped by provider, so Phoenix joins Das Erste. Radio Eins has video PID 0
        // and is marked as radio. "Bezahlt" has no stream and does not appear.
        EXPECT_EQ(Tree(device), "ARD/Das Erste|ARD/Phoenix|Kabel Nord/Radio Eins[r]");
        std::string order;
        for (const DVB_SIMPLE_LIST& o : data.order)
            order += std::to_string(o.transponder) + "." + std::to_string(o.program) + " ";
        // The pairs are transponder and programme. 1.1 is absent, because a programme without
        // streams is kept on its transponder but not offered as a channel.
        EXPECT_EQ(order, "0.0 0.1 1.0 ");
        // Channel numbers name their programme.
        EXPECT_EQ(device->firstChild->next->firstChild->number, DvbChannelId(1, 0));
    }

    // A terrestrial list: every channel a favourite when none was.
    const std::string ter = dir.file("ter.conf");
    // Only the first two lines suit a terrestrial device. The radio line names no provider, so its
    // group is called "ter" after the file.
    Write(ter, "arte;ARTE:506000:B8C23D0G4M16T8Y0:T:27500:256:257:0:0:1:0:0:0\n"
               "Radio:506000:B8:T:27500:0:258:0:0:2:0:0:0\n"
               "Sat:11836:h:S19.2E:27500:101:102:0:0:3:0:0:0\n");
    ChannelStore store(dir.file("devicemanager2.dat").c_str());
    CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner T");
    DvbChannelData data;
    ASSERT_EQ(
        ImportChannelList(ter.c_str(), kDvbNetTerrestrial, dir.file("t.dat").c_str(), &data, &store, device),
        S_OK);
    ASSERT_EQ(data.transponders.size(), 1u);
    EXPECT_EQ(data.transponders[0]->tuning.value[1], kDvbNetTerrestrial);
    // B8 on the first line gives 3 for the transponder both channels share.
    EXPECT_EQ(data.transponders[0]->tuning.value[14], 3);
    EXPECT_EQ(Tree(device), "ARTE/arte[f]|ter/Radio[r][f]");
    // A favourite is recorded in three places, the tree's flag, this list and the programme's own
    // flag, and an import must keep them in step.
    EXPECT_EQ(data.favourites.size(), 2u);
    EXPECT_EQ(data.transponders[0]->programs[1]->flags & kDvbProgramFavourite, kDvbProgramFavourite);
    // A second import replaces the channels, it does not add to them.
    ASSERT_EQ(
        ImportChannelList(ter.c_str(), kDvbNetTerrestrial, dir.file("t.dat").c_str(), &data, &store, device),
        S_OK);
    EXPECT_EQ(Tree(device), "ARTE/arte[f]|ter/Radio[r][f]");
    EXPECT_EQ(data.transponders.size(), 1u);
    // A file that cannot be read changes nothing.
    EXPECT_EQ(ImportChannelList(dir.file("none.conf").c_str(), kDvbNetTerrestrial, dir.file("t.dat").c_str(),
                                &data, &store, device),
              E_FAIL);
    // The failed import must leave the data of the one before in place, so the file has to be read
    // before anything is cleared.
    EXPECT_EQ(data.transponders.size(), 1u);
    // Nor does a file that is neither an archive nor a channel list.
    const std::string binary = dir.file("picture.bmp");
    // The length is given because the literal contains zero bytes and would otherwise end at the
    // first. The text has no line break and one colon, so no channel line can come out of it.
    Write(binary, std::string("BM\x36\x00\x00\x00\x00\x00:\x00\x01\x02", 13) + std::string(300, '\xff'));
    EXPECT_EQ(ImportChannelList(binary.c_str(), kDvbNetTerrestrial, dir.file("t.dat").c_str(), &data, &store,
                                device),
              E_FAIL);
    EXPECT_EQ(Tree(device), "ARTE/arte[f]|ter/Radio[r][f]");
    EXPECT_EQ(data.transponders.size(), 1u);
}

TEST(TransponderLists, ArchiveImportIsACopyAndTheOldArchiveStaysOnFailure) {
    testsupport::ScopedTempDir dir;
    // Points the program's settings at the temporary folder, so that the test neither reads nor
    // changes the user's own.
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    DvbChannelData source;
    source.networkType = kDvbNetTerrestrial;
    {
        // The block only fills the source; its store and device are not needed after that.
        std::string conf = dir.file("s.conf");
        Write(conf, "arte;ARTE:506000:B8:T:0:256:257:0:0:1:0:0:0\n");
        ChannelStore scratch(dir.file("scratch.dat").c_str());
        // No archive path is given here, and a plain channel list is imported without one.
        ASSERT_EQ(ImportChannelList(conf.c_str(), kDvbNetTerrestrial, nullptr, &source, &scratch,
                                    AddDevice(&scratch, "x")),
                  S_OK);
    }
    const std::string exported = dir.file("exported.dat");
    ASSERT_TRUE(SaveChannelArchive(exported.c_str(), source));
    const std::string archive = dir.file("DVBT_ChannelList.dat");
    // Something to be replaced: if the import left the archive alone, the comparison below would
    // find this text.
    Write(archive, "old archive");

    ChannelStore store(dir.file("devicemanager.dat").c_str());
    CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner");
    DvbChannelData data;
    ASSERT_EQ(ImportChannelList(exported.c_str(), kDvbNetTerrestrial, archive.c_str(), &data, &store, device),
              S_OK);
    // The archive must equal the exported file byte for byte, so both are read in binary mode.
    std::ifstream a(archive, std::ios::binary), b(exported, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
    // The import also loads what it copied: the transponder, the channel and its favourite mark
    // are all there.
    ASSERT_EQ(data.transponders.size(), 1u);
    EXPECT_EQ(Tree(device), "ARTE/arte[f]");

    // The archive's folder cannot take the copy: the old archive stays, nothing changes.
    const std::string blocked = dir.file("blocked");
    std::filesystem::create_directory(blocked);
    const std::string kept = blocked + "/DVBT_ChannelList.dat";
    Write(kept, "old archive");
    // A directory of this name cannot be opened as a file, so the copy fails before the archive
    // itself is touched.
    std::filesystem::create_directory(kept + ".new"); // the copy's place is taken
    EXPECT_EQ(ImportChannelList(exported.c_str(), kDvbNetTerrestrial, kept.c_str(), &data, &store, device),
              E_FAIL);
    // Shows that the copy is written beside the archive first; writing straight into it would have
    // lost the old text.
    std::ifstream k(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(k), {}), "old archive");
    // The channels of the import before must survive as well, so the device still works with what
    // it had.
    EXPECT_EQ(Tree(device), "ARTE/arte[f]");
}

// dvb-format-convert turns a DVBV5 list of the fixture muxes' services into VDR lines; the
// import gives transponders whose tuning, PIDs and service ids are the DVBV5 list's.
TEST(TransponderLists, AChannelsConfOfDvbFormatConvertImportsAsItsDvbv5List) {
    if (!std::filesystem::exists("/usr/bin/dvb-format-convert"))
        GTEST_SKIP() << "dvb-format-convert (dvb-tools) is not installed";
    testsupport::ScopedTempDir dir;
    const std::string tool = testsupport::SystemPython() + " " + TELEVISION_TESTS + "/dvb_folder.py ";
    // The script fills the folder, including the channels.conf that is imported below.
    ASSERT_EQ(testsupport::RunCommand(tool + "make '" + dir.str() + "'"), 0);
    std::string dvbv5;
    // Prints one line for each service: frequency divided by 1000, service id, video PID or 0 when
    // there is none, the first audio PID and the name. The form must match the text built from the
    // import further down.
    ASSERT_EQ(testsupport::RunCommand(
                  tool + "dvbv5 '" + dir.str() + "' | " + testsupport::SystemPython() +
                      " -c \"import json,sys\nfor c in json.load(sys.stdin):\n"
                      " print(int(c['FREQUENCY'])//1000, c['SERVICE_ID'], c.get('VIDEO_PID','0'), "
                      "c['AUDIO_PID'].split()[0], c['name'])\"",
                  &dvbv5),
              0);
    // Two empty lists would compare as equal, so an empty result has to fail here.
    ASSERT_FALSE(dvbv5.empty());
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    CHANNEL_LIST_ENTRY* device = AddDevice(&store, "Tuner");
    DvbChannelData data;
    ASSERT_EQ(ImportChannelList(dir.file("channels.conf").c_str(), kDvbNetTerrestrial,
                                dir.file("a.dat").c_str(), &data, &store, device),
              S_OK);
    std::string got;
    // Walks transponder by transponder, so the comparison also needs the services in the same
    // order as in the DVBV5 list.
    for (const auto& t : data.transponders) {
        // QAM/16, 8 MHz, 2/3, no low-priority rate, 8K, 1/4, no hierarchy.
        EXPECT_EQ(t->tuning.value[1], kDvbNetTerrestrial);
        // The same index and value that M16 gives in the parameter table above.
        EXPECT_EQ(t->tuning.value[5], 1);
        EXPECT_EQ(t->tuning.value[14], 3);
        EXPECT_EQ(t->tuning.value[4], 2);
        EXPECT_EQ(t->tuning.value[7], 0);
        EXPECT_EQ(t->tuning.value[17], 2);
        EXPECT_EQ(t->tuning.value[15], 4);
        EXPECT_EQ(t->tuning.value[16], 0);
        for (const auto& p : t->programs)
            got += std::to_string(t->tuning.value[2]) + " " + std::to_string(p->serviceId) + " " +
                   std::to_string(p->videoPid) + " " + std::to_string(p->audioPid) + " " +
                   static_cast<const char*>(p->name) + "\n";
    }
    // One comparison covers frequency, ids, PIDs and names; a service that is missing, extra or
    // out of place shows up as well.
    EXPECT_EQ(got, dvbv5);
}
