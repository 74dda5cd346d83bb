// The logger: level filtering, line building, the writer thread and the log file it appends to,
// rotation to the ".bak" name, the queue budget, closing, and the level keys in the registry.
#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/Logger.h"
#include "core/LoggerDeferred.h"
#include "core/LoggerImpl.h"
#include "core/LoggerRegistry.h"

#include "TestSupport.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Waits until the predicate holds on the file's text (the writer works on its own thread).
bool WaitForFile(const std::string& path, const std::function<bool(const std::string&)>& done,
                 int timeoutMs = 5000) {
    // The loop tests at least once and gives up with false when the time is over. A missing file
    // counts as empty text, so a predicate that accepts empty text would succeed before anything
    // is written.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        std::error_code ec;
        std::string text = fs::exists(path, ec) ? testsupport::ReadFileText(path) : std::string();
        if (done(text))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A format passed on through a va_list reaches the logger unchecked (a null one as well).
int PassOnPrintf(CLogger& logger, int32_t severity, DWORD flags, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = logger.VPrintf(severity, flags, format, args);
    va_end(args);
    return r;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(logger.SetFileName(path.c_str()), 0); }
    // Members are built in this order and destroyed in reverse: path needs dir, and the logger
    // goes first, while its folder still exists.
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("test.log");
    CLogger logger;
};

TEST_F(LoggerTest, StartsAtLevelFiveWithTheDefaultBudgets) {
    EXPECT_EQ(logger.GetLevel(), 5);
    EXPECT_EQ(logger.GetMaxFileSize(), 10000000);
    EXPECT_EQ(logger.GetMaxQueuedBytes(), 2000000);
    char name[300];
    logger.GetFileName(name, sizeof(name));
    EXPECT_EQ(path, name);
    // A buffer of 5 takes four characters and the terminator; a longer name is cut and not
    // refused.
    logger.GetFileName(name, 5);
    EXPECT_EQ(std::string(name), path.substr(0, 4));
}

TEST_F(LoggerTest, LevelDecidesWhichSeveritiesPass) {
    // Level 0 lets nothing through, not even severity 100. From level 1 on, a line passes when its
    // severity is at least the level, so 5/5 passes and 5/4 does not.
    struct Case {
        int level, severity;
        bool passes;
    } cases[] = {
        {0, 0, false}, {0, 5, false}, {0, 100, false}, {5, 4, false}, {5, 5, true},   {5, 6, true},
        {1, 0, false}, {1, 1, true},  {1, 3, true},    {3, 2, false}, {3, -7, false},
    };
    for (const Case& c : cases) {
        logger.SetLevel(c.level);
        EXPECT_EQ(logger.IsEnabledFor(c.severity), c.passes) << c.level << "/" << c.severity;
        // Write answers 0 for a filtered line as well, so the return value does not tell the two
        // outcomes apart. Each text names its case, so that it can be looked for in the file.
        std::string text = "line-" + std::to_string(c.level) + "-" + std::to_string(c.severity);
        EXPECT_EQ(logger.Write(c.severity, LOGGER_FLAG_NO_TIMESTAMP, text.c_str()), 0);
    }
    logger.SetLevel(1);
    // Serves as an end mark: lines are written in the order they were queued, so once this one is
    // in the file, the accepted ones before it are there too.
    ASSERT_EQ(logger.Write(1, 1, "end"), 0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return Contains(t, "end"); }));
    std::string text = testsupport::ReadFileText(path);
    for (const Case& c : cases)
        EXPECT_EQ(
            Contains(text, "line-" + std::to_string(c.level) + "-" + std::to_string(c.severity) + "\r\n"),
            c.passes)
            << c.level << "/" << c.severity;
}

