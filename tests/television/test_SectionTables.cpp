// The service-information parser on sections built byte by byte: the section walk and its
// counts, PAT/PMT/SDT/EIT/TOT records and their length rules, CRC_32, descriptors, broadcast
// times and texts.
#include "television/DvbText.h"
#include "television/SectionTables.h"

#include "SectionBuilder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

using namespace sectionbuilder;

// A PAT's section_length counts what follows the length field: five header bytes, four for each
// program and four of CRC. So 13 holds one program and 17 two of the three built here, while 9
// leaves room for none, 10 leaves an odd byte and 8 is less than header and CRC together. Program
// number 0, the network entry, counts as a record like the others.
TEST(SectionTables, PatLengthsDecideItsPrograms) {
    struct Case {
        int sectionLength;
        int result;
        size_t programs;
    } cases[] = {{13, 1, 1}, {17, 1, 2}, {9, 0, 0}, {10, 0, 0}, {8, 0, 0}};
    const Bytes full = Pat({{0, 0x10}, {1, 0x100}, {2, 0x200}});
    for (const Case& c : cases) {
        CProgramAssociationTable t;
        const Bytes s = WithLength(full, c.sectionLength);
        EXPECT_EQ(Parse(t, s), c.result) << c.sectionLength;
        EXPECT_EQ(t.Programs().size(), c.programs) << c.sectionLength;
    }
    // GetNextProgram is a cursor over the stored programs: each call hands out the next pair in
    // PAT order, the network entry included, and the call after the last one answers false. 0x1FFF
    // is the largest value a 13-bit PID can hold and must come back whole.
    CProgramAssociationTable t;
    ASSERT_EQ(Parse(t, Pat({{0, 0x10}, {5, 0x1FFF}})), 1);
    uint16_t number = 0, pid = 0;
    ASSERT_TRUE(t.GetNextProgram(&number, &pid));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(pid, 0x10);
    ASSERT_TRUE(t.GetNextProgram(&number, &pid));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(pid, 0x1FFF);
    EXPECT_FALSE(t.GetNextProgram(&number, &pid));
}

TEST(SectionTables, TheWalkCountsTheSectionsOfItsTable) {
    const Bytes s0 = Pmt(1, 0x100, PmtStream(2, 0x100), 0, 1);
    const Bytes s1 = Pmt(1, 0x100, PmtStream(3, 0x101), 1, 1);
    CProgramAssociationTable both;
    EXPECT_EQ(Parse(both, Cat({s0, s1})), 1);
    EXPECT_EQ(both.ProgramMaps().size(), 2u);

    // The result tells whether the table is complete, not whether something was stored. This
    // section says that section 1 is the last, so section 0 alone answers 0 although its program
    // map is already kept.
    CProgramAssociationTable half;
    EXPECT_EQ(Parse(half, s0), 0);
    EXPECT_EQ(half.ProgramMaps().size(), 1u) << "section 0 stays parsed";

    // A TDT (short syntax, unknown here) stops the walk; a TOT alone gives its result.
    const Bytes tdt = Cat({{0x70, 0x70, 0x05}, DvbTime(1000000000)});
    CProgramAssociationTable t;
    EXPECT_EQ(Parse(t, tdt), 0);
    // A section body longer than the buffer.
    Bytes cut = s0;
    // One byte less in the buffer, while the length field still promises the whole section: the
    // walk must compare the two before it reads the body.
    cut.pop_back();
    EXPECT_EQ(Parse(t, cut), 0);
    EXPECT_EQ(t.ParseSections(nullptr, 10), 0);
}

TEST(SectionTables, SectionsWithABadCrcAreDropped) {
    Bytes pat = Pat({{1, 0x100}});
    // Byte 8 is the first one after the eight-byte section header, the high byte of the program
    // number. The flip turns program 1 into 0x0101, which is still well formed, so the checksum
    // alone can reject it.
    pat[8] ^= 0x01; // the first program number
    CProgramAssociationTable t;
    EXPECT_EQ(Parse(t, pat), 0);
    EXPECT_FALSE(t.HasPat());
    Bytes sdt = Sdt(SdtService(1, 0, ServiceDescriptor("P", "N")));
    // Here the body is untouched and a bit of the CRC itself is wrong, in the section's last byte.
    // The service must be refused just the same.
    sdt[sdt.size() - 1] ^= 0x80;
    EXPECT_EQ(Parse(t, sdt), 0);
    EXPECT_TRUE(t.Services().empty());
}

