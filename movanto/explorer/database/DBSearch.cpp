#include "explorer/database/DBSearch.h"

#include "core/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace dbsearch {

const CWOXDBCol* const kQuickColumns[9] = {&woxdbcol::C_Artist,    &woxdbcol::C_Title,     &woxdbcol::C_Album,
                                           &woxdbcol::C_Genre,     &woxdbcol::C_Directory, &woxdbcol::C_Filename,
                                           &woxdbcol::C_Comment,   &woxdbcol::C_Extension, &woxdbcol::C_VolumeName};

const int kOfferedColumns[22] = {kNoSearch,   kArtist,      kTitle,        kDuration,    kAlbum,      kYear,
                                 kGenre,      kMediumType,  kPath,         kComment,     kModified,   kMediaCreated,
                                 kFileCreated, kContent,    kType,         kVolumeName,  kVolumeSerial, kRating,
                                 kTempo,      kPictureSize, kInfo,         kBitrate};

Kind KindOf(int column) {
    switch (column) {
    case kYear: case kBitrate: case kDuration: case kTempo: case kPictureSize:
        return Kind::Number;
    case kArtist: case kAlbum: case kTitle: case kPath: case kComment: case kVolumeName: case kVolumeSerial:
        return Kind::Text;
    case kModified: case kMediaCreated: case kFileCreated:
        return Kind::Date;
    case kGenre: case kType: case kContent: case kMediumType: case kInfo: case kRating:
        return Kind::List;
    default:
        return Kind::None;
    }
}

int ComparisonsFor(int column, Comparison out[5]) {
    static const Comparison numbers[] = {{0, 6314}, {1, 6328}, {3, 6311}, {2, 6312}};
    static const Comparison sizes[] = {{3, 6311}, {2, 6312}};
    static const Comparison texts[] = {{0, 6314}, {1, 6328}, {3, 6311}, {2, 6312}, {6, 6313}};
    static const Comparison flags[] = {{6, 6314}, {7, 6328}};
    static const Comparison dates[] = {{0, 6314}, {3, 6311}, {2, 6312}};
    const Comparison* from = nullptr;
    int n = 0;
    switch (column) {
    case kYear: case kBitrate: case kDuration: case kVolumeSerial: case kTempo: case kRating:
        from = numbers, n = 4;
        break;
    case kPictureSize:
        from = sizes, n = 2;
        break;
    case kArtist: case kAlbum: case kTitle: case kPath: case kComment: case kVolumeName: case kGenre:
        from = texts, n = 5;
        break;
    case kType: case kContent: case kMediumType: case kInfo:
        from = flags, n = 2;
        break;
    case kModified: case kMediaCreated: case kFileCreated:
        from = dates, n = 3;
        break;
    default:
        return 0;
    }
    for (int i = 0; i < n; ++i)
        out[i] = from[i];
    return n;
}

std::string ComparatorText(int comparator) {
    switch (comparator) {
    case 0: return LoadResString(6314);
    case 1: return LoadResString(6328);
    case 2: return LoadResString(6312);
    case 3: return LoadResString(6311);
    case 6: return LoadResString(6313);
    default: return {};
    }
}

bool SpinRangeOf(int column, SpinRange* out) {
    switch (column) {
    case kYear: *out = {0, 3000, 2001}; return true;
    case kBitrate: *out = {8, 320, 128}; return true;
    case kDuration: *out = {0, 32000, 210}; return true;
    case kTempo: *out = {40, 240, 120}; return true;
    case kPictureSize: *out = {0, 9999, 800}; return true;
    default: return false;
    }
}

std::string SpinValueText(int column, int position) {
    char text[32];
    switch (column) {
    case kYear: case kBitrate: case kTempo: case kPictureSize:
        std::snprintf(text, sizeof text, "%i", position);
        return text;
    case kDuration:
        std::snprintf(text, sizeof text, "%02i:%02i:%02i", position / 3600, position / 60 % 60, position % 60);
        return text;
    default:
        return {};
    }
}

