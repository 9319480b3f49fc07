# File > Exit of the program itself (Tessaline.exe of this tree, with the
# simulated camera as scripts/run installs it), from the command to the end of
# its process. CTest runs it through the tree's Wine.
tess_bench(NAME shell_exit_wine_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_exit_wine_bench.cpp)
add_dependencies(shell_exit_wine_bench Tessaline install_profiles KavoSimModule)
add_test(NAME shell_exit_wine_bench COMMAND shell_exit_wine_bench WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(shell_exit_wine_bench PROPERTIES LABELS bench TIMEOUT 5400)
