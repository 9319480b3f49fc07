# Build settings and helpers shared by every folder of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

option(TESS_SANITIZE "Build the native tree with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
option(TESS_BENCH "Build the benchmarks (native tree)" OFF)
option(TESS_TESTS "Build the test programs" ON)

enable_testing()

# GoogleTest from Debian's source package, built in each tree with its compiler,
# before our warning flags so that its own code is not judged by them.
set(TESS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(TESS_TESTS AND NOT TESS_BENCH)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${TESS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(target gtest gtest_main gmock gmock_main)
        target_compile_options(${target} PRIVATE -O1)
    endforeach()
endif()

add_compile_options(-Wall -Wextra -ffp-contract=off)
include_directories(${CMAKE_SOURCE_DIR})

if(WIN32)
    # Resource scripts include one another (a program's script takes the
    # string tables of its libraries): windres's preprocessor writes the
    # included files out, so an edited table rebuilds every script using it.
    set(CMAKE_RC_COMPILE_OBJECT "<CMAKE_RC_COMPILER> -O coff <DEFINES> <INCLUDES> <FLAGS> --preprocessor-arg=-MD --preprocessor-arg=-MT --preprocessor-arg=<OBJECT> --preprocessor-arg=-MF --preprocessor-arg=<DEP_FILE> <SOURCE> <OBJECT>")
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        # SSE arithmetic so doubles round as in the native build (no x87 extended precision).
        add_compile_options(-msse2 -mfpmath=sse)
        # The C run time's malloc, and so a plain new, gives 8-byte alignment
        # here; the compiler must call the aligned new for anything that asks
        # for more (the SSE2 tables of the encoders).
        add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-faligned-new=8>)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER MATCHES "g\\+\\+")
        # 64-bit GCC for Windows cannot align its stack beyond 16 bytes, yet
        # may spill an AVX2 register there with an aligned move: the
        # assembler makes every such move an unaligned one (the benchmarks'
        # tree; the test tree's clang aligns its stack itself).
        add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-muse-unaligned-vector-move>)
    endif()
    add_compile_definitions(NOMINMAX)
    # Only system DLLs at run time: the compiler's run-time libraries go in statically.
    add_link_options(-static -static-libgcc -static-libstdc++)
    set(TESS_PATH_PREFIX "Z:")
    # Test programs run under Wine in a prefix private to this build tree.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR})
    set(TESS_TEST_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
    # port/'s calls of the system, out of its headers so that their includers
    # need not parse <windows.h>: every target after this links them, each
    # library and program its own copy, as the headers gave it.
    add_library(tess_port STATIC ${CMAKE_SOURCE_DIR}/port/port_win.cpp ${CMAKE_SOURCE_DIR}/port/slab_memory_win.cpp)
    # The 64-bit tick count that takes the place of kernel32's GetTickCount64
    # (Windows Vista on) in the 32-bit files: an object in every program and
    # DLL, not an archive member, so that the linker has it before the thread
    # run time asks.
    add_library(tess_tick_count64 OBJECT ${CMAKE_SOURCE_DIR}/port/tick_count64_win.cpp)
    link_libraries(tess_port tess_tick_count64)
else()
    set(TESS_PATH_PREFIX "")
    set(TESS_TEST_RUNNER ${CMAKE_SOURCE_DIR}/cmake/test-run)
    # gold (binutils') links the sanitized programs in two thirds of ld.bfd's time.
    add_link_options(-fuse-ld=gold)
    if(TESS_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    endif()
endif()

# Tests run from the repo root and name their data and scratch folders relative
# to it, so that no absolute path reaches a compile command and a fresh clone
# elsewhere (CI) still hits the compiler cache.
set(TESS_SCRATCH_DIR "${CMAKE_BINARY_DIR}/scratch")
file(MAKE_DIRECTORY ${TESS_SCRATCH_DIR})
file(RELATIVE_PATH TESS_SCRATCH_REL ${CMAKE_SOURCE_DIR} ${TESS_SCRATCH_DIR})
set(TESS_RESULTS_DIR "${CMAKE_BINARY_DIR}/test-results")
# TESS_TEST_RUNNER (above) starts every test program that CTest runs, before
# the program's path: in the Windows trees the cross-compiling emulator
# (scripts/wine-run), natively cmake/test-run. Each passes a GoogleTest
# program only when its end journal shows that it ran all its tests
# (test_end_verdict in scripts/own-display.sh), whatever its exit code.

# tess_library(NAME n OUTPUT file DEFINE export_define SOURCES ... LINK ...)
# An OBJECT library n_objs (for tests of internals) and the SHARED deliverable n.
function(tess_library)
    cmake_parse_arguments(L "" "NAME;OUTPUT;DEFINE" "SOURCES;LINK" ${ARGN})
    add_library(${L_NAME}_objs OBJECT ${L_SOURCES})
    target_compile_definitions(${L_NAME}_objs PUBLIC ${L_DEFINE})
    if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # An ELF shared object lets every exported function be replaced at load
        # time, so GCC would not inline one into its callers in the same file;
        # a DLL has no such rule, and the native libraries are built as they ship.
        target_compile_options(${L_NAME}_objs PRIVATE -fno-semantic-interposition)
    endif()
    if(L_LINK)
        target_link_libraries(${L_NAME}_objs PUBLIC ${L_LINK})
    endif()
    add_library(${L_NAME} SHARED $<TARGET_OBJECTS:${L_NAME}_objs>)
    set_target_properties(${L_NAME} PROPERTIES OUTPUT_NAME ${L_OUTPUT} PREFIX "")
    if(NOT WIN32)
        set_target_properties(${L_NAME} PROPERTIES PREFIX "lib")
    endif()
    if(L_LINK)
        target_link_libraries(${L_NAME} PUBLIC ${L_LINK})
    endif()
endfunction()

# The compile settings every test program's own sources share (and the
# precompiled headers below, which must be made with the same ones).
function(tess_test_compile_settings target)
    # Test code is most of a cold build and its optimisation buys nothing: the
    # code under test keeps its tree's level (what ships, or what the
    # sanitizers see), the test's own sources are built for compile speed
    # (in the Windows trees -O1 took a fifth to a quarter more processor time
    # per unit than -O0, and the 32-bit tests ran no faster for it).
    target_compile_options(${target} PRIVATE -O0)
    target_compile_definitions(${target} PRIVATE
        TESS_TESTDATA_DIR="testdata"
        TESS_SCRATCH_DIR="${TESS_SCRATCH_REL}")
endfunction()

# Every test program runs with a watchdog that counts a fair share of the
# processors (classlib/testing/watchdog.cpp in the Windows trees,
# watchdog_posix.cpp in the native one): on a loaded machine a slow test runs
# on, and one that waits for what never comes still ends after as much work
# as a quiet machine gives it, named.
function(tess_test_watch target)
    target_link_libraries(${target} PRIVATE tess_test_watchdog)
endfunction()
# Its limit is 300 fair seconds a test, ten times the longest test of most
# programs on a quiet machine. The native programs with a longer test (with
# the sanitizers) have a limit of their own: ten times or more that test's.
# lib_tests: QrvPixels.EightBitLinesMatchThePlanarLayoutForEveryColour, 40 s.
set(TESS_TEST_WATCHDOG_LIMITS lib_tests 600)
function(tess_test_watch_limit test)
    list(FIND TESS_TEST_WATCHDOG_LIMITS ${test} at)
    if(at GREATER_EQUAL 0 AND NOT WIN32)
        math(EXPR at "${at} + 1")
        list(GET TESS_TEST_WATCHDOG_LIMITS ${at} seconds)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT CLX_TEST_WATCHDOG_SECONDS=${seconds})
    endif()
endfunction()
# The limit on the clock of a test that runs a watched program, or that has a
# fair limit of its own: a last resort, for what no watchdog sees (Wine that
# never starts the program, a script around it): 80 minutes, within CI's 90.
function(tess_test_timeout test)
    set_tests_properties(${test} PROPERTIES TIMEOUT 4800)
endfunction()

# A test program that its folder registers itself (a run of its own rather
# than tess_test's) still has its own sources built as every test program's
# are: these settings, in units, on the precompiled header that fits.
function(tess_test_sources target)
    tess_test_compile_settings(${target})
    tess_test_watch(${target})
    if(TESS_TEST_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TESS_TEST_UNITY_BATCH})
    endif()
    set_property(GLOBAL APPEND PROPERTY TESS_TEST_PROGRAMS ${target})
