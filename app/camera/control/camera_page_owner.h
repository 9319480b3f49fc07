// What the camera pages ask of the palette that holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class COrlaKavoSource;
class CWnd;

class ICameraPageOwner {
public:
    // The current camera source, the camera module loaded when needed; null
    // when no camera is attached.
    virtual COrlaKavoSource* GetCameraSource() = 0;
    // The texts of the camera's shutter speeds and apertures as last read.
    virtual const std::vector<std::string>& GetShutterSpeeds() const = 0;
    virtual const std::vector<std::string>& GetApertures() const = 0;
    // The LCD panel reads the capability again.
    virtual void RefreshLcd(uint32_t capability) = 0;
    // The whole palette refreshes (capability 0: all; flag 0 the lists too).
    virtual void OnCapabilityChanged(uint32_t capability, int32_t flag) = 0;
    // "Fine Tune...": the camera's white balance fine tuning over `parent`.
    virtual void FineTuneWhiteBalance(CWnd* parent) = 0;

protected:
    ~ICameraPageOwner() = default;
};
