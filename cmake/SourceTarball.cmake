# cmake [-DOUTPUT_DIRECTORY=DIR] -P cmake/SourceTarball.cmake
# The release source tarball of the commit checked out, vorn-cli-VERSION.tar.gz, written into DIR
# (the current directory by default). It holds the committed sources under vorn-cli-VERSION/ and
# the RPM build recipe filled in from packaging/vorn-cli.rpm.in, so that `rpmbuild -ta` builds
# from it alone; a distribution takes it as its upstream tarball as it is.
# git gives every entry the commit's time and the usual modes, and gzip -n records no time of its
# own: two clones of one commit make the same bytes. Changes not committed are not in it.
cmake_minimum_required(VERSION 3.25)
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/PackageFacts.cmake)
vorn_read_package_facts(${source})

if(NOT DEFINED OUTPUT_DIRECTORY)
  set(OUTPUT_DIRECTORY "$ENV{PWD}")
endif()
get_filename_component(output "${OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "$ENV{PWD}")
find_program(GIT git)
find_program(GZIP gzip)
if(NOT GIT OR NOT EXISTS "${source}/.git")
  message(FATAL_ERROR "the source tarball is made from a git checkout, with git "
                      "(on Debian and Ubuntu: apt-get install git)")
endif()

set(name vorn-cli-${VORN_CLI_PACKAGE_VERSION})
file(READ ${source}/packaging/vorn-cli.rpm.in template)
string(CONFIGURE "${template}" recipe @ONLY)
# The recipe's name ends as rpmbuild -ta looks for it in a tarball.
set(recipe_name vorn-cli.spec)
execute_process(
  COMMAND ${GIT} -C ${source} -c tar.umask=022 archive --format=tar --prefix=${name}/
          "--add-virtual-file=${name}/${recipe_name}:${recipe}" HEAD
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${output}/${name}.tar.gz
  COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${output}/${name}.tar.gz")
