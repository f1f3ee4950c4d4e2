# The Debian package: built with CPack, unpacked, validated, and its program started
# as a desktop menu starts it. The validators it needs are test packages of
# scripts/install-dependencies.sh; when one is missing the test fails.
add_test(NAME debian_package
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/package_test.py
    ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(debian_package PROPERTIES TIMEOUT 300)

# scripts/package.sh builds the same package without the tests, so that GoogleTest
# is not needed: a configure like its own, with GoogleTest out of reach.
add_test(NAME package_configures_without_googletest
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-without-tests
    -P ${CMAKE_CURRENT_LIST_DIR}/configure_without_tests.cmake)
set_tests_properties(package_configures_without_googletest PROPERTIES TIMEOUT 120)
