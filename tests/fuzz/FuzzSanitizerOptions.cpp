// Default sanitizer options of the libFuzzer builds. The libraries share the sanitizer's runtime as
// a shared library, which the link puts behind the C++ library among the program's needed
// libraries; the runtime's check that it comes first would stop every target at start.
extern "C" const char* __asan_default_options() {
    return "verify_asan_link_order=0";
}
