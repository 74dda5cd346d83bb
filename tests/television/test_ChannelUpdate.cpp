// Channel update files: the records the program writes read back by the python walker of the
// file's table (tests/television/update_file.py), files the walker writes applied to a device's
// channels, and the files that must apply nothing (magic, version, cut records, lying counts).
#include "television/ChannelUpdate.h"

#include "television/ChannelStore.h"
#include "television/TransponderLists.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kTool = std::string(TELEVISION_TESTS) + "/update_file.py";

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the caller goes on to read it. Binary mode keeps each '\n' a single byte on every platform.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs one line of Python with the walker imported as u and returns what it printed. The code sits
// inside double quotes on the command line, so it must quote its own strings with single quotes;
// args are pasted in as they are, so callers quote their paths. A failing run marks the test as
// failed but does not stop it, and the output so far is still returned.
std::string Python(const std::string& code, const std::string& args) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() +
                                          " -c \"import json,sys; sys.path.insert(0, '" + TELEVISION_TESTS +
                                          "'); import update_file as u; " + code + "\" " + args,
                                      &out),
              0)
        << code;
    // print ends its output with a newline, which would upset the exact comparisons.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Callers must go on with the returned pointer: it is the entry the store holds, and the one
// allocated here may be gone by then. A kept entry is left to the store and not deleted by the
// test.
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

std::string Tree(const CHANNEL_LIST_ENTRY* device) {
    std::string out;
    for (const CHANNEL_LIST_ENTRY* g = device->firstChild; g; g = g->next)
        for (const CHANNEL_LIST_ENTRY* c = g->firstChild; c; c = c->next)
            out += (out.empty() ? "" : "|") + std::string(g->name) + "/" + c->name + "@" +
                   std::to_string(c->number >> 16) + "." + std::to_string(c->number & 0xFFFF);
    return out;
}

// Finds a channel by exact name across the groups; the first match wins. The result is null for an
// unknown name, and the tests hand it straight to the writer, so they must ask for names their
// list really holds.
CHANNEL_LIST_ENTRY* Channel(const CHANNEL_LIST_ENTRY* device, const char* name) {
    for (CHANNEL_LIST_ENTRY* g = device->firstChild; g; g = g->next)
        for (CHANNEL_LIST_ENTRY* c = g->firstChild; c; c = c->next)
            if (std::string(c->name) == name)
                return c;
    return nullptr;
}

const char kChannels[] = "arte;ARTE:506000:B8:T:0:256:257:0:0:1:0:0:0\n"
                         "Radio;ARTE:506000:B8:T:0:0:258:0:0:2:0:0:0\n"
                         "Drei;Regional:522000:B8:T:0:300:301:0:0:3:0:0:0\n";

// A tuner with its own store and imported channels. It writes list.conf into the folder it is
// given, so the folder must exist, and two devices need two folders to stay apart.
struct Device {
    explicit Device(const std::string& folder, const char* conf)
        : store((folder + "/devicemanager.dat").c_str()), device(AddDevice(&store, "Tuner")) {
        data.networkType = kDvbNetTerrestrial;
        Write(folder + "/list.conf", conf);
        EXPECT_EQ(ImportChannelList((folder + "/list.conf").c_str(), kDvbNetTerrestrial, nullptr, &data,
                                    &store, device),
                  S_OK);
    }
    // The store must be declared before device: members are initialised in this order, and
    // AddDevice already uses the store. data is complete by the time the constructor body fills
    // it.
    ChannelStore store;
    CHANNEL_LIST_ENTRY* device;
    DvbChannelData data;
};

} // namespace

