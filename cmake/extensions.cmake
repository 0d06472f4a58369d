# vyn_add_extension(TARGET OUTPUT_NAME name SOURCES files... EXPORTS names... [DEFINITIONS defs...])
#
# An extension library as an author builds one: a DLL named NAME.vyd that sees only the SDK's
# headers (src/sdk) and links nothing of the project. C sources are compiled as C99. After each
# link the library's export table must hold exactly the given names, undecorated: on i686 a
# function declared with another calling convention than C would be exported as "_Name@4" and
# never be found by the runtime.
function(vyn_add_extension target)
  cmake_parse_arguments(E "" "OUTPUT_NAME" "SOURCES;EXPORTS;DEFINITIONS" ${ARGN})
  add_library(${target} SHARED ${E_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${E_OUTPUT_NAME} SUFFIX ".vyd"
                        C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/sdk)
  if(E_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${E_DEFINITIONS})
  endif()
  if(CMAKE_OBJDUMP)
    string(REPLACE ";" "," exports "${E_EXPORTS}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=$<TARGET_FILE:${target}> -DEXPORTS=${exports}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake
      VERBATIM)
  endif()
endfunction()
