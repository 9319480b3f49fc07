// The camera-control settings' view of a camera source: each setting read and
// written through the source's accessor for its capability, in the pages'
// numbering.
#pragma once

#include <cstdint>

#include "app/core/settings/camera_setting_source.h"

class COrlaKavoSource;

class CKavoSettingSource : public IQzCameraSettingSource {
public:
    explicit CKavoSettingSource(COrlaKavoSource& source) : source_(source) {}

    bool HasCapability(uint32_t capability) override;
    bool CanSetCapability(uint32_t capability) override;
    // Signed values (flexible program, exposure compensation) come as their
    // 16-bit pattern, as the settings store them.
    uint32_t GetSetting(uint32_t capability) override;
    // -245 for a capability that is not a camera-control setting.
    int32_t SetSetting(uint32_t capability, uint32_t value) override;

private:
    COrlaKavoSource& source_;
};