TEST(SectionTables, ProgramMapsAreTakenOnlyForPidsOfThePat) {
    const Bytes pmt = Pmt(1, 0x100, PmtStream(2, 0x100));
    CProgramAssociationTable t;
    EXPECT_EQ(t.ParseProgramMapSections(pmt.data(), static_cast<int>(pmt.size()), 0x1000), 0) << "no PAT yet";
    ASSERT_EQ(Parse(t, Pat({{1, 0x1000}})), 1);
    EXPECT_EQ(t.ParseProgramMapSections(pmt.data(), static_cast<int>(pmt.size()), 0x1001), 0);
    EXPECT_TRUE(t.ProgramMaps().empty());
    // The PID argument is an int, but just its low 16 bits are compared with the PAT's entries:
    // 0x11000 becomes 0x1000 and matches, while 0x1001 above matches no program.
    EXPECT_EQ(t.ParseProgramMapSections(pmt.data(), static_cast<int>(pmt.size()), 0x11000), 1)
        << "16 bits compared";
    EXPECT_EQ(t.ProgramMaps().size(), 1u);
}

TEST(SectionTables, BrokenLoopsFailAndKeepEarlierRecords) {
    CProgramAssociationTable t;
    ASSERT_EQ(Parse(t, Pmt(1, 0x100, PmtStream(2, 0x100))), 1);
    const Bytes broken[] = {
        // a descriptor that runs past the section
        Pmt(2, 0x100, PmtStream(2, 0x100, {0x52, 9, 1})),
        // an elementary stream loop that does not end four bytes before the end
        Pmt(3, 0x100, Cat({PmtStream(2, 0x100), {0x03, 0xE1}})),
        // an SDT service whose descriptor loop is longer than its section
        Sdt(Cat({Be16(7), {0xFF}, Be16((4 << 13) | 40), ServiceDescriptor("P", "N")})),
        // an EIT event whose descriptors run past the section
        Eit(0x4E, 1, Cat({Be16(1), DvbTime(1000000000), {0, 0, 0}, Be16(0x8020), ShortEvent("A", "")})),
    };
    // All four go through the table that already holds program 1. A section that fails halfway
    // must leave neither its own half-read record nor a gap in the earlier ones, hence one map and
    // no service or event after the loop.
    for (const Bytes& b : broken)
        EXPECT_EQ(Parse(t, b), 0);
    EXPECT_EQ(t.ProgramMaps().size(), 1u);
    EXPECT_TRUE(t.Services().empty());
    EXPECT_TRUE(t.Events().empty());
}