TEST_F(LoggerTest, SetLevelClampsAndStopsOrStartsTheWriter) {
    EXPECT_EQ(logger.SetLevel(9), 0);
    EXPECT_EQ(logger.GetLevel(), 5);
    logger.SetLevel(-3);
    EXPECT_EQ(logger.GetLevel(), 0);
    EXPECT_EQ(logger.Write(100, "off"), 0); // filtered out
    logger.SetLevel(3);
    // These flags leave out both the stamp and the line end, so the file must hold exactly this
    // text. That also shows that the line written at level 0 was dropped and not kept for later.
    EXPECT_EQ(logger.Write(3, 0x11, "back on"), 0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return t == "back on"; }));
}

TEST_F(LoggerTest, LinesCarryStampTextAndFlags) {
    EXPECT_EQ(logger.Write(5, LOGGER_FLAG_NO_TIMESTAMP | LOGGER_FLAG_NO_NEWLINE, "bare|"), 0);
    // With the one-line flag the carriage return and the line feed each become a '|', so "a\r\nb"
    // turns into "a||b". It continues behind "bare|", which was written without a line end.
    EXPECT_EQ(logger.Write(5, LOGGER_FLAG_NO_TIMESTAMP | LOGGER_FLAG_ONE_LINE, "a\r\nb"), 0);
    EXPECT_EQ(logger.Write(5, 0, "stamped"), 0);
    EXPECT_EQ(logger.Printf(5, 1, "%s(%ld) %s %I64d %lu%%", "src/unit.cpp", 42, "INFO", int64_t{1} << 40, 7u),
              0);
    EXPECT_EQ(logger.Write("own level"), 0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return Contains(t, "own level"); }));
    std::string text = testsupport::ReadFileText(path);
    std::regex expected("bare\\|a\\|\\|b\r\n"
                        "\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}: stamped\r\n"
                        "src/unit.cpp\\(42\\) INFO 1099511627776 7%\r\n"
                        "\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}: own level\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Sample positions beyond 2^31 reach the file in full through the 64-bit conversions of every
// formatting entry point; the 32-bit conversions keep their Windows meaning beside them.
TEST_F(LoggerTest, SixtyFourBitValuesAreLoggedInFull) {
    // This value needs more than 32 bits: cut to 32 it would show as 705032704, so a conversion
    // that narrows it is noticed at once.
    const int64_t position = 5000000000;
    EXPECT_EQ(logger.Printf(5, 1, "pos %I64d %lld %I64u %I64x|%ld %lu %d", position,
                            static_cast<long long>(position), uint64_t{1} << 63, position, LONG{-5},
                            DWORD{4000000000u}, INT32_MIN),
              0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return Contains(t, "\n"); }));
    EXPECT_EQ(testsupport::ReadFileText(path),
              "pos 5000000000 5000000000 9223372036854775808 12a05f200|-5 4000000000 -2147483648\r\n");

    CLogger* global = GetGlobalLogger();
    ASSERT_NE(global, nullptr);
    // The global logger is shared by the tests of this process, so its name and level are
    // remembered here and put back below.
    char oldName[MAX_PATH + 1] = {};
    global->GetFileName(oldName, sizeof oldName);
    const int32_t oldLevel = global->GetLevel();
    const std::string globalPath = dir.file("global.log");
    ASSERT_EQ(global->SetFileName(globalPath.c_str()), 0);
    global->SetLevel(1);
    EXPECT_EQ(TraceLog("%s(%ld) trace %I64d\n", "unit.cpp", 77, position), 0);
    EXPECT_EQ(GlobalLogPrintf(5, "printf %I64d\n", position + 1), 0);
    EXPECT_EQ(GlobalLogPrintfEx(5, LOGGER_FLAG_NO_TIMESTAMP, "ex %lld", static_cast<long long>(-position)),
              0);
    EXPECT_EQ(GlobalLogPrintfOwnLevel("own %I64u\n", uint64_t{position}), 0);
    // The outcome is only stored at this point. An ASSERT here would leave the function before the
    // name and the level are restored, and later tests would write into this folder.
    const bool written = WaitForFile(globalPath, [](const std::string& t) { return Contains(t, "own "); });
    global->SetLevel(oldLevel);
    global->SetFileName(oldName[0] ? oldName : nullptr);
    ASSERT_TRUE(written);
    const std::string text = testsupport::ReadFileText(globalPath);
    EXPECT_TRUE(Contains(text, "unit.cpp(77) trace 5000000000\n")) << text;
    EXPECT_TRUE(Contains(text, ": printf 5000000001\n")) << text;
    // No stamp stands before "ex", so it directly follows the line end of the line before. That
    // line's own "\n" is kept and the logger's "\r\n" comes after it.
    EXPECT_TRUE(Contains(text, "\r\nex -5000000000\r\n")) << text;
    EXPECT_TRUE(Contains(text, ": own 5000000000\n")) << text;
}

