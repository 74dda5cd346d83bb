// movanto-mediadb login [--trace <level> <file>]: logs the calling thread in to the media
// database, as the program does at its first use, and prints the database file.
// movanto-mediadb verify: logs in and counts the schema's objects by kind.
// movanto-mediadb query [--stat <0-4>] [--sql] [--or] [--int|--int64|--float <column> <comparator>
// <value|null>]... <column>...: reads the named columns of the records that pass the conditions
// (all of them, or any with --or; one aggregate per column with a statistic) and prints the rows
// as tab-separated text; --text <column> <comparator> <exact 0|1> <text|null> compares names, paths
// and the year, --time <column> <comparator> <resolution 0-3> <YYYY-MM-DDThh:mm:ss.mmm|null> times;
// --location, --extension (two or more with --or share one view), --mediatype, --category and
// --visibility test where a file lies, what it is, which category holds it and who may see it; NULL as an empty field; --sql prints the statement first, values written in.
// movanto-mediadb count [--distinct] [--sql] [--or] [conditions]... [<column>...]: the number of
// records that pass, or with --distinct of their distinct combinations of the columns.
// movanto-mediadb scan <folder>: records every file below the folder, one write each, with its
// folders, volume, tags (title, artist, album, genre, comment, track) and streams (picture size
// and aspect ratio, length), and marks recorded files the disk no longer has (file flag 8).
// movanto-mediadb reflect copy|move|rename|delete <source> [<target>]: brings the catalogue in
// line with what was done on disk (a folder path ends with '/').
// movanto-mediadb category add|rename|move|delete|assign|unassign|icon ...: works on one category.
// movanto-mediadb extensions: the extension table with its flags.
// movanto-mediadb view <group> [--hold]: the grouped view's rows (count, latest times, total
// size, group columns); --hold keeps the view until a line or the end of the input.
// movanto-mediadb watch [conditions]... <column>...: the change messages of a watching reader.
// movanto-mediadb stream <file> [--start|--in|--out|--end|--length <value>]...: writes a file's
// stream markers (in their order, which the write and the schema both check).
// movanto-mediadb folder <folder>: the recorded folders of a folder's subtree, the folder first,
// then whether its files are the current user's alone and the names of their other users.
// movanto-mediadb categories [conditions]... | --file <file>: the tree with each category's use
// (0 none, 1 assigned, 3 a file under the conditions below it), or one file's categories; with
// --watch the tree's change messages follow ("kind <1|2|4> list <address>") until a line or the
// end of the input.
#include "ColCollection.h"
#include "Conditions.h"
#include "DBAccessMap.h"
#include "DBErrors.h"
#include "SchemaCatalogue.h"
#include "WriteStatement.h"
#include "Category.h"
#include "Extensions.h"
#include "Read.h"
#include "DBView.h"
#include "FileOperations.h"
#include "MediaTags.h"

#include <dshow/MediaProbe.h>

#include <algorithm>
#include <filesystem>
#include <poll.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: movanto-mediadb login [--trace <level> <file>]\n"
                         "       movanto-mediadb verify\n"
                         "       movanto-mediadb query [--stat <0-4>] [--sql] [--or]\n"
                         "              [--int|--int64|--float <column> <comparator 0-9> <value|null>]...\n"
                         "              [--text <column> <comparator> <exact> <text|null>]...\n"
                         "              [--time <column> <comparator> <resolution> <YYYY-MM-DDThh:mm:ss.mmm|null>]...\n"
                         "              [--location <folder type mask> <kind 1-4>] [--extension <ext>]... [--mediatype <flags>]\n"
                         "              [--category <id> <with sub-categories>] [--visibility <first> <second> <all users>]\n"
                         "              <column>...\n"
                         "       movanto-mediadb count [--distinct] [--sql] [--or] [conditions as for query]... [<column>...]\n"
                         "       movanto-mediadb scan [--trace <level> <file>] <folder>\n"
                         "       movanto-mediadb reflect [--trace <level> <file>] copy|move|rename <source> <target>\n"
                         "       movanto-mediadb reflect delete <source>\n"
                         "(folders end with '/')\n"
                         "       movanto-mediadb category add <name> [<parent id>]\n"
                         "       movanto-mediadb category rename <id> <name> | move <id> <parent id|none> | delete <id>\n"
                         "       movanto-mediadb category assign <id> <file> [<x1> <y1> <x2> <y2> <angle> <flags>]\n"
                         "       movanto-mediadb category unassign <id> <file> | icon <id> <file> | icon <id> --out <file>\n"
                         "       movanto-mediadb view album|artist|genre|folder|extension|instrument|instrumentgroup|style|\n"
                         "              stylegroup|year [--hold] [conditions as for query]...\n"
                         "       movanto-mediadb watch [conditions as for query]... <column>...\n"
                         "       movanto-mediadb extensions\n"
                         "       movanto-mediadb folder <folder>\n"
                         "       movanto-mediadb stream <file> [--start|--in|--out|--end|--length <value>]...\n"
                         "       movanto-mediadb categories [--trace <level> <file>] [--watch] [conditions as for query]... | --file <file>\n"
                         "Firebird's own tools reach the same database with FIREBIRD set to the engine root\n"
                         "<user data folder>/ORVEL/Common/Firebird and the user ORVEL.\n");
    return 2;
}

// A path of the command line as the catalogue takes it: absolute, without "." and ".." (resolved
// as the shell's cd does without links) and doubled separators; a trailing separator stays.
std::string AbsolutePath(const char* given) {
    std::error_code ec;
    return std::filesystem::absolute(given, ec).lexically_normal().string();
}

