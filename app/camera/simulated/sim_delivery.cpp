// Delivery of a picture through the data procedure, block by block.
#include "app/camera/simulated/sim_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/camera/simulated/sim_module_impl.h"

namespace kavosim {

// Builds the block plan for one delivery of the node's picture into delivery_. It then either
// sends every block at once or, in poll-delivery mode, leaves Poll to send one block per poll.
// Only one delivery exists at a time, so a second Start while one is active gets kSimBusy.
int32_t CSimModule::BeginDelivery(SimNode* node, KavoCompletionProc completion, void* reference, bool* pending)
{
    if (!node->procs[kKavoCapDataProc].procedure) {
        Violation(node, "delivery without a data procedure");
        return kSimNotSupported;
    }
    if (delivery_.active)
        return kSimBusy;
    const ScenarioPicture* picture = nullptr;
    ScenarioPicture thumbnail;
    if (node->id == 8) {
        // The thumbnail is a JPEG: its own file, or the JPEG picture.
        thumbnail = {kKavoFormatJpeg, scenario_.thumbnailPath};
        for (const ScenarioPicture& p : scenario_.pictures)
            if (thumbnail.path.empty() && p.format == kKavoFormatJpeg)
                thumbnail.path = p.path;
        if (!thumbnail.path.empty())
            picture = &thumbnail;
    } else if (pictureGiven_) {
        picture = &givenPicture_;
    } else if (!scenario_.pictures.empty()) {
        // The picture follows the data object's current data-format index. An index past the list
        // falls back to the first picture: index 3 with two pictures gives picture 0.
        const uint32_t index = node->caps[kKavoCapDataFormat].value.currentIndex;
        picture = &scenario_.pictures[index < scenario_.pictures.size() ? index : 0];
    }
    // The picture the item was shot with, when the module made it.
    const SimNode* item = Find(node->parentPath);
    const std::vector<uint8_t>* made = nullptr;
    // Bytes the module made for the parent item are used only when nothing else applies. For the
    // thumbnail that means no JPEG was found; otherwise it means there are neither given bytes nor
    // scenario pictures.
    if (item && !item->made.bytes.empty() && (node->id == 8 ? !picture : !pictureGiven_ && scenario_.pictures.empty()))
        made = node->id == 8 ? &item->made.thumbnail : &item->made.bytes;
    if (!picture && !made) {
        TraceLine(std::to_string(++sequence_) + " no picture to deliver");
        return kSimNotSupported;
    }
    // In-memory bytes count as readable. For a file, ok is whatever ReadWholeFile reports.
    bool ok = made || picture == &givenPicture_;
    const std::string bytes = made                      ? std::string(made->begin(), made->end())
                              : picture == &givenPicture_ ? std::string(givenBytes_.begin(), givenBytes_.end())
                                                          : ReadWholeFile(picture->path, kMaxPictureBytes, &ok);
    if (!ok) {
        TraceLine(std::to_string(++sequence_) + " picture unreadable: " + picture->path);
        return kSimCardError;
    }
    // Starts from a fresh Delivery so that no next index, blocks, stored completion or result from
    // the previous run carry over.
    delivery_ = Delivery();
    delivery_.path = node->path;
    delivery_.record = node->record;
    delivery_.bytes.assign(bytes.begin(), bytes.end());
    // A made thumbnail is always announced as JPEG. A made full picture keeps the item's own
    // format.
    delivery_.format = made ? (node->id == 8 ? static_cast<uint32_t>(kKavoFormatJpeg) : item->made.format)
                            : picture->format;
    const uint32_t total = static_cast<uint32_t>(delivery_.bytes.size());
    const uint32_t block = scenario_.blockSize;
    // Cuts the bytes into blockSize pieces, the last one shorter; total 10 with block 4 gives
    // (0,4), (4,4), (8,2). An empty picture still yields a single block (0,0), which is why the
    // condition admits offset 0 when total is 0 and the loop breaks.
    for (uint32_t offset = 0; offset < total || (total == 0 && offset == 0); offset += block) {
        delivery_.blocks.push_back({offset, std::min(block, total - offset), false});
        if (total == 0)
            break;
    }
    // The swap needs at least three blocks; with fewer the order stays as it is.
    if (scenario_.outOfOrder && delivery_.blocks.size() >= 3)
        std::swap(delivery_.blocks[1], delivery_.blocks[2]);
    // The copy goes in at position 1, so the first block is sent twice in a row.
    if (scenario_.duplicateFirst)
        delivery_.blocks.insert(delivery_.blocks.begin() + 1, delivery_.blocks[0]);
    if (scenario_.pastTotal) {
        // A block that reaches past the announced total; its bytes come from a spare zero buffer.
        delivery_.blocks.push_back({total, block, false});
    }
    // Added after the other options, so the block flagged ignore comes before everything else,
    // even a duplicated first block.
    if (scenario_.ignoredFirst && !delivery_.blocks.empty()) {
        delivery_.blocks.insert(delivery_.blocks.begin(), delivery_.blocks[0]);
        delivery_.blocks[0].ignore = true;
    }
    // One block of zeros, which serves every block whose offset is at or past total: the pastTotal
    // block, and the single block of an empty picture.
    delivery_.spare.assign(block, 0);
    delivery_.active = true;
    // The completion is kept for EndDelivery to owe. Setting *pending tells Call not to complete
    // the Start itself; with no completion, nothing is owed.
    if (scenario_.pollDelivery) {
        delivery_.proc = completion;
        delivery_.reference = reference;
        *pending = completion != nullptr;
        return kKavoOk;
    }
    // Sends the whole plan synchronously. The result is the one EndDelivery recorded, whether from
    // the receiver, a disconnect or the end of the plan.
    while (DeliverNext()) {
    }
    return delivery_.result;
}

// From now on every non-thumbnail delivery uses these bytes ahead of the scenario's pictures.
// ResetState leaves them in place, so they survive a reopen of the module.
void CSimModule::SetPictureBytes(uint32_t format, std::vector<uint8_t> bytes)
{
    pictureGiven_ = true;
    givenPicture_ = {format, "(given)"};
    givenBytes_ = std::move(bytes);
}

// Sends the next planned block to the data procedure. It returns true only when another block
// should follow; when it returns false the delivery has ended or was not active.
bool CSimModule::DeliverNext()
{
    if (!delivery_.active)
        return false;
    SimNode* node = Find(delivery_.path);
    // The data object was closed, lost its record or is disconnected, so the delivery ends with
    // kSimNotFound.
    if (!node || !node->record || IsDisconnected(node)) {
        EndDelivery(kSimNotFound);
        return false;
    }
    const size_t index = delivery_.next++;
    const auto [offset, length, ignore] = delivery_.blocks[index];
    const uint32_t total = static_cast<uint32_t>(delivery_.bytes.size());
    KavoDataInfo info = {};
    // The block's index in the plan lets the receiver tell a duplicated or ignored copy from the
    // original.
    info.moduleWord = static_cast<uint32_t>(index);
    info.fileFormat = delivery_.format;
    // totalZero announces a total of 0 while the blocks still carry the real bytes.
    info.total = scenario_.totalZero ? 0 : total;
    info.offset = offset;
    info.length = length;
    info.ignore = ignore ? 1 : 0;
    uint8_t* bytes = offset < total ? delivery_.bytes.data() + offset : delivery_.spare.data();
    // The callback record is copied before the call, so the call goes to the procedure that was
    // set when this block was sent.
    const KavoCallbackRecord proc = node->procs[kKavoCapDataProc];
    // The number is taken before the callback runs, so lines the callback causes are numbered
    // after this block's line even though this line is written after them.
    const uint32_t sequence = ++sequence_;
    const int32_t result = reinterpret_cast<KavoDataProc>(proc.procedure)(proc.reference, &info, bytes);
    TraceLine(std::to_string(sequence) + " callback data " + delivery_.path + " format " +
              std::to_string(info.fileFormat) + " total " + std::to_string(info.total) + " offset " +
              std::to_string(offset) + " length " + std::to_string(length) + (ignore ? " ignore" : "") + " -> " +
              std::to_string(result));
    // Any answer other than kKavoOk from the receiver ends the delivery with that code.
    if (result != kKavoOk) {
        EndDelivery(result);
        return false;
    }
    // Progress is clamped to the total: a pastTotal block at offset 10 of 10 reports 10 of 10.
    if (SimNode* still = Find(delivery_.path))
        FireProgress(still, kKavoStart, kKavoCapDeliver, std::min<uint32_t>(offset + length, total), total);
    // The receiver may have closed the object or aborted meanwhile.
    if (!delivery_.active)
        return false;
    // Counts the blocks sent so far, since next was already advanced; a value of 2 disconnects
    // right after the second block.
    if (scenario_.disconnectAfterBlock >= 0 && delivery_.next == static_cast<size_t>(scenario_.disconnectAfterBlock)) {
        Disconnect();
        EndDelivery(kSimNotFound);
        return false;
    }
    if (delivery_.next == delivery_.blocks.size()) {
        EndDelivery(kKavoOk);
        return false;
    }
    return true;
}

// Does nothing when no delivery is active, so ending twice is harmless. The stored completion is
// cleared before Owe, so it is owed only once, with the final result.
void CSimModule::EndDelivery(int32_t result)
{
    if (!delivery_.active)
        return;
    delivery_.active = false;
    delivery_.result = result;
    if (delivery_.proc) {
        KavoCompletionProc proc = delivery_.proc;
        delivery_.proc = nullptr;
        Owe(delivery_.record, kKavoStart, kKavoCapDeliver, kKavoDataNone, nullptr, proc, delivery_.reference, result);
    }
}

}  // namespace kavosim