TEST_F(LoggerTest, EmptyTextIsRefusedAndNothingQueued) {
    EXPECT_EQ(logger.Write(5, ""), LOGGER_ERR_EMPTY);
    EXPECT_EQ(logger.Write(5, 0, nullptr), LOGGER_ERR_EMPTY);
    EXPECT_EQ(PassOnPrintf(logger, 5, 0, nullptr), LOGGER_ERR_EMPTY);
    EXPECT_EQ(logger.Write(4, ""), 0); // filtered before the text is looked at
}

TEST_F(LoggerTest, LongFormattedTextIsCutToTheFormatBuffer) {
    std::string big(6000, 'x');
    EXPECT_EQ(logger.Printf(5, 0x11, "%s", big.c_str()), 0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return !t.empty(); }));
    // Of the 6000 characters 4095 are left, and the cut is silent: Printf still answers 0.
    EXPECT_EQ(testsupport::ReadFileText(path), std::string(4095, 'x'));
    // Write takes any length.
    EXPECT_EQ(logger.Write(5, 0x11, big.c_str()), 0);
    // Neither line has a line end, so the second follows directly on the first and the sizes
    // simply add up to 10095.
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return t.size() == 4095 + 6000; }));
}

TEST(LoggerFormat, TimeStampHasTwentyOneCharacters) {
    SYSTEMTIME st = {};
    st.wYear = 2009;
    st.wMonth = 5;
    st.wDay = 28;
    st.wHour = 14;
    st.wMinute = 3;
    st.wSecond = 7;
    char buffer[32];
    // Ten characters of date, a blank, eight of time, then a colon and a blank: 10 + 1 + 8 + 2 =
    // 21, with the numbers padded by zeros.
    EXPECT_EQ(FormatLogTimeStamp(st, buffer, sizeof(buffer)), 21);
    EXPECT_STREQ(buffer, "2009/05/28 14:03:07: ");
}

// Gives the tests a small buffer of 64 bytes, so a result is cut to 63 characters. A negative
// return of the formatter shows as "<bad>".
std::string Format(const char* format, ...) {
    char buffer[64];
    va_list args;
    va_start(args, format);
    int n = LogVFormat(buffer, sizeof(buffer), format, args);
    va_end(args);
    return n < 0 ? "<bad>" : std::string(buffer);
}

TEST(LoggerFormat, ReadsTheWindowsSizePrefixes) {
    EXPECT_EQ(Format("%s(%ld) %lu %lx %li", "f.cpp", 12, 4000000000u, 0xABCDu, -5),
              "f.cpp(12) 4000000000 abcd -5");
    EXPECT_EQ(Format("%ld", int64_t{0x100000007}), "7"); // Windows long is 32-bit
    // The I64 prefix takes the full 64 bits, whereas the plain l above keeps the low 32:
    // 0x100000007 is printed as 7.
    EXPECT_EQ(Format("%I64d %I64u %I64x %I64i", int64_t{-1} << 40, uint64_t{1} << 63, uint64_t{0xFFFFFFFFFF},
                     int64_t{9}),
              "-1099511627776 9223372036854775808 ffffffffff 9");
    // The width of 5 turns 2.5 into " 2.50", which gives two blanks after 77, and "%-4s" fills
    // "ab" up on the right before the bar.
    EXPECT_EQ(Format("%I32d %Iu %5.2f %-4s| %% %lld", -8, size_t{77}, 2.5, "ab", 5ll),
              "-8 77  2.50 ab  | % 5");
    // An l behind I64 changes nothing: the value stays 64 bits wide and is not narrowed as by a
    // plain "%ld".
    EXPECT_EQ(Format("%I64ld|%I64lx", int64_t{-5000000000}, int64_t{0x1234567890}), "-5000000000|1234567890");
    EXPECT_EQ(Format("%s", std::string(100, 'y').c_str()), std::string(63, 'y'));
}

