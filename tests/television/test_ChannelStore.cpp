// The channel store: its file beside the python RIFF walker of its table
// (tests/television/store_file.py), devices and their settings records, adding, removing and
// switching channels, service keys, and files with bad links.
#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"
#include "television/ChannelStore.h"
#include "television/ChannelStoreRegistration.h"
#include "television/DvbTypes.h"

#include "TestSupport.h"
#include "frames/bm_cdib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kStoreTool = std::string(TELEVISION_TESTS) + "/store_file.py";

// Serves as a controller by its address alone. The tests keep it on the stack, so AddRef and
// Release count nothing and delete nothing.
struct FakeController : IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

TSettings Device(const char* driver, const char* description) {
    // Zeroed first, so fields not set here start empty; the device number, for one, comes from
    // RegisterDevice. snprintf cuts text that is too long and still ends it with a zero.
    TSettings s{};
    std::snprintf(s.videoDriver, sizeof s.videoDriver, "%s", driver);
    std::snprintf(s.deviceDescription, sizeof s.deviceDescription, "%s", description);
    return s;
}

CHANNEL_LIST_ENTRY* Entry(int kind, const char* name, uint32_t number = 0, uint32_t flags = 0) {
    // On the heap, because the store takes the entry over when AddEntry keeps it. Otherwise the
    // caller still owns it.
    auto* e = new CHANNEL_LIST_ENTRY;
    e->kind = kind;
    e->number = number;
    e->flags = flags;
    std::snprintf(e->name, sizeof e->name, "%s", name);
    return e;
}

// Appends and links below parent (after its last child).
CHANNEL_LIST_ENTRY* Add(ChannelStore& store, CHANNEL_LIST_ENTRY* e, CHANNEL_LIST_ENTRY* parent) {
    // AddEntry returns the entry itself if it was kept, or an equal one that is already there. In
    // the second case the new entry is not needed, so it is deleted and the tree stays as it is.
    CHANNEL_LIST_ENTRY* kept = store.AddEntry(e, parent, 0);
    if (kept != e) {
        delete e;
        return kept;
    }
    e->parent = parent;
    if (parent) {
        // AddEntry puts the entry into the store; the tree links are set here. The double pointer
        // names the slot to fill, firstChild of an empty parent or next of the last child, so
        // neither needs code of its own. For a first child, last stays null and so does prev.
        CHANNEL_LIST_ENTRY** link = &parent->firstChild;
        CHANNEL_LIST_ENTRY* last = nullptr;
        while (*link) {
            last = *link;
            link = &(*link)->next;
        }
        *link = e;
        e->prev = last;
    }
    return e;
}

std::string ReadWithPython(const std::string& path) {
    std::string json;
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kStoreTool + " read '" + path + "'",
                                      &json),
              0);
    return json;
}

} // namespace

TEST(ChannelStore, AFirstStartHasThePlaceholderAndTheFirstDeviceIsNumberOne) {
    testsupport::ScopedTempDir dir;
    // The file does not exist yet, so the store makes one placeholder record at index 0. The first
    // real device then lands at index 1, with number 1 and ChannelList1.dat.
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    ASSERT_EQ(store.Settings().size(), 1u);
    EXPECT_STREQ(store.Settings()[0].videoDriver, "dummy");
    EXPECT_EQ(static_cast<uint32_t>(store.Settings()[0].flags), 0xFFFF0000u);
    FakeController a, b;
    ASSERT_EQ(store.RegisterDevice(&a, Device("v4l2", "Camera"), "Camera"), S_OK);
    ASSERT_EQ(store.Settings().size(), 2u);
    EXPECT_EQ(DeviceNumberOf(store.Settings()[1]), 1);
    EXPECT_NE(std::strstr(ChannelListFileOf(store.Settings()[1]), "ChannelList1.dat"), nullptr);
    // The description differs, so this is a new device with a record of its own, but its display
    // name is taken and gets a suffix.
    ASSERT_EQ(store.RegisterDevice(&b, Device("v4l2", "Other camera"), "Camera"), S_OK);
    EXPECT_STREQ(store.GetCurrentDeviceEntry()->name, "Camera (2)");
    EXPECT_EQ(store.GetCurrentController(), &b);
    // A device entry's payload holds its controller while the device is registered, and 0
    // otherwise. Registering b has to clear the old payload too, or the search for a below would
    // still find the first entry.
    EXPECT_EQ(store.EntryAt(0)->payload, 0u) << "the earlier device lost its controller";
    EXPECT_EQ(store.FindDeviceEntryByController(&a), nullptr);
    // The first device again: its record is found, no third one is made.
    ASSERT_EQ(store.RegisterDevice(&a, Device("v4l2", "Camera"), "Camera"), S_OK);
    // Placeholder, "Camera" and "Other camera" make three. The controller of the first was cleared
    // above, so its record is matched by the settings passed in.
    EXPECT_EQ(store.Settings().size(), 3u);
    EXPECT_EQ(store.GetCurrentController(), &a);
}

