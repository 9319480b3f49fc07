// The camera's half of a time-lapse shot: autofocus when asked, then the
// picture, each through a private command queue that is waited for. The
// dialog that takes the shots does the counting and the messages.
#pragma once

#include <cstdint>

class COrlaKavoSource;

namespace shell {

// The autofocus failed and the shot was not taken.
constexpr int32_t kShotAutofocusError = -232;
constexpr uint32_t kAutofocusCapability = 0x1e;

struct CameraShot {
    // 0, kShotAutofocusError, or the code of the command that failed.
    int32_t result = 0;
    // The autofocus failed, and the camera asked for the picture anyway.
    bool autofocusFailedShotTried = false;
};

CameraShot ShootPicture(COrlaKavoSource* source, bool autofocus);

}  // namespace shell
