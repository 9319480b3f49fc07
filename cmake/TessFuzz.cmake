# The libFuzzer targets of the native tree. They need clang's libFuzzer and
# its coverage hooks (fuzzer-no-link), so the code they test is compiled once
# more by clang with the sanitizers and the hooks, beside the tree's own
# objects (which the other tests run without the hooks).
#
# Their sources are compiled several to a unit, as the test programs' are: a
# unit reads the headers and compiles the inline and template code they share
# once, not once per source. The units are written at configure time and
# include their sources relative to the unit, so that a clone elsewhere still
# hits the compiler cache. File-local names (an anonymous namespace's, a static
# function's) that several sources define each for itself are renamed source
# by source in a unit (OWN_NAMES, for names no header declares); a source
# whose file-local name clashes with a header's is compiled on its own (ALONE).

set(TESS_FUZZ_FLAGS -std=c++20 -O1 -g1 -Wall -Wextra -fno-sanitize-recover=undefined)
set(TESS_FUZZ_UNITY_BATCH 8 CACHE STRING "Library sources per unit of the fuzz targets")

# True in `out` when this tree builds the fuzz targets (clang found).
function(tess_fuzz_enabled out)
    set(${out} OFF PARENT_SCOPE)
    if(NOT TESS_TESTS OR TESS_BENCH OR WIN32)
        return()
    endif()
    find_program(TESS_CLANGXX clang++)
    if(TESS_CLANGXX)
        set(${out} ON PARENT_SCOPE)
    endif()
endfunction()

# The fuzz programs link with gold (binutils'), in half ld.bfd's processor time.
set(TESS_FUZZ_LINK_FLAGS -fuse-ld=gold)