TEST(ChannelStore, TheFileReadsBackInThePythonWalkerAndInTheStore) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("devicemanager.dat");
    FakeController dvb, analog;
    {
        // A block of its own, so that the first store is gone before the file is read back.
        // Entries are indexed in the order of adding: 0 Tuner, 1 S-VHS 1, 2 Sat, 3 Movanto, 4 Un,
        // 5 Deux.
        ChannelStore store(file.c_str());
        store.RegisterDevice(&analog, Device("v4l2", "Tuner"), "Tuner");
        CHANNEL_LIST_ENTRY* tuner = store.GetCurrentDeviceEntry();
        Add(store, Entry(kEntryChannel, "S-VHS 1", 10002, kEntrySVideo), tuner);
        store.RegisterDevice(&dvb, Device("bda", "Sat"), "Sat");
        CHANNEL_LIST_ENTRY* sat = store.GetCurrentDeviceEntry();
        CHANNEL_LIST_ENTRY* group = Add(store, Entry(kEntryGroup, "Movanto"), sat);
        Add(store, Entry(kEntryChannel, "Un", DvbChannelId(0, 0), kEntryCurrent), group);
        CHANNEL_LIST_ENTRY* two =
            Add(store, Entry(kEntryChannel, "Deux", (1u << 16) | 3u, kEntryRadio), group);
        two->payload = 0x12345678;
        ASSERT_EQ(store.SaveChannelMap(), 0);
    }
    // Links in the file are entry indexes, with -1 for none: "Deux" has "Un" (4) as prev and
    // "Movanto" (3) as parent. Its number (1 << 16) | 3 reads 65539 and its payload 0x12345678
    // reads 305419896. The test sets no logo kind; the 2 of this radio channel comes from the
    // store.
    const std::string json = ReadWithPython(file);
    for (const char* piece :
         {"\"version\": 1",
          "\"name\": \"Deux\", \"firstChild\": -1, \"prev\": 4, \"next\": -1, \"parent\": 3, "
          "\"payload\": 305419896",
          "\"kind\": 2, \"flags\": 0, \"logoKind\": 0, \"name\": \"Sat\", \"firstChild\": 3",
          "\"number\": 65539, \"kind\": 4, \"flags\": 524288, \"logoKind\": 2", "\"VideoDriver\": \"dummy\"",
          "\"deviceNumber\": 2, \"VideoDriver\": \"bda\""})
        EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
    EXPECT_EQ(json.find("\"payload\": 1"), std::string::npos) << "devices store no controller";

    ChannelStore again(file.c_str());
    ASSERT_EQ(again.EntryCount(), 6);
    // The name went in as "S-VHS 1": the store renames this input.
    EXPECT_STREQ(again.EntryAt(1)->name, "S-Video 1");
    CHANNEL_LIST_ENTRY* sat = again.EntryAt(2);
    EXPECT_STREQ(sat->firstChild->name, "Movanto");
    // The pointers are rebuilt from the stored indexes, so comparing addresses checks the links
    // themselves and not just the names.
    EXPECT_EQ(sat->firstChild->firstChild->next, again.EntryAt(5));
    EXPECT_EQ(again.EntryAt(5)->payload, 0x12345678u);
    // Nothing was selected in this store. The current channel is found again by the kEntryCurrent
    // flag saved with "Un".
    EXPECT_STREQ(again.Current()->name, "Un");
    EXPECT_EQ(again.Settings().size(), 3u);
    EXPECT_EQ(again.FindDeviceEntry(2), sat);
}

