# What the build holds. The library needs only a C++20 compiler and libc;
# every other part can be left out.
#
#   ZELT_BUILD_SIM       the simulated boards (x86-64 only; needs Zydis)
#   ZELT_BUILD_TOOLS     zelt-evg and zelt-evr (needs CLI11)
#   ZELT_BUILD_EXAMPLES  the example programs
#   ZELT_BUILD_PYTHON    the Python package zelt (needs Python 3.11 to generate it)
#   ZELT_BUILD_TESTS     the test suites (GoogleTest), on when zelt is the top project
#   ZELT_BUILD_BENCH     the benchmarks (Google Benchmark), likewise
#   ZELT_FUZZ            the libFuzzer harness (clang only), off
#   ZELT_BUILD_DOCS      the docs target, the API reference (Doxygen), on at the top level

# The simulator decodes x86-64 instructions with Zydis: on by default where
# both are there.
set(zelt_sim_default OFF)
set(zelt_sim_why "")
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(zelt_sim_why "it runs on x86-64 only, this is ${CMAKE_SYSTEM_PROCESSOR}")
else()
  find_package(zydis QUIET)
  if(zydis_FOUND)
    set(zelt_sim_default ON)
  else()
    set(zelt_sim_why "Zydis was not found (Debian: libzydis-dev)")
  endif()
endif()
option(ZELT_BUILD_SIM "Build the simulated boards, libzelt-sim.so" ${zelt_sim_default})
if(ZELT_BUILD_SIM AND zelt_sim_why)
  message(FATAL_ERROR "ZELT_BUILD_SIM is ON, but ${zelt_sim_why}")
elseif(NOT ZELT_BUILD_SIM)
  if(zelt_sim_why)
    message(STATUS "zelt: simulated boards not built: ${zelt_sim_why}")
  else()
    message(STATUS "zelt: simulated boards not built (ZELT_BUILD_SIM is OFF)")
  endif()
endif()

# zelt_part(VAR WHAT FOUND NEEDS): option VAR builds WHAT, on by default
# where FOUND, what it NEEDS, is true; on without it is an error.
function(zelt_part var what found needs)
  option(${var} "Build ${what}" ${${found}})
  if(${var} AND NOT ${found})
    message(FATAL_ERROR "${var} is ON, but it needs ${needs}, which was not found")
  elseif(NOT ${var} AND ${found})
    message(STATUS "zelt: not built: ${what} (${var} is OFF)")
  elseif(NOT ${var})
    message(STATUS "zelt: not built: ${what} (needs ${needs})")
  endif()
endfunction()

find_package(CLI11 CONFIG QUIET)
zelt_part(ZELT_BUILD_TOOLS "the bench tools zelt-evg and zelt-evr" CLI11_FOUND
  "CLI11, Debian: libcli11-dev")

option(ZELT_BUILD_EXAMPLES "Build the example programs" ON)

# The Python package's modules are generated from the headers by Python.
find_package(Python3 3.11 COMPONENTS Interpreter QUIET)
zelt_part(ZELT_BUILD_PYTHON "the Python package zelt" Python3_FOUND
  "Python 3.11 or later, Debian: python3")

# Tests and benchmarks: on for zelt's own build, where their frameworks are.
function(zelt_default_on_top var package)
  set(on OFF)
  if(PROJECT_IS_TOP_LEVEL)
    find_package(${package} QUIET)
    if(${package}_FOUND)
      set(on ON)
    else()
      message(STATUS "zelt: ${var} is OFF: ${package} was not found")
    endif()
  endif()
  set(${var}_DEFAULT ${on} PARENT_SCOPE)
endfunction()
zelt_default_on_top(ZELT_BUILD_TESTS GTest)
option(ZELT_BUILD_TESTS "Build the test suites" ${ZELT_BUILD_TESTS_DEFAULT})
zelt_default_on_top(ZELT_BUILD_BENCH benchmark)
option(ZELT_BUILD_BENCH "Build the benchmarks" ${ZELT_BUILD_BENCH_DEFAULT})
option(ZELT_FUZZ "Build the libFuzzer harness in fuzz/ (needs clang)" OFF)
# The docs target only where it cannot clash with a target of a project
# that includes zelt; it needs Doxygen when it is built, not before.
option(ZELT_BUILD_DOCS "Add the docs target: the API reference in HTML (Doxygen)"
  ${PROJECT_IS_TOP_LEVEL})
