# The worked examples of the tabs: readable sources in resources/examples (sheets as TSV, template
# bodies as text) made into workbooks and Word templates by tools/example_files.cpp, with our own
# writer, into build/examples.

set(SORNELA_EXAMPLES_SOURCE ${CMAKE_SOURCE_DIR}/resources/examples)
set(SORNELA_EXAMPLES ${CMAKE_BINARY_DIR}/examples)

add_executable(sornela_example_files ${CMAKE_SOURCE_DIR}/tools/example_files.cpp)
target_link_libraries(sornela_example_files PRIVATE sornela_tables sornela_package)

file(GLOB_RECURSE example_sources CONFIGURE_DEPENDS ${SORNELA_EXAMPLES_SOURCE}/*)
set(examples_stamp ${CMAKE_BINARY_DIR}/examples.stamp)
add_custom_command(OUTPUT ${examples_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${SORNELA_EXAMPLES}
    COMMAND sornela_example_files ${SORNELA_EXAMPLES_SOURCE} ${SORNELA_EXAMPLES}
    COMMAND ${CMAKE_COMMAND} -E touch ${examples_stamp}
    DEPENDS sornela_example_files ${example_sources}
    COMMENT "Making the worked examples" VERBATIM)
add_custom_target(sornela_examples DEPENDS ${examples_stamp})

# Puts the program's own files beside `target` in "resources", as the program looks for them: the
# files of resources/ with the examples made from their sources.
function(sornela_resources_beside target)
    add_dependencies(${target} sornela_examples)
    set(folder $<TARGET_FILE_DIR:${target}>/resources)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources ${folder}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}/examples
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${SORNELA_EXAMPLES} ${folder}/examples
        VERBATIM)
endfunction()
