# cmake -DROOT=<checkout> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
# Fails when a source file is not laid out as .clang-format says; run
# clang-format -i on the files it names.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake)
quillon_source_files(${ROOT} files)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${complaints}")
  list(TRANSFORM lines REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "")
  list(REMOVE_DUPLICATES lines)
  string(REPLACE ";" "\n  " names "${lines}")
  message(FATAL_ERROR "Not laid out as .clang-format says:\n  ${names}")
endif()
list(LENGTH files count)
message("${count} files laid out as .clang-format says")