TEST(ChannelStore, DuplicatesAreFoundButFavouriteCopiesAreNot) {
    testsupport::ScopedTempDir dir;
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    FakeController c;
    store.RegisterDevice(&c, Device("bda", "Sat"), "Sat");
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    CHANNEL_LIST_ENTRY* one = Add(store, Entry(kEntryChannel, "Un", 1), device);
    // Same kind, name, number and parent: the first entry comes back and Add deletes the new one.
    // Below, entries with the favourite flag are kept although name and number repeat, and a
    // different number alone is enough for a new entry.
    EXPECT_EQ(Add(store, Entry(kEntryChannel, "Un", 1), device), one);
    CHANNEL_LIST_ENTRY* folder = Add(store, Entry(kEntryFavourites, "Favoris", 0, kEntryFavourite), device);
    CHANNEL_LIST_ENTRY* copy = Add(store, Entry(kEntryChannel, "Un", 1, kEntryFavourite), folder);
    EXPECT_NE(copy, one);
    EXPECT_NE(Add(store, Entry(kEntryFavourites, "Favoris", 0, kEntryFavourite), device), folder);
    EXPECT_NE(Add(store, Entry(kEntryChannel, "Un", 2), device), one);
    CHANNEL_LIST_ENTRY* named = Entry(kEntryChannel, "", 9);
    // Calls AddEntry directly, since the helper passes 0 as third argument. An empty name is
    // replaced by a generated one, which ends in 2 for the argument 1.
    EXPECT_EQ(store.AddEntry(named, device, 1), named);
    EXPECT_STREQ(named->name, "Émetteur 2");
}

TEST(ChannelStore, ServiceKeysNameTheDevicePositionAndTheNumber) {
    testsupport::ScopedTempDir dir;
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    FakeController a, b;
    store.RegisterDevice(&a, Device("bda", "One"), "One");
    store.RegisterDevice(&b, Device("bda", "Two"), "Two");
    CHANNEL_LIST_ENTRY* channel =
        Add(store, Entry(kEntryChannel, "Trois", 0x1234567), store.GetCurrentDeviceEntry());
    // The key has the device's position in its top byte and the low 24 bits of the number below
    // it: position 2 and 0x1234567 & 0xFFFFFF = 0x234567 give 0x02234567. The number's upper bits
    // are lost, so the search has to compare the low 24 bits as well.
    const uint32_t key = store.GetServiceKey(channel);
    EXPECT_EQ(key, 0x02234567u);
    EXPECT_EQ(store.FindDvbService(key, 0), channel);
    // The flags must agree as well as the key: "Trois" is no radio channel, so a search for one
    // must not return it.
    EXPECT_EQ(store.FindDvbService(key, kEntryRadio), nullptr);
    EXPECT_EQ(store.FindDvbService(0x01234567u, 0), nullptr);
    // The device part is not simply the top byte with its sign: 0xFD gives -3, yet 0xFE gives 254
    // and not -2.
    struct Case {
        uint32_t key;
        int16_t device;
    } cases[] = {{0xFD000001u, -3}, {0x02000000u, 2}, {0xFE123456u, 0xFE}};
    for (const Case& c : cases)
        EXPECT_EQ(ChannelStore::KeyDevicePart(c.key), c.device);
    EXPECT_EQ(ChannelStore::KeyNumberPart(0xFDABCDEFu), 0xABCDEFu);
    CHANNEL_LIST_ENTRY outside;
    EXPECT_EQ(store.GetServiceKey(&outside), 0u);
}

