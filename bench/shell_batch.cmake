# A folder batch of camera raw files to JPEG through the batch's own per-file work.
tess_bench(NAME shell_batch_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_batch_bench.cpp ${CMAKE_SOURCE_DIR}/QRV/tests/icc_builder.cpp
    LINK TessalineShellCore QRVProfileWriter)