int Login(int level, const char* trace, bool quiet = false) {
    const int32_t rc = CDBAccess::Login(level, trace, 0);
    if (rc != 0) {
        CDBAccess* access = CDBAccessMap::Instance().FindOrCreateAccess();
        std::fprintf(stderr, "login failed: 0x%08x\n%s\n", static_cast<unsigned>(rc),
                     access ? access->LastErrorText().c_str() : "");
        return 1;
    }
    if (!quiet)
        std::printf("database %s\n", CDBAccessMap::Instance().DatabaseFile().c_str());
    return 0;
}

int Count(IBPP::Statement& st, const char* sql) {
    st->Execute(sql);
    int n = -1;
    if (st->Fetch())
        st->Get(1, n);
    return n;
}

int Verify() {
    if (Login(0, nullptr) != 0)
        return 1;
    try {
        IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        struct Kind {
            const char* name;
            const char* sql;
        } kinds[] = {
            {"tables", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"},
            {"views", "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NOT NULL"},
            {"constraints", "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE IN "
                            "('PRIMARY KEY','UNIQUE','FOREIGN KEY') AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$' AND "
                            "RDB$RELATION_NAME NOT STARTING WITH 'SEC$' AND RDB$RELATION_NAME NOT STARTING WITH 'MON$'"},
            {"indexes", "SELECT COUNT(*) FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM "
                        "RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"},
            {"procedures", "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"triggers", "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"generators", "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"exceptions", "SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"functions", "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
            {"collations", "SELECT COUNT(*) FROM RDB$COLLATIONS WHERE RDB$COLLATION_NAME STARTING WITH 'WOX_'"},
        };
        for (const Kind& k : kinds)
            std::printf("%s %d\n", k.name, Count(st, k.sql));
        st.reset();
        tr->Commit();
    } catch (const IBPP::Exception& e) {
        std::fprintf(stderr, "verify failed: %s :\n%s\n", e.Origin(), e.ErrorMessage());
        WOXDBLogout();
        return 1;
    }
    WOXDBLogout();
    return 0;
}

// The text of one field of the current row; numbers as decimals, times as the engine writes them.
std::string FieldText(IBPP::Statement& st, int column) {
    std::string text;
    if (st->IsNull(column))
        return text;
    try {
        st->Get(column, text);
    } catch (const IBPP::Exception&) {
        IBPP::Timestamp t;
        st->Get(column, t);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%04d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, t.tenThousandths);
        text = buffer;
    }
    return text;
}

// Owns the conditions of the command line and their combination.
class QueryConditions {
public:
    ~QueryConditions() {
        if (m_all)
            m_all->Release();
    }
    // The result of the factory; the condition joins the others.
    int32_t Add(const std::string& type, const char* columnName, const char* comparatorText, const char* valueText,
                const char* extraText = "0") {
        // "Path" names the composite of folder, file name and volume.
        const CWOXDBCol column =
            std::strcmp(columnName, "Path") == 0 ? woxdbcol::PathColumns : woxdba::FindColumnByName(columnName);
        char* end = nullptr;
        const long comparator = std::strtol(comparatorText, &end, 10);
        if (!end || *end)
            return dbresult::BadValue;
        const bool null = std::strcmp(valueText, "null") == 0;
        IWOXDBCondition* made = nullptr;
        int32_t rc = dbresult::BadValue;
        errno = 0;
        if (type == "--location" || type == "--category" || type == "--visibility" || type == "--extension" ||
            type == "--mediatype") {
            auto number = [&](const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); };
            if (type == "--location")
                rc = CreateLocationCondition(&made, number(columnName), number(comparatorText));
            else if (type == "--category")
                rc = CreateCategoryCondition(&made, number(columnName), number(comparatorText));
            else if (type == "--visibility")
                rc = CreateVisibilityCondition(&made, number(columnName), number(comparatorText), number(valueText));
            else if (type == "--extension")
                rc = CreateExtensionCondition(&made, columnName);
            else
                rc = CreateMediatypeCondition(&made, number(columnName));
        } else if (type == "--text" || type == "--time") {
            const long extra = std::strtol(extraText, &end, 10);
            if (!end || *end)
                return dbresult::BadValue;
            if (type == "--text") {
                rc = CreateStringColumnCondition(&made, &column, null ? nullptr : valueText, static_cast<int>(comparator),
                                                 static_cast<int>(extra));
            } else {
                SYSTEMTIME t{};
                int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
                if (null || std::sscanf(valueText, "%d-%d-%dT%d:%d:%d.%d", &year, &month, &day, &hour, &minute,
                                        &second, &milli) >= 3) {
                    t.wYear = static_cast<WORD>(year);
                    t.wMonth = static_cast<WORD>(month);
                    t.wDay = static_cast<WORD>(day);
                    t.wHour = static_cast<WORD>(hour);
                    t.wMinute = static_cast<WORD>(minute);
                    t.wSecond = static_cast<WORD>(second);
                    t.wMilliseconds = static_cast<WORD>(milli);
                    rc = CreateTimeColumnCondition(&made, &column, null ? nullptr : &t, static_cast<int>(comparator),
                                                   static_cast<int>(extra));
                }
            }
        } else if (type == "--float") {
            const float value = std::strtof(valueText, &end);
            if (!null && end != valueText && !*end && errno == 0)
                rc = CreateFloatColumnCondition(&made, &column, value, static_cast<int>(comparator));
        } else {
            const long long value = std::strtoll(valueText, &end, 10);
            if (null || (end != valueText && !*end && errno == 0)) {
                const int64_t wide = value;
                if (type == "--int64") {
                    rc = CreateInt64ColumnCondition(&made, &column, null ? nullptr : &wide, static_cast<int>(comparator));
                } else if (null || (value >= INT32_MIN && value <= INT32_MAX)) {
                    const int narrow = static_cast<int>(value);
                    rc = CreateIntColumnCondition(&made, &column, null ? nullptr : &narrow, static_cast<int>(comparator));
                }
            }
        }
        if (rc != 0)
            return rc;
        if (!m_all) {
            m_all = made;
            return 0;
        }
        IWOXDBCondition* both = nullptr;
        rc = CombineConditions(&both, m_all, made, m_or);
        m_all->Release();
        made->Release();
        m_all = both;
        return rc;
    }
    woxdba::CBaseCondition* Get() const { return static_cast<woxdba::CBaseCondition*>(m_all); }
    int m_or = 0;

private:
    IWOXDBCondition* m_all = nullptr;
};

