# The help topic map. The map is portable; the main frame's help entry joins
# the Win32 shell library, which this folder's parent defines after
# including this file.
target_sources(TessalineShellCore PRIVATE help/help_topics.cpp)
tess_test(NAME shell_help_tests
    SOURCES help/tests/help_topics_test.cpp
    LINK TessalineShellCore)

if(WIN32)
    cmake_language(DEFER CALL target_sources TessalineShell PRIVATE help/help_entry.cpp)
endif()

# The entry under Wine, with HTML Help and WinHelp replaced by recorders.
if(WIN32 AND TESS_TESTS)
    enable_language(RC)
    # The class library's GUI test helper is defined after this folder: the
    # program joins the shell's GUI tests once the whole tree is read.
    function(shell_help_gui_tests)
        set(dir ${CMAKE_SOURCE_DIR}/app/shell/help)
        clx_gui_test(NAME shell_help_gui_tests GROUP shell_gui_tests SOURCES
            ${dir}/tests/help_entry_test.cpp ${dir}/tests/help_tests.rc
            LINK TessalineShell)
    endfunction()
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL shell_help_gui_tests)
endif()
