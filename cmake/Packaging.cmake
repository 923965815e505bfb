# The Debian packages, made by CPack from the install rules' components:
#   cmake --build build && (cd build && cpack -G DEB)
# gives two packages from one build:
#   mirelo-log-convert_<version>_<arch>.deb  (component "converter") the
#       command-line converter, its manual page, its message catalogues and
#       its shell completion; it needs only the C and C++ libraries.
#   mirelo-log-editor_<version>_<arch>.deb   (component "editor") the window,
#       its desktop entry, icons, AppStream metadata and manual page; it
#       depends on the converter package.
# Library dependencies come from dpkg-shlibdeps; what the window loads at run
# time and no linker sees (the fonts, Qt's Japanese texts) is listed here.
# docs/debian.md says how the packages are checked.

# MIRELO_MAINTAINER and MIRELO_HOMEPAGE are settings of the top-level
# CMakeLists.txt.

# The changelog's newest entry must name the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^mirelo-log-editor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${newest}\": add an entry for ${PROJECT_VERSION}")
endif()

set(mirelo_packages converter mirelo-log-convert)
if(MIRELO_GUI)
  list(APPEND mirelo_packages editor mirelo-log-editor)
endif()

# Each package carries the copyright file and the changelog in its own doc
# folder, as Debian wants them.
find_program(MIRELO_GZIP gzip REQUIRED)
set(mirelo_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${mirelo_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${MIRELO_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${mirelo_changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${mirelo_changelog_gz})
set(mirelo_components)
while(mirelo_packages)
  list(POP_FRONT mirelo_packages component package)
  list(APPEND mirelo_components ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${mirelo_changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endwhile()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelo-log-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mirelo Log Editor developers")
set(CPACK_PACKAGE_CONTACT ${MIRELO_MAINTAINER})
set(CPACK_STRIP_FILES ON)
find_program(MIRELO_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
set(CPACK_OBJCOPY_PROGRAM ${MIRELO_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
# Every folder of the packages 0755, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${mirelo_components})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MIRELO_MAINTAINER})
if(MIRELO_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MIRELO_HOMEPAGE})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CONVERTER_PACKAGE_NAME mirelo-log-convert)
set(CPACK_DEBIAN_CONVERTER_PACKAGE_SECTION text)
set(CPACK_COMPONENT_CONVERTER_DESCRIPTION
"aligns saved mirelo chat logs into name and remark columns
The command-line converter mirelo-log-convert reformats saved chat logs
(Shift-JIS, code page 932, UTF-8 or UTF-16) into aligned text: the speaker lines are
dropped and the speaker's name, padded or cut to one width and optionally
followed by the time, is written in front of each remark.
.
It writes the same bytes as the window in the package mirelo-log-editor.")

set(CPACK_DEBIAN_EDITOR_PACKAGE_NAME mirelo-log-editor)
set(CPACK_DEBIAN_EDITOR_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_EDITOR_DEPENDS converter)
set(CPACK_DEBIAN_EDITOR_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_EDITOR_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_COMPONENT_EDITOR_DESCRIPTION
"window that aligns saved mirelo chat logs into columns
A small tool with a Japanese interface that reformats saved chat logs
(Shift-JIS, code page 932, UTF-8 or UTF-16) into aligned text: load or paste a log,
choose the options, convert, then save the result or copy it.
.
The command-line converter of the same conversion is in the package
mirelo-log-convert.")

include(CPack)
