/*
 * Runs the application's settings calls against a real ini file in a temporary folder, the message
 * functions against scripted answers, and the critical section holder against a second thread. The
 * settings path, the answer hook and the GUI thread id are set through global calls, so each test
 * has to undo what it sets. Two small guard types do this for the path and the hook; the thread id
 * is put back by hand. The last tests compare the settings lookup with the system's profile
 * functions and count how often the file is really read.
 */
#include "core/AppServices.h"
#include "core/SettingsFileCache.h"

#include <afxcoll.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Answers each question with one fixed value and records what was asked. The hook captures this
// object's address, so the object must stay where it was built until its destructor removes the
// hook.
struct ScriptedAnswers {
    std::vector<win32::Question> asked;
    int answer;
    explicit ScriptedAnswers(int a) : answer(a) {
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q);
            return answer;
        });
    }
    ~ScriptedAnswers() { win32::SetAnswerHook(nullptr); }
};

// Points the settings at a file in a fresh folder for the length of a test. The order of the
// members matters: path is initialised from dir, so dir has to be declared first.
struct SettingsFile {
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("movanto.ini");
    SettingsFile() { CAppServices::SetSettingsFile(path.c_str()); }
    // The destructor body runs before the members are destroyed, so the settings let go of the
    // path while dir still exists.
    ~SettingsFile() { CAppServices::SetSettingsFile(nullptr); }
};

} // namespace

TEST(AppSettings, ValuesRoundTripWithLineBreaksStoredAsBackslashN) {
    SettingsFile f;
    // Nothing has been written yet, so the default comes back for a number as for a text.
    EXPECT_EQ(CAppServices::ReadSettingInt("Special", "GridFlags", 42), 42);
    EXPECT_STREQ(CAppServices::ReadSettingString("Paths", "VipDirectory", "dflt"), "dflt");

    ASSERT_TRUE(CAppServices::WriteSettingInt("Special", "GridFlags", -7));
    ASSERT_TRUE(CAppServices::WriteSettingString("COMMON", "Note", "line one\nline two"));
    // Section and key were written as "Special" and "GridFlags"; the lower-case lookup shows that
    // case does not matter.
    EXPECT_EQ(CAppServices::ReadSettingInt("special", "gridflags", 0), -7);
    EXPECT_STREQ(CAppServices::ReadSettingString("COMMON", "Note", ""), "line one\nline two");

    std::string text = testsupport::ReadFileText(f.path);
    // In the file the break is the two characters backslash and n. A real line break would end the
    // entry and cut the value to "line one".
    EXPECT_NE(text.find("Note=line one\\nline two"), std::string::npos) << text;
}

// The optional last argument is what the caller believes to be stored. The beliefs here are
// deliberately false, because only then does reading the file tell a skipped write from one that
// was made.
TEST(AppSettings, PreviousValueSkipsUnchangedWritesAndNullAlwaysWrites) {
    SettingsFile f;
    ASSERT_TRUE(CAppServices::WriteSettingString("Paths", "ExportDirectory", "/srv/films"));
    ASSERT_TRUE(CAppServices::WriteSettingInt("Special", "PlayDevice", 2));
    ASSERT_TRUE(CAppServices::WriteSettingDouble("Sync", "SyncFX", 2.0));
    // The caller says the stored value equals the new one: nothing is written, so the file
    // keeps what it really holds.
    EXPECT_TRUE(CAppServices::WriteSettingString("Paths", "ExportDirectory", "/srv/other", "/srv/other"));
    // Passed by pointer, so that null can mean "not known". The file holds 2 while previous and
    // new value are both 5: the call reports success and 2 stays.
    const int previous = 5;
    EXPECT_TRUE(CAppServices::WriteSettingInt("Special", "PlayDevice", 5, &previous));
    const double previousSync = 1.0;
    EXPECT_TRUE(CAppServices::WriteSettingDouble("Sync", "SyncFX", 1.0, &previousSync));
    EXPECT_STREQ(CAppServices::ReadSettingString("Paths", "ExportDirectory", ""), "/srv/films");
    EXPECT_EQ(CAppServices::ReadSettingInt("Special", "PlayDevice", 0), 2);
    EXPECT_DOUBLE_EQ(CAppServices::ReadSettingDouble("Sync", "SyncFX"), 2.0);
    // A different previous value or none: written.
    const int older = 4;
    // 4 differs from 5, so this write goes through, although the file held neither the one nor the
    // other.
    EXPECT_TRUE(CAppServices::WriteSettingInt("Special", "PlayDevice", 5, &older));
    EXPECT_TRUE(CAppServices::WriteSettingString("Paths", "ExportDirectory", "/srv/other"));
    EXPECT_EQ(CAppServices::ReadSettingInt("Special", "PlayDevice", 0), 5);
    EXPECT_STREQ(CAppServices::ReadSettingString("Paths", "ExportDirectory", ""), "/srv/other");
}

