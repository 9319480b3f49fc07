/*
 * Takes one picture from a camera source between Enter and Leave. Autofocus runs first when asked,
 * then the capture, both on one local command queue. The queue's error or the wait's return value
 * becomes the shot's result.
 */
#include "app/shell/program/camera_shot.h"

#include "app/camera/app/orla_kavo.h"
#include "app/camera/queue/queue_manager.h"
#include "app/shell/program/orla_command_queue.h"

namespace shell {

namespace {

// Capability 0x8120 tells what the camera does when it cannot focus: 1 no
// picture, 2 the picture regardless.
constexpr uint16_t kFocusFailNoPicture = 1;
constexpr uint16_t kFocusFailPictureAnyway = 2;

}  // namespace

CameraShot ShootPicture(COrlaKavoSource* source, bool autofocus)
{
    CameraShot shot;
    if (!source)
        return shot;
    source->Enter();
    COrlaCommandQueue queue;
    bool capture = true;
    int32_t waited = 0;
    if (autofocus) {
        source->StartAutofocus(&queue);
        waited = WaitForCommandQueue(&queue);
        if (queue.HasError()) {
            const uint16_t onFailure = source->GetCapability8120();
            shot.autofocusFailedShotTried = onFailure == kFocusFailPictureAnyway;
            // Any capability value other than 1 still takes the picture, but only 2 also sets the
            // flag.
            capture = onFailure != kFocusFailNoPicture;
        }
    }
    if (capture) {
        source->QueueCapture(&queue);
        waited = WaitForCommandQueue(&queue);
    }
    // A queue error takes precedence. A failed result equal to kAutofocusCapability becomes
    // kShotAutofocusError, and any other failure gives the queue's error. A nonzero wait result is
    // used only when there is no error.
    if (queue.HasError())
        shot.result = queue.GetResult() == kAutofocusCapability ? kShotAutofocusError : queue.GetError();
    else if (waited != 0)
        shot.result = waited;
    source->Leave();
    return shot;
}

}  // namespace shell
