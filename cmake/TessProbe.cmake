# tess_probe_test(NAME n PROGRAM target [ARGS ...] [STATUS s] PRINTS regex [REFUSES regex]
#                 [ENVIRONMENT ...])
# A test of a probe, a program that is no GoogleTest program: it passes only
# when the program, run as every test program is (TESS_TEST_RUNNER), ends
# with exit code s (0 by default) and prints what matches PRINTS and nothing
# that matches REFUSES (cmake/probe-run). In the Windows trees the program
# carries the exit mark (cmake/harness/exit_mark.cpp), without which
# scripts/wine-run takes no 0 from it.
function(tess_probe_test)
    cmake_parse_arguments(P "" "NAME;PROGRAM;STATUS;PRINTS;REFUSES" "ARGS;ENVIRONMENT" ${ARGN})
    if(NOT DEFINED P_STATUS)
        set(P_STATUS 0)
    endif()
    if(NOT DEFINED P_REFUSES)
        set(P_REFUSES -)
    endif()
    if(WIN32)
        get_property(marked TARGET ${P_PROGRAM} PROPERTY TESS_EXIT_MARK)
        if(NOT marked)
            target_sources(${P_PROGRAM} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/harness/exit_mark.cpp)
            set_property(TARGET ${P_PROGRAM} PROPERTY TESS_EXIT_MARK ON)
        endif()
    endif()
    add_test(NAME ${P_NAME}
             COMMAND ${CMAKE_SOURCE_DIR}/cmake/probe-run ${P_NAME} ${P_STATUS} "${P_PRINTS}" "${P_REFUSES}" --
                     ${TESS_TEST_RUNNER} $<TARGET_FILE:${P_PROGRAM}> ${P_ARGS}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    if(P_ENVIRONMENT)
        set_tests_properties(${P_NAME} PROPERTIES ENVIRONMENT "${P_ENVIRONMENT}")
    endif()
endfunction()