TEST(ChannelStore, RemovingTakesTheSubtreeButNeverAnInput) {
    testsupport::ScopedTempDir dir;
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    FakeController c;
    store.RegisterDevice(&c, Device("bda", "Sat"), "Sat");
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    CHANNEL_LIST_ENTRY* input = Add(store, Entry(kEntryChannel, "Composite", 10012, kEntryComposite), device);
    CHANNEL_LIST_ENTRY* group = Add(store, Entry(kEntryGroup, "Bouquet"), device);
    Add(store, Entry(kEntryChannel, "A", 1, kEntryCurrent), group);
    Add(store, Entry(kEntryChannel, "B", 2), group);
    // The entries were linked by hand, so the store first has to look for the kEntryCurrent flag
    // on "A". Without a current entry here, the null check after the removal would prove nothing.
    store.UpdateCurrentEntry();
    ASSERT_NE(store.Current(), nullptr);
    EXPECT_EQ(store.RemoveEntry(input), E_FAIL);
    EXPECT_EQ(store.RemoveEntry(nullptr), E_FAIL);
    // Device, input, group, "A" and "B" make 5, so the refused removals changed nothing. Removing
    // the group takes it and its two children, which leaves 2.
    EXPECT_EQ(store.EntryCount(), 5);
    EXPECT_EQ(store.RemoveEntry(group), S_OK);
    EXPECT_EQ(store.EntryCount(), 2);
    EXPECT_EQ(store.Current(), nullptr);
    // The group was the input's next sibling, so its removal has to mend this link, which would
    // otherwise point to an entry that is gone.
    EXPECT_EQ(input->next, nullptr);
    EXPECT_EQ(device->firstChild, input);
}

TEST(ChannelStore, ChannelsSwitchUpAndDownThroughTheController) {
    testsupport::ScopedTempDir dir;
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    FakeController c;
    std::vector<std::string> tuned, shown;
    // The first hook tunes and can refuse with a failure code, the second shows the name. Both
    // record what they get, so the order and number of calls can be compared at the end.
    store.SetHooks({[&](IUnknown* controller, CHANNEL_LIST_ENTRY* e) {
                        EXPECT_EQ(controller, &c);
                        tuned.emplace_back(e->name);
                        return S_OK;
                    },
                    [&](const char* name) { shown.emplace_back(name); }});
    EXPECT_EQ(store.SelectNextChannel(), E_FAIL) << "no current channel";
    store.RegisterDevice(&c, Device("bda", "Sat"), "Sat");
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    CHANNEL_LIST_ENTRY* a = Add(store, Entry(kEntryChannel, "A", 1), device);
    Add(store, Entry(kEntryChannel, "B", 2), device);
    Add(store, Entry(kEntryChannel, "C", 3), device);
    ASSERT_EQ(store.SelectChannel(a, true), S_OK);
    ASSERT_EQ(store.SelectNextChannel(), S_OK);
    ASSERT_EQ(store.SelectNextChannel(), S_OK);
    ASSERT_EQ(store.SelectNextChannel(), S_OK); // wraps to the first
    ASSERT_EQ(store.SelectPreviousChannel(), S_OK);
    // "A" comes from SelectChannel, "B" and "C" from stepping on, "A" from the wrap at the end,
    // and the last "C" from stepping back over the start of the list.
    EXPECT_EQ(tuned, (std::vector<std::string>{"A", "B", "C", "A", "C"}));
    EXPECT_EQ(shown, tuned);
    EXPECT_STREQ(store.Current()->name, "C");
    EXPECT_STREQ(store.Previous()->name, "A");
    // The flag has to move with the selection. It is what a saved file tells the current channel
    // by, so five switches must leave exactly one entry flagged.
    int flagged = 0;
    for (int i = 0; i < store.EntryCount(); ++i)
        flagged += (store.EntryAt(i)->flags & kEntryCurrent) ? 1 : 0;
    EXPECT_EQ(flagged, 1);
    // A failing tuner keeps the channel.
    store.SetHooks({[](IUnknown*, CHANNEL_LIST_ENTRY*) { return E_FAIL; }, nullptr});
    // The hook's error is passed on and the selection stays. The display hook is empty now, which
    // must do no harm when there is no new channel to show.
    EXPECT_EQ(store.SelectNextChannel(), E_FAIL);
    EXPECT_STREQ(store.Current()->name, "C");
}

