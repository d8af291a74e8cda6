# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) after it has installed each package's files into its
# staging tree and before it makes the packages. Every package's documentation folder gets what
# Debian asks for there: the licence as "copyright" (machine-readable, in place of LICENSE) and
# a compressed changelog. A plain `cmake --install` keeps LICENSE and gets neither. It also puts
# the static library into libcpufreq1-dev, strips what CPack leaves unstripped, and writes the
# symbols file of libcpufreq1.

set(source_dir "${CPACK_CPUFREQ_SOURCE_DIR}")
set(prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
set(runtime_root "${CPACK_TEMPORARY_DIRECTORY}/cpufreq_runtime${prefix}")
set(development_root "${CPACK_TEMPORARY_DIRECTORY}/cpufreq_development${prefix}")

# The library's packages, when the shared build is there (cmake/Packaging.cmake): each gets a
# documentation folder of its own for the files below, and libcpufreq1-dev gets the static
# library, which only this build makes. It is taken from an install of this build's development
# files into a scratch folder, so it is the file that `cmake --install` would give.
if(IS_DIRECTORY "${development_root}")
  file(MAKE_DIRECTORY "${runtime_root}/share/doc/${CPACK_DEBIAN_CPUFREQ_RUNTIME_PACKAGE_NAME}"
       "${development_root}/share/doc/${CPACK_DEBIAN_CPUFREQ_DEVELOPMENT_PACKAGE_NAME}")
  set(scratch "${CPACK_TOPLEVEL_DIRECTORY}/static-library")
  file(REMOVE_RECURSE "${scratch}")
  # Without the DESTDIR that CPack sets for its own installs.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DESTDIR
                          "${CMAKE_COMMAND}" --install "${CPACK_CPUFREQ_BINARY_DIR}"
                          --component cpufreq_development --prefix "${scratch}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(static_library "${scratch}/${CPACK_CPUFREQ_LIBDIR}/libcpufreq.a")
  if(NOT EXISTS "${static_library}")
    message(FATAL_ERROR "No ${static_library}: the packages' build must have BUILD_SHARED_LIBS=OFF")
  endif()
  file(COPY "${static_library}" DESTINATION "${development_root}/${CPACK_CPUFREQ_LIBDIR}")
  file(REMOVE_RECURSE "${scratch}")
endif()

# The licence text of LICENSE as the copyright format wants it: from "Permission" on, each line
# indented by one space, and blank lines written as " .".
file(READ "${source_dir}/LICENSE" license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${license}")
set(copyright_holders "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission" start)
string(SUBSTRING "${license}" ${start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")

file(GLOB doc_dirs LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*${prefix}/share/doc/*")
if(NOT doc_dirs)
  message(FATAL_ERROR "No package documentation folder under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(doc_dir IN LISTS doc_dirs)
  configure_file("${source_dir}/packaging/copyright.in" "${doc_dir}/copyright" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  configure_file("${source_dir}/packaging/changelog.in" "${doc_dir}/changelog" @ONLY)
  execute_process(COMMAND gzip -9nf "${doc_dir}/changelog" COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${doc_dir}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(REMOVE "${doc_dir}/LICENSE")
endforeach()

# CPack strips the programs and the shared library but leaves the compiler's .comment section,
# which they do not need; remove it as Debian's own packaging (dh_strip) does. The static
# library it does not strip at all: it keeps its symbols and loses, as with dh_strip, the debug
# information and the same sections, with the archive's dates and owners zeroed.
find_program(strip_program NAMES strip REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*${prefix}/bin/*")
file(GLOB shared_libraries "${runtime_root}/${CPACK_CPUFREQ_LIBDIR}/*.so.*.*")
foreach(program IN LISTS programs shared_libraries)
  execute_process(COMMAND "${strip_program}" --remove-section=.comment --remove-section=.note
                          "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB static_libraries "${development_root}/${CPACK_CPUFREQ_LIBDIR}/*.a")
foreach(library IN LISTS static_libraries)
  execute_process(COMMAND "${strip_program}" --strip-debug --remove-section=.comment
                          --remove-section=.note --enable-deterministic-archives "${library}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The symbols file of libcpufreq1, listed among its control files (cmake/Packaging.cmake), from
# the one in packaging/libcpufreq1/: a symbol of an earlier version that has gone from the
# library stops the build, for it breaks the programs linked against libcpufreq.so.1; new ones
# are added with this version.
if(shared_libraries)
  file(REMOVE "${CPACK_CPUFREQ_CONTROL_DIR}/symbols")
  file(MAKE_DIRECTORY "${CPACK_CPUFREQ_CONTROL_DIR}")
  list(TRANSFORM shared_libraries PREPEND "-e")
  execute_process(COMMAND dpkg-gensymbols -q -c1 "-p${CPACK_DEBIAN_CPUFREQ_RUNTIME_PACKAGE_NAME}"
                          "-v${CPACK_PACKAGE_VERSION}" ${shared_libraries}
                          "-I${source_dir}/packaging/libcpufreq1/symbols"
                          "-O${CPACK_CPUFREQ_CONTROL_DIR}/symbols"
                  WORKING_DIRECTORY "${CPACK_CPUFREQ_CONTROL_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endif()
