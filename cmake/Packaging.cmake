# Two Debian packages through CPack (scripts/package builds them into build/):
#   cpu-frequency-cli  the terminal command, its man page and bash completion; no Qt.
#   cpu-frequency      the window, its desktop entry, icon, metainfo and man page; depends on the
#                      cpu-frequency-cli of the same version.
# The libraries each depends on come from dpkg-shlibdeps.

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

set(CPACK_DEBIAN_CLI_PACKAGE_NAME cpu-frequency-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "measure the clock frequency of the processor in a terminal
cpu-frequency-cli measures the rate of the processor's time-stamp counter
against the kernel's raw monotonic clock (CLOCK_MONOTONIC_RAW) and prints
each test, the mean and the standard deviation, as text or as one JSON
document. It can also estimate the clock the cores run at under load.
It needs no window system, so it suits servers, virtual machines and CI
runners. The window program is in the package cpu-frequency.")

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

# What Debian asks of every package and a plain install does not need: the licence as
# /usr/share/doc/<package>/copyright and a changelog.gz. packaging/DebianFiles.cmake puts them
# into each package's staging tree, after the install and before the package is made.
execute_process(COMMAND date -u -R -d "${CPUFREQ_RELEASE_DATE}"
                OUTPUT_VARIABLE CPACK_CPUFREQ_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_CPUFREQ_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CPUFREQ_HOMEPAGE ${CPUFREQ_HOMEPAGE})
set(CPACK_CPUFREQ_PACKAGES cpu-frequency-cli cpu-frequency)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/DebianFiles.cmake)

include(CPack)
