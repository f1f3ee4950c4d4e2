# Configures the project the way scripts/package.sh does, without the tests, on a
# machine where GoogleTest cannot be found: the configure must succeed, leave out
# everything of tests/ and still write the package's CPack configuration. Usage:
#   cmake -DSOURCE=<source folder> -DWORK=<folder to configure in> -P configure_without_tests.cmake
file(REMOVE_RECURSE ${WORK})
# A REQUIRED find_package(GTest) fails when GTest is disabled, so any search for it
# outside tests/ shows here even though this machine has GoogleTest.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The configure without the tests failed:\n${output}")
endif()
if(EXISTS ${WORK}/tests)
  message(FATAL_ERROR "The configure without the tests configured tests/ all the same")
endif()
file(STRINGS ${WORK}/CPackConfig.cmake package_name REGEX "^set\\(CPACK_PACKAGE_NAME \"lintrawen-httpd\"\\)$")
if(NOT package_name)
  message(FATAL_ERROR "The configure without the tests wrote no CPack configuration for lintrawen-httpd")
endif()
file(REMOVE_RECURSE ${WORK})
