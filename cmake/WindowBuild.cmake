# What the window's folders (form/, app/, win32/ and their tests) build alike.
include_guard(GLOBAL)

# A library of ours under its namespaced alias cpufreq::NAME, with our warnings, seeing the source
# tree ("form/...", "app/..."):
#   add_window_library(NAME SOURCES ... [PUBLIC ...])
# PUBLIC: what it links and passes on to whatever links it.
function(add_window_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  add_library(cpufreq::${name} ALIAS ${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE project_warnings)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# data/icon.svg rendered at build time, one PNG file a size (pixels square) in the calling
# folder's build folder, icon/SIZE.png; the variable OUT receives the files in the order given:
#   render_window_icon(OUT icon_pngs SIZES 16 22 ...)
function(render_window_icon)
  cmake_parse_arguments(ARG "" "OUT" "SIZES" ${ARGN})
  find_program(RSVG_CONVERT rsvg-convert)
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the window's icon; "
                        "scripts/install-deps installs it, scripts/mingw-toolchain for Windows")
  endif()
  set(icon_svg ${PROJECT_SOURCE_DIR}/data/icon.svg)
  set(pngs)
  foreach(size IN LISTS ARG_SIZES)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icon/${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icon
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Rendering the window's icon at ${size} px"
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(${ARG_OUT} ${pngs} PARENT_SCOPE)
endfunction()
