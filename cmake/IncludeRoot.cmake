# A folder of links for an include path, so that a target sees only the folders linked there:
#   include_root(FOLDER NAME SOURCE [NAME SOURCE ...])
# makes FOLDER/NAME a symbolic link to SOURCE for each pair (NAME may hold a slash: "cli/base").
# With FOLDER on its path instead of the source tree, a target's include of any other folder of the
# project fails to compile.
include_guard(GLOBAL)

function(include_root folder)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name source)
    get_filename_component(parent ${folder}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${folder}/${name} SYMBOLIC)
  endwhile()
endfunction()
