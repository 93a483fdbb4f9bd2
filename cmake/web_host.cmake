# The web build's own tools, built natively beside it: the font converter
# and the importer that makes the sample network. The native build is
# configured once, at the web build's first configure, in BUILD/host, and
# built as a step of the web build (only the two tools).
set(QUORVEL_HOST_DIR "${CMAKE_BINARY_DIR}/host")
if(NOT EXISTS "${QUORVEL_HOST_DIR}/build.ninja")
  message(STATUS "Configuring the native tools in ${QUORVEL_HOST_DIR}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${QUORVEL_HOST_DIR} -G Ninja
            -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF -DQUORVEL_TOOLS=ON
    RESULT_VARIABLE host_result
    OUTPUT_QUIET)
  if(NOT host_result EQUAL 0)
    message(FATAL_ERROR "The native tools of the web build cannot be configured in ${QUORVEL_HOST_DIR} "
                        "(scripts/setup installs what they need)")
  endif()
endif()
set(QUORVEL_HOST_FONTCONV "${QUORVEL_HOST_DIR}/quorvel-fontconv")
set(QUORVEL_HOST_IMPORT "${QUORVEL_HOST_DIR}/tools/import/quorvel-import")
add_custom_target(quorvel_host_tools
  COMMAND ${CMAKE_COMMAND} --build ${QUORVEL_HOST_DIR} --target quorvel-fontconv quorvel-import quorvel-import-modules
  BYPRODUCTS ${QUORVEL_HOST_FONTCONV} ${QUORVEL_HOST_IMPORT}
  COMMENT "Building the native tools (font converter, importer)"
  VERBATIM)