TEST(LoggerRotation, FileOverBudgetMovesToBakAndReplacesTheOldBackup) {
    testsupport::ScopedTempDir dir;
    // The folder comes later, so that all lines wait in the queue and go out in one batch.
    const std::string folder = dir.file("logs"), path = folder + "/rot.log", bak = path + ".bak";
    CLogger logger;
    logger.SetFileName(path.c_str());
    logger.SetMaxFileSize(200);

    // 50-byte lines: the batch that reaches the limit still writes its line into the file.
    const std::string line(48, 'a');
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(logger.Write(5, 1, line.c_str()), 0);
    fs::create_directories(folder);
    testsupport::WriteFileText(bak, "old backup");
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return t.size() == 250; }))
        << testsupport::ReadFileText(path).size() << " " << fs::exists(folder);
    // The file is already over its budget, but the backup is untouched: the size is looked at
    // before a batch is written and not after it.
    EXPECT_EQ(testsupport::ReadFileText(bak), "old backup");

    // The next batch finds the file over its budget.
    ASSERT_EQ(logger.Write(5, 1, "after rotation"), 0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return t == "after rotation\r\n"; }));
    // The old file is moved away before the new one is begun, so once the new file holds just its
    // one line, the backup is complete and can be read.
    std::string moved = testsupport::ReadFileText(bak);
    EXPECT_EQ(moved.size(), 250u);
    EXPECT_EQ(moved.substr(0, 50), line + "\r\n");
    EXPECT_EQ(logger.GetMaxFileSize(), 200);
}

TEST(LoggerRotation, NoRotationWithoutABudget) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("norot.log");
    CLogger logger;
    logger.SetFileName(path.c_str());
    // A budget of 0 means no limit, so the 50 lines of 10 + 2 bytes stay together in one file of
    // 600.
    logger.SetMaxFileSize(0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(logger.Write(5, 1, "0123456789"), 0);
    ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return t.size() == 600; }));
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

// Adds the user and system time of all threads of the process, so a writer that spins shows up
// here even while the calling thread sleeps.
double ProcessCpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(LoggerQueue, UnwritableFileKeepsLinesQueuedWithinTheBudgetWithoutSpinning) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("later");
    const std::string path = folder + "/q.log"; // its folder does not exist yet
    // The implementation class is used directly because the test needs the counts of the queue.
    // Its level is set explicitly first, as level 0 would let no line through.
    CLoggerImpl impl;
    impl.SetLevel(5);
    impl.SetFileName(path.c_str());
    impl.SetMaxQueuedBytes(100);

    // 12-byte lines: queued until the count passes the budget, then refused.
    int32_t expected = 0;
    int results[12];
    // The budget is compared before a line is added. After eight lines the count is 96, which
    // still admits the ninth; at 108 the tenth and the later ones are refused.
    for (int& r : results) {
        r = impl.Write(5, 1, "0123456789");
        if (r == 0)
            expected += 12;
    }
    const int accepted = static_cast<int>(std::count(std::begin(results), std::end(results), 0));
    EXPECT_EQ(accepted, 9); // 9 lines make 108 bytes, over the budget of 100
    for (int i = accepted; i < 12; ++i)
        EXPECT_EQ(results[i], LOGGER_ERR_QUEUE_FULL);
    EXPECT_EQ(impl.GetQueuedBytes(), expected);
    EXPECT_EQ(impl.GetQueuedLines(), accepted);

    // The writer waits for the file instead of spinning on it.
    double cpu = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // A thread spinning through the 600 ms would use about 0.6 seconds of processor time, well
    // above this bound.
    EXPECT_LT(ProcessCpuSeconds() - cpu, 0.2);
    EXPECT_EQ(impl.GetQueuedLines(), accepted);

    // Once the file can be made, the waiting lines are written without any new line arriving.
    fs::create_directories(folder);
    ASSERT_TRUE(
        WaitForFile(path, [&](const std::string& t) { return t.size() == static_cast<size_t>(expected); }));
    // Writing the lines gives their bytes back to the budget, so the next Write is accepted again.
    EXPECT_EQ(impl.GetQueuedBytes(), 0);
    EXPECT_EQ(impl.Write(5, 1, "0123456789"), 0);
}