TEST(SectionTables, ProgrammeStreamsComeFromThePmtAndTheSdt) {
    CProgramAssociationTable t;
    // Streams of type 6 are private data, so their descriptors decide: with 0x6A, the AC-3
    // descriptor, PID 0x102 is sound, and without it PID 0x103 gets kind -1 but stays in the list.
    // Descriptor 0x52 carries the component tag, here 7; streams without one report tag 0.
    const Bytes streams = Cat({PmtStream(0x02, 0x100, Descriptor(0x52, {7})), PmtStream(0x03, 0x101),
                               PmtStream(0x06, 0x102, Descriptor(0x6A, {0})), PmtStream(0x06, 0x103),
                               PmtStream(0x81, 0x104, Descriptor(0x6A, {0}))});
    ASSERT_EQ(Parse(t, Pmt(10, 0x100, streams)), 1);
    // The name's literal is split after \x8a because a hex escape takes every hex digit that
    // follows, and the D and e of "Deux" are hex digits.
    ASSERT_EQ(Parse(t, Sdt(SdtService(10, 1,
                                      ServiceDescriptor("\x05T\xfcrk", "Cha\xc3ine\x8a"
                                                                       "Deux")))),
              1);
    DVB_PROGRAM p;
    p.serviceId = 10;
    ASSERT_EQ(t.FillProgramStreams(&p), 1);
    struct Want {
        int kind, type, pid, tag;
    } want[] = {{1, 2, 0x100, 7}, {2, 3, 0x101, 0}, {2, 6, 0x102, 0}, {-1, 6, 0x103, 0}, {2, 0x81, 0x104, 0}};
    ASSERT_EQ(p.streams.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(p.streams[i].kind, want[i].kind) << i;
        EXPECT_EQ(p.streams[i].streamType, want[i].type) << i;
        EXPECT_EQ(p.streams[i].pid, want[i].pid) << i;
        EXPECT_EQ(p.streams[i].componentTag, want[i].tag) << i;
        EXPECT_EQ(p.streams[i].serviceId, 10);
        EXPECT_EQ(p.streams[i].pcrPid, 0x100);
    }
    EXPECT_EQ(p.videoPid, 0x100);
    EXPECT_EQ(p.audioPid, 0x101) << "AC-3 never becomes the default sound";
    EXPECT_EQ(p.scrambled, 1);
    EXPECT_STREQ(p.provider, "Türk");
    EXPECT_STREQ(p.name, "Chaîne Deux");

    // Service 11 is in neither table. Filling it still succeeds, and it empties the record first,
    // so a name from an earlier fill can't survive next to streams that are gone.
    DVB_PROGRAM other;
    other.serviceId = 11;
    other.name = "old";
    ASSERT_EQ(t.FillProgramStreams(&other), 1);
    EXPECT_TRUE(other.name.IsEmpty());
    EXPECT_TRUE(other.streams.empty());
}

TEST(SectionTables, BroadcastTimesAreTheirUtcInstants) {
    // The date is a Modified Julian Date, a count of days: 51544 is 1 January 2000, and 59 days
    // more give 29 February. The time bytes are BCD, so 0x45 means 45 minutes and not 69. Digits
    // out of range are held at the largest valid time, which turns 99:99:99 into 23:59:59.
    struct Case {
        uint16_t mjd;
        uint8_t h, m, s;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {45218, 0x12, 0x45, 0x00, 1982, 9, 6, 12, 45, 0},
        {61409, 0x23, 0x59, 0x59, 2027, 1, 4, 23, 59, 59},
        {51544, 0x00, 0x00, 0x00, 2000, 1, 1, 0, 0, 0},
        {51603, 0x99, 0x99, 0x99, 2000, 2, 29, 23, 59, 59},
    };
    for (const Case& c : cases) {
        CTime t;
        DvbTimeToCTime(&t, c.mjd, c.h, c.m, c.s);
        const time_t v = static_cast<time_t>(t.GetTime());
        struct tm u {};
        // Read back in UTC, so that the time zone of the machine running the test has no effect on
        // the result.
        gmtime_r(&v, &u);
        EXPECT_EQ(u.tm_year + 1900, c.year) << c.mjd;
        EXPECT_EQ(u.tm_mon + 1, c.month) << c.mjd;
        EXPECT_EQ(u.tm_mday, c.day) << c.mjd;
        EXPECT_EQ(u.tm_hour, c.hour) << c.mjd;
        EXPECT_EQ(u.tm_min, c.minute) << c.mjd;
        EXPECT_EQ(u.tm_sec, c.second) << c.mjd;
    }
}