struct QueryArgs {
    int statistic = 0;
    bool showSql = false, distinct = false;
    CColCollection columns;
    QueryConditions conditions;
};

// The options, conditions and columns from argv[first] on; 0, else the tool's exit code.
int ParseQueryArgs(int argc, char** argv, int first, bool count, QueryArgs& q) {
    int& statistic = q.statistic;
    bool &showSql = q.showSql, &distinct = q.distinct;
    CColCollection& columns = q.columns;
    QueryConditions& conditions = q.conditions;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sql") {
            showSql = true;
        } else if (arg == "--distinct" && count) {
            distinct = true;
        } else if (arg == "--or") {
            conditions.m_or = 1;
        } else if (arg == "--stat" && i + 1 < argc && !count) {
            char* end = nullptr;
            statistic = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (!end || *end)
                return Usage();
        } else if ((arg == "--int" || arg == "--int64" || arg == "--float") && i + 3 < argc) {
            const int32_t rc = conditions.Add(arg, argv[i + 1], argv[i + 2], argv[i + 3]);
            if (rc != 0) {
                std::fprintf(stderr, "query: condition %s %s %s %s refused: 0x%08x\n", arg.c_str(), argv[i + 1],
                             argv[i + 2], argv[i + 3], static_cast<unsigned>(rc));
                return 2;
            }
            i += 3;
        } else if (((arg == "--extension" || arg == "--mediatype") && i + 1 < argc) ||
                   ((arg == "--location" || arg == "--category") && i + 2 < argc) ||
                   (arg == "--visibility" && i + 3 < argc)) {
            const int n = arg == "--visibility" ? 3 : arg == "--location" || arg == "--category" ? 2 : 1;
            const int32_t rc = conditions.Add(arg, argv[i + 1], n > 1 ? argv[i + 2] : "0", n > 2 ? argv[i + 3] : "0");
            if (rc != 0) {
                std::fprintf(stderr, "query: condition %s refused: 0x%08x\n", arg.c_str(), static_cast<unsigned>(rc));
                return 2;
            }
            i += n;
        } else if ((arg == "--text" || arg == "--time") && i + 4 < argc) {
            const int32_t rc = conditions.Add(arg, argv[i + 1], argv[i + 2], argv[i + 4], argv[i + 3]);
            if (rc != 0) {
                std::fprintf(stderr, "query: condition %s %s %s %s %s refused: 0x%08x\n", arg.c_str(), argv[i + 1],
                             argv[i + 2], argv[i + 3], argv[i + 4], static_cast<unsigned>(rc));
                return 2;
            }
            i += 4;
        } else {
            const CWOXDBCol id = woxdba::FindColumnByName(arg);
            if (id.none()) {
                std::fprintf(stderr, "query: no column %s\n", arg.c_str());
                return 2;
            }
            columns |= id;
        }
    }
    return 0;
}

int Query(int argc, char** argv, bool count) {
    QueryArgs q;
    if (const int bad = ParseQueryArgs(argc, argv, 2, count, q))
        return bad;
    int& statistic = q.statistic;
    bool &showSql = q.showSql, &distinct = q.distinct;
    CColCollection& columns = q.columns;
    QueryConditions& conditions = q.conditions;
    if ((columns.none() && !count) || (distinct && columns.none()))
        return Usage();
    if (Login(0, nullptr, true) != 0)
        return 1;
    int rc = 0;
    // The reader of the program makes the statement and runs it; its rows are printed as they come.
    IWOXDBRead* reader = nullptr;
    CreateRead(conditions.Get(), &reader);
    auto* read = static_cast<woxdba::CRead*>(reader);
    if (!columns.none())
        read->AddColumnOfInterest(columns, distinct ? 1 : 0);
    if (showSql) {
        std::ostringstream sql;
        CBoundValues values;
        if (count && !distinct) {
            sql << "SELECT COUNT(*) FROM ";
            std::ostringstream full;
            read->GetQueryString(full, 0, values);
            const std::string text = full.str();
            sql << text.substr(text.find(" FROM ") + 6);
        } else {
            read->GetQueryString(sql, count ? 0 : statistic, values);
        }
        std::string text = TraceForm(sql.str(), values);
        if (!text.empty() && text.back() == ';')
            text.pop_back();
        std::printf("%s\n", text.c_str());
    }
    if (count) {
        int32_t n = 0;
        const int32_t r = reader->Count(&n);
        if (r != 0) {
            std::fprintf(stderr, "query failed: 0x%08x\n%s\n", static_cast<unsigned>(r),
                         CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText().c_str());
            rc = 1;
        } else {
            std::printf("%d\n", n);
        }
    } else {
        IWOXDBDataSet* row = nullptr;
        int32_t r = statistic ? reader->ExecuteStatistic(&row, statistic) : reader->Execute(-1);
        if (r == 0 && !statistic)
            r = reader->Fetch(&row);
        if (r < 0 && r != dbresult::General) {
            std::fprintf(stderr, "query failed: 0x%08x\n%s\n", static_cast<unsigned>(r),
                         CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText().c_str());
            rc = 1;
        }
        while (row) {
            IBPP::Statement& st = read->Statement();
            std::string line;
            for (int c = 1; c <= st->Columns(); ++c)
                line += (c > 1 ? "\t" : "") + FieldText(st, c);
            std::printf("%s\n", line.c_str());
            row->Release();
            row = nullptr;
            if (statistic || reader->Fetch(&row) != 0)
                break;
        }
    }
    reader->Release();
    WOXDBLogout();
    return rc;
}

