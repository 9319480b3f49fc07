// main() of the receiving dialog's tests: the application object first,
// then the tests, with the settings in a key of their own.
#include <gtest/gtest.h>

#include "app/shell/settings/registry_store.h"
#include "testing/gui_test.h"

int main(int argc, char** argv)
{
    clx::test::TestApp app;
    shell::GetRegistryStore().SetNames("Korva", "TessalineReceivingTests", "2.0");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
