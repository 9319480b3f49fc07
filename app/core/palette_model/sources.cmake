# What the Curves, Color Balance and Image Adjustments palettes compute:
# their fields and conversions, droppers, layout and the panel's rules.
target_sources(TessalineCore PRIVATE
    palette_model/curves_values.cpp
    palette_model/curves_layout.cpp
    palette_model/colour_balance_values.cpp
    palette_model/adjustments_panel.cpp)

tess_test(NAME core_palette_model_tests
    SOURCES
        palette_model/tests/curves_values_test.cpp
        palette_model/tests/curves_layout_test.cpp
        palette_model/tests/colour_balance_values_test.cpp
        palette_model/tests/adjustments_panel_test.cpp
    LINK TessalineCore)
# Its file-local helpers have the same names as the other palette model tests'.
set_source_files_properties(palette_model/tests/adjustments_panel_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# What the White Balance and Advanced RAW palettes compute: the multiplier
# and exposure conversions, the samples, the presets and the mired range.
target_sources(TessalineCore PRIVATE
    palette_model/wb_values.cpp
    palette_model/exposure_values.cpp)

tess_test(NAME core_raw_palette_values_tests OWN_UNITS
    SOURCES
        palette_model/tests/wb_values_test.cpp
        palette_model/tests/exposure_values_test.cpp
    LINK TessalineCore)
# The Unsharp Mask list editor, the Size/Resolution fields, the Information
# read-outs and the Bird's Eye geometry.
target_sources(TessalineCore PRIVATE
    palette_model/usm_entries.cpp
    palette_model/size_res_fields.cpp
    palette_model/information_values.cpp
    palette_model/birds_eye_geometry.cpp)

tess_test(NAME core_palette_values_tests
    SOURCES
        palette_model/tests/usm_entries_test.cpp
        palette_model/tests/size_res_fields_test.cpp
        palette_model/tests/information_values_test.cpp
        palette_model/tests/birds_eye_geometry_test.cpp
    LINK TessalineCore TessalineShellCore)
