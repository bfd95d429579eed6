# quillon_source_files(ROOT OUT): the project's own C++ files below ROOT, as
# paths from it. For the scripts that check them.
function(quillon_source_files root out)
  set(patterns)
  foreach(folder include platform base math pixel texture app testing bench fuzz packaging)
    list(APPEND patterns ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${root} ${patterns})
  set(${out} ${files} PARENT_SCOPE)
endfunction()
