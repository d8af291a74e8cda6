# Installs libtscrate the way C++ projects on Debian expect: the headers under include/cpufreq/,
# the library, a CMake package (find_package(CpuFrequency) gives CpuFrequency::cpufreq) and a
# pkg-config file (tscrate.pc). Two components, so a package can split them:
#   cpufreq_runtime      the shared library itself (libtscrate.so.N)
#   cpufreq_development  headers, the link-time library, the CMake and pkg-config files

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

#
# Windows ships the DLL (bin/, with its import library in lib/) and the static library side by
# side in one prefix, from two builds: the static build's target is CpuFrequency::cpufreq_static
# in a targets file of its own, and its pkg-config file is tscrate-static.pc, so neither install
# overwrites the other's.

set(cpufreq_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/CpuFrequency)

set(cpufreq_export CpuFrequencyTargets)
set(cpufreq_pc_name tscrate)
# Text added to the end of a line of the package's files on Windows alone.
set(CPUFREQ_CONFIG_WINDOWS "")
set(CPUFREQ_PC_CFLAGS_WINDOWS "")
set(CPUFREQ_PC_LIBS "-ltscrate")
if(WIN32)
  # Either build's config finds whichever of the two targets files the prefix holds.
  set(CPUFREQ_CONFIG_WINDOWS [=[ OPTIONAL)
include("${CMAKE_CURRENT_LIST_DIR}/CpuFrequencyStaticTargets.cmake" OPTIONAL]=])
  if(BUILD_SHARED_LIBS)
    set(CPUFREQ_PC_CFLAGS_WINDOWS " -DCPUFREQ_SHARED")
    # The import library by name: a program linked -static (to carry its compiler's runtime)
    # would otherwise take the static libtscrate.a beside it.
    set(CPUFREQ_PC_LIBS "-l:libtscrate.dll.a")
  else()
    set(cpufreq_export CpuFrequencyStaticTargets)
    set(cpufreq_pc_name tscrate-static)
    set(CPUFREQ_PC_LIBS "-l:libtscrate.a")
    set_target_properties(cpufreq PROPERTIES EXPORT_NAME cpufreq_static)
  endif()
endif()

install(TARGETS cpufreq EXPORT ${cpufreq_export}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cpufreq_runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT cpufreq_runtime NAMELINK_COMPONENT cpufreq_development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT cpufreq_development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/cpufreq
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT cpufreq_development)

install(EXPORT ${cpufreq_export} NAMESPACE CpuFrequency::
  DESTINATION ${cpufreq_cmake_dir} COMPONENT cpufreq_development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/CpuFrequencyConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/CpuFrequencyConfig.cmake
  INSTALL_DESTINATION ${cpufreq_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/CpuFrequencyConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/CpuFrequencyConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/CpuFrequencyConfigVersion.cmake
  DESTINATION ${cpufreq_cmake_dir} COMPONENT cpufreq_development)

# tscrate.pc names its folders relative to its own place (${pcfiledir}), so it is right under any
# prefix the install is given.
file(RELATIVE_PATH CPUFREQ_PC_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" CPUFREQ_PC_PREFIX "${CPUFREQ_PC_PREFIX}")
file(RELATIVE_PATH CPUFREQ_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/tscrate.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/${cpufreq_pc_name}.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${cpufreq_pc_name}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT cpufreq_development)
