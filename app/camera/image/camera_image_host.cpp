/*
 * Holds the program-wide camera image host. A quiet host answers every request with false, zero,
 * an empty text or nothing until the application installs its own, so GetCameraImageHost always
 * returns a usable reference.
 */
#include "app/camera/image/camera_image_host.h"

namespace {

class CQuietCameraImageHost final : public ICameraImageHost {
public:
    bool WriteCurrentSettings(const char*) override { return false; }
    uint8_t GetDefaultViewOption() override { return 0; }
    void GetCurrentOrientation(uint8_t* flip, int32_t* rotation) override
    {
        *flip = 0;
        *rotation = 0;
    }
    std::string GetStartupFailure() override { return {}; }
    void SetCameraImageAdded(bool) override {}
    int32_t AddToCatalogue(const std::vector<std::string>&, std::string&) override { return 0; }
    void OpenInExternalEditor(const std::vector<std::string>&) override {}
};

CQuietCameraImageHost quietHost;
ICameraImageHost* currentHost = &quietHost;

}  // namespace

void SetCameraImageHost(ICameraImageHost* host)
{
    // A null host puts the quiet host back, so the stored pointer is never null.
    currentHost = host ? host : &quietHost;
}

ICameraImageHost& GetCameraImageHost()
{
    return *currentHost;
}
