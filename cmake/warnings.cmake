# The warnings every zelt target is built with: zelt_warnings(TARGET...).
# Set per target, so that a project that adds zelt as a subdirectory keeps
# its own flags.
function(zelt_warnings)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endforeach()
endfunction()
