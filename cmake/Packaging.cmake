# The Debian packages, through CPack (scripts/package builds them into build/):
#   cpu-frequency-cli  the terminal command, its man page and bash completion; no Qt.
#   cpu-frequency      the window, its desktop entry, icon, metainfo and man page; depends on the
#                      cpu-frequency-cli of the same version.
#   libcpufreq1        the shared library libcpufreq.so.1, and nothing else.
#   libcpufreq1-dev    its headers, libcpufreq.so, the static libcpufreq.a, the CMake package and
#                      cpufreq.pc; depends on the libcpufreq1 of the same version.
# The libraries each depends on come from dpkg-shlibdeps.
#
# The two library packages need a second build: this one links libcpufreq statically, as the
# terminal command and the window do, and gives only libcpufreq.a. CPUFREQ_PACKAGE_LIBRARY_BUILD
# names a build of the same sources with BUILD_SHARED_LIBS=ON; the shared library, its link,
# the headers and the CMake and pkg-config files come from there, so find_package(CpuFrequency)
# gives the shared library, and packaging/DebianFiles.cmake adds this build's libcpufreq.a.
# Without it only the two program packages are made.
set(CPUFREQ_PACKAGE_LIBRARY_BUILD "" CACHE PATH
    "A build of libcpufreq with BUILD_SHARED_LIBS=ON for the packages libcpufreq1 and libcpufreq1-dev")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cpu-frequency)
set(CPACK_PACKAGE_VENDOR "The cpu-frequency authors")
set(CPACK_PACKAGE_CONTACT "The cpu-frequency authors <${CPUFREQ_AUTHOR_EMAIL}>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(CPUFREQ_BUILD_WINDOW)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE cpu-frequency)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPUFREQ_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A shlibs file for each package with a shared library: programs built against libcpufreq.so.1
# depend on libcpufreq1 of this version or later.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME cpu-frequency-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "measure the clock frequency of the processor in a terminal
cpu-frequency-cli measures the rate of the processor's time-stamp counter
against the kernel's raw monotonic clock (CLOCK_MONOTONIC_RAW) and prints
each test, the mean and the standard deviation, as text or as one JSON
document. It can also estimate the clock the cores run at under load.
It needs no window system, so it suits servers, virtual machines and CI
runners. Two systemd units, installed but not enabled, run it every hour
and write its metrics for Prometheus' node exporter. The window program is
in the package cpu-frequency.")

# The units in /usr/lib/systemd/system write for node exporter's textfile collector, as its
# prometheus user, into its folder (docs/fleet.md).
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS prometheus-node-exporter)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME cpu-frequency)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "cpu-frequency-cli (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
  "test the frequency of the CPU in a window
cpu-frequency measures the clock frequency of the processor it runs on: it
reads the processor's time-stamp counter and the kernel's raw monotonic
clock at both ends of an interval and divides the counter cycles by the
seconds between them. Every result goes into a list, with the mean and the
standard deviation of the series beside it; the list can be saved, thinned,
cleared and summarised.
This package holds the Qt window program; the terminal command is in the
package cpu-frequency-cli.")

if(CPUFREQ_PACKAGE_LIBRARY_BUILD)
  if(NOT EXISTS "${CPUFREQ_PACKAGE_LIBRARY_BUILD}/CMakeCache.txt")
    message(FATAL_ERROR "CPUFREQ_PACKAGE_LIBRARY_BUILD: no build in ${CPUFREQ_PACKAGE_LIBRARY_BUILD}")
  endif()
  # CPack installs the programs from this build and the library's two components from the other.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
      "${CPUFREQ_PACKAGE_LIBRARY_BUILD};${PROJECT_NAME};LIBRARY;/")
  set(CPACK_COMPONENTS_LIBRARY cpufreq_runtime cpufreq_development)

  set(CPACK_DEBIAN_CPUFREQ_RUNTIME_PACKAGE_NAME libcpufreq1)
  set(CPACK_DEBIAN_CPUFREQ_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_CPUFREQ_RUNTIME_DESCRIPTION
    "library to measure the rate of the processor's time-stamp counter
libcpufreq measures the rate of the time-stamp counter of x86-64 processors
against the kernel's raw monotonic clock, sets it beside the rates the
machine itself reports, and gives a clock that converts counter cycles to
nanoseconds and back with integer arithmetic alone.
This package holds the shared library; the headers are in libcpufreq1-dev.")
  # Control files: the ldconfig trigger, and the symbols file packaging/DebianFiles.cmake writes
  # from the library. dpkg's trigger runs ldconfig, so the postinst and postrm that CPack would
  # write to run it are left out: CPack writes none when the control files name a postinst and a
  # postrm, and leaves out named files that do not exist, as these two never do (it warns about
  # each, "missing file").
  set(cpufreq_control_dir ${PROJECT_BINARY_DIR}/debian-control/libcpufreq1)
  set(CPACK_DEBIAN_CPUFREQ_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/libcpufreq1/triggers ${cpufreq_control_dir}/symbols
    ${cpufreq_control_dir}/postinst ${cpufreq_control_dir}/postrm)

  # Not libcpufreq-dev: Debian already has a package of that name, from cpufrequtils, for an
  # unrelated library. apt would take its version 008-2 for newer than our 1.0.0 and replace our
  # headers with its own; and though the files differ in place (its library is in /usr/lib, ours
  # in the multiarch folder), both put a libcpufreq.so on the linker's path, so with both
  # installed -lcpufreq finds the wrong one for one of them. Hence the name with the SONAME's
  # number, and the conflict.
  set(CPACK_DEBIAN_CPUFREQ_DEVELOPMENT_PACKAGE_NAME libcpufreq1-dev)
  set(CPACK_DEBIAN_CPUFREQ_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_CPUFREQ_DEVELOPMENT_PACKAGE_DEPENDS "libcpufreq1 (= ${CPACK_PACKAGE_VERSION})")
  set(CPACK_DEBIAN_CPUFREQ_DEVELOPMENT_PACKAGE_CONFLICTS libcpufreq-dev)
  set(CPACK_DEBIAN_CPUFREQ_DEVELOPMENT_DESCRIPTION
    "library to measure the time-stamp counter's rate - development files
libcpufreq measures the rate of the time-stamp counter of x86-64 processors
against the kernel's raw monotonic clock, sets it beside the rates the
machine itself reports, and gives a clock that converts counter cycles to
nanoseconds and back with integer arithmetic alone.
This package holds the C++ headers, the static library, and the files for
CMake (find_package(CpuFrequency)) and pkg-config (cpufreq).")
endif()

# What Debian asks of every package and a plain install does not need: the licence as
# /usr/share/doc/<package>/copyright and a changelog.gz. packaging/DebianFiles.cmake puts them
# into each package's staging tree, after the install and before the package is made.
execute_process(COMMAND date -u -R -d "${CPUFREQ_RELEASE_DATE}"
                OUTPUT_VARIABLE CPACK_CPUFREQ_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_CPUFREQ_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CPUFREQ_HOMEPAGE ${CPUFREQ_HOMEPAGE})
set(CPACK_CPUFREQ_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_CPUFREQ_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_CPUFREQ_CONTROL_DIR ${cpufreq_control_dir})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/DebianFiles.cmake)

include(CPack)