TEST(SectionTables, EventsCoverTheRequestWindow) {
    const time_t w0 = 1800000000;
    // Progress is the percentage of the 3600-second window that events cover, each counted for its
    // part inside. The event at w0 + 2700 runs 3600 seconds, of which 900 fall inside: 900 / 3600
    // = 25. Touching a window edge adds nothing. Each case has its own table because progress adds
    // up from one section to the next.
    struct Case {
        time_t start;
        int seconds;
        int progress;
    } cases[] = {
        {w0 - 1800, 7200, 100}, // began before, ends after: one event fills it
        {w0 - 1800, 1800, 0},   // ended at the window's start
        {w0 + 900, 900, 25},    // inside
        {w0 + 2700, 3600, 25},  // runs past the end: the part inside
        {w0 + 3600, 600, 0},    // after
        {w0 - 600, 1500, 25},   // began before, ends inside
    };
    for (const Case& c : cases) {
        CProgramAssociationTable t;
        t.BeginEventRequest(1, CTimeSpan(3600), CTime(static_cast<int64_t>(w0)));
        const Bytes s = Eit(0x4E, 1, Event(1, c.start, c.seconds, ShortEvent("A", "")));
        ASSERT_EQ(t.ParseEITSection(s.data(), static_cast<int>(s.size())), 1);
        EXPECT_EQ(t.Progress(), c.progress) << c.start - w0;
        ASSERT_EQ(t.Events().size(), 1u) << "events outside the window are stored too";
    }
}

TEST(SectionTables, EitSectionsAreTakenForTheRequestedServiceOnly) {
    const time_t now = 1800000000;
    const Bytes present = Eit(0x4E, 5, Event(0x101, now, 600, ShortEvent("Le Journal", "midi")), 0, 1);
    CProgramAssociationTable t;
    t.BeginEventRequest(5, CTimeSpan(3600), CTime(static_cast<int64_t>(now)));
    // The cases share one table and run in order. Result 1 means that the section was acceptable,
    // not that it brought something new: the repeated one answers 1 as well and stores nothing.
    struct Case {
        Bytes section;
        int result;
    } cases[] = {
        {present, 1},
        {present, 1},                                  // the same event again: dropped
        {Eit(0x4E, 6, Event(0x102, now, 600, {})), 0}, // another service
        {Eit(0x4F, 5, Event(0x103, now, 600, {})), 1}, // other transport stream
        {Eit(0x60, 5, Event(0x104, now, 600, {})), 1},
        {Eit(0x70, 5, Event(0x105, now, 600, {})), 0},  // not an EIT
        {Bytes(present.begin(), present.end() - 1), 0}, // shorter than its length
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.ParseEITSection(c.section.data(), static_cast<int>(c.section.size())), c.result);
    ASSERT_EQ(t.Events().size(), 3u);
    EXPECT_EQ(t.Events()[0]->eventId, 0x101);
    EXPECT_EQ(t.Events()[0]->start.GetTime(), now);
    EXPECT_EQ(t.Events()[0]->duration, 600u);
    // Three stored events of 600 seconds make 1800 of 3600. All three start at the same instant,
    // so progress sums their lengths and does not merge overlaps. Counting the repeat would have
    // given 66.
    EXPECT_EQ(t.Progress(), 50) << "the repeated event adds nothing";
    // The walk takes any service.
    CProgramAssociationTable walk;
    EXPECT_EQ(Parse(walk, Eit(0x4E, 6, Event(0x102, now, 600, {}))), 1);
    EXPECT_EQ(walk.Events().size(), 1u);
}

