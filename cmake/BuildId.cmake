# Writes OUT, a header defining RH_BUILD_ID: VERSION + "+" + the commit of SOURCE ("-dirty" when
# tracked files have changes, "unknown" without git). Run at every build; the file is rewritten
# only when the id changes.
execute_process(COMMAND git -C ${SOURCE} describe --always --dirty --abbrev=12
                OUTPUT_VARIABLE _rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR _rev STREQUAL "")
  set(_rev "unknown")
endif()
set(_text "#pragma once\n// Written by cmake/BuildId.cmake at build time.\n#define RH_BUILD_ID \"${VERSION}+${_rev}\"\n")
set(_old "")
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE ${OUT} "${_text}")
endif()
