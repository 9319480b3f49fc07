# The shooting information table of an image, with its text-measuring and
# date-formatting seams.
target_sources(TessalineCore PRIVATE
    shooting/shooting_info_table.cpp
    shooting/shooting_seams.cpp)
if(WIN32)
    target_sources(TessalineCore PRIVATE shooting/shooting_seams_win.cpp)
endif()
target_link_libraries(TessalineCore PUBLIC Quarnite Vorlat)
# It reads no <windows.h>, whose LoadString macro would rename its calls in a unit.
set_source_files_properties(shooting/shooting_info_table.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# Natively its labels are a string table installed for the whole process,
# which the text and engine tests take away again after theirs; the Windows
# program reads them from its resources and joins the core's.
if(WIN32)
    set(shooting_alone "")
else()
    set(shooting_alone ALONE)
endif()
tess_test(NAME core_shooting_tests OWN_UNITS
    SOURCES shooting/tests/shooting_info_table_test.cpp
    LINK TessalineCore
    ${shooting_alone})
# The Windows test program loads the labels from its own resources.
tess_test_program(core_shooting_tests shooting_tests)
if(WIN32 AND shooting_tests)
    enable_language(RC)
    target_sources(${shooting_tests} PRIVATE shooting/shooting_labels.rc)
    set_source_files_properties(shooting/shooting_labels.rc PROPERTIES
        OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shooting/shooting_labels.inc)
endif()

tess_test(NAME core_shooting_peer_tests
    SOURCES shooting/tests/shooting_exiftool_test.cpp
    LINK TessalineCore
    NATIVE_ONLY)
