# The web page (cmake --preset web): the planner linked for a browser into
# BUILD/web/ as index.html with quorvel.js, quorvel.wasm and quorvel.data
# (the sample network, preloaded into the page's file system as /sample).
#
# The program's blocking loop runs under Asyncify. Exceptions (the end of the
# program, program_exit) are caught in main and in the fatal error's key
# wait only, so only those two files are compiled with them: a throw passes
# through the others without cost.
set(QUORVEL_WEB_DIR "${CMAKE_BINARY_DIR}/web")

# Asyncify rewrites every function that may be on the stack when the page
# takes a turn (web_wait, web_yield), and by default counts every indirect
# call as one that may: the map drawing was rewritten only because it calls
# operator new (whose new-handler is called indirectly; none is ever set) and
# snprintf (whose output callbacks are; they write to memory). Neither ever
# waits for the page, so both are left out, and with them the drawing and
# many other callers. The search stays rewritten: the Route command's
# progress step in it does give the page its turns.
set(QUORVEL_WEB_ASYNCIFY -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    "SHELL:-sASYNCIFY_REMOVE='[\"operator new(unsigned long)\",\"snprintf\",\"vsnprintf\"]'")

# The sample network, made by scripts/sample with the native importer; the
# page preloads the planner's files of it.
set(sample_dir "${CMAKE_BINARY_DIR}/sample")
set(preload_dir "${CMAKE_BINARY_DIR}/preload")
set(sample_names gothenburg.qvl gothenburgBW.QVL LINKS NODES ROADTYPE COLOURS COLOURBW PLACES PLACELST BORDER
                 hlpidx.dat)
set(sample_files)
set(preload_files)
foreach(name ${sample_names})
  list(APPEND sample_files "${sample_dir}/${name}")
  list(APPEND preload_files "${preload_dir}/${name}")
endforeach()
add_custom_command(
  OUTPUT ${preload_files}
  COMMAND ${CMAKE_COMMAND} -E env QUORVEL_IMPORT=${QUORVEL_HOST_IMPORT}
          QUORVEL_NPM_CACHE=${PROJECT_SOURCE_DIR}/build/npm-cache
          ${PROJECT_SOURCE_DIR}/scripts/sample ${sample_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${preload_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${sample_files} ${preload_dir}
  DEPENDS ${QUORVEL_HOST_IMPORT} ${PROJECT_SOURCE_DIR}/scripts/sample
  COMMENT "Importing the sample network for the page"
  VERBATIM)
add_custom_target(quorvel_web_sample DEPENDS ${preload_files})
add_dependencies(quorvel quorvel_web_sample)

# The screen's fills (every drawing clears the map area row by row) as
# WebAssembly's memory.fill rather than the C library's memset loop: a
# redraw with little in view takes a third less. Only there: with bulk memory
# everywhere the linker wants thread-local storage made real (atomics).
set_source_files_properties(src/platform/graphics.cpp PROPERTIES COMPILE_OPTIONS -mbulk-memory)

set_source_files_properties(src/frame/main.cpp src/frame/fatal.cpp PROPERTIES COMPILE_OPTIONS -fexceptions)
set_target_properties(quorvel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QUORVEL_WEB_DIR}"
                                         LINK_DEPENDS "${preload_files}")
target_link_options(quorvel PRIVATE
  -fexceptions ${QUORVEL_WEB_ASYNCIFY} -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sMODULARIZE=1 -sEXPORT_NAME=createQuorvel -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=FS
  "SHELL:--preload-file ${preload_dir}@/sample")

# The page and what it links to.
configure_file(web/index.html "${QUORVEL_WEB_DIR}/index.html" COPYONLY)
configure_file(README.md "${QUORVEL_WEB_DIR}/README.md" COPYONLY)

# The same planner for Node (headless, the host's files): for comparing the
# web build's speed with the native one (bench/web_compare).
add_executable(quorvel_node src/frame/main.cpp)
target_link_libraries(quorvel_node PRIVATE quorvel_core quorvel_code_flags)
set_target_properties(quorvel_node PROPERTIES SUFFIX ".js" OUTPUT_NAME quorvel
                                              RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/node")
target_link_options(quorvel_node PRIVATE
  -fexceptions ${QUORVEL_WEB_ASYNCIFY} -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sENVIRONMENT=node -sNODERAWFS=1)

# The search and the map drawing timed as natively (bench/web_timing.cpp,
# compared by bench/web_speed), linked as the page is.
add_executable(bench_web_timing bench/web_timing.cpp tests/support/in_process.cpp)
target_include_directories(bench_web_timing PRIVATE tests/support)
target_link_libraries(bench_web_timing PRIVATE quorvel_core quorvel_code_flags)
set_target_properties(bench_web_timing PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/node")
target_link_options(bench_web_timing PRIVATE
  -fexceptions ${QUORVEL_WEB_ASYNCIFY} -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sENVIRONMENT=node -sNODERAWFS=1)
