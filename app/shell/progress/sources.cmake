# The progress window. Its protocol and model are portable; the window and
# its thread join the Win32 shell library, which this folder's parent
# defines after including this file.
target_sources(TessalineShellCore PRIVATE
    progress/progress_protocol.cpp
    progress/progress_model.cpp)
tess_test(NAME shell_progress_tests
    SOURCES progress/tests/progress_model_test.cpp
    LINK TessalineShellCore)

if(WIN32)
    cmake_language(DEFER CALL target_sources TessalineShell PRIVATE
        progress/progress_window.cpp
        progress/progress_thread.cpp)
endif()

# The window on its thread under Wine, with the captions of the string table.
if(WIN32 AND TESS_TESTS)
    enable_language(RC)
    # The class library's GUI test helper is defined after this folder: the
    # program joins the shell's GUI tests once the whole tree is read.
    function(shell_progress_gui_tests)
        set(rc ${CMAKE_BINARY_DIR}/app/shell/shell_progress_gui_tests.rc)
        file(WRITE ${rc} "STRINGTABLE\nBEGIN\n  10016 \"Loading image\"\n  10090 \"ab\"\nEND\n")
        clx_gui_test(NAME shell_progress_gui_tests GROUP shell_gui_tests SOURCES
            ${CMAKE_SOURCE_DIR}/app/shell/progress/tests/progress_window_test.cpp ${rc}
            LINK TessalineShell)
    endfunction()
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL shell_progress_gui_tests)
endif()
