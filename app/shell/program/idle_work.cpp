/*
 * Runs the application's idle pass in priority order: one camera queue step, then one histogram
 * slice handed round-robin among registered filters, then paging of the drawing and saving tile
 * managers. A module-wide flag set through SetCameraCheckPending marks a finished camera check.
 * Run turns that flag into a camera timer expiry, and on a later quiet pass into an idle-done
 * notice. Run's return value tells the caller whether another pass is wanted.
 */
#include "app/shell/program/idle_work.h"

#include <algorithm>

#include "Vorlat/VorlatConnection.h"
#include "Vorlat/VorlatManager.h"
#include "app/camera/queue/queue_manager.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/shell/program/camera_check.h"
#include "filters/VorlatFilterHistogram.h"

namespace shell {

namespace {

// This flag is shared by every CIdleWork. It is set through SetCameraCheckPending and cleared by
// Run once Run has expired the camera timer.
bool g_cameraCheckPending = false;

}  // namespace

bool IsCameraCheckPending() { return g_cameraCheckPending; }
void SetCameraCheckPending(bool pending) { g_cameraCheckPending = pending; }

void CIdleWork::AddClient(CVorlatFilterHistogram* histogram)
{
    // Null and duplicate pointers are ignored, so each filter appears once in the rotation.
    if (histogram && std::find(clients_.begin(), clients_.end(), histogram) == clients_.end())
        clients_.push_back(histogram);
}

void CIdleWork::RemoveClient(CVorlatFilterHistogram* histogram)
{
    auto it = std::find(clients_.begin(), clients_.end(), histogram);
    if (it == clients_.end())
        return;
    // The same client stays next in line when one before it goes.
    const size_t at = static_cast<size_t>(it - clients_.begin());
    // Example: with clients A, B, C and next_ 2 (C next), removing A makes next_ 1, which is still
    // C after the erase.
    if (at < next_)
        --next_;
    clients_.erase(it);
}

bool CIdleWork::Run(bool cameraOnly)
{
    // This snapshot detects a picture announced while the camera step below runs.
    const uint32_t countBefore = cameraImageCount;
    bool cameraStep = false;
    bool cameraMore = false;
    // Camera commands go out only when no modal work is up and no batch worker is running.
    if (!modal && workersBusy.load() == 0 && queues_ && queues_->HasWork()) {
        queues_->RunStep();
        cameraStep = true;
        cameraMore = queues_->HasWork() != 0;
    }

    // A picture announced meanwhile makes the hand-over moot; otherwise a
    // quiet pass after a camera check tells the camera image window.
    if (cameraImageCount != countBefore) {
        handOverPending = false;
    } else {
        // The hand-over takes two passes. A quiet pass with the check pending expires the timer
        // and raises handOverPending. The next quiet pass posts the idle-done notice.
        if (handOverPending && !cameraStep) {
            handOverPending = false;
            host_.PostIdleDone();
        }
        if (IsCameraCheckPending() && !cameraStep) {
            host_.ExpireCameraTimer();
            handOverPending = true;
            SetCameraCheckPending(false);
        }
    }

    bool histogramMore = false;
    bool sliced = false;
    if (!cameraOnly && host_.HasMainWindow()) {
        if (cameraStep) {
            // On a camera pass the slice is skipped but still reported as more work, so another
            // pass follows.
            histogramMore = true;
        } else {
            sliced = ServeOneHistogram();
            histogramMore = sliced;
        }
    }

    const bool busy = cameraStep || sliced;
    const bool drawingMore = Page(drawing_, cameraOnly, busy);
    const bool savingMore = Page(saving_, cameraOnly, busy);
    // A pending hand-over needs one more pass even when nothing else stirs.
    return cameraMore || histogramMore || drawingMore || savingMore || handOverPending;
}

bool CIdleWork::ServeOneHistogram()
{
    const size_t count = clients_.size();
    if (count == 0)
        return false;
    // After removals, next_ can point past the end; serving then wraps to the first client.
    if (next_ >= count)
        next_ = 0;
    size_t at = next_;
    bool sliced = false;
    for (size_t visited = 0; visited < count; ++visited) {
        at = (next_ + visited) % count;
        CVorlatFilterHistogram* histogram = clients_[at];
        if (!histogram->IsEnabled() || histogram->IsComplete())
            continue;
        // On an error the client is not counted as sliced, and the round stops here.
        if (IVorlatError* chain = histogram->SpendTime(kHistogramSliceMs)) {
            // It stays incomplete and is offered a slice again later.
            chain->Destroy();
            break;
        }
        const int32_t code = histogram->IsComplete() ? kHistogramComplete : kHistogramPartial;
        if (IVorlatError* chain = VorlatSendDataNotification(histogram, code, histogram))
            chain->Destroy();
        sliced = true;
        break;
    }
    // Serving resumes after the client served or the last one visited. Example: with 3 clients,
    // next_ 1 and none eligible, visits go 1, 2, 0, so at ends at 0 and next_ stays 1.
    next_ = at + 1;
    return sliced;
}

bool CIdleWork::Page(IVorlatManager* manager, bool cameraOnly, bool busy)
{
    if (!manager || cameraOnly || pagingSuspended || workersBusy.load() > 0)
        return false;
    // A busy pass skips paging but reports more, so paging happens on a quieter pass.
    if (busy)
        return true;
    // The engine lock is held only for the Async call.
    CEngineLockHold hold;
    bool more = false;
    if (IVorlatError* chain = manager->Async(&more))
        chain->Destroy();
    return more;
}

}  // namespace shell
