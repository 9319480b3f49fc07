/*
 * Translates between capability codes and the typed getters and setters of the wrapped source_,
 * passing each value across as a 32-bit unsigned number. Signed settings travel as 16 bits. An
 * exposure compensation of -3 reads as 65533, and 65533 written back becomes -3 again through the
 * uint16_t and int16_t casts. Unknown capabilities read as 0 and fail to set with -245.
 */
#include "app/camera/app/kavo_setting_source.h"

#include "app/camera/app/orla_kavo.h"
#include "app/core/settings/camera_control.h"

namespace {

using Cap = CQzCameraControl::Capability;
constexpr int32_t kNotASetting = -245;

}  // namespace

bool CKavoSettingSource::HasCapability(uint32_t capability)
{
    return source_.HasCapability(capability);
}

bool CKavoSettingSource::CanSetCapability(uint32_t capability)
{
    return source_.CanSet(capability);
}

uint32_t CKavoSettingSource::GetSetting(uint32_t capability)
{
    switch (capability) {
    case Cap::kImageType: return source_.GetImageType();
    case Cap::kFlashSyncMode: return source_.GetFlashSyncMode();
    case Cap::kDataFormat: return source_.GetDataFormat();
    case Cap::kCompression: return source_.GetCompression();
    case Cap::kExposureMode: return source_.GetExposureMode();
    case Cap::kShutterSpeed: return source_.GetShutterSpeed();
    case Cap::kAperture: return source_.GetAperture();
    // The uint16_t cast keeps the low 16 bits of a signed value, so a negative value comes out as
    // 65536 plus that value.
    case Cap::kFlexibleProgram: return static_cast<uint16_t>(source_.GetFlexibleProgram());
    case Cap::kExposureCompensation: return static_cast<uint16_t>(source_.GetExposureCompensation());
    // Sensitivity is widened whole, not cut to 16 bits.
    case Cap::kSensitivity: return static_cast<uint32_t>(source_.GetSensitivity());
    case Cap::kWhiteBalance: return source_.GetWhiteBalance();
    case Cap::kFocusAreaMode: return source_.GetAFAreaMode();
    case Cap::kFocusArea: return source_.GetFocusArea();
    case Cap::kContinuousShooting: return source_.GetContinuousShooting() ? 1 : 0;
    case Cap::kHighSensitivity: return source_.GetHighSensitivity();
    case Cap::kImageSize: return source_.GetImageSize();
    case Cap::kRawCompression: return source_.GetRawCompression() ? 1 : 0;
    default: return 0;
    }
}

int32_t CKavoSettingSource::SetSetting(uint32_t capability, uint32_t value)
{
    // Every setting except the two on/off ones takes only the low 16 bits of value; s16 reads
    // those bits as signed.
    const auto u16 = static_cast<uint16_t>(value);
    const auto s16 = static_cast<int16_t>(u16);
    switch (capability) {
    case Cap::kImageType: return source_.SetImageType(u16);
    case Cap::kFlashSyncMode: return source_.SetFlashSyncMode(u16);
    case Cap::kDataFormat: return source_.SetDataFormat(u16);
    case Cap::kCompression: return source_.SetCompression(u16);
    case Cap::kExposureMode: return source_.SetExposureMode(u16);
    case Cap::kShutterSpeed: return source_.SetShutterSpeed(u16);
    case Cap::kAperture: return source_.SetAperture(u16);
    case Cap::kFlexibleProgram: return source_.SetFlexibleProgram(s16);
    case Cap::kExposureCompensation: return source_.SetExposureCompensation(s16);
    // SetSensitivity gets the low 16 bits of value read as unsigned, so what it receives lies
    // between 0 and 65535.
    case Cap::kSensitivity: return source_.SetSensitivity(static_cast<int32_t>(u16));
    case Cap::kWhiteBalance: return source_.SetWhiteBalance(u16);
    case Cap::kFocusAreaMode: return source_.SetAFAreaMode(u16);
    case Cap::kFocusArea: return source_.SetFocusArea(u16);
    // On/off settings treat any nonzero value as on.
    case Cap::kContinuousShooting: return source_.SetContinuousShooting(value != 0);
    case Cap::kHighSensitivity: return source_.SetHighSensitivity(u16);
    case Cap::kImageSize: return source_.SetImageSize(u16);
    case Cap::kRawCompression: return source_.SetRawCompression(value != 0);
    // kNotASetting marks a capability that this switch does not handle.
    default: return kNotASetting;
    }
}
