# A libFuzzer target of the camera layer over the simulated module, run
# briefly as a test in the native tree (cmake/TessFuzz.cmake): the camera's
# sources, the simulated module's and the few areas of the core they stand on,
# compiled by clang with the sanitizers. The curve writer, which needs the
# develop engine's tone tables, stays out.
function(camera_fuzz_target)
    tess_fuzz_enabled(fuzz)
    if(NOT fuzz)
        return()
    endif()

    set(sources)
    foreach(target TessalineCamera TessalineCameraTree KavoSimCore)
        get_target_property(target_sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS target_sources)
            if(NOT IS_ABSOLUTE ${source})
                set(source ${target_dir}/${source})
            endif()
            if(NOT source MATCHES "curve_write\\.cpp$")
                list(APPEND sources ${source})
            endif()
        endforeach()
    endforeach()
    get_target_property(core_sources TessalineCore SOURCES)
    get_target_property(core_dir TessalineCore SOURCE_DIR)
    foreach(source IN LISTS core_sources)
        if(NOT IS_ABSOLUTE ${source})
            set(source ${core_dir}/${source})
        endif()
        file(RELATIVE_PATH area ${core_dir} ${source})
        if(area MATCHES "^(text|settings|curves|geometry)/.*\\.cpp$" OR area STREQUAL "engine/seams/camera_curve.cpp"
           OR area STREQUAL "camera_images/image_numbers.cpp")
            list(APPEND sources ${source})
        endif()
    endforeach()

    # The core's units that its own fuzz targets compile already (with these
    # same flags) are taken from there, not compiled a second time.
    tess_fuzz_objects(objects NAME app_camera SOURCES ${sources}
        OWN_NAMES AsValue)
    tess_fuzz_program(camera_fuzz DRIVER ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/camera_fuzz.cpp
        OBJECTS ${objects} LIBS -ldl)
    set(program ${CMAKE_BINARY_DIR}/bin/camera_fuzz)
    add_custom_target(camera_fuzz_target ALL DEPENDS ${program})
    set(corpus ${TESS_SCRATCH_DIR}/camera_fuzz)
    file(MAKE_DIRECTORY ${corpus})
    tess_fuzz_test(NAME camera_fuzz INPUT_SECONDS 20 WORKING_DIRECTORY ${corpus}
        COMMAND ${program} -max_total_time=15 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${corpus}/ ${corpus})
endfunction()
