// The query reader over records the write statement made: getters from the row, the extra query
// of an unselected column, detached rows, counts and statistics.
#include "Conditions.h"
#include "DBDirectory.h"
#include "DBAccessMap.h"
#include "DBWork.h"
#include "Read.h"
#include "WriteStatement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace woxdbcol;

namespace {

// Records a file of the volume with serial 77 (not mounted here) from its parts.
void Record(const char* folder, const char* name, const char* title, int64_t size, const SYSTEMTIME* created) {
    IWOXDBWrite* write = nullptr;
    ASSERT_EQ(CreateWrite(&write), 0);
    write->SetDrive("/");
    write->SetDirectory(folder);
    write->SetFileName(name);
    write->SetVolumeName("Disk");
    write->SetFileSystemName("ext4");
    write->SetLocation(1);
    write->SetVolumeSerial(77);
    write->SetDirectoryType(0);
    const int64_t written = 133000000000000000LL;
    write->SetLastWriteTime(&written);
    write->SetFileSize(size);
    if (title)
        write->SetTitle(title);
    if (created)
        write->SetMediaCreationTime(created);
    ASSERT_EQ(write->Execute(), 0) << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    ASSERT_EQ(write->Commit(), 0);
    write->Release();
}

} // namespace

TEST(QueryReader, RowsAnswerFromTheRowOrByTheirFileNumber) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0) << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    SYSTEMTIME saturday{};
    saturday.wYear = 2008;
    saturday.wMonth = 3;
    saturday.wDay = 15;
    saturday.wHour = 12;
    saturday.wMinute = 30;
    saturday.wSecond = 45;
    saturday.wMilliseconds = 123;
    saturday.wDayOfWeek = 6;
    Record("/music/", "a.mp3", "O'Brien", 100, &saturday);
    Record("/music/", "b.mp3", nullptr, 250, nullptr);

    IWOXDBRead* reader = nullptr;
    ASSERT_EQ(CreateRead(nullptr, &reader), 0);
    ASSERT_EQ(reader->AddColumnOfInterest(C_FileID | C_Filename, 0), 0);
    EXPECT_EQ(reader->AddColumnOfInterest(CWOXDBCol(8), 0), static_cast<int32_t>(0x80000000u)); // no such column
    ASSERT_EQ(reader->Execute(-1), 0);
    IWOXDBDataSet* first = nullptr;
    ASSERT_EQ(reader->Fetch(&first), 0);
    std::string name, title;
    ASSERT_EQ(first->GetFilename(name), 0);
    EXPECT_EQ(name, "a.mp3");
    ASSERT_EQ(first->GetTitle(title), 0); // not selected: asked by the file number
    EXPECT_EQ(title, "O'Brien");
    SYSTEMTIME t{};
    ASSERT_EQ(first->GetMediaCreationTime(&t), 0);
    EXPECT_EQ(t.wYear, 2008);
    EXPECT_EQ(t.wMilliseconds, 123);
    EXPECT_EQ(t.wDayOfWeek, 6);
    std::string root;
    EXPECT_EQ(first->GetDrive(root), static_cast<int32_t>(0x80000014u)); // the volume is mounted nowhere
    std::string path;
    EXPECT_EQ(first->GetNetworkRoot(path), static_cast<int32_t>(0x80000015u));

    IWOXDBDataSet* second = nullptr;
    ASSERT_EQ(reader->Fetch(&second), 0);
    // The first row is detached now: it still answers, by its file number.
    name.clear();
    ASSERT_EQ(first->GetFilename(name), 0);
    EXPECT_EQ(name, "a.mp3");
    std::string none = "kept";
    EXPECT_EQ(second->GetTitle(none), static_cast<int32_t>(0x80000000u));
    int32_t source = 5;
    EXPECT_EQ(second->GetMetaDataSource(&source), 0);
    EXPECT_EQ(source, 0);
    IWOXDBDataSet* end = nullptr;
    EXPECT_EQ(reader->Fetch(&end), static_cast<int32_t>(0x80000000u));
    first->Release();
    second->Release();
    int32_t n = 0;
    ASSERT_EQ(reader->Count(&n), 0);
    EXPECT_EQ(n, 2);
    // A count held to a limit answers the rows up to it.
    for (const auto& [limit, want] : {std::pair{0, 0}, {1, 1}, {2, 2}, {100, 2}}) {
        n = -1;
        ASSERT_EQ(reader->CountUpTo(limit, &n), 0);
        EXPECT_EQ(n, want) << "up to " << limit;
    }
    reader->Release();

    // Without the file number first, an unselected column cannot be asked for.
    ASSERT_EQ(CreateRead(nullptr, &reader), 0);
    reader->AddColumnOfInterest(C_Filename | C_Directory, 0);
    ASSERT_EQ(reader->Execute(-1), 0);
    IWOXDBDataSet* row = nullptr;
    ASSERT_EQ(reader->Fetch(&row), 0);
    EXPECT_EQ(row->GetTitle(title), static_cast<int32_t>(0x8000000Bu));
    row->Release();
    reader->Release();

    // Sums over a condition, and a distinct count.
    IWOXDBCondition* music = nullptr;
    ASSERT_EQ(CreateStringColumnCondition(&music, &C_Directory, "/music/", 0, 1), 0);
    ASSERT_EQ(CreateRead(music, &reader), 0);
    music->Release();
    reader->AddColumnOfInterest(C_Filesize, 0);
    ASSERT_EQ(reader->ExecuteStatistic(&row, 1), 0);
    int64_t total = 0;
    ASSERT_EQ(row->GetFilesize(&total), 0);
    EXPECT_EQ(total, 350);
    row->Release();
    reader->Release();
    ASSERT_EQ(CreateRead(nullptr, &reader), 0);
    reader->AddColumnOfInterest(C_Directory, 1);
    ASSERT_EQ(reader->Count(&n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(reader->CountUpTo(0, &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(reader->CountUpTo(5, &n), 0);
    EXPECT_EQ(n, 1);
    reader->Release();

    // A limited count under a condition counts only its rows.
    ASSERT_EQ(CreateStringColumnCondition(&music, &C_Filename, "b.mp3", 0, 1), 0);
    ASSERT_EQ(CreateRead(music, &reader), 0);
    music->Release();
    ASSERT_EQ(reader->CountUpTo(10, &n), 0);
    EXPECT_EQ(n, 1);
    reader->Release();
    WOXDBLogout();
}

// The folders whose path holds a text, found in the folder table as CONTAINING compares.
TEST(FolderLookup, FindsTheFoldersWhosePathHoldsTheText) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0)
        << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    Record("/photos/Fotos/", "a.jpg", nullptr, 1, nullptr);
    Record("/old/fotos2/", "b.jpg", nullptr, 1, nullptr);
    Record("/music/", "c.mp3", nullptr, 1, nullptr);
    const struct {
        const char* text;
        std::vector<std::string> paths;
    } cases[] = {{"Fotos", {"/old/fotos2/", "/photos/Fotos/"}}, // CONTAINING ignores case
                 {"music", {"/music/"}},
                 {"x'; DELETE FROM T_Directory; --", {}},
                 {"nowhere", {}}};
    for (const auto& c : cases) {
        std::vector<std::pair<int32_t, std::string>> found{{7, "stale"}};
        ASSERT_EQ(woxdba::FindFoldersContaining(c.text, &found), 0) << c.text;
        std::vector<std::string> paths;
        for (const auto& [id, path] : found) {
            EXPECT_GT(id, 0) << path;
            paths.push_back(path);
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths) << c.text;
    }
    std::vector<std::pair<int32_t, std::string>> all;
    ASSERT_EQ(woxdba::FindFoldersContaining("/", &all), 0);
    EXPECT_GE(all.size(), 3u); // the quoted text deleted nothing
    WOXDBLogout();
}

namespace {

// The number of the transaction a reading unit of work reads in.
int64_t ReadingTransaction() {
    woxdba::CDBWork work(false);
    work.Run("", "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE", {});
    int64_t current = 0;
    EXPECT_TRUE(work.st->Fetch() && work.st->Get(1, current));
    work.Commit();
    return current;
}

} // namespace

// Within a shared read, reading work and a reader's rows read in one snapshot; writing work ends
// the sharing, and a reader still reading when the scope ends reads on to its last row.
TEST(SharedRead, ReadsInOneSnapshotThatAReaderKeepsToItsLastRow) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0)
        << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    for (const char* name : {"s1.jpg", "s2.jpg", "s3.jpg"})
        Record("/shared/", name, nullptr, 1, nullptr);
    EXPECT_NE(ReadingTransaction(), ReadingTransaction()) << "apart from a scope each reads on its own";

    IWOXDBRead* reader = nullptr;
    IWOXDBDataSet* row = nullptr;
    std::vector<std::string> names;
    {
        woxdba::CSharedRead together;
        const int64_t shared = ReadingTransaction();
        EXPECT_EQ(ReadingTransaction(), shared);
        IWOXDBCondition* folder = nullptr;
        ASSERT_EQ(CreateStringColumnCondition(&folder, &C_Directory, "/shared/", 0, 1), 0);
        ASSERT_EQ(CreateRead(folder, &reader), 0);
        folder->Release();
        reader->AddColumnOfInterest(C_Filename, 0);
        ASSERT_EQ(reader->Execute(-1), 0);
        ASSERT_EQ(reader->Fetch(&row), 0);
        names.emplace_back();
        row->GetFilename(names.back());
        row->Release();
        EXPECT_EQ(ReadingTransaction(), shared) << "the reader's snapshot is the shared one";
        {
            woxdba::CDBWork write(true);
            write.Commit();
        }
        const int64_t after = ReadingTransaction();
        EXPECT_NE(after, shared) << "a write ends the sharing";
        EXPECT_NE(ReadingTransaction(), after);
    }
    while (reader->Fetch(&row) == 0) {
        names.emplace_back();
        row->GetFilename(names.back());
        row->Release();
    }
    reader->Release();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s1.jpg", "s2.jpg", "s3.jpg"}));
    WOXDBLogout();
}

