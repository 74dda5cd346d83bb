# Shared build helpers: warnings, sanitizers, ccache, one library per folder, one test per library.

find_program(MOVANTO_CCACHE ccache)
if(MOVANTO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${MOVANTO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${MOVANTO_CCACHE})
endif()

# MOVANTO_SANITIZE: OFF, ON/address (AddressSanitizer with UBSan) or thread (ThreadSanitizer).
string(TOLOWER "${MOVANTO_SANITIZE}" MOVANTO_SANITIZE_KIND)
if(MOVANTO_SANITIZE_KIND STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(MOVANTO_SANITIZE_KIND MATCHES "^(address|asan)$" OR MOVANTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# MOVANTO_FUZZ (clang, tests/fuzz): the whole tree is built with libFuzzer's coverage and
# AddressSanitizer, so the fuzz targets are guided by, and check, the parsers' own code.
# The sanitizer's runtime is one shared library for all of them: the libraries link with
# --no-undefined, and clang links its static runtime into programs only.
if(MOVANTO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                  OUTPUT_VARIABLE MOVANTO_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(MOVANTO_ASAN_RUNTIME_DIR "${MOVANTO_ASAN_RUNTIME}" DIRECTORY)
  add_link_options(-fsanitize=address -shared-libsan -Wl,-rpath,${MOVANTO_ASAN_RUNTIME_DIR})
endif()

# The installed layout (docs/ARCHITECTURE.md): programs in bin/, libraries in lib/, the header in
# include/, the loadable components in lib/movanto/, the program's data in share/movanto/. Installed
# programs find our libraries beside their bin/, so a prefix can be moved as a whole.
set(MOVANTO_INSTALL_BINDIR bin)
set(MOVANTO_INSTALL_LIBDIR lib)
set(MOVANTO_INSTALL_INCLUDEDIR include)
set(MOVANTO_INSTALL_COMPONENTDIR lib/movanto)
set(MOVANTO_INSTALL_DATADIR share/movanto)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${MOVANTO_INSTALL_LIBDIR}")
# The build tree has the same layout for the platform libraries (lib/ of the build tree), and its
# programs name them relative to themselves too, so a build tree can be moved or copied.
set(MOVANTO_BUILD_LIBDIR ${CMAKE_BINARY_DIR}/${MOVANTO_INSTALL_LIBDIR})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

function(movanto_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# movanto_library(<target> [SOURCES <files>...] [EXCLUDE <files>...] [DEPS <libs>...])
# Builds every .cpp/.c file of the calling folder (recursively) into one static library; a
# subfolder with a CMakeLists.txt of its own is another library and left to it. A folder holding
# two libraries (an engine and its windows) names the second one's SOURCES and EXCLUDEs them from
# the first.
# Public headers live beside the sources (or in include/ for the platform folders).
function(movanto_library target)
  cmake_parse_arguments(ML "" "" "DEPS;INCLUDES;SOURCES;EXCLUDE" ${ARGN})
  if(ML_SOURCES)
    list(TRANSFORM ML_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(excluded ${ML_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(nested_dir ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()
  if(NOT sources)
    # A folder whose units are still to come builds as an empty library.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  movanto_warnings(${target})
  if(ML_INCLUDES)
    target_include_directories(${target} PUBLIC ${ML_INCLUDES})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ML_DEPS)
    target_link_libraries(${target} PUBLIC ${ML_DEPS})
  endif()
endfunction()

# movanto_shared_library(<target> OUTPUT_NAME <name> SOURCES <files>... [INCLUDES <dirs>...]
#                        [DEPS <libs>...] [PRIVATE_DEPS <libs>...] [EXPORTS <version script>])
# One of the platform's shared libraries: one copy per process, which every module of the process
# (program, libhdauthor.so, loaded components) shares. Built into lib/ of the build tree, installed
# into lib/. DEPS are public (their headers are part of ours), PRIVATE_DEPS stay inside.
# EXPORTS names a linker version script that keeps the library's internals out of its table.
function(movanto_shared_library target)
  cmake_parse_arguments(MS "" "OUTPUT_NAME;EXPORTS" "SOURCES;INCLUDES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} SHARED ${MS_SOURCES})
  movanto_warnings(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${MS_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${MOVANTO_BUILD_LIBDIR})
  # Calls inside the library bind to its own functions, as they did when it was an archive: no
  # PLT hop and inlining across its functions stays possible.
  # Their thread-local state (last error, the thread's message queue) is read on every call; the
  # general dynamic model would cost a __tls_get_addr call each time. Both libraries keep a few
  # hundred bytes of it at most, which glibc's static TLS reserve holds even when a client
  # dlopens libhdauthor.so and so the kernel library.
  target_compile_options(${target} PRIVATE -fno-semantic-interposition -ftls-model=initial-exec)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,--no-undefined -Wl,--as-needed)
  if(MS_EXPORTS)
    target_link_options(${target} PRIVATE -Wl,--version-script=${MS_EXPORTS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${MS_EXPORTS})
  endif()
  target_include_directories(${target} PUBLIC ${MS_INCLUDES})
  if(MS_DEPS)
    target_link_libraries(${target} PUBLIC ${MS_DEPS})
  endif()
  if(MS_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${MS_PRIVATE_DEPS})
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${MOVANTO_INSTALL_LIBDIR})
endfunction()

# movanto_use_realtime_checker(<program>)
# Links the real-time checker into a test program. Its definitions of the allocator, the locks,
# the file calls and the platform's window calls come first for every module of the process: the
# linker exports a program's definition of a function that a linked library defines too.
function(movanto_use_realtime_checker target)
  target_link_libraries(${target} PRIVATE movanto_rtcheck)
endfunction()

# movanto_test(<name> <folder> [DEPS <libs>...] [EXCLUDE <subfolders>...])
# Every .cpp under tests/<folder> becomes part of one GoogleTest program registered with CTest;
# EXCLUDE names subfolders (relative to <folder>) that are test programs of their own.
# Firebird's embedded engine (libEngine12.so, not instrumented) takes one of its read-write locks
# more than 64 times over on a thread, past what ThreadSanitizer's deadlock detector can follow (it
# stops the process), and orders its own locks in ways the detector calls inversions. The thread
# mode's suppressions (tests/tsan.supp) leave the engine's own lock calls to it alone
# (called_from_lib): the detector goes on following every lock of ours, in every suite. The
# sanitizer gives up on a process once such a library is unloaded, and the client library unloads
# its engine with its last attachment: processes that host the engine have it preloaded, so it
# stays for their whole life.
# In the address mode, the sanitizer's bookkeeping of dynamic thread-local blocks (kept by
# intercepting __tls_get_addr) goes stale once the engine's libraries have come and gone, and
# LeakSanitizer's tracer then reads a block that is no more and crashes at the process's end; those
# processes leave __tls_get_addr alone (their dynamic blocks are then read as the heap blocks they are).
set(MOVANTO_ENGINE_TEST_ENV "")
if(MOVANTO_SANITIZE_KIND STREQUAL "thread")
  find_file(MOVANTO_FIREBIRD_ENGINE libEngine12.so
            PATHS /usr/lib/x86_64-linux-gnu/firebird/3.0/plugins /usr/lib/firebird/3.0/plugins NO_DEFAULT_PATH)
  if(NOT MOVANTO_FIREBIRD_ENGINE)
    message(FATAL_ERROR "Firebird's embedded engine (libEngine12.so) not found: run scripts/deps.sh")
  endif()
  set(MOVANTO_ENGINE_TEST_ENV ENVIRONMENT_MODIFICATION "LD_PRELOAD=path_list_prepend:${MOVANTO_FIREBIRD_ENGINE}")
elseif(MOVANTO_SANITIZE_KIND MATCHES "^(address|asan)$" OR MOVANTO_SANITIZE)
  set(MOVANTO_ENGINE_TEST_ENV ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
endif()

# movanto_weigh_sanitized_tests(): deferred to the end of each folder that adds checks with
# add_test. Under a sanitizer every process runs several times slower, and ctest starts the longest
# tests of the last run first, side by side: a check that drives the program or a tool with outside
# programs (an X server, xdotool, ffmpeg, ImageMagick, the database engine) counts as two processors
# and may take ten minutes; a fuzz target, which runs its whole corpus, fifteen.
function(movanto_weigh_sanitized_tests)
  if(NOT MOVANTO_SANITIZE)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(test MATCHES "^fuzz_")
      set(least 900)
    else()
      set(least 600)
      set_tests_properties(${test} PROPERTIES PROCESSORS 2)
    endif()
    if(NOT timeout OR timeout LESS least)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${least})
    endif()
  endforeach()
endfunction()

# movanto_test(name folder [EMBEDDED_ENGINE] DEPS ... EXCLUDE ...): EMBEDDED_ENGINE marks a test
# program that runs the database engine in its own process.
function(movanto_test name folder)
  cmake_parse_arguments(MT "EMBEDDED_ENGINE" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(sub ${MT_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${sub}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  movanto_warnings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
  target_link_libraries(${name} PRIVATE ${MT_DEPS} movanto_testsupport GTest::gtest GTest::gmock)
  # Every test runs under the real-time checker (tests/support/RealTimeChecker.cpp).
  if(TARGET movanto_rtcheck)
    movanto_use_realtime_checker(${name})
  endif()
  target_compile_definitions(${name} PRIVATE
    MOVANTO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    MOVANTO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    MOVANTO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(engine_env "")
  if(MT_EMBEDDED_ENGINE)
    set(engine_env ${MOVANTO_ENGINE_TEST_ENV})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "MOVANTO_HEADLESS=1" ${engine_env})
endfunction()

# The layer table and its check, run once every folder has added its targets.
include(MovantoLayers)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL movanto_check_layers)


# The program's own static libraries that only ever land in executables: there nothing can take
# the place of one of their functions at run time, so the compiler may inline and call them
# directly although the code is position-independent. A library that some shared library or
# loaded module takes in keeps the default. Run once every folder has added its targets.
function(movanto_bind_program_code)
  movanto_collect_targets(${CMAKE_SOURCE_DIR} all)
  set(shared_use)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      movanto_link_closure(${t} used)
      list(APPEND shared_use ${used})
    endif()
  endforeach()
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND t MATCHES "^movanto_" AND NOT t IN_LIST shared_use)
      target_compile_options(${t} PRIVATE -fno-semantic-interposition)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL movanto_bind_program_code)
