# Build helpers shared by every module folder.
#
#   lv_library(NAME [DEPS target...] [ALONE file...])
#       static library lv_NAME from the *.cpp/*.c files of the current folder;
#       ALONE files are compiled alone, out of the batches (see lv_unity)
#   lv_test(NAME [LIBS target...] [SOURCES file...] [ENVIRONMENT VAR=value] [CONCURRENT] [GL])
#       GoogleTest executable NAME from the *_test.cpp files of the current
#       folder (or SOURCES). CONCURRENT takes the *_concurrent_test.cpp files
#       instead and labels them "concurrent": in the ThreadSanitizer build
#       these are the only tests that are built. GL: the program, or the
#       program it starts, renders on Mesa's software GL (see lv_mesa_tests)
#   lv_bench(NAME [LIBS target...] [SOURCES file...])

function(lv_add_module_dirs)
  foreach(root ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${root})
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(l ${lists})
      get_filename_component(d ${l} DIRECTORY)
      add_subdirectory(${d})
    endforeach()
  endforeach()
endfunction()

function(lv_library name)
  cmake_parse_arguments(A "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # A folder without code of its own (gui/ gathers its parts' libraries
    # under one name): an interface library of the include path and the
    # dependencies.
    add_library(lv_${name} INTERFACE)
    target_include_directories(lv_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(lv_${name} INTERFACE Threads::Threads ${A_DEPS})
    return()
  endif()
  add_library(lv_${name} STATIC ${srcs})
  # Libraries of one layer still call one another both ways (the graphics
  # library and its raster kernels, the input routing and the displays, the
  # mixer and its modes, finishing and live control, the post-effects and
  # their effects and combinations): let the linker pass over such a ring of
  # libraries often enough to resolve it.
  set_target_properties(lv_${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
  target_include_directories(lv_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(lv_${name} PUBLIC Threads::Threads ${A_DEPS})
  target_compile_options(lv_${name} PRIVATE ${LV_LIBRARY_COMPILE_OPTIONS})
  if(LV_UNITY_LIBS)
    lv_unity(lv_${name} ${LV_UNITY_LIBS_BATCH} ${srcs})
    if(A_ALONE)
      set_source_files_properties(${A_ALONE} TARGET_DIRECTORY lv_${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
  if(LV_TSAN)
    set_target_properties(lv_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# Every test runs in a process of its own, so the program's start counts
# many times over: outside ThreadSanitizer (which wants position-independent
# programs) tests link as fixed-address programs, whose hundreds of
# thousands of sanitizer and test-table pointers need no relocation at load.
function(lv_fast_start name)
  if(NOT LV_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
endfunction()

# With LV_PCH, the test programs share one precompiled header of GoogleTest
# and the heavy standard headers, and the benchmarks one of Google Benchmark
# (target_precompile_headers ... REUSE_FROM a small object library built
# with the same flags).
function(lv_shared_pch name kind)
  if(NOT LV_PCH)
    return()
  endif()
  set(base lv_${kind}_pch)
  if(NOT TARGET ${base})
    set(src ${CMAKE_BINARY_DIR}/${base}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// The precompiled header's own translation unit.\n")
    endif()
    add_library(${base} OBJECT ${src})
    if(kind STREQUAL "test")
      target_link_libraries(${base} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
      set(first <gtest/gtest.h>)
    else()
      target_link_libraries(${base} PRIVATE benchmark::benchmark)
      set(first <benchmark/benchmark.h>)
    endif()
    get_target_property(opts ${name} COMPILE_OPTIONS)
    if(opts)
      target_compile_options(${base} PRIVATE ${opts})
    endif()
    target_precompile_headers(${base} PRIVATE ${first} <algorithm> <array> <atomic> <cstdint> <cstring>
                              <functional> <map> <memory> <string> <thread> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${base})
endfunction()

# Batches of sources compiled as one translation unit each (CMake's unity
# build): the standard and engine headers, most of a file's compile time, are
# parsed once a batch instead of once a file.
#   lv_unity(target batch-size sources...): test programs (LV_UNITY_TESTS)
#       batch their *_test.cpp files, libraries (LV_UNITY_LIBS) all their
#       sources. Other sources of a test program (shared fixtures, engine
#       files) stay alone, and so does any file that defines macros (a
#       header's implementation switch or a file's own shorthand must not
#       reach, or miss, its neighbours) or has compile options of its own.
# Names at file scope (anonymous namespaces, statics) must therefore be
# unique across the files of one folder; a library's files that implement
# the same interface under the same names (one backend each), or include
# headers that cannot meet in one unit, are named ALONE.
function(lv_unity name batch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # g++ takes every file a batch includes for a header and warns that a
  # class derives from a type in an anonymous namespace; each file is still
  # included once only, so no type crosses translation units.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  get_target_property(type ${name} TYPE)
  foreach(src ${ARGN})
    set(alone OFF)
    if(type STREQUAL "EXECUTABLE" AND NOT src MATCHES "_test\\.cpp$")
      set(alone ON)
    else()
      file(STRINGS ${src} defines REGEX "^[ \t]*#[ \t]*define")
      get_source_file_property(opts ${src} COMPILE_OPTIONS)
      if(defines OR opts)
        set(alone ON)
      endif()
    endif()
    if(alone)
      set_source_files_properties(${src} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# lv_mesa_tests(test...): tests whose processes (or the programs they start,
# which inherit the options) render on Mesa's software GL driver. The driver's LLVM keeps thread-local data in a block the C library
# allocates with malloc when a thread first touches it. GCC 12's leak check,
# following __tls_get_addr, takes such a block that happens to start 16
# bytes past a page boundary for one with an older C library's header, reads
# the allocator's own chunk header as its bounds and crashes scanning them
# at exit ("LeakSanitizer has encountered a fatal error") after the tests
# passed. These processes' leak check does not follow __tls_get_addr;
# it still scans every thread's static TLS and all the heap reachable from
# it. Every other test keeps the full check.
set(LV_MESA_PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
function(lv_mesa_tests)
  set_tests_properties(${ARGN} PROPERTIES ${LV_MESA_PROPERTIES})
endfunction()

#   lv_test(name [LIBS ...] [SOURCES ...] [ENVIRONMENT ...] [SHARDS n] [CONCURRENT] [ISOLATED] [GL])
#       a GoogleTest program of the folder's *_test.cpp files (or of its
#       *_concurrent_test.cpp files with CONCURRENT: labelled "concurrent",
#       also built in the ThreadSanitizer tree). ctest runs the program once
#       for all its tests: a process start under the sanitizers costs more
#       than most tests, and a test that leaves state behind for the next one
#       is a fault the shared process shows. ISOLATED, for programs whose
#       tests each run the whole program's main, gives every test a process
#       of its own. SHARDS splits a long program into n runs (name.1 ..
#       name.n), each taking every n-th test, so the runs spread over the
#       cores instead of one of them ending the stage alone.
function(lv_test name)
  cmake_parse_arguments(A "CONCURRENT;ISOLATED;GL" "SHARDS" "LIBS;SOURCES;ENVIRONMENT" ${ARGN})
  if(LV_TSAN AND NOT A_CONCURRENT)
    return()
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  elseif(A_CONCURRENT)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_concurrent_test.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    list(FILTER srcs EXCLUDE REGEX "_concurrent_test\\.cpp$")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(LV_UNITY_TESTS)
    lv_unity(${name} ${LV_UNITY_TESTS_BATCH} ${srcs})
  endif()
  # g++ 12 at -O2 reports out-of-bounds and overlap warnings inside its own
  # inlined std::string and std::vector code for the tests' byte builders
  # (its false positives, fixed in later releases); the engine keeps them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds -Wno-stringop-overflow
                                           -Wno-restrict -Wno-stringop-overread -Wno-free-nonheap-object>)
  endif()
  lv_fast_start(${name})
  lv_shared_pch(${name} test)
  set(labels unit)
  if(A_CONCURRENT)
    set(labels concurrent)
    set_property(GLOBAL APPEND PROPERTY LV_CONCURRENT_TESTS ${name})
  endif()
  set(props LABELS "${labels}")
  if(A_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
  if(A_GL)
    list(APPEND props ${LV_MESA_PROPERTIES})
  endif()
  if(A_ISOLATED)
    # ctest lists each program's tests as it starts; on a loaded machine a
    # sanitizer program can take longer than the default five seconds to
    # list them, which failed the whole run before any test started.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ${props})
  elseif(A_SHARDS GREATER 1)
    math(EXPR last "${A_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      add_test(NAME ${name}.${number} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}.${number} PROPERTIES LABELS "${labels}" ENVIRONMENT
                           "${A_ENVIRONMENT};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
      if(A_GL)
        lv_mesa_tests(${name}.${number})
      endif()
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ${props})
  endif()
endfunction()

function(lv_bench name)
  cmake_parse_arguments(A "" "" "LIBS;SOURCES" ${ARGN})
  if(LV_TSAN OR NOT benchmark_FOUND)
    return()
  endif()
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(LV_SANITIZE)
    # A sanitizer tree builds the benchmarks only so they keep compiling and
    # linking (they are timed in an optimised tree): their own files go
    # without instrumentation and debug information.
    target_compile_options(${name} PRIVATE -fno-sanitize=all -g0)
  endif()
  lv_shared_pch(${name} bench)
endfunction()

#   lv_pack(OUTPUT file LIST listfile [PROGRAM target-or-path] [TARGET name] [DEPENDS ...])
#       runs the pack writer (tools/mkpack) as a build step: OUTPUT becomes a
#       data pack of the files in LIST ("form|pack name|source" lines), or a
#       copy of PROGRAM with that pack appended. TARGET names a target that
#       builds it with everything else.
function(lv_pack)
  cmake_parse_arguments(A "" "OUTPUT;LIST;PROGRAM;TARGET" "DEPENDS" ${ARGN})
  get_filename_component(list ${A_LIST} ABSOLUTE)
  get_filename_component(list_dir ${list} DIRECTORY)
  set(args --out ${A_OUTPUT} --list ${list})
  set(deps lv_mkpack ${list} ${A_DEPENDS})
  # The listed files are dependencies too.
  file(STRINGS ${list} lines)
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#" OR NOT line MATCHES "\\|.*\\|")
      continue()
    endif()
    string(REGEX REPLACE "^[^|]*\\|[^|]*\\|[ \t]*" "" src "${line}")
    string(STRIP "${src}" src)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${list_dir}/${src})
    endif()
    list(APPEND deps ${src})
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  if(A_PROGRAM)
    if(TARGET ${A_PROGRAM})
      list(APPEND args --program $<TARGET_FILE:${A_PROGRAM}>)
    else()
      list(APPEND args --program ${A_PROGRAM})
    endif()
    list(APPEND deps ${A_PROGRAM})
  endif()
  add_custom_command(OUTPUT ${A_OUTPUT} COMMAND lv_mkpack ${args} DEPENDS ${deps}
                     COMMENT "Packing ${A_OUTPUT}" VERBATIM)
  if(A_TARGET)
    add_custom_target(${A_TARGET} ALL DEPENDS ${A_OUTPUT})
  endif()
endfunction()