// The engine's form of bin_and answers as the external function does, NULL taken as 0.
TEST(EngineForm, AnswersAsTheExternalFunction) {
    ASSERT_EQ(CDBAccess::Login(0, nullptr, 0), 0) << CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText();
    const std::string sql = "SELECT bin_and(?,?), bin_and(bin_and(?,?),7) FROM RDB$DATABASE";
    const int64_t cases[][2] = {{0, 0}, {11, 8}, {-6, 7}, {-2, -1}, {2147483647, -1}, {-2147483647 - 1, -1}, {5, 0}};
    for (const auto& c : cases) {
        for (bool nullFirst : {false, true}) {
            woxdba::CDBWork external(false), engine(false);
            external.st->Prepare(sql);
            const CBoundValues values = {BoundInteger(c[0]), BoundInteger(c[1]), BoundInteger(c[0]), BoundInteger(c[1])};
            BindValues(external.st, values);
            PrepareBound(engine.st, sql, values);
            if (nullFirst) {
                external.st->SetNull(1);
                external.st->SetNull(3);
            }
            external.st->Execute();
            if (nullFirst) {
                // In the engine's form each argument is bound twice: a, b, a, b.
                const CEngineStatement form = EngineForm(sql, values);
                ASSERT_EQ(form.values.size(), 12u);
                for (int p : {1, 3, 5, 7, 9, 11})
                    engine.st->SetNull(p);
            }
            engine.st->Execute();
            ASSERT_TRUE(external.st->Fetch());
            ASSERT_TRUE(engine.st->Fetch());
            for (int column : {1, 2}) {
                int64_t want = -1, got = -2;
                external.st->Get(column, want);
                engine.st->Get(column, got);
                EXPECT_EQ(got, want) << c[0] << " " << c[1] << " null " << nullFirst << " column " << column;
            }
            external.Commit();
            engine.Commit();
        }
    }
}