TEST(SectionTables, EventDescriptorsFillNamesTextsAndFlags) {
    const time_t now = 1800000000;
    // The extended text comes in two 0x4E descriptors whose first byte holds their number and the
    // last number, 0x01 and then 0x11. The parts are joined in that order to 100 characters. The
    // second also has an item list of 9 bytes: 1 + 3 for "Qui" and 1 + 4 for "Jean".
    Bytes text50(50, 'a'), other50(50, 'b');
    const Bytes descriptors = Cat({
        ShortEvent("Titre", "Sous-titre"), Descriptor(0x4E, Cat({{0x01}, Text("fra"), {0}, {50}, text50})),
        Descriptor(0x4E, Cat({{0x11}, Text("fra"), {9, 3}, Text("Qui"), {4}, Text("Jean"), {50}, other50})),
        Descriptor(0x50, Cat({{0xF2, 0x03, 0x01}, Text("fra")})),             // stereo
        Descriptor(0x50, Cat({{0xF1, 0x03, 0x02}, Text("fra")})),             // 16:9
        Descriptor(0x50, Cat({{0xF4, 0x40, 0x03}, Text("fra")})),             // AC-3
        Descriptor(0x54, {0xB1, 0x00, 0xB3, 0x00}), Descriptor(0x54, {0x11}), // odd length: no record
        Descriptor(0x99, {1, 2, 3}),                                          // unknown tag
    });
    CProgramAssociationTable t;
    t.BeginEventRequest(1, CTimeSpan(3600), CTime(static_cast<int64_t>(now)));
    const Bytes s = Eit(0x50, 1, Event(1, now, 60, descriptors));
    ASSERT_EQ(t.ParseEITSection(s.data(), static_cast<int>(s.size())), 1);
    ASSERT_EQ(t.Events().size(), 1u);
    const EVENT_INFORMATION& e = *t.Events()[0];
    EXPECT_EQ(e.name, "Titre");
    EXPECT_EQ(e.shortText, "Sous-titre");
    EXPECT_EQ(e.extendedText, std::string(50, 'a') + std::string(50, 'b'));
    ASSERT_EQ(e.itemTexts.size(), 1u);
    EXPECT_EQ(e.itemDescriptions[0], "Qui");
    EXPECT_EQ(e.itemTexts[0], "Jean");
    // The flags gather over several descriptors: the three 0x50 ones give stereo, wide and
    // surround, and the content bytes 0xB1 and 0xB3 give black and white and live. The odd-length
    // and the unknown descriptor are passed over without failing the event.
    EXPECT_EQ(e.featureFlags, kEventStereo | kEventWide | kEventSurround | kEventBlackAndWhite | kEventLive);
}

TEST(SectionTables, DescriptorsFailTheirOwnLengthRules) {
    // A good descriptor answers its own tag, a bad one 0. Some tags need a minimum size, such as
    // 11 bytes for 0x43, and others whole entries: 0x41 takes three bytes a service, so six pass
    // and four fail.
    struct Case {
        int tag;
        Bytes payload;
        int result;
    } cases[] = {
        {0x41, {0, 1, 1, 0, 2, 2}, 0x41},
        {0x41, {0, 1, 1, 0}, 0},
        {0x43, Bytes(11, 0), 0x43},
        {0x43, Bytes(10, 0), 0},
        {0x48, {1, 2, 'a', 'b', 1, 'c'}, 0x48},
        {0x48, {1, 2, 'a', 'b', 5, 'c'}, 0}, // name past the descriptor
        {0x48, {1, 9, 'a'}, 0},              // provider past it
        {0x4A, Bytes(7, 0), 0x4A},
        {0x4A, {0, 0, 0, 0, 0, 0, 0x08, 0x10}, 0}, // hand-over needs ten bytes
        {0x4D, {'f', 'r', 'a', 1, 'x', 0}, 0x4D},
        {0x4D, {'f', 'r', 'a', 3, 'x'}, 0},
        {0x4E, {0, 'f', 'r', 'a', 0, 0}, 0x4E},
        {0x4E, {0, 'f', 'r', 'a', 4, 1, 'a', 5, 'b', 0}, 0}, // item past length_of_items
        {0x50, Bytes(6, 0), 0x50},
        {0x50, Bytes(5, 0), 0},
        {0x54, {1, 2}, 0x54},
        {0x58, Bytes(12, 0), 0x58},
        {0x69, {0, 0, 0}, 0x69},
        {0x69, {0, 0}, 0},
        {0x40, {1}, 0},
    };
    for (const Case& c : cases) {
        RAW_DESCRIPTOR raw;
        raw.tag = static_cast<uint8_t>(c.tag);
        raw.length = static_cast<uint8_t>(c.payload.size());
        raw.payload = c.payload;
        std::unique_ptr<DescriptorRecord> record;
        EXPECT_EQ(ParseDescriptor(raw, &record), c.result) << std::hex << c.tag << " " << c.payload.size();
        // Result and record must agree, so that a caller may test either one: a failed parse
        // leaves no half-filled record behind.
        EXPECT_EQ(record != nullptr, c.result != 0);
    }
    // The satellite delivery system in its units.
    RAW_DESCRIPTOR sat;
    sat.tag = 0x43;
    // The numbers are BCD digits. 01172000 counts steps of 10 kHz, which gives 11720000 kHz; 0192
    // is 19.2 degrees in tenths. In 0x81 the top bit is east and the low two bits are the
    // modulation. The last four bytes hold seven digits, 0275000 in steps of 100 symbols a second,
    // and then the FEC nibble 3.
    sat.payload = {0x01, 0x17, 0x20, 0x00, 0x01, 0x92, 0x81, 0x02, 0x75, 0x00, 0x03};
    std::unique_ptr<DescriptorRecord> record;
    ASSERT_EQ(ParseDescriptor(sat, &record), 0x43);
    const auto* d = static_cast<SAT_DELIVERY_DESCR*>(record.get());
    EXPECT_EQ(d->frequency, 11720000u);
    EXPECT_EQ(d->orbitalPosition, 192);
    EXPECT_EQ(d->westEast, 1);
    EXPECT_EQ(d->modulation, 1);
    EXPECT_EQ(d->symbolRate, 27500000u);
    EXPECT_EQ(d->fecInner, 3);
}

