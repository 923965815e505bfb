# The Debian package, made by CPack from the install rules:
#   cmake --build build && (cd build && cpack -G DEB)
# gives build/mirelo-log-editor_<version>_<arch>.deb with both programs, the
# desktop entry, the icon, the manual pages, the copyright file and the
# changelog. Its library dependencies are found by dpkg-shlibdeps; the fonts
# and Qt's Japanese texts, which the window loads at run time and no linker
# sees, are listed here.

set(MIRELO_PACKAGE_NAME mirelo-log-editor)
set(MIRELO_PACKAGE_MAINTAINER "Mirelo Log Editor maintainers <mirelo-log-editor@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

# The changelog's newest entry must name the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${MIRELO_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${newest}\": add an entry for ${PROJECT_VERSION}")
endif()

set(mirelo_docdir ${CMAKE_INSTALL_DATADIR}/doc/${MIRELO_PACKAGE_NAME})
find_program(MIRELO_GZIP gzip REQUIRED)
set(mirelo_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${mirelo_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMAND ${MIRELO_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${mirelo_changelog_gz})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${mirelo_changelog_gz}
  DESTINATION ${mirelo_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MIRELO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mirelo Log Editor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "aligns saved mirelo chat logs into name and remark columns")
set(CPACK_PACKAGE_CONTACT ${MIRELO_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
# Every folder of the package 0755, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MIRELO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A small tool with a Japanese interface that reformats saved chat logs
(Shift-JIS, code page 932) into aligned text: the speaker lines are dropped
and the speaker's name, padded or cut to one width and optionally followed by
the time, is written in front of each remark.

The package holds the window mirelo-log-editor and the command-line
converter mirelo-log-convert, which writes the same bytes.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
