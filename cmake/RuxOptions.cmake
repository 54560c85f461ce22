# Build options shared by every target.

option(RUX_BUILD_TESTS "Build the unit tests" ON)
option(RUX_BUILD_BENCH "Build the benchmarks" ON)
# "all" builds every test; "shared" only those that run on the shared libraries and the program
# as users and plug-ins meet them (threads, plug-ins, the exported interface, start-up), which
# scripts/test runs again against an optimised build.
set(RUX_TEST_SET "all" CACHE STRING "Tests to build: all, or shared")
set_property(CACHE RUX_TEST_SET PROPERTY STRINGS all shared)
set(RUX_SANITIZE "" CACHE STRING "Comma-separated sanitizers for every target (address,undefined or thread)")
set(RUX_TEST_DISPLAY ":99" CACHE STRING "X display used by tests that need one")
set(RUX_BUILD_NUMBER 0 CACHE STRING "The build number: the last of the four numbers of the program's file version")

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

# ccache shares its results between checkouts in different folders (worktrees, CI's fresh
# clones): paths below the source folder are given to the compiler relative to the build
# folder, and the debug information names the build folder ".", so no folder's own path is
# part of what ccache hashes.
find_program(RUX_CCACHE ccache)
if(RUX_CCACHE)
  set(_launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_SLOPPINESS=time_macros ${RUX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
add_compile_options(-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)

# Every program links the whole runtime, the toolkit and the sanitizers: lld, where it is
# installed, links them with under half the work of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld RUX_HAVE_LLD)
if(RUX_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Results must not depend on contraction or fast-math rewrites.
add_compile_options(-ffp-contract=off)

if(RUX_SANITIZE)
  add_compile_options(-fsanitize=${RUX_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${RUX_SANITIZE})
  # Every sanitized program carries the whole runtime's debug information: compressed, a full
  # build needs a fraction of the disk, and debuggers and the sanitizers' reports still read it.
  check_linker_flag(CXX "LINKER:--compress-debug-sections=zlib" RUX_LINKER_COMPRESSES_DEBUG)
  if(RUX_LINKER_COMPRESSES_DEBUG)
    add_link_options(LINKER:--compress-debug-sections=zlib)
  endif()
  if(RUX_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined -fno-sanitize=vptr)
    # Methods are stored and called through one generic function type, as the method tables of
    # the object model require; clang's check of the called function's type would stop them all.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options(-fno-sanitize=function)
    endif()
  endif()
  if(RUX_SANITIZE MATCHES "address")
    add_compile_definitions(RUX_ASAN=1)
  endif()
  if(RUX_SANITIZE MATCHES "thread")
    add_compile_definitions(RUX_TSAN=1)
  endif()
endif()

# Warnings for our own code (the toolkit keeps its own settings).
set(RUX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type -Werror=format -Werror=return-type)
