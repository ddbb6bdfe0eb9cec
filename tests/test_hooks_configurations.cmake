# Configures librix (nothing is built) in each build type and reads what the
# configuration decided: whether LIBRIX_TEST_HOOKS is on, whether the
# platform layer is compiled with it, and whether the package is refused.
# Run by CTest: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P this file.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})

set(failures "")
# name, build type, extra option, expected hooks
set(cases
    "release|Release||OFF"
    "relwithdebinfo|RelWithDebInfo||OFF"
    "none|None||OFF"
    "untyped|||OFF"
    "debug|Debug||ON"
    "release-forced|Release|-DLIBRIX_TEST_HOOKS=ON|ON")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 type)
  list(GET fields 2 extra)
  list(GET fields 3 expected)
  set(dir ${WORK_DIR}/${name})
  set(args -S ${SOURCE_DIR} -B ${dir} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
           -DCMAKE_BUILD_TYPE=${type} -DLIBRIX_TESTS=OFF)
  if(extra)
    list(APPEND args ${extra})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} RESULT_VARIABLE status OUTPUT_QUIET
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(APPEND failures "${name}: configuring failed: ${errors}\n")
    continue()
  endif()
  file(STRINGS ${dir}/CMakeCache.txt option REGEX "^LIBRIX_TEST_HOOKS:BOOL=")
  if(NOT option STREQUAL "LIBRIX_TEST_HOOKS:BOOL=${expected}")
    string(APPEND failures "${name}: ${option}, expected ${expected}\n")
  endif()
  # The compile commands of the platform layer, where the hooks live.
  file(READ ${dir}/compile_commands.json commands)
  string(REGEX MATCH "-DLIBRIX_TEST_HOOKS[^_A-Za-z]" defined "${commands}")
  file(READ ${dir}/CPackConfig.cmake package)
  string(FIND "${package}" "refuse_package_with_test_hooks" refused)
  if(expected)
    if(NOT defined)
      string(APPEND failures "${name}: the platform layer is compiled without the hooks\n")
    endif()
    if(refused EQUAL -1)
      string(APPEND failures "${name}: cpack would package a build with the hooks\n")
    endif()
  else()
    if(defined)
      string(APPEND failures "${name}: the hooks are compiled in\n")
    endif()
    if(NOT refused EQUAL -1)
      string(APPEND failures "${name}: cpack refuses a build without the hooks\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "only Debug builds, and one forced, have the test hooks")
