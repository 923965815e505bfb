# The Debian packages are built from debian/ with dpkg-buildpackage
# (docs/debian.md); the install rules' components (converter, editor) say
# which package each file goes to (debian/*.install).

# The changelog's newest entry must name the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^mirelo-log-editor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${newest}\": add an entry for ${PROJECT_VERSION}")
endif()
