// The media database search built from whatever the search dialog's fields hold: the quick text or
// three rows of column, comparison, value text, list entry and date. However the texts read, the
// statement's predicate binds them: no quote, no statement separator, no value text appears in it.
#include "explorer/database/DBSearch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

using namespace dbsearch;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Text() {
        const size_t length = Byte() % 24;
        std::string text;
        while (text.size() < length && at < size)
            text += static_cast<char>(data[at++]);
        return text;
    }
};

std::string Predicate(IWOXDBCondition* condition) {
    std::ostringstream out;
    CBoundValues values;
    dynamic_cast<woxdba::CBaseCondition&>(*condition).GetFromWhereString(out, nullptr, values);
    return out.str();
}

// A value that could only be in the predicate by being written into it: one with a character that
// no column name, keyword or operator of a statement holds.
bool Telling(const std::string& text) {
    if (text.size() < 3)
        return false;
    for (char c : text) {
        const bool statementCharacter = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                        std::string_view("_ ().,?!=<>*+-").find(c) != std::string_view::npos;
        if (!statementCharacter)
            return true;
    }
    return false;
}

void CheckPredicate(const std::string& predicate, const std::string values[], int count) {
    if (predicate.find('\'') != std::string::npos || predicate.find(';') != std::string::npos) {
        std::fprintf(stderr, "a quote or separator in the predicate: %s\n", predicate.c_str());
        std::abort();
    }
    for (int i = 0; i < count; ++i)
        if (Telling(values[i]) && predicate.find(values[i]) != std::string::npos) {
            std::fprintf(stderr, "the value \"%s\" written into the predicate: %s\n", values[i].c_str(), predicate.c_str());
            std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    SearchFields fields;
    const uint8_t switches = in.Byte();
    fields.audio = switches & 1;
    fields.photos = switches >> 1 & 1;
    fields.videos = switches >> 2 & 1;
    fields.logic = switches >> 3 & 1;
    fields.maximum = kMaximumLow + in.Byte() * 40;
    if (switches & 0x10)
        fields.quickText = in.Text();
    std::string values[4] = {fields.quickText};
    for (int r = 0; r < 3; ++r) {
        RowInput& row = fields.rows[r];
        row.column = kOfferedColumns[in.Byte() % 22];
        Comparison offered[5];
        const int count = ComparisonsFor(row.column, offered);
        const uint8_t choice = in.Byte();
        row.comparator = count && choice < 200 ? offered[choice % count].comparator : int(choice % 12) - 1;
        row.value = in.Text();
        row.listData = in.Byte() | in.Byte() << 8;
        row.date.wYear = static_cast<WORD>(in.Byte() | in.Byte() << 8);
        row.date.wMonth = static_cast<WORD>(in.Byte());
        row.date.wDay = static_cast<WORD>(in.Byte());
        // Text columns compare without regard to case, which needs a database connection; the
        // quick search reaches the same columns.
        if (KindOf(row.column) == Kind::Text || row.column == kGenre)
            row.column = kNoSearch;
        values[r + 1] = row.value;
        SearchRow record;
        if (IWOXDBCondition* made = BuildRowCondition(row, &record)) {
            CheckPredicate(Predicate(made), &row.value, 1);
            made->Release();
        }
    }
    FailingField(fields);
    std::unique_ptr<CDBSearchResultScanner> scanner(BuildSearch(fields));
    if (scanner) {
        CheckPredicate(Predicate(scanner->Condition()), values, 4);
        scanner->GetSearchDescription();
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "\x1f\x03\x1bx'; DELETE FROM T_Files; --abcdefghijkl",
        "\x07\x02\x05\x01\x0912:3'0;--x\x44\x01\xd0\x07\x05\x11\x08\x02\x04%s%d\"'\x10\x02\xe0\x07\x0c\x1f",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
