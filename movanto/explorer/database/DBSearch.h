// Searching the media database: the quick search (one text in nine columns, limited to media
// kinds), the advanced search (three rows of column, comparison and value), and the scanner that
// lists what a search found. Every value reaches the database as a bound parameter.
#pragma once

#include "explorer/database/DBScanners.h"

#include <string>

namespace dbsearch {

// The columns a row can search, by their text ids.
enum Column : int {
    kNoSearch = 6280, kArtist = 6274, kTitle = 6285, kDuration = 6316, kAlbum = 6275, kYear = 6268, kGenre = 6279,
    kMediumType = 6325, kPath = 6318, kComment = 6319, kModified = 6321, kMediaCreated = 6327,
    kFileCreated = 6335, kContent = 6310, kType = 6284, kVolumeName = 6322, kVolumeSerial = 6323,
    kRating = 6336, kTempo = 6324, kPictureSize = 6326, kInfo = 6333, kBitrate = 6283,
};
enum class Kind { None, Number, Text, Date, List };
Kind KindOf(int column);
// The column texts in the order the column lists offer them.
extern const int kOfferedColumns[22];
// The comparisons a column's condition list offers: (comparator, text id) pairs, at most five.
struct Comparison {
    int comparator;
    UINT textId;
};
int ComparisonsFor(int column, Comparison out[5]);
// The text of a comparison code: 0, 1, 2, 3, 6 as in the lists, others empty.
std::string ComparatorText(int comparator);

// Spin positions of the number fields.
struct SpinRange {
    int low, high, start;
};
bool SpinRangeOf(int column, SpinRange* out);
// The value field's text for a spin position ("%i", or "hh:mm:ss" for the duration); empty for a
// column without a spin.
std::string SpinValueText(int column, int position);
// The spin position a typed value gives: the year 2001 outside 1 to 2999, the duration 61
// seconds outside 1 to 31999; -1 for other columns.
int SpinPositionForText(int column, const std::string& text);
// The medium types of the medium list, in order: drive types 3, 2, 5, 4.
int MediumTypeToLocation(int driveType);
UINT MediumTypeTextId(int driveType);

// One advanced-search row as the controls hold it.
struct RowInput {
    int column = kNoSearch;
    int comparator = 0;   // the chosen comparison's item data; -1 without a selection
    std::string value;    // the value field's text, or the chosen list entry's text
    int listData = 0;     // the chosen list entry's item data
    SYSTEMTIME date{};    // the date field's date
};

// The fields of the search dialog.
struct SearchFields {
    int audio = 1, photos = 1, videos = 1;
    int logic = 0; // 0 "et", 1 "ou"
    std::string quickText;
    int maximum = 100;
    RowInput rows[3];
};
constexpr int kMaximumLow = 1, kMaximumHigh = 9999;
// The control of the first field whose check fails (the maximum's edit 6303), or 0.
int FailingField(const SearchFields& fields);

} // namespace dbsearch

// A row as the search keeps it: column, comparator and the value text.
struct SearchRow {
    int column = dbsearch::kNoSearch;
    int comparator = 0;
    std::string value;
};

class CDBSearchResultScanner : public IScanner {
public:
    // Takes over the caller's reference of the condition.
    explicit CDBSearchResultScanner(IWOXDBCondition* condition) : m_condition(condition) {}
    ~CDBSearchResultScanner() override;
    CDBSearchResultScanner(const CDBSearchResultScanner&) = delete;
    CDBSearchResultScanner& operator=(const CDBSearchResultScanner&) = delete;

    virtual void StoreRows();
    // "Rechercher : ..." with the quick text or the rows, built once.
    virtual const std::string& GetSearchDescription();

    IScannerResult* First() override;
    IScannerResult* Next() override;
    IScanner* CreateParentScanner() override { return nullptr; }

    void CopyFields(const dbsearch::SearchFields& fields);
    void SetRow(int i, const SearchRow& row) { m_rows[i] = row; }
    const SearchRow& Row(int i) const { return m_rows[i]; }
    int Maximum() const { return m_maximum; }
    IWOXDBCondition* Condition() const { return m_condition; }
    int Logic() const { return m_logic; }
    int Audio() const { return m_audio; }
    int Photos() const { return m_photos; }
    int Videos() const { return m_videos; }
    const std::string& QuickText() const { return m_quickText; }

private:
    IWOXDBCondition* m_condition;
    IWOXDBRead* m_reader = nullptr;
    int m_logic = 1;
    int m_audio = 0, m_photos = 0, m_videos = 0;
    int m_maximum = 100;
    std::string m_quickText;
    int m_count = 0;
    SearchRow m_rows[3];
    std::string m_description;
};

namespace dbsearch {
// A row's condition (one reference the caller's) and its record, or null for a row that searches
// nothing or whose value cannot be read.
IWOXDBCondition* BuildRowCondition(const RowInput& row, SearchRow* record);
// The scanner of the fields: the quick search when the quick text is not empty, else the rows;
// null when nothing gives a condition.
CDBSearchResultScanner* BuildSearch(const SearchFields& fields);
// The nine columns the quick search looks in.
extern const CWOXDBCol* const kQuickColumns[9];
} // namespace dbsearch