TEST(LoggerQueue, LinesRefusedWithoutWriterAreNotCounted) {
    testsupport::ScopedTempDir dir;
    CLoggerImpl impl;
    impl.SetLevel(5);
    impl.SetFileName(dir.file("c.log").c_str());
    // Without a writer nothing would ever take lines off the queue, so a refused line must leave
    // both counts at 0 and not use up the budget.
    impl.Close();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(impl.Write(5, 0, "refused"), LOGGER_ERR_NO_WRITER);
    EXPECT_EQ(impl.GetQueuedBytes(), 0);
    EXPECT_EQ(impl.GetQueuedLines(), 0);
}

TEST(LoggerClose, WritesWhatWasQueuedThenRefusesEverything) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("close.log");
    CLogger logger;
    logger.SetFileName(path.c_str());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(logger.Printf(5, 1, "line %d", i), 0);
    EXPECT_EQ(logger.Close(), 0);
    // Read without waiting: Close returns only after the writer has put the queued lines into the
    // file, so the last of the 1000 must be there.
    std::string text = testsupport::ReadFileText(path);
    EXPECT_TRUE(Contains(text, "line 0\r\n"));
    EXPECT_TRUE(Contains(text, "line 999\r\n"));

    EXPECT_EQ(logger.Write(5, "after"), LOGGER_ERR_NO_WRITER);
    // Close is final. Setting a level above 0 starts a writer that was stopped by level 0, but not
    // one that was closed, and a second Close is harmless and answers 0.
    logger.SetLevel(3);
    EXPECT_EQ(logger.Write(3, "after"), LOGGER_ERR_NO_WRITER);
    EXPECT_EQ(logger.Close(), 0);
    EXPECT_FALSE(Contains(testsupport::ReadFileText(path), "after"));
}

TEST(LoggerClose, StoppedWriterKeepsItsQueueAndDestructionJoins) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("stop.log");
    {
        CLoggerImpl impl;
        impl.SetLevel(5);
        impl.SetFileName(path.c_str());
        for (int i = 0; i < 200; ++i)
            impl.Write(5, 1, "x");
        // Level 0 stops the writer at some unknown point of the 200 lines. What is still queued
        // has to survive until level 2 starts it again.
        impl.SetLevel(0);
        EXPECT_FALSE(impl.IsWriterRunning());
        impl.SetLevel(2);
        EXPECT_TRUE(impl.IsWriterRunning());
        // "x" and its line end are 3 bytes, so 200 lines make 600, no matter how many were written
        // before the stop. The writer still runs when the block ends, so the destructor has to end
        // it.
        ASSERT_TRUE(WaitForFile(path, [](const std::string& t) { return t.size() == 600; }));
    }
}

