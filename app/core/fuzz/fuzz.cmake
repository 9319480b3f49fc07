# libFuzzer targets of the settings blob readers, run briefly as tests in the
# native tree (cmake/TessFuzz.cmake). Their seeds are the default blobs of each
# class, written before the run by a small program of this tree; new inputs go
# to a scratch folder.
function(core_fuzz_targets)
    tess_fuzz_enabled(fuzz)
    if(NOT fuzz)
        return()
    endif()
    # Only the areas that the blob readers are made of: the other areas of the
    # core (the demosaic filters with their pipeline headers) are not this
    # build's business and need libraries the fuzz targets do not link. The
    # areas the camera's fuzz target stands on too make units of their own,
    # which it takes from here.
    set(shared "")
    set(own "")
    get_target_property(sources TessalineCore SOURCES)
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE ${source})
            set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
        endif()
        file(RELATIVE_PATH area ${CMAKE_CURRENT_SOURCE_DIR} ${source})
        if(area MATCHES "^(text|settings|curves|geometry)/.*\\.cpp$")
            list(APPEND shared ${source})
        # The palettes' own rules reach into the engine: the settings files
        # take only their limits, from the headers.
        elseif(area MATCHES "^(heuristics|procset|clipboard|camera_images)/.*\\.cpp$")
            list(APPEND own ${source})
        endif()
    endforeach()
    tess_fuzz_objects(shared_objects NAME app_core_shared SOURCES ${shared}
        OWN_NAMES kVersionMarker kDragOutPixels)
    tess_fuzz_objects(own_objects NAME app_core SOURCES ${own})

    add_executable(core_fuzz_seeds fuzz/fuzz_seeds.cpp)
    target_link_libraries(core_fuzz_seeds PRIVATE TessalineCore)
    set(corpus ${TESS_SCRATCH_DIR}/core_fuzz)
    add_test(NAME core_fuzz_seeds COMMAND ${TESS_TEST_RUNNER} $<TARGET_FILE:core_fuzz_seeds> ${corpus}/seeds)
    set_tests_properties(core_fuzz_seeds PROPERTIES FIXTURES_SETUP core_fuzz_seeds)

    set(programs)
    foreach(target settings lut_channel lut_group procset clipboard palette_file image_list sidecar)
        tess_fuzz_program(core_${target}_fuzz DRIVER ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
            OBJECTS ${shared_objects} ${own_objects})
        set(program ${CMAKE_BINARY_DIR}/bin/core_${target}_fuzz)
        list(APPEND programs ${program})
        file(MAKE_DIRECTORY ${corpus}/${target})
        tess_fuzz_test(NAME core_fuzz_${target} INPUT_SECONDS 10 WORKING_DIRECTORY ${corpus}
            COMMAND ${program} -max_total_time=5 -rss_limit_mb=2048 -print_final_stats=1
                -artifact_prefix=${corpus}/ ${corpus}/${target} ${corpus}/seeds/${target})
        set_tests_properties(core_fuzz_${target} PROPERTIES FIXTURES_REQUIRED core_fuzz_seeds)
    endforeach()
    # The seeds' program is built by ALL already: no target-level dependency
    # here, which would hold every fuzz object back behind the core's library.
    add_custom_target(core_fuzz_targets ALL DEPENDS ${programs})
endfunction()
