# The payload format's constants. A packaged application can only be read by a runtime built with
# the values its builder used, so the runtime and the builder take them from here and nowhere
# else. They hide the payload from a casual look; they are not secrets.
set(VYN_SCRAMBLE_MULTIPLIER "0x3B" CACHE STRING "Scrambler multiplier (8 bit)")
set(VYN_TEXT_ADDEND "0x5A" CACHE STRING "Text scrambler addend (8 bit)")
set(VYN_MOVIE_ADDEND "0x21" CACHE STRING "Blob addend of movies and shape images (8 bit)")
set(VYN_SPLASH_ADDEND "0x47" CACHE STRING "Blob addend of splash images (8 bit)")
set(VYN_TRAY_ADDEND "0x6D" CACHE STRING "Blob addend of tray icons (8 bit)")
set(VYN_FILE_ADDEND "0x93" CACHE STRING "Blob addend of embedded files and plug-in images (8 bit)")
set(VYN_VALUE_KEY "VynTarnValueKey17" CACHE STRING "Key text of protected values (17 ASCII characters)")

string(LENGTH "${VYN_VALUE_KEY}" _vyn_key_length)
if(NOT _vyn_key_length EQUAL 17)
  message(FATAL_ERROR "VYN_VALUE_KEY must be 17 characters long, not ${_vyn_key_length}")
endif()
foreach(_vyn_byte VYN_SCRAMBLE_MULTIPLIER VYN_TEXT_ADDEND VYN_MOVIE_ADDEND VYN_SPLASH_ADDEND VYN_TRAY_ADDEND VYN_FILE_ADDEND)
  math(EXPR _vyn_value "${${_vyn_byte}}")
  if(_vyn_value LESS 0 OR _vyn_value GREATER 255)
    message(FATAL_ERROR "${_vyn_byte} must be a byte value, not ${${_vyn_byte}}")
  endif()
endforeach()
