# What every package says about vorn-cli, read from where the Debian packaging keeps it, so that
# each fact is written once: the version and the changelog in debian/changelog, the summary, the
# description and the maintainer in debian/control, the licence in debian/copyright. The build,
# CPack's packages and the RPM build recipe of the source tarball all take them from here.
#
# vorn_read_package_facts(SOURCE_DIRECTORY) sets, in the caller's scope:
#   VORN_CLI_PACKAGE_VERSION       0.1.0: the upstream version of the newest changelog entry
#   VORN_CLI_PACKAGE_SUMMARY       the first line of the binary package's Description
#   VORN_CLI_PACKAGE_DESCRIPTION   the rest of it, its lines joined by line feeds
#   VORN_CLI_PACKAGE_MAINTAINER    the source package's Maintainer
#   VORN_CLI_PACKAGE_LICENSE       the licence of the launcher as a whole, as an SPDX expression
#   VORN_CLI_RPM_RELEASE           the RPM packages' release of that version
#   VORN_CLI_RPM_CHANGELOG         the changelog in the form of an RPM recipe's %changelog
# Included by CMakeLists.txt before project(), and by cmake/SourceTarball.cmake in script mode.

# Debian's short licence names in debian/copyright and their SPDX identifiers.
set(vorn_cli_spdx_names
    "Expat=MIT"
    "LGPL-2.1+=LGPL-2.1-or-later"
    "GPL-3+ with GCC-exception-3.1 exception=GPL-3.0-or-later WITH GCC-exception-3.1")

# The value of a field of the first stanza of a deb822 file that has it, continuation lines
# included, each without its leading blank.
function(vorn_deb822_field file field result)
  file(READ "${file}" text)
  string(REGEX MATCH "(^|\n)${field}:[ ]*([^\n]*(\n[ \t][^\n]*)*)" match "${text}")
  if(match STREQUAL "")
    message(FATAL_ERROR "${file} has no ${field} field")
  endif()
  string(REGEX REPLACE "\n[ \t]" "\n" value "${CMAKE_MATCH_2}")
  set(${result} "${value}" PARENT_SCOPE)
endfunction()

function(vorn_spdx_license copyright result)
  vorn_deb822_field("${copyright}" License names)
  string(REPLACE " and " ";" names "${names}")
  set(expression "")
  foreach(name IN LISTS names)
    set(spdx "")
    foreach(pair IN LISTS vorn_cli_spdx_names)
      string(FIND "${pair}" "=" at)
      string(SUBSTRING "${pair}" 0 ${at} debian_name)
      if(debian_name STREQUAL name)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${pair}" ${at} -1 spdx)
      endif()
    endforeach()
    if(spdx STREQUAL "")
      message(FATAL_ERROR "${copyright}: no SPDX name known for the licence \"${name}\"")
    endif()
    list(APPEND expression "${spdx}")
  endforeach()
  list(JOIN expression " AND " expression)
  set(${result} "${expression}" PARENT_SCOPE)
endfunction()

# Each entry of debian/changelog as RPM writes it:
#   * Sun Dec 20 2026 NAME <ADDRESS> - VERSION-RELEASE
#   - the first item
#     its next line
function(vorn_rpm_changelog changelog release result)
  file(READ "${changelog}" text)
  # A semicolon would split an entry in two as a CMake list: it stands aside until the end.
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REGEX MATCHALL "[^\n]+ \\([^)]+\\)[^\n]*\n(\n|  [^\n]*\n)* -- [^\n]+" entries "${text}")
  set(rpm "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[^ ]+ \\(([^)]+)\\)" heading "${entry}")
    string(REGEX REPLACE "^[0-9]+:" "" version "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "-[^-]*$" "" version "${version}")
    string(REGEX MATCH "\n -- ([^\n]+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+)"
           trailer "${entry}")
    if(trailer STREQUAL "")
      message(FATAL_ERROR "${changelog}: an entry of ${version} without its trailer line")
    endif()
    string(APPEND rpm "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
           "${CMAKE_MATCH_1} - ${version}-${release}\n")
    string(REGEX MATCHALL "\n  [^\n]+" lines "${entry}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^\n  \\* " "- " line "${line}")
      string(REGEX REPLACE "^\n  " "" line "${line}")
      string(APPEND rpm "${line}\n")
    endforeach()
    string(APPEND rpm "\n")
  endforeach()
  string(STRIP "${rpm}" rpm)
  string(REPLACE "${semicolon}" ";" rpm "${rpm}")
  set(${result} "${rpm}" PARENT_SCOPE)
endfunction()

macro(vorn_read_package_facts source)
  set(vorn_cli_debian "${source}/debian")
  file(STRINGS "${vorn_cli_debian}/changelog" vorn_cli_heading LIMIT_COUNT 1)
  if(NOT vorn_cli_heading MATCHES "^vorn-cli \\(([0-9]+:)?([0-9.]+)(-[^)]*)?\\) ")
    message(FATAL_ERROR "debian/changelog begins with no version of vorn-cli: ${vorn_cli_heading}")
  endif()
  set(VORN_CLI_PACKAGE_VERSION "${CMAKE_MATCH_2}")

  vorn_deb822_field("${vorn_cli_debian}/control" Maintainer VORN_CLI_PACKAGE_MAINTAINER)
  vorn_deb822_field("${vorn_cli_debian}/control" Description vorn_cli_description)
  string(FIND "${vorn_cli_description}" "\n" vorn_cli_at)
  string(SUBSTRING "${vorn_cli_description}" 0 ${vorn_cli_at} VORN_CLI_PACKAGE_SUMMARY)
  math(EXPR vorn_cli_at "${vorn_cli_at} + 1")
  string(SUBSTRING "${vorn_cli_description}" ${vorn_cli_at} -1 VORN_CLI_PACKAGE_DESCRIPTION)
  # A line of a lone full stop is an empty line of the description.
  string(REGEX REPLACE "(^|\n)\\.(\n|$)" "\\1\\2" VORN_CLI_PACKAGE_DESCRIPTION
         "${VORN_CLI_PACKAGE_DESCRIPTION}")

  vorn_spdx_license("${vorn_cli_debian}/copyright" VORN_CLI_PACKAGE_LICENSE)
  # The RPM packaging of this version: the first, for every version so far.
  set(VORN_CLI_RPM_RELEASE 1)
  vorn_rpm_changelog("${vorn_cli_debian}/changelog" ${VORN_CLI_RPM_RELEASE} VORN_CLI_RPM_CHANGELOG)
endmacro()