TEST(ChannelStore, FilesWithBadLinksAndSizesLoadWhatHolds) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("devicemanager.dat");
    // Takes links as plain indexes, so that the file can hold links that leave the array or run in
    // a circle.
    auto entry = [](int kind, const char* name, int child, int prev, int next, int parent) {
        return std::string("{\"settingsIndex\": ") + (kind == 2 ? "1" : "0") +
               ", \"number\": 7, \"kind\": " + std::to_string(kind) +
               ", \"flags\": 0, \"logoKind\": 0, \"name\": \"" + name +
               "\", \"firstChild\": " + std::to_string(child) + ", \"prev\": " + std::to_string(prev) +
               ", \"next\": " + std::to_string(next) + ", \"parent\": " + std::to_string(parent) +
               ", \"payload\": 0}";
    };
    const std::string device = "{\"deviceNumber\": 1, \"VideoDriver\": \"bda\", \"AudioDriver\": \"\", "
                               "\"DeviceDescription\": \"Sat\", \"TVInputLine\": \"\", \"FLAGS\": 0, "
                               "\"channelListFile\": \"\"}";
    // 0 device, 1 channel whose next is 2, 2 channel whose next is 1 (a loop), 3 a channel with
    // links out of the array, 4 a group that is its own parent.
    const std::string json = "{\"version\": 1, \"entries\": [" + entry(2, "Sat", 1, -1, -1, -1) + ", " +
                             entry(4, "Un", -1, -1, 2, 0) + ", " + entry(4, "Deux", -1, 1, 1, 0) + ", " +
                             entry(4, "Trois", 99, -7, 500, 0) + ", " + entry(3, "Boucle", 4, -1, -1, 4) +
                             "], \"devices\": [" + device + "]}";
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + kStoreTool + " write '" + file +
                                      "' '" + json + "'"),
              0);
    {
        ChannelStore store(file.c_str());
        ASSERT_EQ(store.EntryCount(), 5);
        // Entry 1 may point to 2, but 2 back to 1 would make a walk over the siblings endless, so
        // the second link is the one dropped. The indexes 99, -7 and 500 lie outside 0 to 4 and
        // become null, as do the links of entry 4 to itself.
        EXPECT_EQ(store.EntryAt(1)->next, store.EntryAt(2));
        EXPECT_EQ(store.EntryAt(2)->next, nullptr) << "the loop is cut";
        EXPECT_EQ(store.EntryAt(3)->firstChild, nullptr);
        EXPECT_EQ(store.EntryAt(3)->prev, nullptr);
        EXPECT_EQ(store.EntryAt(3)->next, nullptr);
        EXPECT_EQ(store.EntryAt(4)->parent, nullptr);
        EXPECT_EQ(store.EntryAt(4)->firstChild, nullptr);
        EXPECT_EQ(store.GetDeviceOf(store.EntryAt(2)), store.EntryAt(0));
    }
    // Cut files and sizes past the end: what holds loads, an empty record keeps its place.
    std::string bytes = testsupport::ReadFileText(file);
    // The entry count sits at bytes 26 to 29 and the first entry's chunk takes 332 bytes from 30
    // on, so the second starts at 362. The cut at 30 + 332 + 100 = 462 falls inside it. The false
    // count is 0x7FFFFFFF, low byte first. A damaged list gives no entries, while a renamed chunk
    // costs just its own entry.
    struct Case {
        const char* what;
        std::string data;
        int entries;
    } cases[] = {
        {"the channel list cut inside its second entry", bytes.substr(0, 30 + 332 + 100), 0},
        {"a count beyond the list",
         bytes.substr(0, 26) + std::string("\xff\xff\xff\x7f", 4) + bytes.substr(30), 0},
        {"a header size past the end", std::string("RIFF\xff\xff\xff\xff", 8) + bytes.substr(8), 0},
        {"the second entry's chunk renamed", bytes.substr(0, 362) + "JUNK" + bytes.substr(366), 5},
    };
    for (const Case& c : cases) {
        testsupport::WriteFileText(file, c.data);
        ChannelStore store(file.c_str());
        EXPECT_EQ(store.EntryCount(), c.entries) << c.what;
        if (c.entries == 5) {
            // The entry that cannot be read stays as an empty one. Links are indexes, so leaving
            // it out would move "Deux" from 2 to 1 and lead links to the wrong entries.
            EXPECT_EQ(store.EntryAt(1)->kind, kEntryEmpty) << c.what;
            EXPECT_STREQ(store.EntryAt(2)->name, "Deux") << c.what;
        }
        EXPECT_FALSE(store.Settings().empty()) << c.what;
    }
}

