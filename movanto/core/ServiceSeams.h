// The service seams: the functions through which a lower layer takes the services a higher layer
// provides (every Set…Services, Set…Hooks and the like). Each seam notes here whether it was
// filled, so that the assembled program can tell which of its seams something connected during
// the run, and which still give their "not available" answers. A seam that takes a table of
// entries also shows the table as its module keeps it, so that the program can tell, at the end
// of its main loop, which of the entries are filled.
#pragma once

#include "core/TableFields.h"

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

// Called by a seam's setter with its own name; filled is false when the setter was given nothing.
void NoteServiceSeam(const char* seam, bool filled);

// The seams that were filled at some time of this run, sorted by name.
std::vector<std::string> ConnectedServiceSeams();

// One service table as it was at the last snapshot: the table's type and, for each of its members
// in declaration order, 1 for a filled entry, 0 for an empty one and -1 for a member that is no
// entry (a number, a flag, a context pointer). An absent table has no members listed.
struct ServiceTableState {
    std::string seam;
    std::string type; // the table's type, as the compiler spells it
    bool present = false;
    std::vector<int> members;
};

namespace seamdetail {

template <class T> struct IsStdFunction : std::false_type {};
template <class R, class... A> struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

template <class M> int EntryState(const M& member) {
    if constexpr (std::is_pointer_v<M> && std::is_function_v<std::remove_pointer_t<M>>)
        return member != nullptr ? 1 : 0;
    else if constexpr (IsStdFunction<M>::value)
        return member ? 1 : 0;
    else
        return -1;
}

template <class Table> std::vector<int> EntryStates(const Table* table) {
    std::vector<int> states;
    if (table)
        tablefields::ForEachField(*table, [&](const auto& member) { states.push_back(EntryState(member)); });
    return states;
}

// Reads the table's members when the snapshot is taken.
using TableReader = std::function<ServiceTableState()>;
void NoteTableReader(const char* seam, TableReader reader);
std::string TypeName(const std::type_info& type);

} // namespace seamdetail

// The table the seam's module works with lives at table (its own copy of what it was given).
template <class Table> void NoteServiceTable(const char* seam, const Table* table) {
    seamdetail::NoteTableReader(seam, [seam, table] {
        ServiceTableState s{seam, seamdetail::TypeName(typeid(Table)), table != nullptr, {}};
        s.members = seamdetail::EntryStates(table);
        return s;
    });
}

// The module finds the table through source() (the pointer it keeps to the provider's table,
// null while it has none).
template <class Source> void NoteServiceTableSource(const char* seam, Source source) {
    using Table = std::remove_cv_t<std::remove_pointer_t<decltype(source())>>;
    seamdetail::NoteTableReader(seam, [seam, source] {
        const Table* table = source();
        ServiceTableState s{seam, seamdetail::TypeName(typeid(Table)), table != nullptr, {}};
        s.members = seamdetail::EntryStates(table);
        return s;
    });
}

// Reads every noted table now: the program calls it at the end of its main loop, before its
// shut-down empties the seams again.
void TakeServiceTableSnapshot();

// The tables as the last snapshot read them, sorted by seam.
std::vector<ServiceTableState> ServiceTableSnapshot();
