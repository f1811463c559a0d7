# Read by cpack once for each generator, with CPACK_GENERATOR set to that one.

if(CPACK_GENERATOR STREQUAL "DEB")
  # The copyright, changelog and lintian overrides that Debian requires go into the .deb alone.
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VORN_CLI_BINARY_DIR};vorn-cli;debian;/")
  # Left unstripped for the -dbgsym split, which strips the launcher after copying its debug
  # information out.
  set(CPACK_STRIP_FILES OFF)
endif()

# The licence text, where each of the other two formats keeps it.
if(CPACK_GENERATOR STREQUAL "TGZ")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VORN_CLI_BINARY_DIR};vorn-cli;archive;/")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VORN_CLI_BINARY_DIR};vorn-cli;rpm;/")
endif()

if(CPACK_GENERATOR STREQUAL "RPM" AND CPACK_PACKAGE_DIRECTORY MATCHES " ")
  # CPack refuses to run rpmbuild in a directory whose name has a blank: the package is made
  # in a directory of its own and copied back (cmake/ReproducibleArchive.cmake).
  set(CPACK_VORN_CLI_PACKAGE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
  string(SHA1 vorn_cli_directory_key "${CPACK_PACKAGE_DIRECTORY}")
  set(CPACK_PACKAGE_DIRECTORY "/tmp/vorn-cli-rpm-${vorn_cli_directory_key}")
endif()