TEST(ChannelStore, SortingPutsTelevisionFirstAndNamesInOrder) {
    testsupport::ScopedTempDir dir;
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    FakeController c;
    store.RegisterDevice(&c, Device("bda", "Sat"), "Sat");
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    Add(store, Entry(kEntryChannel, "delta", 1, kEntryRadio), device);
    Add(store, Entry(kEntryChannel, "Charlie", 2), device);
    Add(store, Entry(kEntryChannel, "alpha", 3, kEntryRadio), device);
    Add(store, Entry(kEntryChannel, "bravo", 4), device);
    struct Case {
        int mode;
        const char* order;
    } cases[] = {{1, "alpha bravo Charlie delta "}, {3, "bravo Charlie alpha delta "}};
    for (const Case& k : cases) {
        // Mode 1 orders by name and ignores case; a plain byte comparison would put "Charlie"
        // before "alpha". Mode 3 puts entries without kEntryRadio first and orders each part by
        // name. "delta" is the first child at the start, so the sort must leave device->firstChild
        // at the new head, where the walk below begins.
        SortChannelSiblings(device->firstChild, k.mode);
        std::string order;
        for (CHANNEL_LIST_ENTRY* e = device->firstChild; e; e = e->next)
            order += std::string(e->name) + " ";
        EXPECT_EQ(order, k.order) << k.mode;
    }
    CString line = "Name:12:rest", field;
    ASSERT_TRUE(TakeColonField(&line, &field));
    EXPECT_STREQ(field, "Name");
    EXPECT_STREQ(line, "12:rest");
    // Text without a colon is used up while the field stays empty, and the call still returns
    // true. The empty line that results gives false, which can end a loop over the fields.
    line = "plain";
    ASSERT_TRUE(TakeColonField(&line, &field));
    EXPECT_TRUE(line.IsEmpty() && field.IsEmpty());
    EXPECT_FALSE(TakeColonField(&line, &field));
}

TEST(ChannelStore, TheCaptureEnginesStationsLiveInTheStoreFile) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("devicemanager.dat");
    // A controller without its device: an unnamed device.
    auto* controller = new CDirectShowController("Tuner", nullptr, nullptr);
    {
        IWOXChannelStore* store = CreateStoreOfChannels(file.c_str());
        // The controller is registered before it is given stations, since these are to land in the
        // store that knows it.
        ASSERT_EQ(store->RegisterDevice(controller), S_OK);
        ASSERT_EQ(controller->AddScannedChannel(7, 0), S_OK);
        ASSERT_EQ(controller->AddScannedChannel(9, 0), S_OK);
        AnalogChannelEntry* group = store->FindDeviceGroup(static_cast<IWOXTuner*>(controller));
        ASSERT_NE(group, nullptr);
        ASSERT_NE(group->firstChild, nullptr);
        // Written straight into the entry. The file keeps the frequency as the entry's payload,
        // which is why 503250000 is searched for there and again in the second store.
        group->firstChild->frequency = 503250000; // fine-tuned
        // Takes out station 9, the second child, so station 7 has -1 for both prev and next in the
        // file.
        EXPECT_EQ(store->RemoveEntry(group->firstChild->next), S_OK);
        EXPECT_EQ(store->SaveChannelMap(), S_OK);
        const std::string json = ReadWithPython(file);
        for (const char* piece :
             {"\"kind\": 2, \"flags\": 0, \"logoKind\": 0, \"name\": \"\", \"firstChild\": 1",
              "\"number\": 7, \"kind\": 4, \"flags\": 0, \"logoKind\": 1, \"name\": \"Émetteur 2\", "
              "\"firstChild\": -1, \"prev\": -1, \"next\": -1, \"parent\": 0, \"payload\": 503250000"})
            EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
        EXPECT_EQ(json.find("\"number\": 9"), std::string::npos);
        store->Release();
    }
    // A second store on the same file has to recognise the device when the controller registers
    // again, and give back its station with name and frequency.
    IWOXChannelStore* again = CreateStoreOfChannels(file.c_str());
    ASSERT_EQ(again->RegisterDevice(controller), S_OK);
    AnalogChannelEntry* group = again->FindDeviceGroup(static_cast<IWOXTuner*>(controller));
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->firstChild, nullptr);
    EXPECT_STREQ(group->firstChild->name, "Émetteur 2");
    EXPECT_EQ(group->firstChild->frequency, 503250000u);
    again->Release();
    controller->Release();
}

