# Run by CPack on a binary package's staging tree. Packages ship man pages
# gzipped, without a name or time stamp in the gzip header; the .deb also
# ships Debian's changelog.gz and keeps the zsh completion where Debian's zsh
# looks. The binary loses the compiler's .comment note. Modes are set, not
# taken from the umask, and with SOURCE_DATE_EPOCH set every staged file gets
# that time, so the packages are the same bytes anywhere.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE pages "${stage}/*.1")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()

file(GLOB_RECURSE binaries "${stage}/*/bin/vozad")
foreach(binary IN LISTS binaries)
  if(CPACK_VOZAD_STRIP)
    execute_process(COMMAND "${CPACK_VOZAD_STRIP}" --remove-section=.comment "${binary}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip ${binary} failed")
    endif()
  endif()
endforeach()

if(CPACK_GENERATOR STREQUAL "DEB")
  file(GLOB_RECURSE licences "${stage}/*/share/doc/vozad/copyright")
  foreach(licence IN LISTS licences)
    get_filename_component(doc "${licence}" DIRECTORY)
    execute_process(COMMAND gzip -9nc "${CPACK_VOZAD_DEB_CHANGELOG}"
                    OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip ${CPACK_VOZAD_DEB_CHANGELOG} failed")
    endif()
  endforeach()
  file(GLOB_RECURSE zsh_files "${stage}/*/${CPACK_VOZAD_ZSH_DIR}/_vozad")
  foreach(zsh_file IN LISTS zsh_files)
    get_filename_component(zsh_dir "${zsh_file}" DIRECTORY)
    string(REGEX REPLACE "/share/zsh/.*$" "/share/zsh/vendor-completions" debian_dir "${zsh_dir}")
    if(NOT debian_dir STREQUAL zsh_dir)
      file(MAKE_DIRECTORY "${debian_dir}")
      file(RENAME "${zsh_file}" "${debian_dir}/_vozad")
      file(GLOB left "${zsh_dir}/*")
      if(NOT left)
        file(REMOVE_RECURSE "${zsh_dir}")
      endif()
    endif()
  endforeach()
endif()

# Directories and binaries 0755, everything else 0644, whatever the umask.
execute_process(COMMAND chmod -R u=rwX,go=rX "${stage}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "setting the staged files' modes failed")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find "${stage}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "setting the staged files' times failed")
  endif()
endif()
