# Small wrappers that keep each folder's CMakeLists.txt to a few lines.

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

# quillon_library(NAME [APPLICATION_ONLY] SRCS ... HDRS ... DEPS ... PRIVATE_DEPS ...)
# A static library with the alias quillon::NAME. HDRS are installed under
# include/quillon with the folder they live in, so that the same
# "folder/file.h" include works in the build tree and after installation.
# APPLICATION_ONLY libraries serve the application alone and are neither
# installed nor exported.
function(quillon_library name)
  cmake_parse_arguments(ARG "APPLICATION_ONLY" "" "SRCS;HDRS;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC)
  add_library(quillon::${name} ALIAS ${name})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME quillon_${name} POSITION_INDEPENDENT_CODE ON EXPORT_NAME ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quillon>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quillon_compile_options(${name})
  if(ARG_APPLICATION_ONLY)
    target_sources(${name} PRIVATE ${ARG_SRCS} ${ARG_HDRS})
  else()
    quillon_add_sources(${name} SRCS ${ARG_SRCS} HDRS ${ARG_HDRS})
    set_property(GLOBAL APPEND PROPERTY QUILLON_INSTALLED_LIBRARIES ${name})
  endif()
endfunction()

# quillon_add_sources(TARGET SRCS ... HDRS ...)
# Adds one folder's sources to a library defined elsewhere (the d3dx library
# gathers math/, pixel/ and texture/) and installs the folder's headers.
function(quillon_add_sources target)
  cmake_parse_arguments(ARG "" "" "SRCS;HDRS" ${ARGN})
  target_sources(${target} PRIVATE ${ARG_SRCS} ${ARG_HDRS})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${ARG_HDRS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillon/${folder})
endfunction()

# quillon_test(NAME SRCS ... DEPS ...)
# A GoogleTest executable whose tests CTest lists one by one. Each test runs
# with its own registry file in the build tree, so no test touches the user's.
function(quillon_test name)
  if(NOT QUILLON_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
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
