# vyn_mkswf(OUTPUT file [VERSION n] [COMPRESSED] [WIDTH px] [HEIGHT px] [RATE fps] [FRAMES n]
#           [BACKGROUND RRGGBB] [SCRIPT file] [INPUT swf])
# Adds a build rule that writes a test or demo movie with tools/mkswf/mkswf.py (Python 3 standard
# library only), in any tree. Add the OUTPUT file to a target's sources or dependencies to have it
# made. With INPUT, the script is added to that existing movie instead.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VYN_MKSWF ${CMAKE_CURRENT_LIST_DIR}/mkswf.py CACHE INTERNAL "")

function(vyn_mkswf)
  cmake_parse_arguments(M "COMPRESSED" "OUTPUT;VERSION;WIDTH;HEIGHT;RATE;FRAMES;BACKGROUND;SCRIPT;INPUT" "" ${ARGN})
  if(NOT M_OUTPUT)
    message(FATAL_ERROR "vyn_mkswf needs OUTPUT")
  endif()
  set(args -o ${M_OUTPUT})
  set(deps ${VYN_MKSWF})
  foreach(opt VERSION WIDTH HEIGHT RATE FRAMES BACKGROUND)
    if(DEFINED M_${opt})
      string(TOLOWER ${opt} flag)
      list(APPEND args --${flag} ${M_${opt}})
    endif()
  endforeach()
  if(M_COMPRESSED)
    list(APPEND args --compressed)
  endif()
  if(M_SCRIPT)
    list(APPEND args --script ${M_SCRIPT})
    list(APPEND deps ${M_SCRIPT})
  endif()
  if(M_INPUT)
    list(APPEND args --input ${M_INPUT})
    list(APPEND deps ${M_INPUT})
  endif()
  get_filename_component(name ${M_OUTPUT} NAME)
  add_custom_command(OUTPUT ${M_OUTPUT}
    COMMAND Python3::Interpreter ${VYN_MKSWF} ${args}
    DEPENDS ${deps}
    COMMENT "Writing movie ${name}"
    VERBATIM)
endfunction()
