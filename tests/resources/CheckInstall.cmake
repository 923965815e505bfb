# cmake -DBUILD_DIR=... -DPREFIX=... -DDATADIR=... -DVERSION=... -P CheckInstall.cmake
# Installs the "editor" component into PREFIX and checks the result.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component editor --prefix ${PREFIX}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(entry ${PREFIX}/${DATADIR}/applications/mirelo-log-editor.desktop)
set(icon ${PREFIX}/${DATADIR}/icons/hicolor/32x32/apps/mirelo-log-editor.png)
foreach(path IN ITEMS ${entry} ${icon})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# Whole lines, searched in the text: a list would split "Utility;TextTools;".
file(READ ${entry} text)
set(text "\n${text}")
foreach(expected IN ITEMS
    "[Desktop Entry]" "Type=Application" "Exec=mirelo-log-editor %f"
    "Icon=mirelo-log-editor" "Categories=Utility;TextTools;" "MimeType=text/plain;"
    "X-AppVersion=${VERSION}")
  string(FIND "${text}" "\n${expected}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line ${expected}")
  endif()
endforeach()

file(READ ${icon} png LIMIT 8 HEX)
if(NOT png STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${icon} is not a PNG")
endif()
file(REMOVE_RECURSE ${PREFIX})