TEST(ChannelUpdate, RecordsWrittenAreReadByTheWalkerAndApplyElsewhere) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    Device here(dir.file("a"), kChannels);
    // The new state of the change: arte moved to the second transponder as "arte HD".
    Device moved(dir.file("b"), "arte HD;ARTE HD:522000:B8:T:0:256:257:0:0:1:0:0:0\n");
    const std::string path = dir.file("ChannelUpdate.dat");
    ChannelUpdateWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    EXPECT_FALSE(ChannelUpdateWriter().Create(path.c_str())); // never over a file
    // The order of these calls is the order of the records: removal 0, addition 1, change 2. The
    // Python code further down picks records 1 and 2 by index.
    writer.RecordRemoved(here.data, Channel(here.device, "Radio"));
    writer.RecordAdded(here.data, Channel(here.device, "Drei"));
    const auto sizeBefore = std::filesystem::file_size(path);
    // The old and new states come from different devices, which is why both calls take the channel
    // data their channel belongs to. The pair ends up as a single record.
    writer.RecordChangeOld(here.data, Channel(here.device, "arte"));
    EXPECT_EQ(std::filesystem::file_size(path), sizeBefore); // a change waits for its new state
    writer.RecordChangeNew(moved.data, Channel(moved.device, "arte HD"));
    EXPECT_GT(std::filesystem::file_size(path), sizeBefore);
    EXPECT_TRUE(writer.Written());
    EXPECT_TRUE(IsChannelUpdateFile(path.c_str()));

    // Each record prints as network:kind:old name:old frequency>new name:new frequency:extra. Kind
    // 2 is the removal, 1 the addition and 4 the change. The side a record does not use reads back
    // as an empty name and frequency 0, as in "Radio:506000>:0".
    EXPECT_EQ(
        Python("d=u.read(sys.argv[1]); print(d['magic'], d['version'], ' '.join('%d:%d:%s:%d>%s:%d:%s' % "
               "(r['network'], r['kind'], r['old']['name'], r['old']['tuning'][1], r['new']['name'], "
               "r['new']['tuning'][1], r['extra']) for r in d['records']))",
               "'" + path + "'"),
        "WOXUpdate 260 3:2:Radio:506000>:0:[] 3:1::0>Drei:522000:[] 3:4:arte:506000>arte HD:522000:[]");

    // Elsewhere: the removal takes Radio, the addition of a channel there already changes
    // nothing, the change moves arte to the other transponder and bouquet.
    std::filesystem::create_directories(dir.file("c"));
    Device there(dir.file("c"), kChannels);
    // The result counts the matching records, not the differences they made: the addition of Drei
    // is one of the 3 although it leaves the channels as they were.
    EXPECT_EQ(
        ApplyChannelUpdateFile(path.c_str(), kDvbNetTerrestrial, &there.data, &there.store, there.device), 3);
    // arte HD gets programme index 1 because Drei already holds 0 on the second transponder. The
    // ARTE group is gone, as both of its channels left it.
    EXPECT_EQ(Tree(there.device), "Regional/Drei@1.0|ARTE HD/arte HD@1.1");
    // Radio's entry has left the order, while arte's keeps its first place and now points to
    // transponder 1, programme 1.
    ASSERT_EQ(there.data.order.size(), 2u);
    EXPECT_EQ(there.data.order[0].transponder, 1);
    EXPECT_EQ(there.data.order[0].program, 1);
    EXPECT_EQ(there.data.transponders[1]->programs[1]->name, "arte HD");
    // Records of another network type are passed over.
    std::filesystem::create_directories(dir.file("d"));
    Device satellite(dir.file("d"), kChannels);
    // 0 means the file was read but held nothing for this network type; a file that cannot be read
    // gives -1.
    EXPECT_EQ(ApplyChannelUpdateFile(path.c_str(), kDvbNetSatellite, &satellite.data, &satellite.store,
                                     satellite.device),
              0);
    EXPECT_EQ(Tree(satellite.device), "ARTE/arte@0.0|ARTE/Radio@0.1|Regional/Drei@1.0");

    // A change on the same transponder updates the stored programme; a scrambled addition
    // extends the transponder list without a channel.
    const std::string second = dir.file("second.dat");
    // Giving the change its old tuning back makes it stay on 506000, so just the name differs. The
    // addition goes to 530000, a frequency the list does not have, and carries three extra bytes
    // to show that they survive the reading.
    Python("d=u.read(sys.argv[1]); r=d['records'][2]; r['new']['tuning']=r['old']['tuning']; "
           "r['new']['name']='arte Neu'; r['new']['provider']='ARTE'; a=d['records'][1]; "
           "a['new']['scrambled']=1; a['new']['tuning'][1]=530000; "
           "a['extra']=[1,2,3]; d['records']=[r,a]; u.write(sys.argv[2], d)",
           "'" + path + "' '" + second + "'");
    std::vector<UPDATECHANNEL_NFO> records;
    ASSERT_EQ(ReadChannelUpdateFile(second.c_str(), &records), S_OK);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].extra, (std::vector<uint8_t>{1, 2, 3}));
    std::filesystem::create_directories(dir.file("e"));
    Device same(dir.file("e"), kChannels);
    // Both records count, including the scrambled one that adds no channel.
    EXPECT_EQ(
        ApplyChannelUpdateFile(second.c_str(), kDvbNetTerrestrial, &same.data, &same.store, same.device), 2);
    EXPECT_EQ(Tree(same.device), "ARTE/arte Neu@0.0|ARTE/Radio@0.1|Regional/Drei@1.0");
    // 506000 and 522000 from the list plus 530000 from the scrambled addition; the order stays at
    // the three channels that can be chosen.
    EXPECT_EQ(same.data.transponders.size(), 3u);
    EXPECT_EQ(same.data.order.size(), 3u);
}