TEST(LoggerThreads, ConcurrentCallersLoseNoLineAndMixNone) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("mt.log");
    CLogger logger;
    logger.SetFileName(path.c_str());
    // The longest line has 22 characters and its line end, so 16000 lines stay below 384001 bytes.
    // That is far under the default queue budget of 2000000, and none can be refused for lack of
    // room.
    const int threads = 8, lines = 2000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i)
                logger.Printf(5, 1, "thread %d line %d end", t, i);
        });
    for (auto& th : pool)
        th.join();
    // Close brings the queue to the disk, so the file is complete and can be read once, without
    // polling.
    logger.Close();
    std::string text = testsupport::ReadFileText(path);
    // Holds the line number expected next from each thread. Lines of different threads may
    // alternate freely, but those of one thread must come in order, without a gap or a repeat.
    std::vector<int> next(threads, 0);
    size_t pos = 0, count = 0;
    while (pos < text.size()) {
        size_t eol = text.find("\r\n", pos);
        ASSERT_NE(eol, std::string::npos);
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(text.substr(pos, eol - pos).c_str(), "thread %d line %d end", &t, &i), 2);
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
        ++count;
        pos = eol + 2;
    }
    EXPECT_EQ(count, static_cast<size_t>(threads * lines));
}

TEST(LoggerLevelKey, SaveLoadAndDeleteTheUnnamedValue) {
    const char* key = "Software\\MovantoTest\\LoggerLevel";
    CLogger logger;
    logger.SetLevel(3);
    logger.SaveLevel(key);
    HKEY h = nullptr;
    // The key is opened through the registry functions themselves, so the stored form is checked
    // apart from LoadLevel: a DWORD in the unnamed value.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 3u);

    struct Case {
        DWORD stored;
        int32_t level;
    } cases[] = {{7, 5}, {0x80000001u, 0}, {2, 2}, {0, 0}};
    // 0x80000001 is negative when read as a signed number and is raised to 0, while 7 is lowered
    // to 5; 2 and 0 are taken as they stand.
    for (const Case& c : cases) {
        RegSetValueExA(h, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.stored), sizeof(c.stored));
        // No case expects 4, so a LoadLevel that did nothing would be noticed each time.
        logger.SetLevel(4);
        logger.LoadLevel(key);
        EXPECT_EQ(logger.GetLevel(), c.level) << c.stored;
    }
    RegDeleteValueA(h, nullptr);
    logger.SetLevel(4);
    logger.LoadLevel(key); // key without its value: 0
    EXPECT_EQ(logger.GetLevel(), 0);
    RegCloseKey(h);

    logger.DeleteLevelKey(key);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h), ERROR_SUCCESS);
    logger.SetLevel(4);
    logger.LoadLevel(key); // no key: unchanged
    EXPECT_EQ(logger.GetLevel(), 4);
    // A null or empty key name only has to be survived; nothing is checked here beyond the calls
    // returning.
    logger.LoadLevel(nullptr);
    logger.SaveLevel("");
    logger.DeleteLevelKey(nullptr);
}

TEST(GlobalLogger, KeyPathAndOneProgramWideLogger) {
    char path[512];
    ASSERT_TRUE(GetGlobalLoggerKeyPath(path, sizeof(path)));
    EXPECT_STREQ(path, "Software\\Orvel\\movanto\\Logging\\GlobalLogger");
    // A buffer that is too small is refused, in contrast to GetFileName, which cuts the name to
    // fit.
    char small[10];
    EXPECT_FALSE(GetGlobalLoggerKeyPath(small, sizeof(small)));
    EXPECT_EQ(GetGlobalLogger(), GetGlobalLogger());
    ASSERT_NE(GetGlobalLogger(), nullptr);
}

