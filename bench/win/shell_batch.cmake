# The folder batch of bench/shell_batch_bench.cpp, the same program under Wine.
tess_bench(NAME shell_batch_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../shell_batch_bench.cpp ${CMAKE_SOURCE_DIR}/QRV/tests/icc_builder.cpp
    LINK TessalineShellCore QRVProfileWriter)
add_test(NAME shell_batch_bench COMMAND shell_batch_bench WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(shell_batch_bench PROPERTIES LABELS bench TIMEOUT 5400)
