// The loader of the Firebird client library: found once per process, its 49 entry points
// resolved by name, one lock around every call into it.
#pragma once

#include <ibase.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

// The entry points in the order they are resolved.
#define GDS_ENTRY_POINTS(X)                                                                         \
    X(isc_create_database) X(isc_attach_database) X(isc_detach_database) X(isc_drop_database)      \
    X(isc_database_info) X(isc_open_blob2) X(isc_create_blob2) X(isc_close_blob) X(isc_cancel_blob) \
    X(isc_get_segment) X(isc_put_segment) X(isc_blob_info) X(isc_array_lookup_bounds)               \
    X(isc_array_get_slice) X(isc_array_put_slice) X(isc_vax_integer) X(isc_sqlcode)                 \
    X(isc_sql_interprete) X(isc_interprete) X(isc_que_events) X(isc_event_block)                   \
    X(isc_event_counts) X(isc_cancel_events) X(isc_start_multiple) X(isc_commit_transaction)        \
    X(isc_commit_retaining) X(isc_rollback_transaction) X(isc_rollback_retaining)                  \
    X(isc_dsql_execute_immediate) X(isc_dsql_allocate_statement) X(isc_dsql_describe)              \
    X(isc_dsql_describe_bind) X(isc_dsql_prepare) X(isc_dsql_execute) X(isc_dsql_execute2)         \
    X(isc_dsql_fetch) X(isc_dsql_free_statement) X(isc_dsql_set_cursor_name) X(isc_dsql_sql_info)  \
    X(isc_service_attach) X(isc_service_detach) X(isc_service_start) X(isc_service_query)          \
    X(isc_decode_sql_date) X(isc_decode_sql_time) X(isc_decode_timestamp) X(isc_encode_sql_date)   \
    X(isc_encode_sql_time) X(isc_encode_timestamp)

namespace GDS {

struct Loader {
    HMODULE library = nullptr;     // never released
    std::recursive_mutex lock;     // serialises every call into the client
    bool ready = false;
    int version = 0;               // the client interface version, 60 once resolved
// isc_interprete is deprecated in the headers but is one of the client's entries all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define GDS_MEMBER(name) decltype(&::name) m_##name = nullptr;
    GDS_ENTRY_POINTS(GDS_MEMBER)
#undef GDS_MEMBER
#pragma GCC diagnostic pop
    // Optional: the embedded engine's orderly stop (absent from older clients).
    decltype(&::fb_shutdown) m_fb_shutdown = nullptr;
};

// Where the client library is looked for, in this order: the component folder ("fbembed.dll"
// before "fbclient.dll"), the installation folder the registry names ("DefaultInstance" +
// "lib/libfbclient.so.2", only when that folder is not writable by others), then the system's
// library path by name.
struct SearchPlaces {
    std::string componentFolder; // empty: skipped
    std::vector<std::string> systemNames{"libfbclient.so.2", "libgds.so.0"};
};

SearchPlaces DefaultSearchPlaces();
// One loading attempt into the given record; raises the kit's exception as described above.
// Used by Call on the process record and by tests on records of their own.
void Load(Loader& record, const SearchPlaces& places);
// The process-wide record, loaded on the first call.
Loader& Call();
// Run at the process's end (registered when the library is loaded), once every connection is
// closed: the client library, and an embedded engine inside it, stops its own threads before the
// library's static clean-up runs beside them. Nothing happens when the library was never loaded.
void ShutdownClient();
// Calls into the client library hold this guard.
using Guard = std::lock_guard<std::recursive_mutex>;

// A folder whose files nobody but its owner (the user or the system) can replace.
bool FolderIsTrusted(const std::string& folder);

} // namespace GDS
