# Run by CPack on the source tarball's staging tree: directories and
# executables 0755, everything else 0644, whatever the umask of the checkout.
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "setting the staged files' modes failed")
endif()