// The recorded files below a folder that are not marked missing, by path, with their recorded
// last-write times (0 when none is recorded).
std::map<std::string, int64_t> RecordedBelow(const woxdba::CDBFileInfo& info) {
    std::ostringstream sql;
    CBoundValues values;
    CBoundValue prefix;
    prefix.kind = CBoundValue::Text;
    prefix.text = info.folder;
    values.push_back(prefix);
    sql << "SELECT D.C_Directory, N.C_Filename, F.C_LastWriteTime FROM T_Files F JOIN T_Directory D ON "
           "D.C_DirectoryID=F.C_RefDirectoryID JOIN T_Filename N ON N.C_FilenameID=F.C_RefFilenameID WHERE "
           "D.C_Directory STARTING WITH ? AND D.C_RefVolumeID IN (SELECT C_VolumeID FROM T_Volume WHERE";
    info.AppendVolumeCondition(sql, values);
    sql << ") AND bin_and(F.C_FileFlags, 8)=0";
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    st->Prepare(sql.str());
    BindValues(st, values);
    st->Execute();
    std::map<std::string, int64_t> recorded;
    while (st->Fetch()) {
        std::string directory, name;
        int64_t written = 0;
        st->Get(1, directory);
        st->Get(2, name);
        if (!st->IsNull(3))
            st->Get(3, written);
        recorded[info.root + directory.substr(1) + name] = written;
    }
    st.reset();
    tr->Commit();
    return recorded;
}

// The file's last-write time as the platform gives it; 0 when it cannot be read.
int64_t LastWriteTimeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
}

// Hands the file's tags to the write; false when it has none.
bool SetTags(IWOXDBWrite* write, const mediadb_tool::MediaTags& tags) {
    if (tags.title)
        write->SetTitle(tags.title->c_str());
    if (tags.artist)
        write->SetArtist(tags.artist->c_str());
    if (tags.album)
        write->SetAlbum(tags.album->c_str());
    if (tags.genre)
        write->SetGenre(tags.genre->c_str());
    if (tags.comment)
        write->SetComment(tags.comment->c_str());
    if (tags.track)
        write->SetTrackNr(*tags.track);
    return !tags.Empty();
}

// Hands what the file's streams are to the write: the picture's size and shown aspect ratio of a
// video or picture, the length in 100-ns units of a sound or moving picture (a still has none).
void SetStreams(IWOXDBWrite* write, const char* path) {
    dshow::MediaProbe probe;
    if (!dshow::ProbeMediaFile(path, &probe))
        return;
    if (probe.hasVideo) {
        write->SetResolution(probe.width, probe.height);
        write->SetAspectRatio(static_cast<float>(probe.displayAspect));
    }
    if (probe.durationSeconds > 0 && (probe.hasAudio || probe.videoFrames > 1))
        write->SetStreamLength(static_cast<int64_t>(std::llround(probe.durationSeconds * 10000000.0)));
}