namespace {
// At most the 31 characters the value field gives.
std::string Field(const std::string& text) { return text.substr(0, 31); }

bool ReadDuration(const std::string& text, int64_t* seconds) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(Field(text).c_str(), "%i:%i:%i", &h, &m, &s) != 3)
        return false;
    *seconds = int64_t(h) * 3600 + int64_t(m) * 60 + s;
    return true;
}
} // namespace

int SpinPositionForText(int column, const std::string& text) {
    if (column == kYear) {
        int year = 0;
        std::sscanf(Field(text).c_str(), "%i", &year);
        return year <= 0 || year >= 3000 ? 2001 : year;
    }
    if (column == kDuration) {
        int64_t seconds = 0;
        ReadDuration(text, &seconds);
        return seconds <= 0 || seconds > 31999 ? 61 : static_cast<int>(seconds);
    }
    return -1;
}

int MediumTypeToLocation(int driveType) {
    switch (driveType) {
    case 3: return 1;
    case 2: return 2;
    case 5: return 3;
    case 4: return 4;
    default: return 0;
    }
}

UINT MediumTypeTextId(int driveType) {
    switch (driveType) {
    case 3: return 6337;
    case 2: return 6338;
    case 5: return 6339;
    case 4: return 6341;
    default: return 6331;
    }
}

int FailingField(const SearchFields& fields) {
    return fields.maximum < kMaximumLow || fields.maximum > kMaximumHigh ? 6303 : 0;
}

namespace {

// The condition a creation wrote into *made, or null (released) when it failed. Reads *made only
// once the creation has run.
IWOXDBCondition* Checked(int32_t hr, IWOXDBCondition** made) {
    IWOXDBCondition* condition = *made;
    *made = nullptr;
    if (hr == 0 && condition)
        return condition;
    if (condition)
        condition->Release();
    return nullptr;
}

IWOXDBCondition* IntCondition(const CWOXDBCol& column, int value, int comparator) {
    IWOXDBCondition* c = nullptr;
    return Checked(CreateIntValueColumnCondition(&c, &column, value, comparator), &c);
}

IWOXDBCondition* Join(IWOXDBCondition* first, IWOXDBCondition* second, int orJoin) {
    if (!first || !second) {
        if (first)
            first->Release();
        if (second)
            second->Release();
        return nullptr;
    }
    IWOXDBCondition* joined = nullptr;
    return dbtree::JoinAndRelease(&joined, first, second, orJoin) == 0 ? joined : nullptr;
}

const CWOXDBCol* TextColumn(int column) {
    switch (column) {
    case kArtist: return &woxdbcol::C_Artist;
    case kTitle: return &woxdbcol::C_Title;
    case kAlbum: return &woxdbcol::C_Album;
    case kPath: return &woxdbcol::PathColumns;
    case kComment: return &woxdbcol::C_Comment;
    case kVolumeName: return &woxdbcol::C_VolumeName;
    case kVolumeSerial: return &woxdbcol::C_VolumeSerial;
    case kGenre: return &woxdbcol::C_Genre;
    default: return nullptr;
    }
}

const CWOXDBCol* DateColumn(int column) {
    switch (column) {
    case kModified: return &woxdbcol::C_LastWriteTime;
    case kMediaCreated: return &woxdbcol::C_MediaCreationTm;
    case kFileCreated: return &woxdbcol::C_CreationTime;
    default: return nullptr;
    }
}

} // namespace