// The logo picture's grid (a BMP made by PIL) gives the default pictures and the logos by the
// keys of logo.ini; channels find theirs by name, or by the longest logo name theirs holds.
TEST(ChannelStore, LogosAreCutFromTheGridAndFoundByName) {
    testsupport::ScopedTempDir dir;
    // 3 columns of 4 logos of 10x8, the last column with 2; cell (c, r) is coloured (c*60, r*50, 7).
    ASSERT_EQ(
        testsupport::RunCommand(testsupport::SystemPython() +
                                " -c \"from PIL import Image; im = Image.new('RGB', (30, 32)); "
                                "[im.putpixel((x, y), ((x // 10) * 60, (y // 8) * 50, 7)) for x in range(30) "
                                "for y in range(32)]; im.save('" +
                                dir.file("dvblogo.bmp") + "')\""),
        0);
    // The four digits of a key are column and row: 0100 is column 1, row 0, coloured 60,0,7. 0000
    // and 0001 give the default television and radio pictures and are not listed as logos. -1
    // marks a cell without a logo. LastLine=2 leaves rows 0 and 1 in the last column, so 0203 is
    // dropped.
    testsupport::WriteFileText(dir.file("logo.ini"),
                               "[Base]\nCountX=3\nCountY=4\nLastLine=2\nDimX=10\nDimY=8\n"
                               "ChannelID0000=1\nChannelID0001=2\n"
                               "ChannelID0100=101\nChannelID0100sz=Arte\n"
                               "ChannelID0101=102\nChannelID0101sz=France 2\n"
                               "ChannelID0102=103\nChannelID0102sz=France\n"
                               "ChannelID0103=-1\n"
                               "ChannelID0201=104\nChannelID0201sz=TV5\n"
                               "ChannelID0203=105\nChannelID0203sz=Past the last line\n");
    ChannelStore store(dir.file("devicemanager.dat").c_str());
    FakeController c;
    store.RegisterDevice(&c, Device("bda", "Sat"), "Sat");
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    // Added before LoadLogos, which must also give logos to channels already in the store. The
    // channels of the cases below are added after it.
    CHANNEL_LIST_ENTRY* arte = Add(store, Entry(kEntryChannel, "ARTE", 1), device);
    store.LoadLogos(dir.str().c_str());
    std::vector<int> numbers;
    for (const DVB_LOGO& l : store.Logos())
        numbers.push_back(l.number);
    EXPECT_EQ(numbers, (std::vector<int>{101, 102, 103, 104}));
    EXPECT_EQ(arte->logoKind, 101) << "names match ignoring case";
    auto colour = [](CDIB* picture) {
        if (!picture)
            return std::string("none");
        // Pixels lie as blue, green, red, so the bytes are read backwards. A DIB's height is
        // negative when its rows run from the top, hence the abs. The cells are plain, so a pixel
        // inside the picture is enough to tell which one was cut.
        const BYTE* p = picture->GetPixelAddress(2, 2);
        return std::to_string(picture->GetWidth()) + "x" + std::to_string(std::abs(picture->GetHeight())) +
               " " + std::to_string(p[2]) + "," + std::to_string(p[1]) + "," + std::to_string(p[0]);
    };
    // "FRANCE 2 HD" holds both "France 2" and "France", and the longer one wins; "France Info"
    // holds just the latter. Names without a match fall back to the television or radio picture by
    // their flag, while "tv5" gets its logo despite the radio flag.
    struct Case {
        const char* name;
        uint32_t flags;
        const char* picture;
    } cases[] = {
        {"Arte", 0, "10x8 60,0,7"},
        {"FRANCE 2 HD", 0, "10x8 60,50,7"}, // the longest name it holds
        {"France Info", 0, "10x8 60,100,7"},
        {"Unknown", 0, "10x8 0,0,7"}, // the television picture
        {"Radio X", kEntryRadio, "10x8 0,50,7"},
        {"tv5", kEntryRadio, "10x8 120,50,7"},
    };
    for (const Case& k : cases) {
        // The number grows with the entry count, starting at 100 + 2 = 102, so AddEntry does not
        // take a case for a channel added before.
        CHANNEL_LIST_ENTRY* e =
            Add(store, Entry(kEntryChannel, k.name, 100 + static_cast<uint32_t>(store.EntryCount()), k.flags),
                device);
        EXPECT_EQ(colour(store.GetChannelLogo(e)), k.picture) << k.name;
    }
}
