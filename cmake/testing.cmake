# Test support shared by every test folder.
#
# GoogleTest is built from Debian's sources by each toolchain, so the native, x86_64 and i686
# trees all test with the same version. Windows test programs run under Wine through
# CMAKE_CROSSCOMPILING_EMULATOR (the i686 tree's runs them in the i386 emulator); a cross tree
# without an emulator builds its tests without registering them.

set(VYN_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(VYN_RUN_TESTS OFF)
else()
  set(VYN_RUN_TESTS ON)
endif()

macro(vyn_need_gtest)
  if(NOT TARGET gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${VYN_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
  endif()
endmacro()

include(GoogleTest)

# The x86_64 tree, which some tests of the i686 tree use beside their own: its vynpack and runtime
# to compare with, its desktop launcher.
set(VYN_X86_64_TREE ${PROJECT_SOURCE_DIR}/build/win64 CACHE PATH "The x86_64 build tree that the i686 tests use beside their own")

# A tree whose test programs run in an emulator (the i686 tree's, several times slower than the
# machine) gives every test VYN_TEST_TIME_FACTOR times its time-out: a time-out guards against a
# test that hangs, and must not end one that is only slow there.
macro(vyn_scaled_timeout variable)
  if(VYN_TEST_TIME_FACTOR)
    math(EXPR ${variable} "${${variable}} * ${VYN_TEST_TIME_FACTOR}")
  endif()
endmacro()

# vyn_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT seconds] [LABELS l1 l2] [SERIAL]
#               [EMULATOR program args...])
# SERIAL: the tests run alone, never beside another test (they watch the desktop's activation and
# focus, which the windows of a test running at the same time would take away).
# EMULATOR: what runs the program, discovery included, in place of the tree's emulator.
function(vyn_add_gtest name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;EMULATOR" ${ARGN})
  if(VYN_FUZZ)
    return()  # the fuzz tree builds fuzz targets only
  endif()
  vyn_need_gtest()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  vyn_scaled_timeout(T_TIMEOUT)
  set(sources ${T_SOURCES})
  if(WIN32)
    # An unhandled exception ends a Windows test program at once, as a failure.
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/unhandled_exception_exit.cpp)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  # The doubles, fixtures and drivers that tests of several components share.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(WIN32)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  if(T_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${T_EMULATOR}")
  endif()
  if(VYN_RUN_TESTS)
    set(labels ${T_LABELS})
    if(WIN32)
      list(APPEND labels wine)
    else()
      list(APPEND labels native)
    endif()
    # Discovery runs when the tests run, so that building never needs Wine.
    set(serial FALSE)
    if(T_SERIAL)
      set(serial TRUE)
    endif()
    # Discovery writes the properties out as a flat list, so a list value such as the labels
    # must come last.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT ${T_TIMEOUT} RUN_SERIAL ${serial} LABELS "${labels}")
  endif()
endfunction()

# vyn_add_test(NAME COMMAND cmd args... [TIMEOUT seconds] [LABELS l]) for tests that are not
# GoogleTest programs (scripts, end-to-end runs). Honours VYN_RUN_TESTS.
function(vyn_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT;WORKING_DIRECTORY" "COMMAND;LABELS" ${ARGN})
  if(NOT VYN_RUN_TESTS OR VYN_FUZZ)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  vyn_scaled_timeout(T_TIMEOUT)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# vyn_add_fuzz_target(NAME SOURCES a.cpp LIBS lib CORPUS dir)
# One source defines LLVMFuzzerTestOneInput. With VYN_FUZZ (clang) it becomes a libFuzzer program
# and a test that fuzzes for VYN_FUZZ_SECONDS starting from the committed corpus; without it, the
# same source is linked with a small driver that replays every corpus file as an ordinary test, in
# the native and the Windows trees alike.
set(VYN_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz target runs in the fuzz tree")
function(vyn_add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(VYN_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-work)
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env ${PROJECT_SOURCE_DIR}/scripts/run-fuzz.sh
              $<TARGET_FILE:${name}> ${F_CORPUS} ${work} ${VYN_FUZZ_SECONDS})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 900 LABELS fuzz)
  else()
    add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    if(WIN32)
      target_link_options(${name}_replay PRIVATE -mconsole)
    endif()
    vyn_add_test(replay.${name} COMMAND ${name}_replay ${F_CORPUS} TIMEOUT 300 LABELS replay)
  endif()
endfunction()