TEST(GlobalLogger, TraceFlagHandsTheLineToTraceLog) {
    testsupport::ScopedTempDir dir;
    const std::string global = dir.file("global.log"), own = dir.file("own.log");
    CLogger* g = GetGlobalLogger();
    ASSERT_NE(g, nullptr);
    char oldName[MAX_PATH + 1];
    g->GetFileName(oldName, sizeof(oldName));
    const int32_t oldLevel = g->GetLevel();
    CLoggerRegistryItem* trace = GetTraceLoggingItem();
    ASSERT_NE(trace, nullptr);
    const int32_t oldTrace = trace->GetLevel();
    g->SetFileName(global.c_str());
    g->SetLevel(1);
    trace->SetLevel(1);

    CLogger logger;
    logger.SetFileName(own.c_str());
    EXPECT_EQ(logger.Write(5, LOGGER_FLAG_NO_TIMESTAMP | LOGGER_FLAG_TRACE, "echoed"), 0);
    EXPECT_TRUE(WaitForFile(own, [](const std::string& t) { return t == "echoed\r\n"; }));
    // The global logger gets the finished line with its line end and adds a stamp and a line end
    // of its own, hence the doubled "\r\n". The logger's own file holds it once and without a
    // stamp.
    EXPECT_TRUE(WaitForFile(global, [](const std::string& t) { return Contains(t, ": echoed\r\n\r\n"); }));
    EXPECT_EQ(TraceLog("%s(%ld) CTest::Run INFO %d\n", "unit.cpp", 7, 3), 0);
    EXPECT_TRUE(WaitForFile(
        global, [](const std::string& t) { return Contains(t, "unit.cpp(7) CTest::Run INFO 3\n"); }));

    // The trace item's level is the severity: below the global level nothing passes.
    g->SetLevel(3);
    // Severity 2 lies below the global level 3, so TraceLog answers 0 and drops the line. It never
    // enters the queue, which is why the file can be checked at the end without waiting.
    trace->SetLevel(2);
    EXPECT_EQ(TraceLog("%s", "filtered"), 0);
    trace->SetLevel(oldTrace);
    g->SetLevel(oldLevel);
    g->SetFileName(oldName[0] ? oldName : nullptr);
    EXPECT_FALSE(Contains(testsupport::ReadFileText(global), "filtered"));
}

