# Run by cpack after it made the archive (CPACK_PACKAGE_FILES).
#
# The .tar.gz is made again with GNU tar, its entries sorted by name and owned by root, since
# CPack's archive lists a directory in the order the file system returns it and records the
# files' owners; with SOURCE_DATE_EPOCH set, every entry carries that time. gzip -n leaves out
# the name and time of the compressed stream.
cmake_minimum_required(VERSION 3.25)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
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
endforeach()
