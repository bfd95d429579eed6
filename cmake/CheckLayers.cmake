# cmake -DROOT=<checkout> -P CheckLayers.cmake
# Fails when a file includes a header of a layer it must not reach. The
# layers, bottom to top, and what each may include (docs/architecture.md
# explains them):
#
#   win32      platform/win32, include/win32          nothing else of ours
#   d3d9       platform/d3d9, include/d3d9*           win32; above it only its
#                                                     public header is seen
#   mfc        platform/mfc                           win32, Qt
#   base       base, include/d3dx/result_text.h       win32
#   math       math, the math headers of include/d3dx base, win32, the plain
#                                                     Direct3D value types
#   pixel      pixel, include/d3dx/filter.h           math and what it may use
#   texture    texture, the rest of include/d3dx      pixel and what it may use,
#                                                     the runtime's public header
#   app        app                                    everything but testing
#
# The public headers (include/) reach public headers only. A test
# (*_test.cpp) may also use the internals of every layer its own may use,
# and the helpers under testing/. testing/, bench/, fuzz/ and packaging/ sit
# on top.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "CheckLayers.cmake needs -DROOT=<checkout>")
endif()

set(math_public types vector matrix quaternion plane color projection half matrix_stack cpu_optimizations)

# The layer of a file or of an included header, as a path from the root
# (internal headers) or from include/ (public ones, angled).
function(layer_of path angled out)
  set(layer "")
  if(angled)
    if(path MATCHES "^win32/")
      set(layer win32)
    elseif(path STREQUAL "d3d9/types.h")
      set(layer d3d9-types)
    elseif(path STREQUAL "d3d9.h" OR path MATCHES "^d3d9/")
      set(layer d3d9)
    elseif(path MATCHES "^d3dx/([a-z_0-9]+)\\.h$")
      if(CMAKE_MATCH_1 IN_LIST math_public)
        set(layer math)
      elseif(CMAKE_MATCH_1 STREQUAL "filter")
        set(layer pixel)
      elseif(CMAKE_MATCH_1 STREQUAL "result_text")
        set(layer base)
      else()
        set(layer texture)
      endif()
    elseif(path STREQUAL "d3dx.h")
      set(layer texture)
    elseif(path MATCHES "^Q[A-Za-z]+$|^Qt")
      set(layer qt)
    elseif(path MATCHES "^(base|math|pixel|texture|platform|app|testing)/")
      set(layer angled-internal)  # an internal header reached as if it were public
    endif()
  else()
    if(path MATCHES "^include/(.*)$")
      layer_of("${CMAKE_MATCH_1}" TRUE layer)
    elseif(path MATCHES "^platform/d3d9/")
      set(layer d3d9-internal)  # the runtime's insides, beyond its interfaces
    elseif(path MATCHES "^platform/(win32|mfc)/")
      set(layer ${CMAKE_MATCH_1})
    elseif(path MATCHES "^(base|math|pixel|texture|app|testing|bench|fuzz|packaging)/")
      set(layer ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(allowed_win32 win32)
set(allowed_d3d9 win32 d3d9-types d3d9 d3d9-internal)
set(allowed_d3d9-types win32 d3d9-types)
set(allowed_d3d9-internal win32 d3d9-types d3d9 d3d9-internal)
set(allowed_mfc win32 mfc qt)
set(allowed_base win32 base)
set(allowed_math win32 base math d3d9-types)
set(allowed_pixel win32 base math pixel d3d9-types)
set(allowed_texture win32 base math pixel texture d3d9-types d3d9)
set(allowed_app win32 d3d9-types d3d9 d3d9-internal mfc qt base math pixel texture app)
set(allowed_testing win32 d3d9-types d3d9 d3d9-internal base math pixel texture testing)

include(${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake)
quillon_source_files(${ROOT} files)

set(found)
foreach(file IN LISTS files)
  layer_of("${file}" FALSE layer)
  if(layer STREQUAL "" OR NOT DEFINED allowed_${layer})
    continue()
  endif()
  set(allowed ${allowed_${layer}})
  # Generators print code for their own folder; they are programs apart.
  if(file MATCHES "/tools/")
    continue()
  endif()
  if(file MATCHES "_test\\.cpp$")
    foreach(below IN LISTS allowed_${layer})
      if(DEFINED allowed_${below})
        list(APPEND allowed ${allowed_${below}})
      endif()
    endforeach()
    list(APPEND allowed testing)
  endif()
  set(public FALSE)
  if(file MATCHES "^include/")
    set(public TRUE)
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(angled FALSE)
    if(CMAKE_MATCH_1 STREQUAL "<")
      set(angled TRUE)
    endif()
    set(header "${CMAKE_MATCH_2}")
    layer_of("${header}" ${angled} target)
    if(target STREQUAL "")
      continue()  # the standard library, third-party headers, a generated file
    endif()
    if(public AND NOT angled)
      list(APPEND found "${file} is public but includes the internal header ${header}")
    elseif(target STREQUAL "angled-internal")
      list(APPEND found "${file} includes the internal header ${header} in angle brackets")
    elseif(NOT target IN_LIST allowed)
      list(APPEND found "${file} (${layer}) includes ${header} (${target})")
    endif()
  endforeach()
endforeach()

# With -DEXPECTED=<file>, the run must find exactly the breaks the file
# lists, one a line: the check's own test, on a fixture of known breaks.
if(DEFINED EXPECTED)
  file(STRINGS ${EXPECTED} expected)
  list(SORT expected)
  list(SORT found)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_lines "${found}")
    string(REPLACE ";" "\n  " expected_lines "${expected}")
    message(FATAL_ERROR "Found:\n  ${found_lines}\nbut expected:\n  ${expected_lines}")
  endif()
  message("the fixture's breaks, all found")
  return()
endif()
if(found)
  string(REPLACE ";" "\n  " found_lines "${found}")
  list(LENGTH found violations)
  message(FATAL_ERROR "${violations} include(s) reach a layer they must not:\n  ${found_lines}")
endif()
list(LENGTH files count)
message("${count} files: every include points down")