# tess_fuzz_objects(out NAME area SOURCES ... [OWN_NAMES ...] [ALONE ...] [FLAGS ...])
# The objects of `SOURCES` (absolute paths) for a fuzz program, compiled with
# TESS_FUZZ_FLAGS and FLAGS; those in ALONE (paths relative to the repo) each
# on its own. A unit already made by an earlier call with the same flags is
# taken whole when all its sources are among these, so that a source several
# fuzz areas need is compiled once.
function(tess_fuzz_objects out)
    cmake_parse_arguments(F "" "NAME" "SOURCES;OWN_NAMES;ALONE;FLAGS" ${ARGN})
    set(alone "")
    foreach(source IN LISTS F_ALONE)
        list(APPEND alone ${CMAKE_SOURCE_DIR}/${source})
    endforeach()
    set(flags ${TESS_FUZZ_FLAGS} ${F_FLAGS} -I${CMAKE_SOURCE_DIR} -fsanitize=fuzzer-no-link,address,undefined)
    string(SHA1 key "${flags}")
    string(SUBSTRING ${key} 0 12 key)
    set(objects "")
    set(wanted ${F_SOURCES})
    get_property(units GLOBAL PROPERTY TESS_FUZZ_UNITS_${key})
    foreach(unit IN LISTS units)
        get_property(members GLOBAL PROPERTY TESS_FUZZ_MEMBERS_${unit})
        set(all ON)
        foreach(member IN LISTS members)
            if(NOT member IN_LIST wanted)
                set(all OFF)
                break()
            endif()
        endforeach()
        if(all)
            get_property(object GLOBAL PROPERTY TESS_FUZZ_OBJECT_${unit})
            list(APPEND objects ${object})
            list(REMOVE_ITEM wanted ${members})
        endif()
    endforeach()

    # The rest in path order, so that a unit's sources mostly share a folder
    # and its headers.
    set(objdir ${CMAKE_BINARY_DIR}/fuzz-objs/${F_NAME})
    list(SORT wanted)
    set(groups "")
    set(count 0)
    foreach(source IN LISTS wanted)
        if(source IN_LIST alone)
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
            string(MAKE_C_IDENTIFIER "${relative}" group)
        else()
            math(EXPR index "${count} / ${TESS_FUZZ_UNITY_BATCH}")
            math(EXPR count "${count} + 1")
            set(group unit_${index})
        endif()
        if(NOT group IN_LIST groups)
            list(APPEND groups ${group})
            set(members_${group} "")
        endif()
        list(APPEND members_${group} ${source})
    endforeach()
    foreach(group IN LISTS groups)
        set(unit ${objdir}/${group}.cxx)
        set(text "/* made by tess_fuzz_objects */\n")
        set(index 0)
        foreach(source IN LISTS members_${group})
            file(RELATIVE_PATH relative ${objdir} ${source})
            foreach(name IN LISTS F_OWN_NAMES)
                string(APPEND text "#define ${name} ${name}_${index}\n")
            endforeach()
            string(APPEND text "#include \"${relative}\"\n")
            foreach(name IN LISTS F_OWN_NAMES)
                string(APPEND text "#undef ${name}\n")
            endforeach()
            math(EXPR index "${index} + 1")
        endforeach()
        file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
        set(object ${objdir}/${group}.o)
        add_custom_command(OUTPUT ${object}
            COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${TESS_CLANGXX} ${flags}
                -MD -MF ${object}.d -c ${unit} -o ${object}
            DEPENDS ${unit} ${members_${group}}
            DEPFILE ${object}.d
            COMMENT "Compiling ${F_NAME}/${group} for the fuzz targets")
        list(APPEND objects ${object})
        string(MAKE_C_IDENTIFIER "${F_NAME}_${group}" id)
        set_property(GLOBAL APPEND PROPERTY TESS_FUZZ_UNITS_${key} ${id})
        set_property(GLOBAL PROPERTY TESS_FUZZ_MEMBERS_${id} ${members_${group}})
        set_property(GLOBAL PROPERTY TESS_FUZZ_OBJECT_${id} ${object})
    endforeach()
    file(GLOB stale ${objdir}/*.cxx)
    foreach(unit IN LISTS stale)
        get_filename_component(group ${unit} NAME_WE)
        if(NOT group IN_LIST groups)
            file(REMOVE ${unit})
        endif()
    endforeach()
    set(${out} ${objects} PARENT_SCOPE)
endfunction()

# tess_fuzz_program(name DRIVER file OBJECTS ... [LIBS ...])
# bin/<name>: the driver compiled on its own (through the compiler cache) and
# linked with `OBJECTS` and libFuzzer.
function(tess_fuzz_program name)
    cmake_parse_arguments(F "" "DRIVER" "OBJECTS;LIBS" ${ARGN})
    set(flags ${TESS_FUZZ_FLAGS} -I${CMAKE_SOURCE_DIR})
    set(driver ${CMAKE_BINARY_DIR}/fuzz-objs/drivers/${name}.o)
    add_custom_command(OUTPUT ${driver}
        COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${TESS_CLANGXX} ${flags}
            -fsanitize=fuzzer-no-link,address,undefined -MD -MF ${driver}.d -c ${F_DRIVER} -o ${driver}
        DEPENDS ${F_DRIVER}
        DEPFILE ${driver}.d
        COMMENT "Compiling the driver of ${name}")
    set(program ${CMAKE_BINARY_DIR}/bin/${name})
    add_custom_command(OUTPUT ${program}
        COMMAND ${TESS_CLANGXX} ${TESS_FUZZ_LINK_FLAGS} -fsanitize=fuzzer,address,undefined
            ${driver} ${F_OBJECTS} ${F_LIBS} -o ${program}
        DEPENDS ${driver} ${F_OBJECTS}
        COMMENT "Linking the fuzz target ${name}")
endfunction()

# tess_fuzz_test(NAME test INPUT_SECONDS s WORKING_DIRECTORY dir COMMAND program args...)
# A fuzz run as a test. libFuzzer's limit for one input (-timeout) counts the
# clock, and at 25 runnable threads a processor a slow input passed a quiet
# machine's limit: cmake/fuzz-run makes `s`, an input's limit on a quiet
# machine, a limit in a fair share of the processors, as the load is when the
# run starts. With that limit and -max_total_time bounding the run, CTest's
# limit on the clock is the last resort.
function(tess_fuzz_test)
    cmake_parse_arguments(F "" "NAME;INPUT_SECONDS;WORKING_DIRECTORY" "COMMAND" ${ARGN})
    add_test(NAME ${F_NAME} COMMAND ${CMAKE_SOURCE_DIR}/cmake/fuzz-run ${F_INPUT_SECONDS} ${F_COMMAND}
             WORKING_DIRECTORY ${F_WORKING_DIRECTORY})
    tess_test_timeout(${F_NAME})
endfunction()
