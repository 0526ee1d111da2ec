# folia_module_includes(<module>...)
# Each library folia_<module> sees and exposes only its own folder, as "<module>/...": a folder
# in the build tree holds one link, named after the module, to src/<module>, and that folder is
# the library's only include directory, PUBLIC. A library, test or tool therefore finds
# "store/document_store.h" only when it links folia_store, and an include that points up the
# layers ("organizer/..." from the store, a widget header from settings) does not compile.
# tests/layers proves it. The includes keep their "store/x.h" form; the headers stay put.
function(folia_module_includes)
  foreach(module IN LISTS ARGN)
    set(target folia_${module})
    if(NOT TARGET ${target})
      continue()
    endif()
    set(dir ${PROJECT_BINARY_DIR}/include/${module})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${module} ${dir}/${module} SYMBOLIC)
    # Replaces whatever the module's own CMakeLists set: the whole src/ folder would let any
    # library reach every other one.
    set_target_properties(${target} PROPERTIES
      INCLUDE_DIRECTORIES ${dir}
      INTERFACE_INCLUDE_DIRECTORIES ${dir})
  endforeach()
endfunction()
