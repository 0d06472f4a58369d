# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, in name
# order, so that a new component plugs in by adding its own folder and touching no shared file.
# VYN_SKIP_DIRS lists folder names to leave out (for building one part while another is broken).
set(VYN_SKIP_DIRS "" CACHE STRING "Folder names under src/, tools/, tests/ and bench/ to leave out")
function(vyn_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(child IN_LIST VYN_SKIP_DIRS)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
