/* A stand-in client library for the loader's tests: every entry point the loader resolves,
   none of which does anything, and a name that tells which copy was loaded. Built with
   STUB_WITHOUT_LAST it lacks isc_encode_timestamp. */
#define ENTRY(name) \
    long name(void); \
    long name(void) { return 0; }

ENTRY(isc_create_database) ENTRY(isc_attach_database) ENTRY(isc_detach_database) ENTRY(isc_drop_database)
ENTRY(isc_database_info) ENTRY(isc_open_blob2) ENTRY(isc_create_blob2) ENTRY(isc_close_blob)
ENTRY(isc_cancel_blob) ENTRY(isc_get_segment) ENTRY(isc_put_segment) ENTRY(isc_blob_info)
ENTRY(isc_array_lookup_bounds) ENTRY(isc_array_get_slice) ENTRY(isc_array_put_slice) ENTRY(isc_vax_integer)
ENTRY(isc_sqlcode) ENTRY(isc_sql_interprete) ENTRY(isc_interprete) ENTRY(isc_que_events)
ENTRY(isc_event_block) ENTRY(isc_event_counts) ENTRY(isc_cancel_events) ENTRY(isc_start_multiple)
ENTRY(isc_commit_transaction) ENTRY(isc_commit_retaining) ENTRY(isc_rollback_transaction)
ENTRY(isc_rollback_retaining) ENTRY(isc_dsql_execute_immediate) ENTRY(isc_dsql_allocate_statement)
ENTRY(isc_dsql_describe) ENTRY(isc_dsql_describe_bind) ENTRY(isc_dsql_prepare) ENTRY(isc_dsql_execute)
ENTRY(isc_dsql_execute2) ENTRY(isc_dsql_fetch) ENTRY(isc_dsql_free_statement) ENTRY(isc_dsql_set_cursor_name)
ENTRY(isc_dsql_sql_info) ENTRY(isc_service_attach) ENTRY(isc_service_detach) ENTRY(isc_service_start)
ENTRY(isc_service_query) ENTRY(isc_decode_sql_date) ENTRY(isc_decode_sql_time) ENTRY(isc_decode_timestamp)
ENTRY(isc_encode_sql_date) ENTRY(isc_encode_sql_time)
#ifndef STUB_WITHOUT_LAST
ENTRY(isc_encode_timestamp)
#endif

const char* stub_identity(void);
const char* stub_identity(void) { return STUB_NAME; }