IWOXDBCondition* BuildRowCondition(const RowInput& row, SearchRow* record) {
    if (row.column == kNoSearch || KindOf(row.column) == Kind::None || row.comparator < 0)
        return nullptr;
    const int cmp = row.comparator;
    IWOXDBCondition* c = nullptr;
    IWOXDBCondition* result = nullptr;
    std::string value = row.value;
    switch (row.column) {
    case kYear: {
        int year = 0;
        if (std::sscanf(Field(row.value).c_str(), "%i", &year) != 1)
            return nullptr;
        SYSTEMTIME date{};
        date.wYear = static_cast<WORD>(year);
        date.wMonth = 1;
        date.wDay = 1;
        result = Checked(CreateTimeColumnCondition(&c, &woxdbcol::C_Year, &date, cmp, 3), &c);
        break;
    }
    case kArtist: case kTitle: case kAlbum: case kPath: case kComment: case kVolumeName: case kVolumeSerial:
    case kGenre:
        result = Checked(CreateStringColumnCondition(&c, TextColumn(row.column), row.value.c_str(), cmp, 0), &c);
        break;
    case kBitrate: case kTempo: {
        float number = 0;
        if (std::sscanf(Field(row.value).c_str(), "%f", &number) != 1)
            return nullptr;
        if (row.column == kBitrate)
            number *= 1000;
        const CWOXDBCol& column = row.column == kBitrate ? woxdbcol::C_Bitrate : woxdbcol::C_Tempo;
        result = Checked(CreateFloatColumnCondition(&c, &column, number, cmp), &c);
        break;
    }
    case kType:
        result = IntCondition(woxdbcol::C_RefExtensionID, row.listData, cmp == 7 ? 1 : 0);
        break;
    case kContent:
        result = Checked(CreateMediatypeCondition(&c, row.listData), &c);
        break;
    case kDuration: {
        int64_t seconds = 0;
        if (!ReadDuration(row.value, &seconds))
            return nullptr;
        const int64_t units = seconds * 10000000;
        result = Checked(CreateInt64ColumnCondition(&c, &woxdbcol::C_Streamlen, &units, cmp), &c);
        break;
    }
    case kModified: case kMediaCreated: case kFileCreated: {
        FILETIME time{};
        if (!SystemTimeToFileTime(&row.date, &time))
            return nullptr;
        result = Checked(CreateTimeColumnCondition(&c, DateColumn(row.column), &row.date, cmp, 1), &c);
        char text[32];
        std::snprintf(text, sizeof text, "%lld",
                      static_cast<long long>((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime));
        value = text;
        break;
    }
    case kMediumType:
        result = IntCondition(woxdbcol::C_Location, MediumTypeToLocation(row.listData), cmp == 7 ? 1 : 0);
        break;
    case kPictureSize: {
        int size = 0;
        if (std::sscanf(Field(row.value).c_str(), "%i", &size) != 1)
            return nullptr;
        result = Join(IntCondition(woxdbcol::C_HRes, size, cmp), IntCondition(woxdbcol::C_VRes, size, cmp), 1);
        break;
    }
    case kInfo:
        result = IntCondition(woxdbcol::C_FileFlags, row.listData, cmp);
        break;
    case kRating: {
        const int l = row.listData;
        const CWOXDBCol& r = woxdbcol::C_UserRating;
        switch (cmp) {
        case 0: result = Join(IntCondition(r, l + 51, 2), IntCondition(r, l, 5), 0); break;
        case 1: result = Join(IntCondition(r, l + 51, 5), IntCondition(r, l, 2), 1); break;
        case 2: result = IntCondition(r, l, 2); break;
        case 3: result = IntCondition(r, l + 50, 3); break;
        default: break;
        }
        break;
    }
    default:
        break;
    }
    if (result && record)
        *record = SearchRow{row.column, cmp, value};
    return result;
}

CDBSearchResultScanner* BuildSearch(const SearchFields& fields) {
    IWOXDBCondition* condition = nullptr;
    SearchRow records[3];
    if (!fields.quickText.empty()) {
        for (const CWOXDBCol* column : kQuickColumns) {
            IWOXDBCondition* c = nullptr;
            IWOXDBCondition* contains =
                Checked(CreateStringColumnCondition(&c, column, fields.quickText.c_str(), 6, 1), &c);
            if (!contains) {
                if (condition)
                    condition->Release();
                return nullptr;
            }
            condition = condition ? Join(condition, contains, 1) : contains;
            if (!condition)
                return nullptr;
        }
        const int mask = (fields.audio ? 1 : 0) | (fields.videos ? 2 : 0) | (fields.photos ? 4 : 0);
        IWOXDBCondition* c = nullptr;
        condition = Join(condition, Checked(CreateMediatypeCondition(&c, mask), &c), 0);
    } else {
        for (int i = 0; i < 3; ++i) {
            IWOXDBCondition* row = BuildRowCondition(fields.rows[i], &records[i]);
            if (!row)
                continue;
            condition = condition ? Join(condition, row, fields.logic == 1 ? 1 : 0) : row;
            if (!condition)
                return nullptr;
        }
    }
    if (!condition)
        return nullptr;
    auto* scanner = new (std::nothrow) CDBSearchResultScanner(condition);
    if (!scanner) {
        condition->Release();
        return nullptr;
    }
    if (fields.quickText.empty())
        for (int i = 0; i < 3; ++i)
            scanner->SetRow(i, records[i]);
    scanner->CopyFields(fields);
    return scanner;
}

} // namespace dbsearch