TEST(AppSettings, DoublesSectionsAndKeyRemoval) {
    SettingsFile f;
    ASSERT_TRUE(CAppServices::WriteSettingDouble("Sync", "SyncFX", 0.5));
    // Doubles are stored with sixteen decimals, so 0.5 fills up with zeros.
    EXPECT_NE(testsupport::ReadFileText(f.path).find("SyncFX=0.5000000000000000"), std::string::npos);
    EXPECT_DOUBLE_EQ(CAppServices::ReadSettingDouble("Sync", "SyncFX"), 0.5);
    EXPECT_EQ(CAppServices::ReadSettingDouble("Sync", "Missing"), 0.0);

    ASSERT_TRUE(CAppServices::WriteSettingString("Hidden Dialogs", "A", "1"));
    ASSERT_TRUE(CAppServices::WriteSettingString("Hidden Dialogs", "B", "two\nlines"));
    char raw[64];
    DWORD n = CAppServices::ReadSettingSectionRaw("Hidden Dialogs", raw, sizeof raw);
    // Each entry ends with a null and one more null closes the list. "A=1" takes 4 bytes and the
    // second entry 13 with its two-character break, so n is 17 and the closing null, at raw[17],
    // is not counted.
    EXPECT_EQ(std::string(raw, n + 1), std::string("A=1\0B=two\\nlines\0", 18));
    EXPECT_EQ(raw[n], '\0');
    CStringArray keys, values;
    ASSERT_TRUE(CAppServices::ReadSettingSection("Hidden Dialogs", keys, values));
    ASSERT_EQ(keys.GetSize(), 2);
    // The section reader turns the stored backslash-n back into a line break, which the raw reader
    // above leaves alone.
    EXPECT_STREQ(values[1], "two\nlines");

    // Room for three characters and the null: "two\nlines" is cut to "two". The result is still 1,
    // because it says whether the key was found and not whether the value fitted.
    char buffer[4];
    EXPECT_EQ(CAppServices::ReadSettingRaw("Hidden Dialogs", "B", "x", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "two");
    // For a missing key the result is 0 and the default is copied into the buffer.
    EXPECT_EQ(CAppServices::ReadSettingRaw("Hidden Dialogs", "C", "x", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "x");

    // A null value removes the key, which is not the same as storing an empty text: the next read
    // gives its default.
    ASSERT_TRUE(CAppServices::WriteSettingString("Hidden Dialogs", "A", nullptr));
    EXPECT_STREQ(CAppServices::ReadSettingString("Hidden Dialogs", "A", "gone"), "gone");
    ASSERT_TRUE(CAppServices::ClearSettingSection("Hidden Dialogs"));
    // With its last entries gone the section itself counts as missing.
    EXPECT_FALSE(CAppServices::ReadSettingSection("Hidden Dialogs", keys, values));
    EXPECT_EQ(CAppServices::ReadSettingIntAsText("Special", "UseSoftwareRendering", -3), -3);
}

TEST(AppSettings, WithoutSettingsFileReadsGiveDefaultsAndWritesFail) {
    // Null means that no settings file is chosen.
    CAppServices::SetSettingsFile(nullptr);
    EXPECT_EQ(CAppServices::ReadSettingInt("Special", "x", 3), 3);
    EXPECT_FALSE(CAppServices::WriteSettingInt("Special", "x", 4));
}

TEST(MessageServices, MonitorStepByIdFailsForAMissingString) {
    EXPECT_EQ(ProcessMonitorStepById(1583, __FILE__, __LINE__, 0), S_OK); // "Annuler"
    // An id without a string is reported as a failure instead of being processed with an empty
    // text.
    EXPECT_EQ(ProcessMonitorStepId(4000000), E_FAIL);
}

TEST(MessageServices, MissingResourceShowsErrorNumber) {
    ScriptedAnswers s(IDOK);
    EXPECT_EQ(ShowMessageByID(987654u, MB_OK), IDOK);
    ASSERT_EQ(s.asked.size(), 1u);
    // The number takes the place of the missing text, so the box still appears and its answer is
    // still passed back.
    EXPECT_EQ(s.asked[0].text, "Error #987654");
    EXPECT_EQ(s.asked[0].kind, "MessageBox");
}

// The answer is reduced to yes or no: button 1 gives 1, while button 2 and the 0 of a requester
// that was left without a choice both give 0.
TEST(MessageServices, AskQuestionAnswersOneOnlyForTheFirstButton) {
    for (auto [answer, want] : {std::pair{1, 1}, {2, 0}, {0, 0}}) {
        // Built anew in each round, so the list of questions starts empty and must hold exactly
        // one entry.
        ScriptedAnswers s(answer);
        EXPECT_EQ(AskQuestion("Écraser le fichier ?", 1643, 1583, MB_ICONEXCLAMATION), want);
        ASSERT_EQ(s.asked.size(), 1u);
        EXPECT_EQ(s.asked[0].kind, "Requester");
        EXPECT_EQ(s.asked[0].buttons.size(), 2u);
    }
}

TEST(MessageServices, BoxesAreNotShownFromWorkerThreads) {
    ScriptedAnswers s(IDNO);
    // Declares this thread to be the GUI thread, which makes the worker below a foreign one.
    SetGuiThreadId(GetCurrentThreadId());
    int result = -1;
    std::thread worker([&] { result = SkinnedMessageBox("from a worker", MB_YESNO | MB_DEFBUTTON2, 0); });
    // The join comes before result is read, since the worker writes it through a reference.
    worker.join();
    SetGuiThreadId(0);
    // The script would answer IDNO as well, so it is the empty list of questions that shows no box
    // was raised.
    EXPECT_TRUE(s.asked.empty());
    EXPECT_EQ(result, IDNO); // the default button
}

TEST(AutoCriticalSection, LeavesOnlyWhenHeld) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    {
        CAutoCriticalSection lock(&cs);
        EXPECT_TRUE(lock.IsHeld());
        lock.Leave();
        EXPECT_FALSE(lock.IsHeld());
    }
    {
        // With 0 as second argument the section is only remembered and not entered.
        CAutoCriticalSection later(&cs, 0);
        EXPECT_FALSE(later.IsHeld());
        later.Enter();
        EXPECT_TRUE(later.IsHeld());
        // Attach leaves the held section before it takes the other.
        CRITICAL_SECTION other;
        InitializeCriticalSection(&other);
        later.Attach(&other);
        EXPECT_TRUE(later.IsHeld());
        bool firstFree = false;
        // The try must come from another thread: a critical section can be entered again by the
        // thread that holds it, so a try from here would succeed in either case.
        std::thread t([&] {
            firstFree = TryEnterCriticalSection(&cs) != FALSE;
            if (firstFree)
                LeaveCriticalSection(&cs);
        });
        t.join();
        EXPECT_TRUE(firstFree);
        // other is deleted and goes out of scope before the destructor of later runs, so the
        // holder must have let go of it by then.
        later.Leave();
        DeleteCriticalSection(&other);
    }
    // Every enter was matched by a leave: another thread can take it now.
    bool took = false;
    std::thread t([&] {
        took = TryEnterCriticalSection(&cs) != FALSE;
        if (took)
            LeaveCriticalSection(&cs);
    });
    t.join();
    EXPECT_TRUE(took);
    DeleteCriticalSection(&cs);
}

TEST(AppSettingsFileCopy, LooksUpAsTheProfileFunctionsDo) {
    SettingsFile f;
    // Collects the odd cases of the format: a byte order mark, blanks around names and values,
    // matched and unmatched quotes, a line without an equals sign, a key given twice and a section
    // that is opened again.
    testsupport::WriteFileText(f.path, "\xEF\xBB\xBF; comment\r\n"
                                       "[ Main ]\r\n"
                                       "  Name =  \"quoted value\"  \r\n"
                                       "Single='x'\r\n"
                                       "Half=\"open\r\n"
                                       "NoEquals\r\n"
                                       "Empty=\r\n"
                                       "dup=first\r\n"
                                       "DUP=second\r\n"
                                       "eq=a=b\r\n"
                                       ";hidden=1\r\n"
                                       "[main]\r\n"
                                       "Later=1\r\n"
                                       "[Other]\r\n"
                                       "Tab=\tx\t\r\n");
    const char* const lookups[][2] = {{"Main", "Name"},     {"MAIN", "single"},   {"Main", "Half"},
                                      {"Main", "NoEquals"}, {"Main", "Empty"},    {"Main", "dup"},
                                      {"Main", "eq"},       {"Main", "hidden"},   {"main", "Later"},
                                      {" Other ", " Tab "}, {"Other", "Missing"}, {"Nowhere", "Name"}};
    for (const auto& [section, key] : lookups) {
        char direct[256];
        // The default \x01 occurs nowhere in the file, so getting it back means that the key is
        // missing. An empty default could not be told from the line "Empty=".
        GetPrivateProfileStringA(section, key, "\x01", direct, sizeof direct, f.path.c_str());
        const bool present = std::string(direct) != "\x01";
        char raw[256];
        const int found = CAppServices::ReadSettingRaw(section, key, "\x01", raw, sizeof raw);
        // Presence is compared apart from the text, because ReadSettingRaw reports it in its
        // return value.
        EXPECT_EQ(found != 0, present) << section << "/" << key;
        EXPECT_STREQ(raw, direct) << section << "/" << key;
    }
}

TEST(AppSettingsFileCopy, ReadOnceAndAgainAfterEveryChange) {
    SettingsFile f;
    testsupport::WriteFileText(f.path, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    // The counter runs on across tests, so only differences from this value are meaningful.
    const uint64_t start = settingsfile::ReadCount();
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 0), 1);
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "y", 0), 2);
    EXPECT_EQ(CAppServices::ReadSettingInt("B", "z", 0), 3);
    EXPECT_EQ(CAppServices::ReadSettingInt("B", "w", 9), 9);
    // Four lookups, one of them for a key that is missing, cost a single reading of the file.
    EXPECT_EQ(settingsfile::ReadCount() - start, 1u);

    // Another program rewrites the file in place, same size, within the same clock tick.
    testsupport::WriteFileText(f.path, "[A]\nx=5\ny=2\n[B]\nz=3\n");
    // Only one digit changed, so size cannot give the change away, and the time stamp may not
    // either.
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 0), 5);
    EXPECT_EQ(settingsfile::ReadCount() - start, 2u);

    // A new file renamed over it.
    const std::string other = f.path + ".new";
    testsupport::WriteFileText(other, "[A]\nx=7\n");
    // The rename puts a different file under the same path. Its lack of a y entry shows that
    // nothing of the old content lives on.
    ASSERT_EQ(std::rename(other.c_str(), f.path.c_str()), 0);
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 0), 7);
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "y", 0), 0);

    // Our own writes read back at once.
    EXPECT_TRUE(CAppServices::DoWriteSettingInt("A", "x", 8));
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 0), 8);
    EXPECT_TRUE(CAppServices::WriteSettingString("A", "x", nullptr));
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 4), 4);

    // Gone, then back.
    std::remove(f.path.c_str());
    // A deleted file must not go on answering from what was read earlier.
    EXPECT_EQ(CAppServices::ReadSettingString("A", "x", "none"), "none");
    testsupport::WriteFileText(f.path, "[A]\nx=3\n");
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 0), 3);
    // Taken after the new file has been read once; the repeated lookup must then leave the counter
    // alone.
    const uint64_t settled = settingsfile::ReadCount();
    EXPECT_EQ(CAppServices::ReadSettingInt("A", "x", 0), 3);
    EXPECT_EQ(settingsfile::ReadCount(), settled);
}
