// The logging console's logic: what its controls show and change, OK and Cancel, and what OK
// stores in the registry. A scripted dialog stands in for the window.
#include "core/LoggerConsole.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The returned path is relative to HKEY_CURRENT_USER, the root under which ReadValue opens it and
// the fixture deletes it.
std::string LoggingKey() {
    char path[512];
    EXPECT_TRUE(GetLoggingKeyPath(path, sizeof(path)));
    return path;
}

// A null name reads the key's default value, which is how the global level is read below. False
// covers a missing key as well as a missing value.
bool ReadValue(const std::string& key, const char* name, DWORD* value) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    // The size goes in as the room available, so a value longer than four bytes makes the query
    // fail instead of overrunning.
    DWORD type = 0, size = sizeof(*value);
    LONG r = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

// Plays the dialog: hands the record to a script and answers IDOK or IDCANCEL.
class CScriptedDialog : public ILoggerControlDialog {
public:
    // The dialog stays installed for as long as this object lives. The script member is set before
    // the body runs, so it is ready when the pointer is handed out.
    explicit CScriptedDialog(std::function<int(TLoggerControlData&)> script) : m_Script(std::move(script)) {
        SetLoggerControlDialog(this);
    }
    ~CScriptedDialog() override { SetLoggerControlDialog(nullptr); }
    int DoModal(TLoggerControlData& data) override { return m_Script(data); }

private:
    std::function<int(TLoggerControlData&)> m_Script;
};

// Gives the line in the sorted list, not the index into the record's entries; -1 when no line has
// the name.
int LineOf(const CLoggerControlModel& model, const char* name) {
    const auto& lines = model.GetListLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

class LoggerConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Levels left by an earlier run could otherwise be picked up, and the Cancel test needs
        // the key to be absent at the start.
        RegDeleteTreeA(HKEY_CURRENT_USER, LoggingKey().c_str());
        m_nOldLevel = GlobalLogGetLevel();
    }
    void TearDown() override {
        // The global level is shared by the whole process, so each test puts back what it found.
        GlobalLogSetLevel(m_nOldLevel);
        RegDeleteTreeA(HKEY_CURRENT_USER, LoggingKey().c_str());
    }
    int32_t m_nOldLevel = 5;
};