// Records every file below folder, one write per file, with the size, tags and streams of the new
// and changed ones (an unchanged file is not read again: its write assigns the last-write time
// alone), and marks the recorded files below it that are gone from the disk (flag 8).
int Scan(const char* folderText, int level, const char* trace) {
    std::error_code ec;
    const std::filesystem::path top = AbsolutePath(folderText);
    if (ec || !std::filesystem::is_directory(top, ec)) {
        std::fprintf(stderr, "scan: no folder %s\n", folderText);
        return 2;
    }
    if (Login(level, trace, true) != 0)
        return 1;
    int failures = 0, written = 0, missing = 0;
    IWOXDBWrite* write = nullptr;
    if (CreateWrite(&write) != 0) {
        WOXDBLogout();
        return 1;
    }
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::string folder = top.string();
    if (folder.back() != '/')
        folder += '/';
    std::unique_ptr<woxdba::CDBFileInfo> info;
    std::map<std::string, int64_t> recorded;
    try {
        info = std::make_unique<woxdba::CDBFileInfo>(folder.c_str(), woxdba::CDBFileInfo::Folder);
        recorded = RecordedBelow(*info);
    } catch (const IBPP::Exception& e) {
        std::fprintf(stderr, "scan: %s :\n%s\n", e.Origin(), e.ErrorMessage());
        ++failures;
    }
    for (const std::string& file : files) {
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(file, sizeError);
        const auto known = recorded.find(file);
        const bool unchanged = known != recorded.end() && known->second != 0 && known->second == LastWriteTimeOf(file);
        const mediadb_tool::MediaTags tags = unchanged ? mediadb_tool::MediaTags{} : mediadb_tool::ReadMediaTags(file.c_str());
        write->SetPath(file.c_str());
        if (!sizeError && !unchanged)
            write->SetFileSize(static_cast<int64_t>(size));
        const bool tagged = SetTags(write, tags);
        if (tags.opened)
            SetStreams(write, file.c_str());
        int32_t rc = write->Execute();
        if (rc != 0 && tagged) {
            // Tags the catalogue cannot hold (a text its code page has no character for) keep no
            // file out of it: the file is recorded without them.
            std::fprintf(stderr, "scan: tags of %s not recorded: 0x%08x\n", file.c_str(), static_cast<unsigned>(rc));
            write->SetPath(file.c_str());
            if (!sizeError)
                write->SetFileSize(static_cast<int64_t>(size));
            SetStreams(write, file.c_str());
            rc = write->Execute();
        }
        if (rc != 0 && !std::filesystem::exists(file, ec)) {
            // Gone since the listing: no failure; a recorded one is marked missing below.
            std::fprintf(stderr, "scan: %s went away while scanning\n", file.c_str());
        } else if (rc != 0) {
            std::fprintf(stderr, "scan: %s not recorded: 0x%08x\n", file.c_str(), static_cast<unsigned>(rc));
            ++failures;
        } else {
            ++written;
        }
    }
    // Recorded files below the folder that the disk no longer has.
    for (const auto& [path, time] : info ? recorded : std::map<std::string, int64_t>{}) {
        if (std::filesystem::exists(path, ec))
            continue;
        write->SetPath(path.c_str());
        write->SetDirectoryType(0);
        write->SetLocation(info->location);
        write->SetVolumeSerial(info->serial);
        write->SetVolumeName(info->volumeName.c_str());
        write->SetFileSystemName(info->fileSystemName.c_str());
        if (write->Execute() == 0)
            ++missing;
        else
            ++failures;
    }
    const int32_t committed = write->Commit();
    write->Release();
    WOXDBLogout();
    std::printf("recorded %d, missing %d, failed %d\n", written, missing, failures);
    return failures || (committed != 0 && committed != 3) ? 1 : 0;
}

// Brings the catalogue in line with a copy, move, rename or deletion done on disk.
int Reflect(int argc, char** argv) {
    int level = 0;
    const char* trace = nullptr;
    if (argc > 4 && std::strcmp(argv[2], "--trace") == 0) {
        level = std::atoi(argv[3]);
        trace = argv[4];
        argv += 3;
        argc -= 3;
    }
    if (argc < 4)
        return Usage();
    const std::string what = argv[2];
    const bool deletion = what == "delete";
    if ((deletion && argc != 4) || (!deletion && argc != 5) ||
        (what != "copy" && what != "move" && what != "rename" && !deletion))
        return Usage();
    if (Login(level, trace, true) != 0)
        return 1;
    const std::string source = AbsolutePath(argv[3]), target = deletion ? std::string() : AbsolutePath(argv[4]);
    const int32_t rc =
        woxdba::ReflectFileOperation(source.c_str(), deletion ? nullptr : target.c_str(), what == "copy" ? 0 : 1);
    WOXDBLogout();
    if (rc != 0) {
        std::fprintf(stderr, "reflect %s: 0x%08x\n", what.c_str(), static_cast<unsigned>(rc));
        return 1;
    }
    return 0;
}

int ReportCode(const char* what, int32_t rc) {
    if (rc < 0) {
        std::fprintf(stderr, "%s: 0x%08x\n", what, static_cast<unsigned>(rc));
        return 1;
    }
    if (rc > 0)
        std::printf("result %d\n", rc);
    return 0;
}

// The category of an ID from a freshly read tree (one reference, the caller's), or null.
IWOXDBCategory* CategoryOf(IWOXDBCategoryList* list, const char* idText) {
    char* end = nullptr;
    const long id = std::strtol(idText, &end, 10);
    IWOXDBCategory* category = nullptr;
    if (!end || *end || list->GetCategory(static_cast<int32_t>(id), &category) != 0)
        return nullptr;
    return category;
}

