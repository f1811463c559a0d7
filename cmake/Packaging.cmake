# The binary archive of what `cmake --install` installs, for any Linux of the architecture:
#   vorn-cli-0.1.0-linux-x86_64.tar.gz   the launcher, stripped, its manual page and the licence
#                                        under vorn-cli-0.1.0-linux-x86_64/
# and the same from a cross build, named after the machine (armhf: linux-armv7l). The .deb and
# .rpm are the distributions' own: debian/ and packaging/vorn-cli.spec make them, with their
# tools. Built with SOURCE_DATE_EPOCH set, two builds of one commit make the same bytes.

# The architecture as `uname -m` names it there (cmake/Architectures.cmake); outside the table,
# as CMake names the processor.
if(VORN_CLI_BUILD_NAME)
  set(vorn_cli_machine ${VORN_CLI_BUILD_MACHINE})
else()
  set(vorn_cli_machine ${CMAKE_SYSTEM_PROCESSOR})
endif()

# The licence goes into the archive alone: a distribution's package keeps it where its rules say.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vorn-cli
        COMPONENT archive EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME vorn-cli)
set(CPACK_PACKAGE_VENDOR "The vorn-cli developers")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGE_FILE_NAME "vorn-cli-${PROJECT_VERSION}-linux-${vorn_cli_machine}")
# What every install has, and the licence.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};vorn-cli;ALL;/"
                                 "${CMAKE_BINARY_DIR};vorn-cli;archive;/")
set(CPACK_STRIP_FILES ON)
# The archive made again, its entries sorted and owned by root (cmake/ReproducibleArchive.cmake).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ReproducibleArchive.cmake)

include(CPack)
