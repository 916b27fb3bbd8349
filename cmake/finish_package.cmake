# Run by CPack after it has made a package. A .deb is an ar archive whose
# member headers record the modes of the files CPack wrote, which follow the
# umask: set each member's mode to 0644, as dpkg-deb writes it, so that any
# umask gives the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${deb}" size)
  set(at 8)  # past "!<arch>\n"
  while(at LESS size)
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 count=8 conv=notrunc 2>/dev/null"
                            sh "${deb}" ${mode_at} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "setting the modes in ${deb} failed")
    endif()
    # Members start on even offsets.
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