CDBSearchResultScanner::~CDBSearchResultScanner() {
    if (m_reader)
        m_reader->Release();
    if (m_condition)
        m_condition->Release();
}

void CDBSearchResultScanner::CopyFields(const dbsearch::SearchFields& fields) {
    m_maximum = fields.maximum;
    m_audio = fields.audio;
    m_photos = fields.photos;
    m_videos = fields.videos;
    m_quickText = fields.quickText;
    m_logic = fields.logic;
    m_description.clear();
}

IScannerResult* CDBSearchResultScanner::First() {
    if (m_reader)
        m_reader->Release();
    m_reader = nullptr;
    m_count = 0;
    if (!m_condition)
        return nullptr;
    IWOXDBCondition* visible = nullptr;
    if (dbtree::MakeVisibleFilesCondition(&visible) != 0 || !visible)
        return nullptr;
    m_condition->AddRef();
    IWOXDBCondition* condition = nullptr;
    if (dbtree::JoinAndRelease(&condition, visible, m_condition, 0) != 0 || !condition)
        return nullptr;
    const int32_t made = CreateRead(condition, &m_reader);
    condition->Release();
    using namespace woxdbcol;
    const CWOXDBCol columns =
        C_FileID | C_Filename | C_Directory | C_Drive | C_VolumeName | C_VolumeSerial | C_LastWriteTime | C_Location;
    if (made != 0 || !m_reader || m_reader->AddColumnOfInterest(columns, 0) != 0 || m_reader->Execute(-1) != 0) {
        if (m_reader)
            m_reader->Release();
        m_reader = nullptr;
        return nullptr;
    }
    return Next();
}

IScannerResult* CDBSearchResultScanner::Next() {
    if (!m_reader)
        return nullptr;
    if (++m_count > m_maximum)
        return nullptr;
    IWOXDBDataSet* row = nullptr;
    if (m_reader->Fetch(&row) != 0 || !row) {
        m_reader->Release();
        m_reader = nullptr;
        return nullptr;
    }
    return new (std::nothrow) CDBFileResult(row);
}

void CDBSearchResultScanner::StoreRows() {
    // Searches are not kept from one run to the next: the row store ("Eline0" to "Eline2")
    // keeps nothing.
}

const std::string& CDBSearchResultScanner::GetSearchDescription() {
    if (!m_description.empty())
        return m_description;
    std::string what;
    if ((m_audio || m_photos || m_videos) && !m_quickText.empty()) {
        what = "\"" + m_quickText + "\"";
    } else {
        const std::string joiner = LoadResString(m_logic == 1 ? 6315 : 5206);
        for (const SearchRow& row : m_rows) {
            if (row.column == dbsearch::kNoSearch)
                continue;
            if (!what.empty())
                what += " " + joiner + " ";
            what += std::string(LoadResString(row.column)) + " " + dbsearch::ComparatorText(row.comparator) + " \"" +
                    row.value + "\"";
        }
    }
    const std::string format = LoadResString(6329);
    const size_t at = format.find("%s");
    m_description = at == std::string::npos ? format + what : format.substr(0, at) + what + format.substr(at + 2);
    return m_description;
}
