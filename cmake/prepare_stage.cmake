# Run by CPack on a binary package's staging tree. Packages ship man pages
# gzipped, without a name or time stamp in the gzip header; with
# SOURCE_DATE_EPOCH set, every staged file gets that time, whatever the
# checkout's times were, so the packages are the same bytes anywhere.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec
                          touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "setting the staged files' times failed")
  endif()
endif()
