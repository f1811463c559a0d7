# The manual page as it is installed: compressed with gzip -9n, which leaves out the file's
# name and time, so that every build makes the same bytes. Made again whenever the page changes.
find_program(GZIP gzip REQUIRED)
set(VORN_CLI_MANUAL_PAGE ${CMAKE_BINARY_DIR}/vorn-cli.1.gz)
execute_process(COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/vorn-cli.1
                OUTPUT_FILE ${VORN_CLI_MANUAL_PAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress docs/vorn-cli.1")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/vorn-cli.1)