endfunction()

# Precompiled headers of the test programs: GoogleTest and the standard
# headers most tests use are parsed once per tree, not once per test source.
# A header is made with the macros its users see, so the programs on the class
# library (its STRICT and _WIN32_WINNT change what <windows.h> declares) take
# a second one with the class library's headers in it. Each program is given
# its header once the whole tree is read, when its libraries are known: the
# top folder calls tess_test_give_pch last.
set(TESS_TEST_PCH_HEADERS
    <gtest/gtest.h> <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <sstream> <string> <vector>)
option(TESS_TEST_PCH "Precompile the common headers of the test programs" ON)

# A precompiled header is made again when a file it was made from changes its
# date, change time or size, however old the new date (a package upgrade
# gives its files the package's dates; ninja alone saw nothing newer than the
# header): cmake/pch-inputs records the header's inputs when it is made, and
# a step of every build compares them and touches a file the header depends
# on. Clang also accepts a header whose inputs kept their contents under
# another date: ccache gives back a header made before, with the dates of
# then (its sloppiness takes no file's date into its key).
# (The 64-bit Windows tree's clang, behind cmake/clang-mingw64, passes for GCC.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER MATCHES "clang-mingw64$")
    set(TESS_PCH_OPTIONS -fpch-validate-input-files-content)
