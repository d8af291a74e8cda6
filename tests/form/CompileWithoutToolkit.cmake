# Compiles every source of the form with the project's folder as the only include path: no
# toolkit's headers can be found, so any include of one fails the run.
# cmake -DCXX=... -DSOURCE_DIR=... -P CompileWithoutToolkit.cmake
file(GLOB sources "${SOURCE_DIR}/form/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources found in ${SOURCE_DIR}/form")
endif()
foreach(source IN LISTS sources)
  execute_process(
    COMMAND "${CXX}" -std=c++20 -fsyntax-only -Wall -Wextra -Werror "-I${SOURCE_DIR}"
            "-DCPUFREQ_AUTHOR_EMAIL=\"a\"" "-DCPUFREQ_HOMEPAGE=\"h\"" "${source}"
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not compile without a toolkit:\n${errors}")
  endif()
endforeach()
list(LENGTH sources count)
message(STATUS "${count} sources of the form compile with no include path but the project's")
