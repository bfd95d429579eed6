# Small wrappers that keep each folder's CMakeLists.txt to a few lines.
#
# Headers: include/ holds the public ones (what `#include <d3dx.h>` reaches),
# the only include directory the libraries hand to their users and the only
# headers installed. The internal headers live beside their sources and are
# reached as "folder/file.h" from the repository root, which only the
# project's own code sees: the libraries privately, everything else through
# quillon_internal.

# Warnings and floating-point rules for our own code. Contraction is off so
# that no fused multiply-add changes a single-precision result.
function(quillon_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -ffp-contract=off)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    target_compile_options(${target} PRIVATE -msse2)
  endif()
  if(QUILLON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The internal headers, for tests, benchmarks, fuzz targets and the
# application. Never installed or exported.
add_library(quillon_internal INTERFACE)
target_include_directories(quillon_internal INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
target_compile_features(quillon_internal INTERFACE cxx_std_20)

# quillon_library(NAME [APPLICATION_ONLY] SRCS ... HDRS ... DEPS ... PRIVATE_DEPS ...)
# A static library with the alias quillon::NAME, installed as
# libquillon_NAME.a. HDRS are its internal headers, listed for the record.
# APPLICATION_ONLY libraries serve the application alone: neither installed
# nor exported, they hand the internal headers on to their users.
function(quillon_library name)
  cmake_parse_arguments(ARG "APPLICATION_ONLY" "" "SRCS;HDRS;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SRCS} ${ARG_HDRS})
  add_library(quillon::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME quillon_${name} POSITION_INDEPENDENT_CODE ON EXPORT_NAME ${name})
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quillon>
    PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quillon_compile_options(${name})
  if(ARG_APPLICATION_ONLY)
    target_link_libraries(${name} PUBLIC quillon_internal)
  else()
    set_property(GLOBAL APPEND PROPERTY QUILLON_INSTALLED_LIBRARIES ${name})
  endif()
endfunction()

# quillon_test(NAME SRCS ... DEPS ... LABELS ...)
# A GoogleTest executable whose tests CTest lists one by one. Each test runs
# with its own registry file in the build tree, so no test touches the user's.
function(quillon_test name)
  if(NOT QUILLON_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quillon_internal GTest::gtest GTest::gmock GTest::gtest_main)
  quillon_compile_options(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX ${name}.
    PROPERTIES
      ENVIRONMENT "QUILLON_REGISTRY=${CMAKE_CURRENT_BINARY_DIR}/${name}.registry.reg"
      LABELS "${ARG_LABELS}")
endfunction()

# quillon_generated(GENERATOR SOURCE OUTPUT)
# A committed file printed by a program of ours: the program is built with
# the tests, and a test fails when the committed file is not what it prints.
function(quillon_generated generator source output)
  if(NOT QUILLON_BUILD_TESTS)
    return()
  endif()
  add_executable(${generator} ${source})
  quillon_compile_options(${generator})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${folder}.${output}_is_generated
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:${generator}>
            -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/${output} -P ${PROJECT_SOURCE_DIR}/cmake/CheckGenerated.cmake)
  set_tests_properties(${folder}.${output}_is_generated PROPERTIES LABELS library)
endfunction()
