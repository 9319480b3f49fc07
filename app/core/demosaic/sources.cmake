# Demosaic filters (raw mosaic in, 48-bit RGB out) and mapping a point back
# through a filter chain.
target_sources(TessalineCore PRIVATE
    demosaic/tone_tables.cpp
    demosaic/mosaic_rows.cpp
    demosaic/debayer_base.cpp
    demosaic/debayer_tiles.cpp
    demosaic/resample_rows.cpp
    demosaic/debayer_single.cpp
    demosaic/debayer_hq.cpp
    demosaic/hq_rows.cpp
    demosaic/map_point.cpp)
target_link_libraries(TessalineCore PUBLIC Kolvex Vorlat)

tess_test(NAME core_demosaic_tests
    SOURCES
        demosaic/tests/debayer_base_test.cpp
        demosaic/tests/debayer_kernels_test.cpp
        demosaic/tests/tile_invariance_test.cpp
        demosaic/tests/map_point_test.cpp
        demosaic/tests/plain_demosaic_test.cpp
        demosaic/tests/resample_rows_test.cpp
        demosaic/tests/hq_rows_test.cpp
    LINK TessalineCore)

tess_test(NAME core_demosaic_peer_tests
    SOURCES demosaic/tests/quality_peer_test.cpp
    LINK TessalineCore
    NATIVE_ONLY)
# Its comparison with a wrong ffmpeg on its PATH must fail (cmake/harness/peer-selftest).
if(NOT WIN32 AND TESS_TESTS)
    tess_test_program(core_demosaic_peer_tests program)
    add_test(NAME core_demosaic_peer_wrong
             COMMAND ${CMAKE_SOURCE_DIR}/cmake/harness/peer-selftest demosaic-wrong ${TESS_SCRATCH_DIR}/harness
                     ${TESS_TEST_RUNNER} $<TARGET_FILE:${program}>
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    tess_test_timeout(core_demosaic_peer_wrong)
    # Both write the comparison's files into the one scratch folder.
    set_tests_properties(core_demosaic_peer_wrong ${program} PROPERTIES RESOURCE_LOCK core_demosaic_peer_scratch)
endif()
