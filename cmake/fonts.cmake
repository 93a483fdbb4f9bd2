# Converts the console fonts into C++ tables at build time.
#
# The 8-, 14- and 16-line VGA fonts of Debian's console-setup-linux are read
# by quorvel-fontconv (tools/fontconv) and written as generated/fonts.cpp,
# which goes into quorvel_platform.

set(QUORVEL_CONSOLEFONTS_DIR "/usr/share/consolefonts" CACHE PATH "Directory of the console fonts (console-setup-linux)")
set(QUORVEL_FONT_FILES "")
foreach(height 8 14 16)
  set(font "${QUORVEL_CONSOLEFONTS_DIR}/Lat15-VGA${height}.psf.gz")
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "Console font ${font} is missing: install console-setup-linux (scripts/setup) "
                        "or set QUORVEL_CONSOLEFONTS_DIR")
  endif()
  list(APPEND QUORVEL_FONT_FILES "${font}")
endforeach()

if(EMSCRIPTEN)
  # The web build runs the native build's converter (cmake/web_host.cmake).
  set(QUORVEL_FONTCONV "${QUORVEL_HOST_FONTCONV}")
else()
  find_package(ZLIB REQUIRED)
  add_executable(quorvel-fontconv ${CMAKE_CURRENT_LIST_DIR}/../tools/fontconv/fontconv.cpp)
  target_link_libraries(quorvel-fontconv PRIVATE ZLIB::ZLIB quorvel_tool_support quorvel_code_flags)
  set(QUORVEL_FONTCONV quorvel-fontconv)
endif()

set(QUORVEL_FONT_OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/generated/fonts.cpp")
add_custom_command(
  OUTPUT "${QUORVEL_FONT_OUTPUT}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND ${QUORVEL_FONTCONV} "${QUORVEL_FONT_OUTPUT}" ${QUORVEL_FONT_FILES}
  DEPENDS ${QUORVEL_FONTCONV} ${QUORVEL_FONT_FILES}
  COMMENT "Converting the console fonts"
  VERBATIM)
set(QUORVEL_FONT_SOURCES "${QUORVEL_FONT_OUTPUT}")
