/*
 * Holds the palettes' apply rules, a timer-driven deferred apply and the target hand-over
 * decision. CApplyScheduler keeps two pieces of state: whether its timer runs and the tick of the
 * last deferred request. Request starts the timer, OnTimer applies once requests have been quiet
 * long enough, and ApplyNow stops the timer before applying. DecideTarget depends only on the
 * palette kind, the selected image count and the image kind.
 */
#include "app/core/palette_protocol/apply_scheduler.h"

namespace {

// The rows must follow PaletteKind's order, because ApplyRuleOf indexes them by the enum's value.
constexpr PaletteApplyRule kRules[] = {
    {1, 100, 333, RawRule::AnyImage},         // Curves
    {2, 250, 500, RawRule::AnyImage},         // Color Balance
    {4, 250, 500, RawRule::AnyImage},         // Unsharp Mask
    {32, 0, 0, RawRule::AnyImage},            // Size/Resolution
    {256, 250, 500, RawRule::ResetToNeutral}, // White Balance
    {512, 250, 500, RawRule::ResetToNeutral}, // Advanced RAW
    {1024, 0, 0, RawRule::LeaveAlone},        // Noise Reduction
};

}  // namespace

const PaletteApplyRule& ApplyRuleOf(PaletteKind kind)
{
    return kRules[static_cast<int>(kind)];
}

void CApplyScheduler::Request(bool deferred)
{
    if (deferred && rule_.periodMs != 0) {
        lastChangeTicks_ = hooks_.ticks();
        if (timerRunning_)
            return;
        // When no timer can be started, control falls through and the change is applied at once.
        timerRunning_ = hooks_.start(rule_.periodMs);
        if (timerRunning_)
            return;
    }
    ApplyNow();
}

void CApplyScheduler::OnTimer()
{
    if (!timerRunning_)
        return;
    // Unsigned difference: right across the wrap of the tick count.
    const uint32_t quiet = hooks_.ticks() - lastChangeTicks_;
    // For Curves the timer ticks every 100 ms, and the apply happens at the first tick that comes
    // 333 ms or more after the last request.
    if (quiet >= rule_.quietMs)
        ApplyNow();
}

void CApplyScheduler::Flush()
{
    if (timerRunning_)
        ApplyNow();
}

void CApplyScheduler::ApplyNow()
{
    // The timer stops before the apply, so a stray tick arriving later finds nothing pending.
    if (timerRunning_) {
        hooks_.stop();
        timerRunning_ = false;
    }
    hooks_.apply();
}

PaletteTargetDecision DecideTarget(PaletteKind kind, int32_t count, int32_t imageKind)
{
    PaletteTargetDecision decision;
    // A picture whose settings could not be read: nothing to edit, nothing
    // applied, no own copy that would take edits meant for it.
    if (count < 0) {
        decision.state = PaletteTargetState::Unread;
        return decision;
    }
    decision.checkEnabled = count <= 1;
    if (count == 0) {
        decision.editsOwn = true;
        return decision;
    }
    if (count > 1) {
        decision.state = PaletteTargetState::Several;
        return decision;
    }
    decision.state = PaletteTargetState::Single;
    const RawRule raw = ApplyRuleOf(kind).raw;
    // White Balance on one image of kind 33 treats it as non-raw, so it clears the flag and resets
    // and edits the record; only Noise Reduction also counts kind 33 as raw.
    const bool rawImage = imageKind == kRawImageKind || (raw == RawRule::LeaveAlone && imageKind == kRawImageKindAlt);
    if (raw != RawRule::AnyImage && !rawImage) {
        decision.clearsFlag = true;
        decision.resetsRecord = raw == RawRule::ResetToNeutral;
        decision.editsRecord = raw == RawRule::ResetToNeutral;
        return decision;
    }
    decision.keepsRecord = true;
    decision.editsRecord = true;
    decision.takesRecordFlag = kind != PaletteKind::SizeRes;
    return decision;
}
