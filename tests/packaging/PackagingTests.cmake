# The Debian package: built with CPack, unpacked, validated, and its program started
# as a desktop menu starts it. The validators it needs are test packages of
# scripts/install-dependencies.sh; when one is missing the test fails.
add_test(NAME debian_package
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/package_test.py
    ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
