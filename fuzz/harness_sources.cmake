# The harness sources, shared by the libFuzzer build (fuzz/CMakeLists.txt)
# and the corpus replay of the test suite (tests/reliability).
set(ZELT_FUZZ_HARNESS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ops_boards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ops_evg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ops_evr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session.cpp)
