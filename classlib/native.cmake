# What the native tree builds of this folder (the class library itself is
# Windows only): its test programs' watchdog, linked in whole into each (see
# tess_test_watch), and the tests of it.
add_library(tess_test_watchdog OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/testing/watchdog_posix.cpp ${CMAKE_CURRENT_LIST_DIR}/testing/watchdog_listener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/testing/fair_share.cpp ${CMAKE_CURRENT_LIST_DIR}/testing/test_end.cpp)
target_include_directories(tess_test_watchdog PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tess_test_watchdog PUBLIC gtest)

tess_test(NAME watchdog_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/fair_share_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/watchdog_posix_test.cpp
    NATIVE_ONLY)
