# What makes a build of this tree cheaper, set before any target exists.
#
# ccache: every compile goes through it when it is installed. Its settings
# come from here, not from the machine's ccache.conf, so a fresh clone on a
# fresh machine gets hits on its second build too: paths below the source
# folder are hashed relative to it and the working folder is left out, so
# clones and worktrees at other places share entries; precompiled headers
# and the generated files compiled right after they are written stay
# cacheable with them. The cache folder is ccache's own (CCACHE_DIR, else
# ~/.cache/ccache).
#
# lld: links take a fraction of the time of ld.bfd, and the sanitizer test
# programs are large.
#
# --as-needed: a program records only the shared libraries it calls. Every
# test runs in a process of its own, and each library loaded (FFmpeg alone
# brings some ninety) costs mapping, relocation and the leak checker's scan
# of its data at every start.

if(LV_USE_CCACHE)
  find_program(LV_CCACHE_PROGRAM ccache)
  find_program(LV_ENV_PROGRAM env)
  if(LV_CCACHE_PROGRAM AND LV_ENV_PROGRAM)
    set(_lv_sloppy time_macros)
    if(LV_PCH)
      # The precompiled header is written just before the files using it.
      list(APPEND _lv_sloppy pch_defines include_file_mtime include_file_ctime)
    endif()
    list(JOIN _lv_sloppy , _lv_sloppy)
    set(_lv_launcher ${LV_ENV_PROGRAM} CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=${_lv_sloppy} ${LV_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_lv_launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${_lv_launcher})
  endif()
endif()

if(LV_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld LV_HAVE_LLD)
  if(LV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

add_link_options(LINKER:--as-needed)

# The sanitizer trees keep line tables only: reports and stack traces still
# give file:line, while objects without full -g's types and variables are a
# quarter smaller and compile and link faster.
if(LV_SANITIZE OR LV_TSAN)
  add_compile_options(-g1)
endif()

# The engine's libraries in a Debug sanitizer tree compile at -O1: at -O0
# every sanitizer check of the pixel loops runs on values spilled to the
# stack, and the tests spend most of their time in those loops. The test
# files themselves stay at -O0. Reports still give file:line.
set(LV_LIBRARY_COMPILE_OPTIONS "")
if(LV_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(LV_LIBRARY_COMPILE_OPTIONS -O1)
endif()