endif()
function(tess_pch_track owner)
    get_target_property(dir ${owner} BINARY_DIR)
    set(dir ${dir}/CMakeFiles/${owner}.dir)
    set(compilers ${CMAKE_CXX_COMPILER})
    if(CMAKE_CXX_COMPILER MATCHES "clang-mingw64$")  # a script in front of clang
        find_program(TESS_PCH_CLANG clang++)
        list(APPEND compilers ${TESS_PCH_CLANG})
    endif()
    set(launcher ${CMAKE_SOURCE_DIR}/cmake/pch-inputs record ${dir}/pch-inputs)
    foreach(c IN LISTS compilers)
        list(APPEND launcher -f ${c})
    endforeach()
    set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        set_property(TARGET ${owner} APPEND PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    add_custom_target(${owner}_inputs
        COMMAND ${CMAKE_SOURCE_DIR}/cmake/pch-inputs check ${dir}/pch-inputs ${dir}/pch-inputs.changed
        BYPRODUCTS ${dir}/pch-inputs.changed
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
    add_dependencies(${owner} ${owner}_inputs)
    set_source_files_properties(${dir}/cmake_pch.hxx.cxx TARGET_DIRECTORY ${owner}
        PROPERTIES OBJECT_DEPENDS ${dir}/pch-inputs.changed)
    target_compile_options(${owner} PRIVATE ${TESS_PCH_OPTIONS})
endfunction()

function(tess_test_pch name)
    cmake_parse_arguments(P "" "" "LINK;HEADERS" ${ARGN})
    # An executable, so that it is compiled exactly as the test programs are
    # (position-independent as an executable, not as a library).
    add_executable(${name} ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
    tess_test_compile_settings(${name})
    target_link_libraries(${name} PRIVATE ${P_LINK} gtest)
    target_precompile_headers(${name} PRIVATE ${P_HEADERS})
    tess_pch_track(${name})
endfunction()

# True in `out` when `target` links `wanted`, directly or through its libraries.
function(tess_links_to target wanted out)
    set(seen "")
    set(todo ${target})
    set(found FALSE)
    while(todo)
        list(POP_FRONT todo t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        if(t STREQUAL wanted)
            set(found TRUE)
            break()
        endif()
        get_target_property(type ${t} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(libs ${t} LINK_LIBRARIES)
            if(libs)
                list(APPEND todo ${libs})
            endif()
        endif()
        get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
        if(libs)
            list(APPEND todo ${libs})
        endif()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tess_test_give_pch)
    get_property(tests GLOBAL PROPERTY TESS_TEST_PROGRAMS)
    if(NOT tests OR NOT TESS_TEST_PCH)
        return()
    endif()
    tess_test_pch(tess_test_pch HEADERS ${TESS_TEST_PCH_HEADERS})
    set(clx_pch FALSE)
    foreach(t IN LISTS tests)
        set(owner tess_test_pch)
        if(WIN32 AND TARGET classlib)
            tess_links_to(${t} classlib on_classlib)
            if(on_classlib)
                if(NOT clx_pch)
                    tess_test_pch(tess_test_pch_clx LINK classlib
                        HEADERS ${TESS_TEST_PCH_HEADERS} <windows.h> <commctrl.h> <clx/app.h> <clx/wnd.h>)
                    set(clx_pch TRUE)
                endif()
                set(owner tess_test_pch_clx)
            endif()
        endif()
        set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${owner})
        target_compile_options(${t} PRIVATE ${TESS_PCH_OPTIONS})
    endforeach()
endfunction()

# Every target below `dir`, folder by folder.
function(tess_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        tess_targets_below(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The Windows trees' libraries and programs on the class library share one
# precompiled header of <windows.h>, the common controls and the class
# library's headers: parsing them was most of the processor time of such a
# source (about 4 s of 4.5 at -O2), and loading the header costs a third of
# that. Only these: for the other sources a header of the standard headers
# cost as much to load as it saved. A header is used only by compiles with the
# flags it was made with, so a target with options of its own (a test program
# at another -O level) keeps to itself, as do the test programs, which have
# theirs. The class library's users all see its STRICT and _WIN32_WINNT on
# their command line, as the header was made.
set(TESS_CODE_PCH_HEADERS
    <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <string> <vector>
    <windows.h> <commctrl.h> <commdlg.h>
    <clx/app.h> <clx/wnd.h> <clx/gdi.h> <clx/dc.h> <clx/dialog.h> <clx/controls.h> <clx/frame.h>)
option(TESS_CODE_PCH "Precompile the common headers of the class library's users (Windows trees)" ON)
function(tess_code_give_pch)
    if(NOT WIN32 OR NOT TESS_CODE_PCH OR NOT TARGET classlib)
        return()
    endif()
    set(owner tess_code_pch_clx)
    add_library(${owner} STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
    target_link_libraries(${owner} PRIVATE classlib)
    target_precompile_headers(${owner} PRIVATE ${TESS_CODE_PCH_HEADERS})
    get_target_property(owner_options ${owner} COMPILE_OPTIONS)
    tess_pch_track(${owner})
    get_property(tests GLOBAL PROPERTY TESS_TEST_PROGRAMS)
    tess_targets_below(${CMAKE_SOURCE_DIR} targets)
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR t IN_LIST tests OR t MATCHES "^tess_(test|code)_pch")
            continue()
        endif()
        get_target_property(options ${t} COMPILE_OPTIONS)
        get_target_property(own ${t} PRECOMPILE_HEADERS)
        get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
        if(NOT options STREQUAL owner_options OR own OR reuse)
            continue()
        endif()
        get_target_property(sources ${t} SOURCES)
        set(cxx ${sources})
        list(FILTER cxx INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        list(FILTER sources INCLUDE REGEX "\\.c$")
        if(NOT cxx OR sources)
            continue()
        endif()
        tess_links_to(${t} classlib on_classlib)
        if(on_classlib)
            set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${owner})
            target_compile_options(${t} PRIVATE ${TESS_PCH_OPTIONS})
        endif()
    endforeach()
endfunction()

# CMake writes the units of a unity build with the absolute paths of their
# sources, so a compiler cache never meets a unit again in another clone of
# the tree (CI builds a fresh one). Once the whole tree is read, the units of
# each target given here (UNITY_BUILD on: the test programs, the libraries and
# programs) are written instead, with the sources included by a path relative
# to the unit; the batches and groups are CMake's rules kept. A unit file is
# rewritten only when its text changes.
#
# A unit must not change what a source means. A source stays out of the units
# when it asks so (SKIP_UNITY_BUILD_INCLUSION), when it has compile settings of
# its own, or when it defines a macro before its first #include (that would
# change what the headers already read by its neighbours declare); a macro a
# source defines later is undefined after it. The file-local names that
# several sources of a target each define for themselves (TESS_UNIT_OWN_NAMES
# of the target, names no header declares) are renamed source by source.
function(tess_write_units)
    foreach(t IN LISTS ARGN)
        get_target_property(unity ${t} UNITY_BUILD)
        if(NOT unity)
            continue()
        endif()
        get_target_property(mode ${t} UNITY_BUILD_MODE)
        get_target_property(batch ${t} UNITY_BUILD_BATCH_SIZE)
        get_target_property(sources ${t} SOURCES)
        get_target_property(source_dir ${t} SOURCE_DIR)
        get_target_property(binary_dir ${t} BINARY_DIR)
        get_target_property(own_names ${t} TESS_UNIT_OWN_NAMES)
        if(NOT own_names)
            set(own_names "")
        endif()
        set(unit_dir ${binary_dir}/${t}.units)
        set(kept "")
        set(groups "")
        set(index 0)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
                list(APPEND kept ${source})
                continue()
            endif()
            # Asked by absolute path: a relative one would be read from this folder.
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
            set(alone FALSE)
            foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                             INCLUDE_DIRECTORIES GENERATED)
                get_source_file_property(value ${path} TARGET_DIRECTORY ${t} ${property})
                if(value)
                    set(alone TRUE)
                endif()
            endforeach()
            set(defined "")
            if(NOT alone)
                file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*(define|include)[ \t]")
                if(lines)
                    list(GET lines 0 first)
                    if(first MATCHES "define")
                        set(alone TRUE)
                    endif()
                endif()
                foreach(line IN LISTS lines)
                    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_0-9]+)")
                        list(APPEND defined ${CMAKE_MATCH_1})
                    endif()
                endforeach()
            endif()
            if(alone)
                list(APPEND kept ${source})
                continue()
            endif()
            if(mode STREQUAL "GROUP")
                get_source_file_property(group ${path} TARGET_DIRECTORY ${t} UNITY_GROUP)
                if(NOT group)
                    list(APPEND kept ${source})
                    continue()
                endif()
            else()
                math(EXPR group "${index} / ${batch}")
                math(EXPR index "${index} + 1")
            endif()
            file(RELATIVE_PATH relative ${unit_dir} ${path})
            if(NOT group IN_LIST groups)
                list(APPEND groups ${group})
                set(text_${group} "/* made by tess_write_units */\n")
                set(count_${group} 0)
            endif()
            foreach(name IN LISTS own_names)
                string(APPEND text_${group} "#define ${name} ${name}_${count_${group}}\n")
            endforeach()
            string(APPEND text_${group} "#include \"${relative}\"\n")
            list(APPEND defined ${own_names})
            list(REMOVE_DUPLICATES defined)
            foreach(name IN LISTS defined)
                string(APPEND text_${group} "#undef ${name}\n")
            endforeach()
            math(EXPR count_${group} "${count_${group}} + 1")
        endforeach()
        set(units "")
        foreach(group IN LISTS groups)
            set(unit ${unit_dir}/unit_${group}.cxx)
            file(CONFIGURE OUTPUT ${unit} CONTENT "${text_${group}}" @ONLY)
            list(APPEND units ${unit})
        endforeach()
        file(GLOB stale ${unit_dir}/*.cxx)
        foreach(unit IN LISTS stale)
            if(NOT unit IN_LIST units)
                file(REMOVE ${unit})
            endif()
        endforeach()
        set_target_properties(${t} PROPERTIES UNITY_BUILD OFF SOURCES "${kept};${units}")
    endforeach()
endfunction()

function(tess_test_write_units)
    get_property(tests GLOBAL PROPERTY TESS_TEST_PROGRAMS)
    tess_write_units(${tests})
endfunction()

# A test program's sources are compiled a few at a time in one unit each: the
# precompiled header is loaded, and GoogleTest's and the standard library's
# templates are instantiated and compiled, once per unit instead of once per
# source. A test source whose file-local names clash with another's in the
# same program sets SKIP_UNITY_BUILD_INCLUSION on itself.
option(TESS_TEST_UNITY "Compile the test programs' sources a few to a unit" ON)
set(TESS_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per unit")

# The libraries' and programs' own sources are compiled a few to a unit too:
# a source's time is mostly the parsing of the standard headers, <windows.h>
# and the class library's, done once per unit instead of once per source. A
# target that must see its sources one by one sets UNITY_BUILD OFF itself.
option(TESS_CODE_UNITY "Compile the libraries' and programs' own sources a few to a unit" ON)
set(TESS_CODE_UNITY_BATCH 8 CACHE STRING "Own sources per unit")
function(tess_code_write_units)
    if(NOT TESS_CODE_UNITY)
        return()
    endif()
    get_property(tests GLOBAL PROPERTY TESS_TEST_PROGRAMS)
    tess_targets_below(${CMAKE_SOURCE_DIR} targets)
    set(code "")
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        get_target_property(dir ${t} SOURCE_DIR)
        get_property(own_setting TARGET ${t} PROPERTY UNITY_BUILD SET)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${dir} ours)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR NOT ours OR own_setting OR t IN_LIST tests OR t MATCHES "^tess_(test|code)_pch")
            continue()
        endif()
        get_target_property(sources ${t} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        list(LENGTH sources count)
        if(count GREATER 1)
            set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TESS_CODE_UNITY_BATCH})
            list(APPEND code ${t})
        endif()
    endforeach()
    tess_write_units(${code})
endfunction()

# A folder may gather its plain test programs (on GoogleTest's main, in every
# tree) into one program: tess_test_group(name) before them. The group takes
# the plain programs of this folder and of the folders below it (a folder
# below with a group of its own keeps to that); a folder elsewhere may join a
# group by naming it too. Each program costs a link step per tree and, in the
# Windows trees, a Wine start-up of its own (a Wine server, its services and
# an X server: seconds of processor time each, several times that under
# qemu), which most of these programs take longer for than for their tests. A
# test still reports by its own name, and a failure names the group's program
# and the case. A program whose tests need a process of their own (they read
# a process-wide setting that another program's tests change) says ALONE. The
# group's sources go a batch to a unit across its programs; a program whose
# sources clash with its neighbours' (file-local names, or helpers of two
# namespaces that their using-directives both bring in sight) says OWN_UNITS
# and keeps units of its own. A source kept out of the units names the
# group's folder: TARGET_DIRECTORY of tess_test_program's answer. Settings
# made after tess_test on a program of the group go to tess_test_program's
# answer.
#
# Programs on a main of their own (NO_MAIN: the GUI programs on the class
# library's test main) join a group only by name, GROUP g in tess_test: they
# must share their main, and their resource scripts become one script of the
# group's (tess_test_write_resources), in which a script several of them
# include is read once (it has an include guard); the test
# test_groups_rc_lint checks that no two of the scripts give one id to two
# different things. Members join in the folder that started the group (a
# test's properties can be set only there): the GUI programs of the folders
# below declare theirs in calls deferred to the top folder.
macro(tess_test_group name)
    set_property(GLOBAL PROPERTY "TESS_TEST_GROUP_AT_${CMAKE_CURRENT_SOURCE_DIR}" ${name})
endmacro()

# The group that takes the plain programs of folder `dir`, in `out` (empty: none).
function(tess_test_group_of dir out)
    set(group "")
    while(TRUE)
        get_property(group GLOBAL PROPERTY "TESS_TEST_GROUP_AT_${dir}")
        if(group OR dir STREQUAL CMAKE_SOURCE_DIR)
            break()
        endif()
        cmake_path(GET dir PARENT_PATH parent)
        if(parent STREQUAL dir)
            break()
        endif()
        set(dir ${parent})
    endwhile()
    set(${out} "${group}" PARENT_SCOPE)
endfunction()

# The program that holds test program `name` (its group's, or its own), in
# `out`; empty when this tree has no such program.
function(tess_test_program name out)
    get_property(program GLOBAL PROPERTY TESS_TEST_PROGRAM_OF_${name})
    if(NOT program OR NOT TARGET ${program})
        set(program "")
    endif()
    set(${out} ${program} PARENT_SCOPE)
endfunction()

# The test programs that take longest (seconds, measured in the 32-bit tree
# under Wine, where they are longest): CTest starts them first when it has no
# timings of its own yet (a fresh clone, CI), so that a long program is not
# among the last to start and the run does not end waiting on it alone. Once
# a tree has run its tests, CTest goes by the times it measured.
set(TESS_TEST_COSTS
    core_win_tests 330 frame_gui_tests 280 palettes_gui_tests 220
    core_tests 140 clx_tests 130 camera_dialogs_gui_tests 125 shell_gui_tests 120 clx_frame_tests 120
    preferences_gui_tests 115 shell_dialog_gui_tests 100 lib_tests 90 fileio_tests 80 receiving_gui_tests 80)
function(tess_test_cost name)
    list(FIND TESS_TEST_COSTS ${name} at)
    if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET TESS_TEST_COSTS ${at} cost)
        set_tests_properties(${name} PROPERTIES COST ${cost})
    endif()
endfunction()

# tess_test(NAME n SOURCES ... LINK ... [NATIVE_ONLY] [WIN_ONLY] [NO_MAIN] [ALONE] [OWN_UNITS] [GROUP g])
# A GoogleTest program registered with CTest; in the Windows tree CTest runs it
# under Wine through the cross-compiling emulator.
function(tess_test)
    cmake_parse_arguments(T "NATIVE_ONLY;WIN_ONLY;NO_MAIN;ALONE;OWN_UNITS" "NAME;GROUP" "SOURCES;LINK" ${ARGN})
    if(NOT TESS_TESTS OR (T_NATIVE_ONLY AND WIN32) OR (T_WIN_ONLY AND NOT WIN32))
        return()
    endif()
    set(program ${T_NAME})
    set(grouped FALSE)
    if(T_GROUP)
        set(program ${T_GROUP})
        set(grouped TRUE)
    elseif(NOT T_NATIVE_ONLY AND NOT T_WIN_ONLY AND NOT T_NO_MAIN AND NOT T_ALONE)
        tess_test_group_of(${CMAKE_CURRENT_SOURCE_DIR} group)
        if(group)
            set(program ${group})
            set(grouped TRUE)
        endif()
    endif()
    set_property(GLOBAL PROPERTY TESS_TEST_PROGRAM_OF_${T_NAME} ${program})
    if(NOT grouped)
        add_executable(${program} ${T_SOURCES})
        set(started FALSE)
    else()
        set(started FALSE)
        set(have "")
        if(TARGET ${program})
            set(started TRUE)
            get_target_property(have ${program} SOURCES)
            # One main for the whole program: the members of a group share theirs.
            get_property(no_main GLOBAL PROPERTY TESS_TEST_NO_MAIN_${program})
            if(NOT no_main STREQUAL "${T_NO_MAIN}")
                message(FATAL_ERROR "${T_NAME}: the programs of group ${program} must all have GoogleTest's main or all their own")
            endif()
            if(T_GROUP)
                get_property(dir GLOBAL PROPERTY TESS_TEST_DIR_${program})
                if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
                    message(FATAL_ERROR "${T_NAME}: the programs of group ${program} are declared in ${dir}")
                endif()
            endif()
        else()
            set_property(GLOBAL PROPERTY TESS_TEST_NO_MAIN_${program} "${T_NO_MAIN}")
            set_property(GLOBAL PROPERTY TESS_TEST_DIR_${program} ${CMAKE_CURRENT_SOURCE_DIR})
        endif()
        # A source two programs of the group shared (a test helper) is compiled once.
        set(sources "")
        foreach(source IN LISTS T_SOURCES)
            get_filename_component(source ${source} ABSOLUTE)
            if(source MATCHES "\\.rc$" AND T_GROUP)
                # Into the group's one script (several scripts linked into one
                # program clash on every resource they both include).
                set_property(GLOBAL APPEND PROPERTY TESS_TEST_SCRIPTS_OF_${program}
                             "${CMAKE_CURRENT_SOURCE_DIR}|${source}")
            elseif(NOT source IN_LIST have)
                list(APPEND sources ${source})
            endif()
        endforeach()
        if(started)
            target_sources(${program} PRIVATE ${sources})
        else()
            add_executable(${program} ${sources})
        endif()
        target_link_libraries(${program} PRIVATE ${T_LINK})
        if(TESS_TEST_UNITY)
            # The group's sources a batch to a unit, across its members: most
            # members have a source or two, and a unit's fixed cost (its
            # precompiled header, GoogleTest's instantiations) is most of
            # such a unit's. Set where the group's program is, which may be
            # another folder.
            list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
            set(shared ${program})
            set(index 0)
            if(T_OWN_UNITS)
                set(shared ${T_NAME})
            else()
                get_property(index GLOBAL PROPERTY TESS_TEST_UNIT_SOURCES_${program})
                if(NOT index)
                    set(index 0)
                endif()
            endif()
            foreach(source IN LISTS sources)
                math(EXPR unit "${index} / ${TESS_TEST_UNITY_BATCH}")
                set_source_files_properties(${source} TARGET_DIRECTORY ${program}
                                            PROPERTIES UNITY_GROUP ${shared}_${unit})
                math(EXPR index "${index} + 1")
            endforeach()
            if(NOT T_OWN_UNITS)
                set_property(GLOBAL PROPERTY TESS_TEST_UNIT_SOURCES_${program} ${index})
            endif()
        endif()
    endif()
    if(started)
        return()
    endif()
    tess_test_compile_settings(${program})
    if(TESS_TEST_UNITY AND grouped)
        set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    elseif(TESS_TEST_UNITY)
        set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TESS_TEST_UNITY_BATCH})
    endif()
    set_property(GLOBAL APPEND PROPERTY TESS_TEST_PROGRAMS ${program})
    if(T_NO_MAIN)
        target_link_libraries(${program} PRIVATE ${T_LINK} gtest gmock)
    else()
        target_link_libraries(${program} PRIVATE ${T_LINK} gtest gmock gtest_main)
    endif()
    if(WIN32)
        add_test(NAME ${program} COMMAND ${program} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    else()
        add_test(NAME ${program} COMMAND ${TESS_TEST_RUNNER} $<TARGET_FILE:${program}> WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    endif()
    set_tests_properties(${program} PROPERTIES
        ENVIRONMENT "GTEST_OUTPUT=xml:${TESS_PATH_PREFIX}${TESS_RESULTS_DIR}/${program}.xml")
    tess_test_timeout(${program})
    tess_test_watch(${program})
    tess_test_watch_limit(${program})
    tess_test_cost(${program})
endfunction()

# The resource scripts of each group of programs on their own main, made one
# script of the group's that includes them (a script several of them include
# has an include guard, so that it is read once). Once the whole tree is read.
function(tess_test_write_resources)
    get_property(tests GLOBAL PROPERTY TESS_TEST_PROGRAMS)
    set(lint "")
    foreach(t IN LISTS tests)
        get_property(scripts GLOBAL PROPERTY TESS_TEST_SCRIPTS_OF_${t})
        if(NOT scripts)
            continue()
        endif()
        list(REMOVE_DUPLICATES scripts)
        set(text "/* made by tess_test_write_resources: the scripts of ${t}'s programs */\n")
        set(depends "")
        foreach(entry IN LISTS scripts)
            string(REPLACE "|" ";" entry "${entry}")
            list(GET entry 0 dir)
            list(GET entry 1 script)
            string(APPEND text "#include \"${script}\"\n")
            # The pictures a member's script loads, which windres's
            # dependencies do not name.
            get_source_file_property(more ${script} DIRECTORY ${dir} OBJECT_DEPENDS)
            if(more)
                list(APPEND depends ${more})
            endif()
        endforeach()
        get_target_property(binary_dir ${t} BINARY_DIR)
        set(rc ${binary_dir}/${t}.group.rc)
        file(CONFIGURE OUTPUT ${rc} CONTENT "${text}" @ONLY)
        target_sources(${t} PRIVATE ${rc})
        list(APPEND depends ${scripts})
        list(TRANSFORM depends REPLACE "^.*\\|" "")
        set_source_files_properties(${rc} TARGET_DIRECTORY ${t} PROPERTIES OBJECT_DEPENDS "${depends}")
        list(APPEND lint ${rc})
    endforeach()
    # No two of a group's scripts give one id to different things: windres
    # would keep one of them without a word, and a test could read the other
    # program's resource. One check for every group.
    if(lint)
        add_test(NAME test_groups_rc_lint
                 COMMAND sh -c "for rc do '${CMAKE_SOURCE_DIR}/scripts/rc-lint' -I '${CMAKE_SOURCE_DIR}' -I '${CMAKE_SOURCE_DIR}/classlib' \"$rc\" || exit 1; done" lint ${lint})
    endif()
endfunction()
