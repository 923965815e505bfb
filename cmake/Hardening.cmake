# Debian's hardening for every binary built for Linux, as dpkg-buildflags
# gives it (stack protector strong, stack clash protection,
# _FORTIFY_SOURCE=2, format checks, read-only relocations bound at start),
# and paths mapped so that two builds of one commit in different folders give
# the same bytes. Programs are position-independent already (Debian's
# compiler default).
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
# _FORTIFY_SOURCE needs the optimiser, and the address sanitizer does its
# checks itself. A level the builder gives (dpkg-buildflags puts
# -D_FORTIFY_SOURCE=2 or 3 into CPPFLAGS, which debhelper hands to CMake in
# CXXFLAGS) is kept: a second -D would redefine it, a warning that -Werror
# turns into a failed build and that otherwise lowers the level to ours.
if(NOT MIRELO_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
endif()
# Control-flow protection (Intel CET's shadow stack and indirect branch
# tracking) where the compiler has it for the target, as dpkg-buildflags
# gives on amd64.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fcf-protection MIRELO_HAS_CF_PROTECTION)
if(MIRELO_HAS_CF_PROTECTION AND NOT CMAKE_CXX_FLAGS MATCHES "-fcf-protection")
  add_compile_options(-fcf-protection)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)

# The source and build folders leave no trace in the objects (debug
# information, __FILE__), so the folder a build runs in cannot change them.
# GCC tries the maps last given first, and the build folder usually lies
# inside the source folder: the build folder's map comes last. It is given
# without its final slash, so that the folder itself (the compilation folder
# of every object) becomes "." too.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

# Installed programs find their libraries where the system keeps them: no
# RUNPATH (qt_standard_project_setup would set $ORIGIN ones).
set(CMAKE_SKIP_INSTALL_RPATH ON)