// One device serves all the cases, so a record that slipped through in one of them would also show
// in the trees compared after it.
TEST(ChannelUpdate, FilesThatCannotBeReadWholeApplyNothing) {
    testsupport::ScopedTempDir dir;
    Device here(dir.str(), kChannels);
    const std::string path = dir.file("good.dat");
    ChannelUpdateWriter writer;
    ASSERT_TRUE(writer.Create(path.c_str()));
    writer.RecordRemoved(here.data, Channel(here.device, "Radio"));
    // The code of a case sees o, the path to write, d, the walker's reading of the good file, and
    // b, its raw bytes. Changes to d keep the file well formed apart from the changed value;
    // changes to bytes break its structure. The stream count case first writes a file with one
    // real stream, then overwrites the four count bytes with 0x0FFFFFFF, low byte first.
    struct Case {
        const char* what;
        const char* code; // changes d (the walker's reading) before it is written again, or the bytes b
    } cases[] = {
        {"wrong magic", "d['magic']='WOXUpdatX'; u.write(o, d)"},
        {"version 258", "d['version']=258; u.write(o, d)"},
        {"no records", "d['records']=[]; u.write(o, d)"},
        {"a cut record", "open(o,'wb').write(b[:-1])"},
        {"a stream count beyond the bytes",
         "d['records'][0]['old']['streams']=[[2,3,0,258,2,0]]; u.write(o, d); "
         "x=open(o,'rb').read(); i=len(x)-2-160-21-4; "
         "open(o,'wb').write(x[:i]+bytes([0xFF,0xFF,0xFF,0x0F])+x[i+4:])"},
        {"a text longer than the file",
         "x=bytearray(b); x[156:163]=b'\\xff'*7; open(o,'wb').write(bytes(x))"},
        {"an extra length beyond the bytes", "x=bytearray(b); x[-2]=0xFF; open(o,'wb').write(bytes(x))"},
        {"shorter than the magic", "open(o,'wb').write(b[:5])"},
    };
    for (const Case& c : cases) {
        const std::string bad = dir.file("bad.dat");
        Python(std::string("o=sys.argv[2]; d=u.read(sys.argv[1]); b=open(sys.argv[1],'rb').read(); ") +
                   c.code,
               "'" + path + "' '" + bad + "'");
        // A file without records is refused with -1 as well, unlike a file whose records are all
        // for another network.
        EXPECT_EQ(
            ApplyChannelUpdateFile(bad.c_str(), kDvbNetTerrestrial, &here.data, &here.store, here.device), -1)
            << c.what;
        EXPECT_EQ(Tree(here.device), "ARTE/arte@0.0|ARTE/Radio@0.1|Regional/Drei@1.0") << c.what;
    }
    // The undamaged file still applies to the same device, so the refusals above came from the
    // damage and not from the device or the record.
    EXPECT_EQ(ApplyChannelUpdateFile(path.c_str(), kDvbNetTerrestrial, &here.data, &here.store, here.device),
              1);
    EXPECT_EQ(Tree(here.device), "ARTE/arte@0.0|Regional/Drei@1.0");
    EXPECT_FALSE(IsChannelUpdateFile(dir.file("none.dat").c_str()));
}
