# Installation and the Debian package (`cmake --build build --target package`).
#
# The program looks for its own files beside itself first (the build tree, a folder copied to a
# Windows machine), then in the data folder of the installation, found from the program's folder
# as "../share/sornela": the destinations below keep that relation, and no path of the build
# machine is compiled in.

set(SORNELA_DATA_DESTINATION share/sornela)

install(TARGETS sornela sornela-cli RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${SORNELA_DATA_DESTINATION}
    PATTERN examples EXCLUDE)
# The examples as made from their sources.
install(DIRECTORY ${SORNELA_EXAMPLES} DESTINATION ${SORNELA_DATA_DESTINATION})

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

# The menu entry with the logo as its icon (the logo is drawn at 96 pixels only).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sornela.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/logo.png
    DESTINATION share/icons/hicolor/96x96/apps RENAME sornela.png)

# What Debian asks of every package: the copyright, the changelog and manual pages, the last two
# compressed the way the policy wants them (gzip -9n, so that rebuilds give the same bytes).
set(SORNELA_PACKAGE_MAINTAINER "Sornela <sornela@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/changelog @ONLY)
set(compressed_docs)
foreach(source IN ITEMS ${packaging_out}/changelog ${CMAKE_SOURCE_DIR}/packaging/sornela.1
                        ${CMAKE_SOURCE_DIR}/packaging/sornela-cli.1)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${packaging_out}/${name}.gz
        COMMAND gzip -9n --stdout ${source} > ${packaging_out}/${name}.gz
        DEPENDS ${source} VERBATIM)
    list(APPEND compressed_docs ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${compressed_docs})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/sornela)
# The package is built here, not from a Debian source package: a native one, whose changelog is
# "changelog.gz".
install(FILES ${packaging_out}/changelog.gz DESTINATION share/doc/sornela)
install(FILES ${packaging_out}/sornela.1.gz ${packaging_out}/sornela-cli.1.gz
    DESTINATION share/man/man1)

# The user's guide as the window shows it (the messages' current texts in place), one Markdown file
# a page, made from resources/help by the program's own code.
add_executable(sornela_help_guide ${CMAKE_SOURCE_DIR}/tools/help_guide.cpp)
target_link_libraries(sornela_help_guide PRIVATE sornela_core)
file(GLOB help_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/help/*.md)
set(guide_out ${CMAKE_BINARY_DIR}/guide)
add_custom_command(OUTPUT ${guide_out}/index.md
    COMMAND sornela_help_guide ${CMAKE_SOURCE_DIR}/resources/help ${guide_out}
    DEPENDS sornela_help_guide ${help_sources} VERBATIM)
add_custom_target(help_guide ALL DEPENDS ${guide_out}/index.md)
install(DIRECTORY ${guide_out}/ DESTINATION share/doc/sornela/guide)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sornela)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${SORNELA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the binaries; Qt's Russian texts for the file dialogs and standard
# buttons are not a library dependency, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
# Only PDF output needs LibreOffice Writer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-writer, poppler-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "spreadsheet processing and Word document generation for office staff
Sornela works on lists and reports kept in .xlsx/.xlsm workbooks: it fills
Word templates row by row (one file per row, one combined file, PDF, folder
trees), cleans and checks personal-data lists, splits, merges, joins and
compares tables, computes value counts, statistics, pivots and report sums,
derives ages from birth dates and declines Russian full names by case.
.
The package holds the window program (sornela, in the Office menu) and the
command line (sornela-cli). The user interface is in Russian.")
include(CPack)