// Inside a real-time section a trace line takes no lock and allocates nothing (the checker would
// end the test): it is counted, and the flush after the section writes it once with its count.
// A line the level filters out is refused before the facade's lock.
TEST(GlobalLogger, RealTimeLinesAreCountedAndWrittenOnceAfterTheSection) {
    testsupport::ScopedTempDir dir;
    const std::string global = dir.file("global.log");
    CLogger* g = GetGlobalLogger();
    ASSERT_NE(g, nullptr);
    char oldName[MAX_PATH + 1];
    g->GetFileName(oldName, sizeof(oldName));
    const int32_t oldLevel = g->GetLevel();
    CLoggerRegistryItem* trace = GetTraceLoggingItem();
    ASSERT_NE(trace, nullptr);
    const int32_t oldTrace = trace->GetLevel();
    g->SetFileName(global.c_str());
    g->SetLevel(1);
    trace->SetLevel(1);
    // The waiting lines are counted for the whole process, so the count has to start at 0 for the
    // 1001 below to be exact.
    FlushDeferredLogLines(); // whatever an earlier test left
    ASSERT_EQ(DeferredLogLinesWaiting(), 0u);

    CLogger own;
    ASSERT_EQ(own.SetFileName(dir.file("own.log").c_str()), 0);
    // Severities 2 and 3 lie below this level, so both calls inside the section take the path of a
    // filtered line.
    own.SetLevel(4);
    {
        win32::RealTimeSection section("test section");
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(TraceLog("%s(%ld) the fades exceed the object %d\n", "mix.cpp", 575, i), 0);
        EXPECT_EQ(TraceLog("another line\n"), 0);
        EXPECT_EQ(own.Write(2, "filtered"), 0);
        EXPECT_FALSE(own.IsEnabledFor(3));
    }
    // Counts calls and not distinct lines: 1000 of the repeated one and 1 of the other.
    EXPECT_EQ(DeferredLogLinesWaiting(), 1001u);
    // Nothing was written from the section.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Contains(testsupport::ReadFileText(global), "the fades exceed"));
    FlushDeferredLogLines();
    EXPECT_EQ(DeferredLogLinesWaiting(), 0u);
    // The call ended its text with "\n", but the deferred line is written with a single "\r\n" and
    // without that extra line feed.
    EXPECT_TRUE(WaitForFile(global, [](const std::string& t) { return Contains(t, "another line\r\n"); }));
    // One line with the first call's values and the count.
    EXPECT_TRUE(WaitForFile(global, [](const std::string& t) {
        return Contains(t,
                        "mix.cpp(575) the fades exceed the object 0 (1000 times in the real-time path)\r\n");
    }));
    const std::string text = testsupport::ReadFileText(global);
    // The first and the last place found are the same, so the thousand calls produced a single
    // line.
    EXPECT_EQ(text.find("the fades exceed"), text.rfind("the fades exceed")) << text;

    // Another burst of the same line is written again, once.
    {
        win32::RealTimeSection section("test section");
        // Called with 7, but the line written below still shows 0: the text of the first call is
        // kept across the flush. A single call gets no count behind it.
        EXPECT_EQ(TraceLog("%s(%ld) the fades exceed the object %d\n", "mix.cpp", 575, 7), 0);
    }
    FlushDeferredLogLines();
    FlushDeferredLogLines(); // nothing more to write
    EXPECT_TRUE(WaitForFile(global, [](const std::string& t) {
        return Contains(t, "mix.cpp(575) the fades exceed the object 0\r\n");
    }));

    trace->SetLevel(oldTrace);
    g->SetLevel(oldLevel);
    g->SetFileName(oldName[0] ? oldName : nullptr);
    const std::string last = testsupport::ReadFileText(global);
    size_t count = 0;
    for (size_t at = last.find("the fades exceed"); at != std::string::npos;
         at = last.find("the fades exceed", at + 1))
        ++count;
    // One line for each of the two bursts; the second flush in a row must not have written the
    // line again.
    EXPECT_EQ(count, 2u) << last;
}

} // namespace

namespace {

TEST(LoggerDefaultName, ProgramFileNameWithLogInTheUserDirectoriesFolder) {
    // The settings file belongs to the whole program, so the present one is remembered and set
    // again at the end for the tests that follow.
    const CString oldSettings = CAppServices::GetSettingsFile();
    char name[MAX_PATH + 1];

    // Before the settings are known there is no user directories folder: no name, no lines.
    CAppServices::SetSettingsFile("");
    {
        CLogger logger;
        logger.GetFileName(name, sizeof(name));
        EXPECT_STREQ(name, "");
        // A logger without a name fails at the call itself and queues nothing, unlike one whose
        // file merely cannot be made yet, which keeps its lines.
        EXPECT_EQ(logger.Printf(5, "%s", "nowhere"), LOGGER_ERR_FAILED);
        EXPECT_EQ(logger.SetFileName(nullptr), LOGGER_ERR_EMPTY);
    }

    CAppServices::SetSettingsFile(GetUserIniPath());
    {
        CLogger logger;
        std::string folder = GetConfigurationManager()->GetUserDirectoriesFolder().GetString();
        // The default name is put together with exactly one slash, so one is added here only if
        // the folder does not already end in it.
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        logger.GetFileName(name, sizeof(name));
        EXPECT_EQ(std::string(name), folder + "test_core.log");
        logger.SetFileName("/tmp/elsewhere.log");
        // A name that is too long is not just refused: the logger goes back to its default name
        // and does not keep "/tmp/elsewhere.log", which was set just before.
        EXPECT_EQ(logger.SetFileName(std::string(300, 'p').c_str()), LOGGER_ERR_EMPTY); // too long
        logger.GetFileName(name, sizeof(name));
        EXPECT_EQ(std::string(name), folder + "test_core.log");
    }
    CAppServices::SetSettingsFile(oldSettings);
}

} // namespace