int CategoryCommand(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    const std::string what = argv[2];
    if (Login(0, nullptr, true) != 0)
        return 1;
    int rc = 0;
    IWOXDBCategoryList* list = nullptr;
    CreateCategoryList(nullptr, &list);
    if (what == "add") {
        // A new row of the tree; the schema gives it its ID.
        try {
            IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
            IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
            tr->Start();
            IBPP::Statement st = IBPP::StatementFactory(db, tr);
            st->Prepare(argc > 4 ? "INSERT INTO T_Category (C_Category, C_ParentID) VALUES (?, ?) RETURNING C_CategoryID"
                                 : "INSERT INTO T_Category (C_Category) VALUES (?) RETURNING C_CategoryID");
            st->Set(1, std::string(argv[3]));
            if (argc > 4)
                st->Set(2, static_cast<int64_t>(std::atoll(argv[4])));
            st->Execute();
            int id = 0;
            st->Get(1, id);
            st.reset();
            tr->Commit();
            std::printf("%d\n", id);
        } catch (const IBPP::Exception& e) {
            std::fprintf(stderr, "category add: %s :\n%s\n", e.Origin(), e.ErrorMessage());
            rc = 1;
        }
    } else if (list->Execute(1) != 0) {
        std::fprintf(stderr, "category: the tree cannot be read\n");
        rc = 1;
    } else if (IWOXDBCategory* category = CategoryOf(list, argv[3])) {
        if (what == "rename" && argc == 5) {
            rc = ReportCode("category rename", category->Rename(argv[4]));
        } else if (what == "move" && argc == 5) {
            IWOXDBCategory* parent = std::strcmp(argv[4], "none") == 0 ? nullptr : CategoryOf(list, argv[4]);
            if (!parent && std::strcmp(argv[4], "none") != 0) {
                std::fprintf(stderr, "category move: no category %s\n", argv[4]);
                rc = 1;
            } else {
                rc = ReportCode("category move", category->Relocate(parent));
            }
            if (parent)
                parent->Release();
        } else if (what == "delete" && argc == 4) {
            rc = ReportCode("category delete", category->Delete());
        } else if ((what == "assign" && (argc == 5 || argc == 11)) || (what == "unassign" && argc == 5)) {
            AssignROI region;
            if (argc == 11) {
                region.X1 = std::strtof(argv[5], nullptr);
                region.Y1 = std::strtof(argv[6], nullptr);
                region.X2 = std::strtof(argv[7], nullptr);
                region.Y2 = std::strtof(argv[8], nullptr);
                region.Angle = std::strtof(argv[9], nullptr);
                region.AssignFlags = std::atoi(argv[10]);
            }
            const std::string path = AbsolutePath(argv[4]);
            rc = what == "assign" ? ReportCode("category assign", category->AssignFile(path.c_str(), argc == 11 ? &region : nullptr))
                                  : ReportCode("category unassign", category->UnassignFile(path.c_str(), 0));
        } else if (what == "icon" && argc == 5) {
            std::ifstream in(argv[4], std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            IWOXDBBuffer* buffer = nullptr;
            if (!in.good() && !in.eof()) {
                std::fprintf(stderr, "category icon: cannot read %s\n", argv[4]);
                rc = 1;
            } else if (CreateBlobBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), &buffer) == 0) {
                rc = ReportCode("category icon", category->SetIcon(buffer));
                buffer->Release();
            }
        } else if (what == "icon" && argc == 6 && std::strcmp(argv[4], "--out") == 0) {
            IWOXDBBuffer* icon = nullptr;
            rc = ReportCode("category icon", category->GetIcon(&icon));
            if (icon) {
                std::ofstream out(argv[5], std::ios::binary);
                out.write(static_cast<const char*>(icon->GetData()), icon->GetSize());
                icon->Release();
            }
        } else {
            rc = 2;
            Usage();
        }
        category->Release();
    } else {
        std::fprintf(stderr, "category: no category %s\n", argv[3]);
        rc = 1;
    }
    if (list)
        list->Release();
    WOXDBLogout();
    return rc;
}

} // namespace

void PumpUntilInput(UINT message, const std::function<void(const MSG&)>& print);
HWND MessageWindow();
extern const UINT kChangedMessage;

namespace {

// The tree as "id parent use name" lines in ID order, use under the conditions, then with --watch
// its change messages; or with --file the categories of one file with the regions of their
// assignments.
int CategoriesCommand(int argc, char** argv) {
    QueryConditions conditions;
    std::string file;
    bool watch = false;
    int level = 0;
    const char* trace = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        int32_t rc = 0;
        if (arg == "--trace" && i + 2 < argc) {
            level = std::atoi(argv[i + 1]);
            trace = argv[i + 2];
            i += 2;
        } else if (arg == "--file" && i + 1 < argc) {
            file = AbsolutePath(argv[++i]);
        } else if (arg == "--watch") {
            watch = true;
        } else if ((arg == "--int" || arg == "--int64" || arg == "--float") && i + 3 < argc) {
            rc = conditions.Add(arg, argv[i + 1], argv[i + 2], argv[i + 3]);
            i += 3;
        } else if ((arg == "--text" || arg == "--time") && i + 4 < argc) {
            rc = conditions.Add(arg, argv[i + 1], argv[i + 2], argv[i + 4], argv[i + 3]);
            i += 4;
        } else {
            return Usage();
        }
        if (rc != 0) {
            std::fprintf(stderr, "categories: condition refused: 0x%08x\n", static_cast<unsigned>(rc));
            return 2;
        }
    }
    if (Login(level, trace, true) != 0)
        return 1;
    IWOXDBCategoryList* list = nullptr;
    int rc = 0;
    int32_t fileID = 0;
    if (!file.empty()) {
        try {
            fileID = woxdba::CDBFileInfo(file.c_str(), woxdba::CDBFileInfo::Folder, true).GetFileID(nullptr);
        } catch (const IBPP::Exception& e) {
            std::fprintf(stderr, "categories: %s\n", e.ErrorMessage());
            WOXDBLogout();
            return 1;
        }
        CreateCategoryListForFile(fileID, &list);
    } else {
        CreateCategoryList(conditions.Get(), &list);
    }
    const int32_t executed = list->Execute(1);
    if (executed != 0) {
        rc = ReportCode("categories", executed);
    } else {
        IWOXDBCategory* category = nullptr;
        while (list->Fetch(&category) == 0) {
            if (file.empty()) {
                std::printf("%d\t%d\t%d\t%s\n", category->GetID(), category->GetParentID(), category->GetUsage(),
                            category->GetName());
            } else {
                AssignROI region;
                const int32_t r = category->GetAssignROI(fileID, &region);
                if (r == 0)
                    std::printf("%d\t%s\t%g\t%g\t%g\t%g\t%g\t%d\n", category->GetID(), category->GetName(), region.X1,
                                region.Y1, region.X2, region.Y2, region.Angle, region.AssignFlags);
                else
                    std::printf("%d\t%s\tno region 0x%08x\n", category->GetID(), category->GetName(),
                                static_cast<unsigned>(r));
            }
            category->Release();
        }
    }
    if (rc == 0 && watch && file.empty()) {
        std::fflush(stdout);
        HWND window = MessageWindow();
        const int32_t watched = list->WatchEvent(7, window, kChangedMessage);
        if (watched != 0) {
            rc = ReportCode("categories --watch", watched);
        } else {
            std::printf("watching list %p\n", static_cast<void*>(list));
            std::fflush(stdout);
            PumpUntilInput(kChangedMessage, [](const MSG& msg) {
                std::printf("kind %d list %p\n", static_cast<int>(msg.wParam), reinterpret_cast<void*>(msg.lParam));
                std::fflush(stdout);
            });
        }
        list->Release();
        list = nullptr;
        DestroyWindow(window);
        std::printf("stopped\n");
    }
    if (list)
        list->Release();
    WOXDBLogout();
    return rc;
}

