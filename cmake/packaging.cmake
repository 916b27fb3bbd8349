# The .deb, the .rpm and the source tarball. Each is reproducible: built with
# the same SOURCE_DATE_EPOCH, from any folder and under any umask, it has the
# same bytes.

include(${CMAKE_CURRENT_LIST_DIR}/changelogs.cmake)
vozad_changelogs(${CMAKE_CURRENT_SOURCE_DIR}/NEWS ${CMAKE_CURRENT_BINARY_DIR}/packaging)

set(CPACK_VERBATIM_VARIABLES ON)  # the contact may hold quotes, backslashes, '%'
set(CPACK_PACKAGE_NAME vozad)
set(CPACK_PACKAGE_VENDOR "${VOZAD_REPORT_CONTACT}")
set(CPACK_PACKAGE_CONTACT "${VOZAD_REPORT_CONTACT}")
# Debian's synopsis is a lowercase phrase; rpm's summary is capitalised.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the IPv4 addresses of a range")
set(CPACK_PACKAGE_DESCRIPTION "vozad writes every IPv4 address between two addresses, or of one
CIDR block, to standard output, each followed by a delimiter byte.
It renders addresses as dotted quads, hexadecimal or decimal, steps
through a range, leaves out blocks that match an octet pattern, or prints
the smallest CIDR block that covers a range.

Target lists and files of addresses, blocks and ranges, with excludes and
the reserved blocks left out, become one list, or its count, its fewest
CIDR blocks or its ranges. The list can be shuffled by a seed, split into
shards for several machines, and resumed or sampled with a skip and a
limit.

It streams at the speed of the pipe, up to the whole address space, for
scanners, xargs, firewall scripts and files, and reports a failed write
with status 1.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# Run on the binary packages' staging tree only (cpack_options.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/prepare_stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/finish_package.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack_options.cmake)
# Read by cpack_options.cmake and prepare_stage.cmake.
set(CPACK_VOZAD_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_VOZAD_CONTACT ${VOZAD_REPORT_CONTACT})
set(CPACK_VOZAD_DEB_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_VOZAD_ZSH_DIR ${VOZAD_ZSH_COMPLETION_DIR})
set(CPACK_VOZAD_STRIP ${CMAKE_STRIP})

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOZAD_REPORT_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VOZAD_HOMEPAGE}")

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Internet")
set(CPACK_RPM_PACKAGE_SUMMARY "List the IPv4 addresses of a range")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# rpmbuild expands '%' in what CPack hands it: the contact keeps its percent signs as written.
string(REPLACE "%" "%%" CPACK_RPM_PACKAGE_VENDOR "${VOZAD_REPORT_CONTACT}")
set(CPACK_RPM_PACKAGE_URL "${VOZAD_HOMEPAGE}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.rpm)
# Own only vozad's files and its doc folder, never the system's folders.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1
    /usr/share/bash-completion /usr/share/bash-completion/completions
    /usr/share/zsh /usr/${VOZAD_ZSH_COMPLETION_DIR}
    /usr/share/fish /usr/share/fish/vendor_completions.d)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none
%define packager ${CPACK_RPM_PACKAGE_VENDOR}")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME vozad-${PROJECT_VERSION})
# What git does not track is left out at packing time (cpack_options.cmake);
# these cover a tree that is not a git checkout: .git and the build folders.
string(REGEX REPLACE "([][.*+?^$()|{}\\])" "\\\\\\1" source_dir_regex "${CMAKE_CURRENT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_dir_regex}/\\.git(/|$)" "^${source_dir_regex}/build[^/]*/"
    "^${source_dir_regex}/out/" "^${source_dir_regex}/dist/")

include(CPack)
