# A folder batch of small files carrying their own profiles, beside the same files without one.
tess_bench(NAME shell_batch_profile_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_batch_profile_bench.cpp ${CMAKE_SOURCE_DIR}/QRV/tests/icc_builder.cpp
    LINK TessalineShellCore QRVProfileWriter)
