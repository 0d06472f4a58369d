# Every folder under src/ is one layer, and a target sees the headers of exactly the layers it
# links. The headers of a folder are staged, as links, in a folder of the build tree that only the
# folder's own targets put on their include path; linking a target carries that path to the
# targets above it. Nothing puts src/ itself on an include path, so including a header of a layer
# that the target does not depend on fails to compile.
#
# vyn_stage_headers(TARGET FOLDER folder [EXCLUDE subfolder...])
#   FOLDER is relative to src/ ("forms", "bridge/win32"); the headers keep their path from src/
#   ("forms/form.h"). EXCLUDE leaves out subfolders that form a layer of their own.
function(vyn_stage_headers target)
  cmake_parse_arguments(S "" "FOLDER" "EXCLUDE" ${ARGN})
  set(source ${PROJECT_SOURCE_DIR}/src/${S_FOLDER})
  string(REPLACE "/" "_" stage_name ${S_FOLDER})
  set(stage ${PROJECT_BINARY_DIR}/layers/${stage_name})
  get_property(staged GLOBAL PROPERTY vyn_staged_${stage_name})
  if(NOT staged)
    file(REMOVE_RECURSE ${stage})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
    foreach(header IN LISTS headers)
      set(skip FALSE)
      foreach(excluded IN LISTS S_EXCLUDE)
        if(header MATCHES "^${excluded}/")
          set(skip TRUE)
        endif()
      endforeach()
      if(skip)
        continue()
      endif()
      get_filename_component(directory ${stage}/${S_FOLDER}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${directory})
      file(CREATE_LINK ${source}/${header} ${stage}/${S_FOLDER}/${header} SYMBOLIC)
    endforeach()
    set_property(GLOBAL PROPERTY vyn_staged_${stage_name} TRUE)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${stage})
  else()
    target_include_directories(${target} PUBLIC ${stage})
  endif()
endfunction()