// Writes stream values of a recorded or new file: --start, --in, --out, --end, --length.
int StreamCommand(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0)
        return Usage();
    if (Login(0, nullptr, true) != 0)
        return 1;
    IWOXDBWrite* write = nullptr;
    CreateWrite(&write);
    const std::string path = AbsolutePath(argv[2]);
    write->SetPath(path.c_str());
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string what = argv[i];
        const int64_t value = std::atoll(argv[i + 1]);
        if (what == "--start")
            write->SetStreamStart(value);
        else if (what == "--in")
            write->SetInMarker(value);
        else if (what == "--out")
            write->SetOutMarker(value);
        else if (what == "--end")
            write->SetStreamEnd(value);
        else if (what == "--length")
            write->SetStreamLength(value);
    }
    int32_t rc = write->Execute();
    if (rc == 0)
        rc = write->Commit();
    write->Release();
    if (rc != 0)
        std::fprintf(stderr, "stream: 0x%08x\n%s\n", static_cast<unsigned>(rc),
                     CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText().c_str());
    WOXDBLogout();
    return rc == 0 ? 0 : 1;
}

// The record of a folder and the recorded folders of its subtree, one "id folder flags" line each.
int FolderCommand(const char* path) {
    if (Login(0, nullptr, true) != 0)
        return 1;
    int rc = 0;
    try {
        std::string folderPath = AbsolutePath(path);
        if (folderPath.back() != '/')
            folderPath += '/';
        woxdba::CDBDirectory* folder = new woxdba::CDBDirectory(folderPath.c_str());
        folder->AddRef();
        if (!folder->InDatabase()) {
            std::fprintf(stderr, "folder: %s is not recorded\n", path);
            rc = 1;
        } else {
            woxdba::CDBDirIterator* below = new woxdba::CDBDirIterator(folder);
            below->AddRef();
            rc = ReportCode("folder", below->Execute());
            IWOXDBDirectory* row = nullptr;
            while (rc == 0 && below->Fetch(&row) == 0) {
                int32_t id = 0, flags = 0;
                std::string text;
                row->GetDirectoryID(&id);
                row->GetDirectory(text);
                row->GetFlags(&flags);
                std::printf("%d\t%s\t%d\n", id, text.c_str(), flags);
                row->Release();
            }
            below->Release();
            // Whether the files below belong to the current user alone, and whose they are else.
            int32_t only = 1;
            std::string names;
            const int32_t users = folder->GetOtherUsers(&only, &names);
            if (users == 0)
                std::printf("users\t%d\t%s\n", only, names.c_str());
            else
                std::printf("users\tnone 0x%08x\n", static_cast<unsigned>(users));
        }
        folder->Release();
    } catch (const IBPP::Exception& e) {
        std::fprintf(stderr, "folder: 0x%08x %s\n", static_cast<unsigned>(e.EngineCode()), e.ErrorMessage());
        rc = 1;
    }
    WOXDBLogout();
    return rc;
}

// The extension table, one "id extension flags media-type-flags" line each.
int ExtensionsCommand() {
    if (Login(0, nullptr, true) != 0)
        return 1;
    IWOXDBExtensions* list = nullptr;
    int rc = CreateExtensions(&list) == 0 ? 0 : 1;
    if (rc == 0 && list->Select() != 0)
        rc = 1;
    IWOXDBExtension* row = nullptr;
    while (rc == 0 && list->Next(&row) == 0) {
        std::string text;
        int32_t id = 0, flags = 0, media = 0;
        row->GetExtension(text);
        row->GetExtensionID(&id);
        row->GetExtensionFlags(&flags);
        row->GetMediatypeFlags(&media);
        std::printf("%d\t%s\t%d\t%d\n", id, text.c_str(), flags, media);
        row->Release();
    }
    if (list)
        list->Release();
    WOXDBLogout();
    return rc;
}

} // namespace

// Waits for a line or the end of the standard input, handing this thread's change messages to
// print meanwhile.
void PumpUntilInput(UINT message, const std::function<void(const MSG&)>& print) {
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == message)
                print(msg);
            else
                DispatchMessageA(&msg);
        }
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 20) > 0) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0 || std::memchr(buffer, '\n', sizeof buffer))
                return;
        }
    }
}

