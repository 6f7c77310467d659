# The program's version is the project's (project() at the top): the window title, the About tab,
# `sornela-cli --version` and the package name all take it from here.
configure_file(${CMAKE_CURRENT_LIST_DIR}/sornela_version.h.in
    ${CMAKE_BINARY_DIR}/generated/sornela_version.h @ONLY)
add_library(sornela_version INTERFACE)
target_include_directories(sornela_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
