#pragma once
// A shared library opened on the first call of one of its functions (see make_lazy_stub.py).

struct LazyLibraryTable {
    const char* soname;
    unsigned long count;
    const char* const* names;
    void** slots;
    void* handle;
};

extern "C" __attribute__((visibility("hidden"))) void* lazy_library_resolve(LazyLibraryTable* table,
                                                                          unsigned index);

// Whether the table's library was opened in this process.
__attribute__((visibility("hidden"))) bool LazyLibraryIsOpen(const LazyLibraryTable& table);

extern "C" {
extern __attribute__((visibility("hidden"))) LazyLibraryTable avformat_lazy_table;
extern __attribute__((visibility("hidden"))) LazyLibraryTable avcodec_lazy_table;
extern __attribute__((visibility("hidden"))) LazyLibraryTable avutil_lazy_table;
extern __attribute__((visibility("hidden"))) LazyLibraryTable swscale_lazy_table;
extern __attribute__((visibility("hidden"))) LazyLibraryTable swresample_lazy_table;
}
