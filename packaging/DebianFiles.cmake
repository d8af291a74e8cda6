# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) after it has installed each package's files into its
# staging tree and before it makes the packages. Every package's documentation folder gets what
# Debian asks for there: the licence as "copyright" (machine-readable, in place of LICENSE) and
# a compressed changelog. A plain `cmake --install` keeps LICENSE and gets neither.

set(source_dir "${CPACK_CPUFREQ_SOURCE_DIR}")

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

file(GLOB doc_dirs LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/*")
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

# CPack strips the programs but leaves the compiler's .comment section, which they do not need;
# remove it as Debian's own packaging (dh_strip) does.
find_program(strip_program NAMES strip REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${strip_program}" --remove-section=.comment --remove-section=.note
                          "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