LRESULT CALLBACK ToolWindow(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

HWND MessageWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolWindow;
    wc.lpszClassName = "MediaDbToolWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

extern const UINT kChangedMessage = WM_APP + 1;

// movanto-mediadb view <group> [--hold] [conditions]...: one row per group with its count,
// latest times and total size.
int ViewCommand(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const struct {
        const char* name;
        const CWOXDBCol* column;
    } groups[] = {{"album", &woxdbcol::C_Album},         {"artist", &woxdbcol::C_Artist},
                  {"genre", &woxdbcol::C_Genre},         {"folder", &woxdbcol::C_Directory},
                  {"extension", &woxdbcol::C_Extension}, {"instrument", &woxdbcol::C_SPInstr},
                  {"instrumentgroup", &woxdbcol::C_SPInstrGroup}, {"style", &woxdbcol::C_SPStyle},
                  {"stylegroup", &woxdbcol::C_SPStyleGroup}, {"year", &woxdbcol::C_Year}};
    const CWOXDBCol* group = nullptr;
    for (const auto& g : groups)
        if (std::strcmp(argv[2], g.name) == 0)
            group = g.column;
    if (!group)
        return Usage();
    int first = 3;
    const bool hold = argc > 3 && std::strcmp(argv[3], "--hold") == 0;
    if (hold)
        ++first;
    QueryArgs q;
    if (const int bad = ParseQueryArgs(argc, argv, first, false, q))
        return bad;
    if (Login(0, nullptr, true) != 0)
        return 1;
    IWOXDBRead* view = nullptr;
    CreateGroupedView(q.conditions.Get(), &view);
    auto* grouped = static_cast<woxdba::CEnhancedGroupedView*>(view);
    view->AddColumnOfInterest(*group | woxdbcol::C_Count | woxdbcol::C_LastWriteTime | woxdbcol::C_CreationTime |
                                  woxdbcol::C_Filesize,
                              0);
    int rc = 0;
    const int32_t r = view->Execute(-1);
    if (r != 0) {
        std::fprintf(stderr, "view failed: 0x%08x\n%s\n", static_cast<unsigned>(r),
                     CDBAccessMap::Instance().FindOrCreateAccess()->LastErrorText().c_str());
        rc = 1;
    } else {
        std::ostringstream select;
        grouped->GetSelectStatement(select);
        std::printf("view %s\n%s\n", grouped->ViewName().c_str(), select.str().c_str());
        IWOXDBDataSet* row = nullptr;
        while (view->Fetch(&row) == 0) {
            IBPP::Statement& st = grouped->Statement();
            std::string line;
            for (int c = 1; c <= st->Columns(); ++c)
                line += (c > 1 ? "\t" : "") + FieldText(st, c);
            std::printf("%s\n", line.c_str());
            row->Release();
        }
    }
    std::fflush(stdout);
    if (hold && rc == 0)
        PumpUntilInput(kChangedMessage, [](const MSG&) {});
    view->Release();
    WOXDBLogout();
    return rc;
}

// movanto-mediadb watch [conditions]... <column>...: prints "kind <1|2|4> reader <address>" for
// each change message of a reader over the columns until a line or the end of the input.
int WatchCommand(int argc, char** argv) {
    QueryArgs q;
    if (const int bad = ParseQueryArgs(argc, argv, 2, false, q))
        return bad;
    if (q.columns.none())
        return Usage();
    if (Login(0, nullptr, true) != 0)
        return 1;
    IWOXDBRead* reader = nullptr;
    CreateRead(q.conditions.Get(), &reader);
    reader->AddColumnOfInterest(q.columns, 0);
    HWND window = MessageWindow();
    const int32_t r = reader->WatchEvent(7, window, kChangedMessage);
    int rc = 0;
    if (r != 0) {
        std::fprintf(stderr, "watch failed: 0x%08x\n", static_cast<unsigned>(r));
        rc = 1;
    } else {
        std::printf("watching %s reader %p\n", static_cast<woxdba::CRead*>(reader)->DynamicName().c_str(),
                    static_cast<void*>(reader));
        std::fflush(stdout);
        PumpUntilInput(kChangedMessage, [](const MSG& msg) {
            std::printf("kind %d reader %p\n", static_cast<int>(msg.wParam), reinterpret_cast<void*>(msg.lParam));
            std::fflush(stdout);
        });
    }
    reader->Release();
    DestroyWindow(window);
    std::printf("stopped\n");
    WOXDBLogout();
    return rc;
}

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "login") {
        int level = 0;
        const char* trace = nullptr;
        if (argc == 5 && std::strcmp(argv[2], "--trace") == 0) {
            char* end = nullptr;
            level = static_cast<int>(std::strtol(argv[3], &end, 10));
            if (!end || *end)
                return Usage();
            trace = argv[4];
        } else if (argc != 2) {
            return Usage();
        }
        const int rc = Login(level, trace);
        WOXDBLogout();
        return rc;
    }
    if (command == "verify" && argc == 2)
        return Verify();
    if (command == "scan" && argc == 3)
        return Scan(argv[2], 0, nullptr);
    if (command == "scan" && argc == 6 && std::strcmp(argv[2], "--trace") == 0)
        return Scan(argv[5], std::atoi(argv[3]), argv[4]);
    if (command == "category")
        return CategoryCommand(argc, argv);
    if (command == "categories")
        return CategoriesCommand(argc, argv);
    if (command == "stream")
        return StreamCommand(argc, argv);
    if (command == "folder" && argc == 3)
        return FolderCommand(argv[2]);
    if (command == "extensions" && argc == 2)
        return ExtensionsCommand();
    if (command == "reflect")
        return Reflect(argc, argv);
    if (command == "view")
        return ViewCommand(argc, argv);
    if (command == "watch")
        return WatchCommand(argc, argv);
    if (command == "query" || command == "count")
        return Query(argc, argv, command == "count");
    return Usage();
}
