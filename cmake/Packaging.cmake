# The packages of what `cmake --install` installs, the launcher and its manual page:
#   vorn-cli-0.1.0-linux-x86_64.tar.gz    the two files and the licence under vorn-cli-0.1.0-linux-x86_64/
#   vorn-cli_0.1.0_amd64.deb              under /usr, with the Debian documentation files
#   vorn-cli-dbgsym_0.1.0_amd64.ddeb      the launcher's debug information, found by build-id
#   vorn-cli-0.1.0-1.x86_64.rpm           under /usr, with the licence
# and the same for every other architecture of cmake/Architectures.cmake from a cross build,
# named as each format names it (armhf: linux-armv7l.tar.gz, _armhf.deb, .armv7hl.rpm). Every
# package holds the launcher stripped. Built with SOURCE_DATE_EPOCH set, two builds of one
# commit make the same bytes. What they say of vorn-cli comes from debian/, as
# cmake/PackageFacts.cmake reads it.
set(VORN_CLI_MAINTAINER "${VORN_CLI_PACKAGE_MAINTAINER}"
    CACHE STRING "Name and address of whoever builds and ships the packages")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_SOURCE_DIR}/debian/control
             ${PROJECT_SOURCE_DIR}/debian/copyright)

option(VORN_CLI_PACKAGES "Check at configure time for the tools that cpack needs" OFF)
# The package workflow needs rpmbuild for the .rpm and file, which CPack's .deb generator runs
# on every file: named here, with the Debian package that has each, rather than at the cpack
# step. A build that is not packaged needs neither.
foreach(vorn_cli_tool IN ITEMS "rpmbuild;rpm" "file;file")
  list(GET vorn_cli_tool 0 vorn_cli_program)
  list(GET vorn_cli_tool 1 vorn_cli_package)
  find_program(VORN_CLI_${vorn_cli_program}_PROGRAM ${vorn_cli_program})
  if(VORN_CLI_PACKAGES AND NOT VORN_CLI_${vorn_cli_program}_PROGRAM)
    message(FATAL_ERROR "${vorn_cli_program} not found: the packages need it "
                        "(on Debian and Ubuntu: apt-get install ${vorn_cli_package})")
  endif()
endforeach()

# The architecture as each format names it (cmake/Architectures.cmake); outside the table, as
# CMake names the processor.
if(VORN_CLI_BUILD_NAME)
  set(vorn_cli_processor ${VORN_CLI_BUILD_MACHINE})
  set(vorn_cli_rpm_architecture ${VORN_CLI_BUILD_RPM})
  set(vorn_cli_debian_architecture ${VORN_CLI_BUILD_NAME})
else()
  set(vorn_cli_processor ${CMAKE_SYSTEM_PROCESSOR})
  set(vorn_cli_rpm_architecture ${CMAKE_SYSTEM_PROCESSOR})
  set(vorn_cli_debian_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_GENERATOR "TGZ;DEB;RPM")
set(CPACK_PACKAGE_NAME vorn-cli)
set(CPACK_PACKAGE_VENDOR "The vorn-cli developers")
set(CPACK_PACKAGE_CONTACT "${VORN_CLI_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "${VORN_CLI_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGE_FILE_NAME "vorn-cli-${PROJECT_VERSION}-linux-${vorn_cli_processor}")
# Per generator: what each package holds, whether it is stripped here (cmake/PackageGenerator.cmake)
# and how the archive is made the same on every build (cmake/ReproducibleArchive.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageGenerator.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ReproducibleArchive.cmake)
set(CPACK_VORN_CLI_BINARY_DIR "${CMAKE_BINARY_DIR}")
set(CPACK_STRIP_FILES ON)

# Debian: a native package, version 0.1.0 with no Debian revision, so its changelog is
# changelog.gz. The debug information goes into the -dbgsym package, as Debian's own packages
# have it: /usr/lib/debug/.build-id/XX/YYYY.debug, where debuggers look it up by build-id.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${vorn_cli_debian_architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_CLI_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The debug information is split with the tools of the target's binutils.
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_OBJCOPY})
set(CPACK_READELF_EXECUTABLE ${CMAKE_READELF})
# A static launcher needs nothing installed; a dynamic one needs what it is linked against.
if(NOT VORN_CLI_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The documentation that Debian requires of every package, installed into the .deb alone.
set(vorn_cli_debian_documentation ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorn-cli)
execute_process(COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/debian/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${vorn_cli_debian_documentation} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES debian/vorn-cli.lintian-overrides RENAME vorn-cli
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        COMPONENT debian EXCLUDE_FROM_ALL)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/debian/vorn-cli.lintian-overrides)

# The licence text, which the .tar.gz and the .rpm carry (the .deb has it in its copyright
# file): where each format keeps it, in the component that only that package installs.
install(FILES LICENSE DESTINATION ${vorn_cli_debian_documentation}
        COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/vorn-cli
        COMPONENT rpm EXCLUDE_FROM_ALL)

# RPM: the two files, the licence and no directory of their own but the licence's (the others
# belong to the system), the maintainer as Packager, no build-id links, none of rpmbuild's own stripping or compressing, and the build time and host taken
# from SOURCE_DATE_EPOCH and a fixed name rather than from the machine.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE ${VORN_CLI_RPM_RELEASE})
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${vorn_cli_rpm_architecture})
# What the static launcher holds: its own code and the C and C++ runtime libraries.
set(CPACK_RPM_PACKAGE_LICENSE "${VORN_CLI_PACKAGE_LICENSE}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
file(WRITE ${CMAKE_BINARY_DIR}/rpm-changelog "${VORN_CLI_RPM_CHANGELOG}\n")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/rpm-changelog)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/vorn-cli/LICENSE")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${VORN_CLI_MAINTAINER}
%define _build_id_links none
%define __os_install_post %{nil}
%define _buildhost vorn-cli
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

include(CPack)
