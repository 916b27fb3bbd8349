# Read by cpack for every package it makes.

# A package's maintainer needs an address; any text still builds. Said here,
# when packages are made, not at every configure.
if(NOT CPACK_VOZAD_CONTACT MATCHES "<[^>]+@[^>]+>")
  message(STATUS "Report contact \"${CPACK_VOZAD_CONTACT}\" has no address: a packaged build wants -DVOZAD_REPORT_CONTACT=\"Name <address>\"")
endif()

if(CPACK_GENERATOR STREQUAL "TGZ" AND CPACK_PACKAGE_FILE_NAME STREQUAL "vozad-${CPACK_PACKAGE_VERSION}")
  # The source tarball: exactly what git tracks, the man page as its source,
  # its modes whatever the umask of the checkout.
  set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_VOZAD_SOURCE_DIR}/cmake/normalize_modes.cmake")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  execute_process(COMMAND git -c core.quotePath=off -C "${CPACK_VOZAD_SOURCE_DIR}"
                          ls-files --others --directory
                  OUTPUT_VARIABLE untracked RESULT_VARIABLE no_git ERROR_QUIET)
  if(NOT no_git)
    string(REPLACE "\n" ";" untracked "${untracked}")
    foreach(path IN LISTS untracked)
      if(path STREQUAL "")
        continue()
      endif()
      string(REGEX REPLACE "([][.*+?^$()|{}\\\\])" "\\\\\\1" escaped "${CPACK_VOZAD_SOURCE_DIR}/${path}")
      if(escaped MATCHES "/$")
        list(APPEND CPACK_SOURCE_IGNORE_FILES "^${escaped}")
      else()
        list(APPEND CPACK_SOURCE_IGNORE_FILES "^${escaped}$")
      endif()
    endforeach()
    set(CPACK_IGNORE_FILES "${CPACK_SOURCE_IGNORE_FILES}")
  endif()
endif()
