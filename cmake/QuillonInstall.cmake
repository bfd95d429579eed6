# Installation: the libraries with their headers, a CMake package
# (find_package(quillon) gives quillon::d3dx) and a pkg-config module.
include(CMakePackageConfigHelpers)

get_property(quillon_libraries GLOBAL PROPERTY QUILLON_INSTALLED_LIBRARIES)
install(TARGETS ${quillon_libraries} EXPORT quillonTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The public headers, and nothing else: what <d3dx.h> and <d3d9.h> reach.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillon)
install(EXPORT quillonTargets NAMESPACE quillon:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quillon)

configure_package_config_file(cmake/quillonConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/quillonConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quillon)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/quillonConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/quillonConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/quillonConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/quillon)

# The static libraries in link order: users before what they use.
set(QUILLON_PC_LIBS "")
foreach(lib IN LISTS quillon_libraries)
  get_target_property(type ${lib} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    string(PREPEND QUILLON_PC_LIBS "-lquillon_${lib} ")
  endif()
endforeach()
# Relative to the .pc file, so the installed tree can be moved.
file(RELATIVE_PATH QUILLON_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/quillon.pc.in ${CMAKE_CURRENT_BINARY_DIR}/quillon.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/quillon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
