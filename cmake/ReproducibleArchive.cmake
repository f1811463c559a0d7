# Run by cpack after it made each package (CPACK_PACKAGE_FILES).
#
# The .tar.gz is made again with GNU tar, its entries sorted by name and owned by root, since
# CPack's archive lists a directory in the order the file system returns it and records the
# files' owners; with SOURCE_DATE_EPOCH set, every entry carries that time. gzip -n leaves out
# the name and time of the compressed stream.
#
# The -dbgsym .ddeb is made again with dpkg-deb: CPack writes the staging directory's absolute
# path into its md5sums, which is wrong for dpkg and differs from one build tree to the next,
# and leaves out the documentation that Debian requires.
#
# An .rpm made away from a package directory whose name has a blank is copied back there.
cmake_minimum_required(VERSION 3.25)

function(make_archive_again package)
  get_filename_component(directory "${package}" DIRECTORY)
  set(unpacked "${directory}/reproducible")
  file(REMOVE_RECURSE "${unpacked}")
  file(MAKE_DIRECTORY "${unpacked}")
  execute_process(COMMAND tar -xzf "${package}" WORKING_DIRECTORY "${unpacked}"
                  COMMAND_ERROR_IS_FATAL ANY)
  set(time_option "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(time_option "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
  endif()
  file(GLOB top RELATIVE "${unpacked}" "${unpacked}/*")
  execute_process(
    COMMAND tar --create --format=gnu --sort=name --owner=root:0 --group=root:0
            ${time_option} ${top}
    COMMAND gzip -9n
    WORKING_DIRECTORY "${unpacked}" OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${unpacked}")
endfunction()

function(make_debug_package_again package)
  get_filename_component(directory "${package}" DIRECTORY)
  set(unpacked "${directory}/reproducible")
  file(REMOVE_RECURSE "${unpacked}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${unpacked}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${unpacked}/DEBIAN/md5sums" sums)
  string(REGEX REPLACE "  /[^\n]*-dbgsym/" "  " sums "${sums}")
  file(WRITE "${unpacked}/DEBIAN/md5sums" "${sums}")
  # A debug file is data, not a program.
  file(GLOB_RECURSE debug_files "${unpacked}/usr/lib/debug/*.debug")
  file(CHMOD ${debug_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # The copyright and changelog that Debian requires of every package are those of the package
  # it depends on, as debhelper's debug packages have them: their documentation directory is a
  # link to the launcher's.
  file(MAKE_DIRECTORY "${unpacked}/usr/share/doc")
  file(CREATE_LINK vorn-cli "${unpacked}/usr/share/doc/vorn-cli-dbgsym" SYMBOLIC)
  # dpkg-deb sorts the entries and takes their time from SOURCE_DATE_EPOCH.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${unpacked}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${unpacked}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    make_archive_again("${package}")
  elseif(package MATCHES "\\.ddeb$")
    make_debug_package_again("${package}")
  elseif(package MATCHES "\\.rpm$" AND DEFINED CPACK_VORN_CLI_PACKAGE_DIRECTORY)
    file(COPY "${package}" DESTINATION "${CPACK_VORN_CLI_PACKAGE_DIRECTORY}")
  endif()
endforeach()
