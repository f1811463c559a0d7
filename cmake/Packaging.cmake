# A .tar.gz and a Debian package of what `cmake --install` installs: the launcher and its
# manual page.
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_PACKAGE_NAME vorn-cli)
set(CPACK_PACKAGE_VENDOR "vorn")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")

# The Debian package installs under /usr, where a distribution's vorn would lie beside it.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vorn-cli developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PACKAGE_DESCRIPTION "The command that users and scripts call to run vorn: it starts\n\
the vorn installed beside it in the same process, with every argument\n\
passed on unchanged.")
# A static launcher needs nothing installed; a dynamic one needs what it is linked against.
if(NOT VORN_CLI_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
