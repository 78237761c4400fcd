# SPDX-License-Identifier: Apache-2.0
# Installed files, and the Debian package and tarball made of them (`make package`).

set(CANDLYTE_PACKAGE candlyte-config)
set(CANDLYTE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CANDLYTE_PACKAGE})

# The man page, with the version and the settings' keys filled in, compressed as Debian wants
# it (-n: no name or time stamp in the header, so the bytes depend on the text alone).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/man/candlyte-config.1.in ${PROJECT_BINARY_DIR}/man/candlyte-config.1.in @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/candlyte-config.1
  COMMAND settings-keys man ${PROJECT_BINARY_DIR}/man/candlyte-config.1.in ${PROJECT_BINARY_DIR}/man/candlyte-config.1
  DEPENDS settings-keys ${PROJECT_BINARY_DIR}/man/candlyte-config.1.in
  COMMENT "Writing the settings' keys into the man page")
# The bash completion, with the settings' keys filled in.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/completion/candlyte-config
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/completion
  COMMAND settings-keys completion ${PROJECT_SOURCE_DIR}/tools/completion/candlyte-config
          ${PROJECT_BINARY_DIR}/completion/candlyte-config
  DEPENDS settings-keys ${PROJECT_SOURCE_DIR}/tools/completion/candlyte-config
  COMMENT "Writing the settings' keys into the bash completion")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/candlyte-config.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nf -k ${PROJECT_BINARY_DIR}/man/candlyte-config.1
  DEPENDS ${PROJECT_BINARY_DIR}/man/candlyte-config.1
  COMMENT "Compressing the man page")

# The newest entry of the changelog must be for this version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${CANDLYTE_PACKAGE} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: its first entry is not for version ${PROJECT_VERSION}: ${changelog_top}")
endif()
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP_EXECUTABLE} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(candlyte-docs ALL DEPENDS ${PROJECT_BINARY_DIR}/man/candlyte-config.1.gz
                                            ${PROJECT_BINARY_DIR}/packaging/changelog.gz
                                            ${PROJECT_BINARY_DIR}/completion/candlyte-config)

install(TARGETS candlyte-config RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (--strip, and the package) also drops the compiler's notes, as Debian's
# own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/candlyte-config\")
  endif()")
install(FILES ${PROJECT_BINARY_DIR}/man/candlyte-config.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CANDLYTE_DOCDIR})
# What the README links to, so its links lead somewhere in the installed copy too.
install(FILES docs/DIFFERENCES.md docs/TERMINALS.md DESTINATION ${CANDLYTE_DOCDIR}/docs)
install(FILES docs/images/editor.png docs/images/today-options.png docs/images/colours.png
        DESTINATION ${CANDLYTE_DOCDIR}/docs/images)
install(FILES ${PROJECT_BINARY_DIR}/completion/candlyte-config
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME ${CANDLYTE_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Candlyte Software")
set(CPACK_PACKAGE_CONTACT "Seed e565eb76 maintainers <maintainers@users.noreply.c-seed-e565eb76.example>"
    CACHE STRING "Maintainer written into the package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration program for the Candlyte WWIV birthday lister")
string(TOLOWER "${CANDLYTE_PACKAGE}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}"
       CPACK_PACKAGE_FILE_NAME)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A 5.x BBS on Linux runs the DOS lister through an emulator.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Candlyte shows the callers of a WWIV bulletin-board system, as they log
on, whose birthdays fall yesterday, today and tomorrow. This program
prepares everything the lister needs: it keeps the lister's settings in a
[Candlyte] section of the BBS's WWIV.INI, changing only that section
(and the logon keys the installation sets) and saving the whole file
safely, gives the sysop a full-screen editor for
them with a live colour preview, converts an old CANDLYTE.CFG once, and
enters the lister as the BBS's logon event in CONFIG.DAT, or in WWIV.INI
where the BBS reads it there; a 5.x BBS gets a logon script that runs the
lister through DOSBox or dosemu2 (a batch file and DOSBox on Windows). Its command line shows, reads,
changes and checks the settings from scripts and terminals without a full
screen.
It works on DOS trees (upper-case names, CR LF files, drive letters) and
native ones while the BBS runs, taking the locks DOS sharing modes stand
for.")

include(CPack)
