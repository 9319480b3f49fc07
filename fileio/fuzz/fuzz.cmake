# libFuzzer targets of the file library, one per reader entry point
# (cmake/TessFuzz.cmake): each links the library's sources and the framework's,
# compiled by clang with the sanitizers, with its driver, and a test runs it
# briefly over its committed seeds; new inputs go to a scratch folder, never
# into the seeds. The JPEG reader's two targets also run once over frames that
# declare far more than their data holds, and over a whole one far wider than
# a tile row's budget (fuzz_frames.cpp writes them), under a memory limit.
# Called at the end of fileio/CMakeLists.txt, once every source of the
# library is known.
function(quarnite_fuzz_targets)
    tess_fuzz_enabled(fuzz)
    if(NOT fuzz)
        return()
    endif()
    set(objects)
    foreach(library Quarnite Vorlat)
        get_target_property(sources ${library}_objs SOURCES)
        get_target_property(dir ${library}_objs SOURCE_DIR)
        string(TOUPPER ${library} define)
        # Each source of the library names its own error frames' source id and
        # some their own limits and helpers; two use a name that one of the
        # library's headers has too.
        set(extra)
        set(own kSourceId kTagIccProfile kSizeLimit kBandLimit kUnknownGroup kMakerNs Transpose StoreLongs Le32
            kMaxPosition FourCc Limit Put16)
        set(alone fileio/jpeg_decoder.cpp fileio/jpeg_writer.cpp)
        if(library STREQUAL "Vorlat")
            # The framework's code is judged by its own build; clang's extra
            # warnings about it are not this target's business.
            set(extra -w)
            set(own Fail)
            set(alone)
        endif()
        set(paths)
        foreach(source IN LISTS sources)
            if(NOT IS_ABSOLUTE ${source})
                set(source ${dir}/${source})
            endif()
            list(APPEND paths ${source})
        endforeach()
        tess_fuzz_objects(library_objects NAME fileio_${library} SOURCES ${paths}
            OWN_NAMES ${own} ALONE ${alone}
            FLAGS ${extra} -D${define}_BUILD)
        list(APPEND objects ${library_objects})
    endforeach()

    set(corpus ${TESS_SCRATCH_DIR}/fileio_fuzz)
    set(programs)
    foreach(target ifd iptc maker_note load jpeg_decoder jpeg_segments bmp wav quicktime tiff raw_decoder)
        tess_fuzz_program(fileio_${target}_fuzz DRIVER ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
            OBJECTS ${objects})
        set(program ${CMAKE_BINARY_DIR}/bin/fileio_${target}_fuzz)
        list(APPEND programs ${program})
        file(MAKE_DIRECTORY ${corpus}/${target})
        tess_fuzz_test(NAME fileio_fuzz_${target} INPUT_SECONDS 10 WORKING_DIRECTORY ${corpus}
            COMMAND ${program} -max_total_time=5 -rss_limit_mb=2048 -print_final_stats=1
                -artifact_prefix=${corpus}/ ${corpus}/${target} ${CMAKE_SOURCE_DIR}/testdata/fileio/corpus/${target})
    endforeach()

    # Too large to be seeds of the runs above, whose inputs would grow to
    # their size: each is read once, every seed before any mutation. No
    # allocation may pass twice the larger page budget the targets give the
    # pipeline (64 MB), whatever a frame declares.
    set(frames ${corpus}/frames)
    add_executable(fileio_fuzz_frames fuzz/fuzz_frames.cpp)
    add_test(NAME fileio_fuzz_frames COMMAND ${TESS_TEST_RUNNER} $<TARGET_FILE:fileio_fuzz_frames> ${frames})
    set_tests_properties(fileio_fuzz_frames PROPERTIES FIXTURES_SETUP fileio_fuzz_frames)
    foreach(target load jpeg_decoder)
        tess_fuzz_test(NAME fileio_fuzz_${target}_frames INPUT_SECONDS 10 WORKING_DIRECTORY ${corpus}
            COMMAND ${CMAKE_BINARY_DIR}/bin/fileio_${target}_fuzz -runs=0 -malloc_limit_mb=128 -rss_limit_mb=2048
                -print_final_stats=1 -artifact_prefix=${corpus}/ ${frames})
        set_tests_properties(fileio_fuzz_${target}_frames PROPERTIES FIXTURES_REQUIRED fileio_fuzz_frames)
    endforeach()
    add_custom_target(fileio_fuzz_targets ALL DEPENDS ${programs})
endfunction()