TEST_F(LoggerConsoleTest, WithoutDialogNothingRuns) {
    // Clearing the error first makes sure the code checked below was set by the call itself.
    SetLastError(0);
    EXPECT_EQ(ShowLoggerControlDialog(), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(LoggerConsoleTest, ModelListsNamedEntriesSortedAndClampsTypedLevels) {
    CLoggerRegistryItem a("zeta item", 2), b("Alpha item", 3);
    TLoggerControlData data = {};
    data.nLevel = 4;
    std::strcpy(data.szFileName, "/tmp/x.log");
    data.Entries.push_back({&a, "zeta item", 2});
    data.Entries.push_back({nullptr, "", 1});
    data.Entries.push_back({&b, "Alpha item", 3});
    data.Entries.push_back({nullptr, "beta", 0});
    CLoggerControlModel model(data);
    model.OnInitDialog();

    const auto& lines = model.GetListLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Name, "Alpha item");
    EXPECT_EQ(lines[0].nEntry, 2);
    EXPECT_EQ(lines[1].Name, "beta");
    EXPECT_EQ(lines[2].Name, "zeta item");
    EXPECT_EQ(lines[2].nEntry, 0);
    // OnInitDialog selects the first line, so the level shown is that of "Alpha item".
    EXPECT_EQ(model.GetSelectedLine(), 0);
    EXPECT_EQ(model.GetItemLevelText(), "3");
    EXPECT_EQ(model.GetGlobalLevelText(), "4");
    EXPECT_EQ(model.GetFileNameText(), "/tmp/x.log");

    model.OnSelectLine(2);
    EXPECT_EQ(model.GetItemLevelText(), "2");
    std::string shown;
    // True means the typed text has to be replaced by the one in shown: 9 becomes 5 and -2 becomes
    // 0. False leaves the edit alone, either because the level fits or because the text is no
    // number.
    EXPECT_TRUE(model.OnItemLevelChanged("9", &shown));
    EXPECT_EQ(shown, "5");
    EXPECT_EQ(data.Entries[0].nLevel, 5);
    EXPECT_TRUE(model.OnItemLevelChanged("-2", &shown));
    EXPECT_EQ(shown, "0");
    EXPECT_FALSE(model.OnItemLevelChanged("4", &shown));
    EXPECT_EQ(data.Entries[0].nLevel, 4);
    EXPECT_FALSE(model.OnItemLevelChanged("x", &shown)); // not a number: nothing stored
    EXPECT_EQ(data.Entries[0].nLevel, 4);
    model.OnSelectLine(7); // no such line
    EXPECT_EQ(model.GetSelectedLine(), 2);

    // Unlike item levels, the global level is not clamped: 7 or an empty text makes OnOK refuse,
    // and the record keeps its 4.
    EXPECT_FALSE(model.OnOK("/tmp/y.log", "7"));
    EXPECT_FALSE(model.OnOK("/tmp/y.log", ""));
    EXPECT_EQ(data.nLevel, 4);
    // A name of 300 characters is cut to 260, so the record's buffer needs 261 bytes with the
    // terminator.
    std::string longName(300, 'f');
    EXPECT_TRUE(model.OnOK(longName.c_str(), "2"));
    EXPECT_EQ(data.nLevel, 2);
    EXPECT_EQ(std::string(data.szFileName), longName.substr(0, 260));
}

TEST_F(LoggerConsoleTest, OkStoresItemLevelsAndTheGlobalLevel) {
    CLoggerRegistryItem item("Arranger Insert Mode", 1);
    GlobalLogSetLevel(5);
    bool sawTrace = false;
    CScriptedDialog dialog([&](TLoggerControlData& data) {
        EXPECT_EQ(data.nLevel, 5);
        EXPECT_EQ(data.nMaxFileSize, GlobalLogGetMaxFileSize());
        EXPECT_EQ(data.nMaxQueuedBytes, GlobalLogGetMaxQueuedBytes());
        CLoggerControlModel model(data);
        model.OnInitDialog();
        // This test creates no item of that name, so finding it shows that the list also holds
        // items registered elsewhere.
        sawTrace = LineOf(model, "Trace logging") >= 0;
        model.OnSelectLine(LineOf(model, "Arranger Insert Mode"));
        std::string shown;
        model.OnItemLevelChanged("9", &shown);
        EXPECT_EQ(shown, "5");
        EXPECT_TRUE(model.OnOK(model.GetFileNameText().c_str(), "3"));
        return IDOK;
    });
    // Returns 0 after OK. By then the item has gone from 1 to the clamped 5 and the global level
    // from 5 to 3.
    EXPECT_EQ(ShowLoggerControlDialog(), 0);
    EXPECT_TRUE(sawTrace);
    EXPECT_EQ(item.GetLevel(), 5);
    EXPECT_EQ(GlobalLogGetLevel(), 3);
    DWORD v = 0;
    ASSERT_TRUE(ReadValue(LoggingKey(), "Arranger Insert Mode", &v));
    EXPECT_EQ(v, 5u);
    // The global level sits in a subkey of its own as the default value, apart from the item
    // levels.
    ASSERT_TRUE(ReadValue(LoggingKey() + "\\GlobalLogger", nullptr, &v));
    EXPECT_EQ(v, 3u);
    // Every listed item got its value: after the first OK items without a value read 0.
    ASSERT_TRUE(ReadValue(LoggingKey(), "Trace logging", &v));
}

TEST_F(LoggerConsoleTest, CancelChangesNothing) {
    CLoggerRegistryItem item("ASP: StyleWizard", 2);
    GlobalLogSetLevel(4);
    CScriptedDialog dialog([&](TLoggerControlData& data) {
        CLoggerControlModel model(data);
        model.OnInitDialog();
        model.OnSelectLine(LineOf(model, "ASP: StyleWizard"));
        // The script edits the record before cancelling, so the checks below would notice if any
        // of it were applied.
        model.OnItemLevelChanged("5", nullptr);
        model.OnOK("", "1");
        return IDCANCEL;
    });
    EXPECT_EQ(ShowLoggerControlDialog(), -2);
    EXPECT_EQ(item.GetLevel(), 2);
    EXPECT_EQ(GlobalLogGetLevel(), 4);
    HKEY h = nullptr;
    // Cancel must not even create the key, which SetUp removed.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, LoggingKey().c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
}

TEST_F(LoggerConsoleTest, EntriesOfItemsDestroyedMeanwhileAreSkipped) {
    // On the heap so that the script can delete it while the record still has an entry for it.
    // Applying the levels must therefore not touch an item before knowing that it still exists.
    CLoggerRegistryItem* doomed = new CLoggerRegistryItem("DeInterlacer", 1);
    CLoggerRegistryItem kept("task.ini-Parser", 1);
    CScriptedDialog dialog([&](TLoggerControlData& data) {
        for (TLoggerControlEntry& e : data.Entries)
            e.nLevel = 4;
        delete doomed;
        return IDOK;
    });
    EXPECT_EQ(ShowLoggerControlDialog(), 0);
    EXPECT_EQ(kept.GetLevel(), 4);
    DWORD v = 0;
    // The destroyed item gets no stored value either, while the one after it is still handled.
    EXPECT_FALSE(ReadValue(LoggingKey(), "DeInterlacer", &v));
    EXPECT_TRUE(ReadValue(LoggingKey(), "task.ini-Parser", &v));
}

} // namespace