TEST(SectionTables, TheTotKeepsTheLastGoodTime) {
    auto tot = [](time_t t, int length = -1) {
        Bytes body = Cat({DvbTime(t), Be16(0xF000)});
        const int l = length < 0 ? static_cast<int>(body.size()) + 4 : length;
        Bytes s = Cat({{0x73, static_cast<uint8_t>(0x70 | (l >> 8)), static_cast<uint8_t>(l)}, body});
        // Three header bytes plus the length, less the four CRC bytes appended next, make length -
        // 1. For the normal section that is 3 + 11 - 4 = 10, which cuts nothing. For length 5 a
        // single byte of the time is left.
        s.resize(static_cast<size_t>(l) - 1);
        AppendCrc(&s);
        return s;
    };
    CProgramAssociationTable t;
    CTime time;
    EXPECT_FALSE(t.GetTOTTime(&time));
    EXPECT_EQ(Parse(t, tot(1800000000)), 1);
    // This section is an hour later but too short to hold a time. It fails, and the time read
    // before must stay instead of being cleared or half overwritten.
    EXPECT_EQ(Parse(t, tot(1800003600, 5)), 0);
    ASSERT_TRUE(t.GetTOTTime(&time));
    EXPECT_EQ(time.GetTime(), 1800000000);
}

// A first byte below 0x20 selects the character table: 0x05 alone, 0x10 with two more bytes, 0x11
// for two-byte characters, 0x15 for UTF-8. Without one, an accent byte stands before its letter,
// so 0xC1 and e become è. The line break code turns into a space in each encoding, and a selector
// cut short gives an empty text. Strings with a zero byte inside need their explicit length, or
// they would end there.
TEST(SectionTables, BroadcastTextsBecomeUtf8WithoutControlCodes) {
    struct Case {
        std::string broadcast;
        const char* utf8;
    } cases[] = {
        {"Radio\x8a"
         "Deux",
         "Radio Deux"},
        {"\x86Une\x87 nuit", "Une nuit"},
        {"Premi\xc1"
         "ere Cha\xc3"
         "ine \xc2"
         "e",
         "Première Chaîne é"},
        {std::string("\x05T\xfcrk", 5), "Türk"},
        {std::string("\x10\x00\x02\xb3", 4), "ł"}, // ISO 8859-2
        {std::string("\x15G\xc3\xa9nial\xc2\x8a"
                     "!",
                     11),
         "Génial !"},
        {std::string("\x11\x00"
                     "A\xe0\x8a\x00"
                     "B",
                     7),
         "A B"},
        {std::string("\x10\x00", 2), ""},
        {std::string("a\x00"
                     "b\x1f\x7f",
                     5),
         "ab"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DvbTextToUtf8(c.broadcast), c.utf8);
}
