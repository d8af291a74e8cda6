# Installs libtscrate the way C++ projects on Debian expect: the headers under include/tscrate/,
# the library, a CMake package (find_package(tscrate) gives tscrate::tscrate) and a
# pkg-config file (tscrate.pc). Two components, so a package can split them:
#   tscrate_runtime      the shared library itself (libtscrate.so.N)
#   tscrate_development  headers, the link-time library, the CMake and pkg-config files

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

#
# Windows ships the DLL (bin/, with its import library in lib/) and the static library side by
# side in one prefix, from two builds: the static build's target is tscrate::tscrate_static
# in a targets file of its own, and its pkg-config file is tscrate-static.pc, so neither install
# overwrites the other's.

set(tscrate_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tscrate)

set(tscrate_export tscrateTargets)
set(tscrate_pc_name tscrate)
# Text added to the end of a line of the package's files on Windows alone.
set(CPUFREQ_CONFIG_WINDOWS "")
set(CPUFREQ_PC_CFLAGS_WINDOWS "")
set(CPUFREQ_PC_LIBS "-ltscrate")
if(WIN32)
  # Either build's config finds whichever of the two targets files the prefix holds.
  set(CPUFREQ_CONFIG_WINDOWS [=[ OPTIONAL)
include("${CMAKE_CURRENT_LIST_DIR}/tscrateStaticTargets.cmake" OPTIONAL]=])
  if(BUILD_SHARED_LIBS)
    set(CPUFREQ_PC_CFLAGS_WINDOWS " -DCPUFREQ_SHARED")
    # The import library by name: a program linked -static (to carry its compiler's runtime)
    # would otherwise take the static libtscrate.a beside it.
    set(CPUFREQ_PC_LIBS "-l:libtscrate.dll.a")
  else()
    set(tscrate_export tscrateStaticTargets)
    set(tscrate_pc_name tscrate-static)
    set(CPUFREQ_PC_LIBS "-l:libtscrate.a")
    set_target_properties(tscrate PROPERTIES EXPORT_NAME tscrate_static)
  endif()
endif()

install(TARGETS tscrate EXPORT ${tscrate_export}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tscrate_runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT tscrate_runtime NAMELINK_COMPONENT tscrate_development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tscrate_development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tscrate
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT tscrate_development)

install(EXPORT ${tscrate_export} NAMESPACE tscrate::
  DESTINATION ${tscrate_cmake_dir} COMPONENT tscrate_development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tscrateConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tscrateConfig.cmake
  INSTALL_DESTINATION ${tscrate_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tscrateConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/tscrateConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/tscrateConfigVersion.cmake
  DESTINATION ${tscrate_cmake_dir} COMPONENT tscrate_development)

# tscrate.pc names its folders relative to its own place (${pcfiledir}), so it is right under any
# prefix the install is given.
file(RELATIVE_PATH CPUFREQ_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" CPUFREQ_PC_PREFIX "${CPUFREQ_PC_PREFIX}")
file(RELATIVE_PATH CPUFREQ_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/tscrate.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/${tscrate_pc_name}.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${tscrate_pc_name}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT tscrate_development)
