# mirelo_warnings(target): the project's warning set on one target.
# -Wconversion earns its keep here: char against unsigned char is exactly
# where a lead byte 0x81-0x9F goes wrong.
function(mirelo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow)
  if(MIRELO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
