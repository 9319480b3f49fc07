/*
 * Implements the shared behaviour of every node in the camera object tree: opening an object,
 * reading its capability map, registering the procedures the module calls back, and creating or
 * removing children. Each module call climbs the parent chain through CallModule until some
 * override answers it; the base returns kKavoNotOpen at a node without a parent. Three pieces of
 * file-wide state tie this together: the set of live objects, which lets callbacks for destroyed
 * nodes be ignored; the module call depth; and the pending-removal list, which
 * ProcessPendingRemoval drains later. Queued work carries a heap CompletionContext that
 * TreeCompletion consumes and deletes.
 */
#include "app/camera/tree/kavo_base.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "app/camera/caps/kavo_list_decode.h"
#include "app/camera/queue/command_queue.h"
#include "app/camera/queue/queue_manager.h"
#include "app/camera/tree/kavo_data.h"
#include "app/camera/tree/kavo_tree_impl.h"

namespace {

// Raised and lowered by CKavoModuleCallScope. While it is above zero, RemoveChild and
// ProcessPendingRemoval defer instead of deleting, because the module may still be using the
// object.
uint32_t gModuleCallDepth = 0;

// Holds the address of every constructed CKavoBase that has not yet been destroyed. It is a
// function-local static, so it already exists the first time a constructor runs.
std::set<const void*>& LiveObjects()
{
    static std::set<const void*> live;
    return live;
}

// What a queued call of the tree does when it completes.
enum CompletionKind : uint32_t {
    // Each value selects one branch of the switch in TreeCompletion.
    kStoreChildCount = 1,
    kAllocateChildIds = 2,
    kOpenChildren = 3,
    kMarkOpen = 4,
};

// Uses erase-remove, so every holder of the object leaves the list, duplicates included.
void DropPending(const CKavoBase* object)
{
    auto& list = KavoPendingRemovals();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](const CKavoBasePtrWrapper& holder) { return holder.Get() == object; }),
               list.end());
}

}  // namespace

// Allocated with each queued tree command and deleted by TreeCompletion. The meaning of target
// depends on kind: a uint32_t* for kStoreChildCount and kMarkOpen, childIds_ for
// kAllocateChildIds, and the CCommandQueue* for kOpenChildren.
struct CKavoBase::CompletionContext {
    CKavoBase* object;
    void* target;
    uint32_t kind;
};

CKavoRepeatLimit::CKavoRepeatLimit() : start_(CCommandQueueManager::GetInstance().Clock().Now()) {}

// Only kKavoRepeat can lead to another try. tries_ is pre-incremented, so the first call counts as
// try one. Once either the try limit or the time limit is reached, the result is rewritten to
// kKavoNoResponse, which lets callers tell an exhausted retry apart from other errors.
bool CKavoRepeatLimit::Again(int32_t& result)
{
    if (result != kKavoRepeat)
        return false;
    const uint32_t elapsed = CCommandQueueManager::GetInstance().Clock().Now() - start_;
    if (++tries_ < kKavoRepeatTries && elapsed < kKavoRepeatMilliseconds)
        return true;
    result = kKavoNoResponse;
    return false;
}

// Scopes nest: each live scope adds one to the depth.
CKavoModuleCallScope::CKavoModuleCallScope()
{
    ++gModuleCallDepth;
}
CKavoModuleCallScope::~CKavoModuleCallScope()
{
    --gModuleCallDepth;
}

uint32_t KavoModuleCallDepth()
{
    return gModuleCallDepth;
}

std::vector<CKavoBasePtrWrapper>& KavoPendingRemovals()
{
    static std::vector<CKavoBasePtrWrapper> list;
    return list;
}

bool IsPendingRemoval(const CKavoBase* object)
{
    const auto& list = KavoPendingRemovals();
    return std::any_of(list.begin(), list.end(),
                       [object](const CKavoBasePtrWrapper& holder) { return holder.Get() == object; });
}

// A null reference is never live.
bool IsLiveKavoObject(const void* reference)
{
    return reference && LiveObjects().count(reference) != 0;
}

CKavoBase::CKavoBase()
{
    // The record the module receives points back at this node. The same address is added to the
    // live set, so callbacks can check it before using it.
    record_.clientReference = this;
    LiveObjects().insert(this);
}

// The steps run in this order so that nothing can reach the node once its memory is freed: close
// the base's share, delete the children, make the queue manager drop the object, then take it out
// of the live set, the pending list and the timer list.
CKavoBase::~CKavoBase()
{
    // Subclasses close first; this catches the base's own share.
    if (open_)
        CKavoBase::Close();
    // RemoveChildNow erases and deletes each child, so the loop ends once the list is empty.
    while (!children_.empty())
        RemoveChildNow(children_.back().Get());
    CCommandQueueManager::GetInstance().DropObject(this);
    LiveObjects().erase(this);
    DropPending(this);
    // Removes every timer entry for this object, so no timer refers to it after destruction.
    auto& timers = CCommandQueueManager::GetInstance().Timers();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [this](const CommandQueueTimer& timer) { return timer.object == this; }),
                 timers.end());
}

// ---- Opening and the capability read ----------------------------------------

int32_t CKavoBase::Open(uint32_t id, CCommandQueue* queue)
{
    // A second Open after a successful capability read is refused.
    if (capabilitiesRead_)
        return kKavoAlreadyRead;
    // Queued path: the open command goes through the parent. Its kMarkOpen completion sets open_
    // and then reads the capabilities, so this call returns before the object is actually open.
    if (queue) {
        if (open_)
            return kKavoOk;
        // TreeCompletion deletes the context whatever the result.
        auto* context = new (std::nothrow) CompletionContext{this, &open_, kMarkOpen};
        if (!context)
            return kKavoOutOfMemory;
        queue->AddCommand(parent_, kKavoOpen, id, kKavoDataObject, &record_, &TreeCompletion, context);
        return kKavoOk;
    }
    // Enter keeps the node busy, so a removal requested during the module calls is deferred.
    Enter();
    int32_t result = kKavoOk;
    // A child opens through its parent using its id. A root calls its own CallModule with id 0;
    // the base version returns kKavoNotOpen there, so a root needs an override.
    if (!open_)
        result = parent_ ? parent_->CallModule(parent_, kKavoOpen, id, kKavoDataObject, &record_, nullptr, nullptr)
                         : CallModule(nullptr, kKavoOpen, 0, kKavoDataObject, &record_, nullptr, nullptr);
    // open_ is set only on success, and the result Open returns is the result of the capability
    // read.
    if (result == kKavoOk) {
        open_ = 1;
        result = ReadCapabilities();
    }
    Leave();
    return result;
}

int32_t CKavoBase::ReadCapabilities()
{
    capabilitiesRead_ = 1;
    Enter();
    // A node that is not open returns kKavoNotOpen and ends with capabilitiesRead_ at 0.
    int32_t result = kKavoNotOpen;
    if (open_) {
        capabilities_.clear();
        // The poll timer is removed before the re-read and is added again below only if the poll
        // capability is still offered.
        if (polled_) {
            RemoveCommandTimer(this);
            polled_ = 0;
        }
        CKavoRepeatLimit repeat;
        do {
            uint32_t count = 0;
            // The result of the count call is ignored. On failure count stays 0, and the info call
            // that follows decides the outcome.
            CallModule(this, kKavoCapabilityCount, 0, kKavoDataUint, &count, nullptr, nullptr);
            size_t bytes = 0;
            // Checks that count times the record size fits. If it does not, the read fails with
            // kKavoOutOfMemory without asking the module to repeat.
            if (!KavoBlockBytes(count, sizeof(tagQzKAVOCapInfo), &bytes)) {
                result = kKavoOutOfMemory;
                break;
            }
            std::vector<tagQzKAVOCapInfo> records(count);
            // With a count of zero a null pointer is passed rather than the data of an empty
            // vector.
            result = CallModule(this, kKavoCapabilityInfo, count, kKavoDataCapInfo,
                                records.empty() ? nullptr : records.data(), nullptr, nullptr);
            if (result == kKavoOk)
                for (tagQzKAVOCapInfo& info : records) {
                    // Forces a terminator in case the module fills every byte of the description.
                    info.description[sizeof(info.description) - 1] = '\0';
                    // If the module reports the same id twice, the later record wins.
                    capabilities_[info.id] = info;
                }
        } while (repeat.Again(result));
        if (result == kKavoOk) {
            // Each procedure is registered only if its capability exists. After the first failure
            // the remaining ones are skipped, because the loop tests result first.
            const std::pair<uint32_t, void*> procedures[] = {
                {kKavoCapProgressProc, reinterpret_cast<void*>(&ProgressProc)},
                {kKavoCapEventProc, reinterpret_cast<void*>(&EventProc)},
                {kKavoCapUserRequestProc, reinterpret_cast<void*>(&UserRequestProc)},
            };
            for (const auto& [cap, procedure] : procedures)
                if (result == kKavoOk && HasCapability(cap))
                    result = SetProcedure(cap, procedure);
        }
        if (result == kKavoOk && HasCapability(kKavoCapPollInterval)) {
            uint32_t interval = 0;
            // A failed interval read, or an interval of 0, means no polling and does not fail the
            // read.
            if (GetUlong(kKavoCapPollInterval, &interval) == kKavoOk && interval) {
                AddCommandTimer(this, interval);
                polled_ = 1;
            }
        }
    }
    capabilitiesRead_ = result == kKavoOk;
    Leave();
    return result;
}

int32_t CKavoBase::SetProcedure(uint32_t cap, void* procedure)
{
    // The node's own address becomes the reference every callback receives, and the callbacks
    // check it against the live set.
    KavoCallbackRecord callback = {procedure, this};
    const int32_t result = CallModule(this, kKavoSet, cap, kKavoDataCallback, &callback, nullptr, nullptr);
    // Each capability has one bit; for example, cap 3 maps to 0x8. Clearing removes the bit
    // whatever the module answers, so Close never tries again. Setting records the bit only on
    // success.
    const uint32_t bit = 1u << cap;
    if (!procedure)
        procedures_ &= ~bit;
    else if (result == kKavoOk)
        procedures_ |= bit;
    return result;
}

int32_t CKavoBase::GetUlong(uint32_t cap, uint32_t* value)
{
    return CallModule(this, kKavoGet, cap, kKavoDataUint, value, nullptr, nullptr);
}

int32_t KAVO_CALL CKavoBase::TreeCompletion(KavoObjectRecord*, uint32_t, uint32_t, uint32_t, void*, void* reference,
                                            int32_t result)
{
    // Work is done only for a successful completion on a live object. The context is freed in
    // every case.
    auto* context = static_cast<CompletionContext*>(reference);
    CKavoBase* object = context->object;
    if (result == kKavoOk && IsLiveKavoObject(object)) {
        switch (context->kind) {
            case kStoreChildCount:
                *static_cast<uint32_t*>(context->target) = object->childList_.elementCount;
                break;
            case kAllocateChildIds: {
                // The module fills count x its element width; a count that
                // cannot be held leaves nothing to fill.
                size_t bytes = 0;
                // Sizes the buffer for the kKavoGetArray command that follows. If count times
                // width overflows, the count is zeroed and the buffer is left empty.
                if (KavoBlockBytes(object->childList_.elementCount, object->childList_.bytesPerElement, &bytes)) {
                    object->childIds_.assign(bytes, 0);
                } else {
                    object->childIds_.clear();
                    object->childList_.elementCount = 0;
                }
                object->childList_.data = object->childIds_.empty() ? nullptr : object->childIds_.data();
                break;
            }
            case kOpenChildren: {
                auto* queue = static_cast<CCommandQueue*>(context->target);
                // Each id is the first 4 bytes of an element. With stride 8 and 20 bytes, ids are
                // read at offsets 0 and 8, and bytes 16 to 19 are ignored. A stride below 4 yields
                // no ids.
                const size_t stride = object->childList_.bytesPerElement;
                std::vector<uint32_t> ids;
                if (stride >= 4)
                    for (size_t at = 0; at + stride <= object->childIds_.size(); at += stride) {
                        uint32_t id;
                        std::memcpy(&id, object->childIds_.data() + at, 4);
                        ids.push_back(id);
                    }
                // The buffer is released before any child opens, so childList_ never keeps a
                // pointer into freed memory.
                object->childIds_.clear();
                object->childList_.data = nullptr;
                for (uint32_t id : ids) {
                    // A child already in the tree is not opened twice.
                    const bool known = std::any_of(
                        object->children_.begin(), object->children_.end(), [id](const CKavoBasePtrWrapper& holder) {
                            return holder.Get()->GetId() == id && holder.Get()->open_ && !holder.Get()->removed_;
                        });
                    if (known)
                        continue;
                    CKavoBase* child = object->CreateChildObject(id);
                    if (!child)
                        continue;
                    // The child is adopted before it opens, because the queued Open sends its
                    // command through parent_.
                    object->AdoptChild(child);
                    // The open is only queued here, and a failure does not discard the child.
                    child->Open(id, queue);
                }
                break;
            }
            // Besides marking the object open, this reads the capabilities at once, inside the
            // completion.
            case kMarkOpen:
                *static_cast<uint32_t*>(context->target) = 1;
                object->ReadCapabilities();
                break;
            default:
                break;
        }
    }
    delete context;
    // Always returns 0, whatever the module reported.
    return 0;
}

// ---- Closing and the children ---------------------------------------------

int32_t CKavoBase::Close()
{
    if (!open_)
        return kKavoNotOpen;
    // Children close before their parent.
    RemoveAllChildren();
    // Clears only the procedures recorded in procedures_, including the data procedure that this
    // file never registers.
    for (uint32_t cap : {kKavoCapProgressProc, kKavoCapEventProc, kKavoCapUserRequestProc, kKavoCapDataProc})
        if (procedures_ & (1u << cap))
            SetProcedure(cap, nullptr);
    // The module's close result is returned, but the local state is reset even when the close
    // fails.
    const int32_t result = CallModule(this, kKavoClose, 0, kKavoDataNone, nullptr, nullptr, nullptr);
    open_ = 0;
    capabilitiesRead_ = 0;
    capabilities_.clear();
    procedures_ = 0;
    // A closed object is not polled.
    if (polled_) {
        RemoveCommandTimer(this);
        polled_ = 0;
    }
    return result;
}

void CKavoBase::AdoptChild(CKavoBase* child)
{
    // The parent stores a raw pointer and deletes the child in RemoveChildNow or DiscardChild.
    child->parent_ = this;
    children_.push_back(CKavoBasePtrWrapper(child));
}

void CKavoBase::DiscardChild(CKavoBase* child)
{
    // Also deletes a child that is not in the list.
    auto it = std::find(children_.begin(), children_.end(), CKavoBasePtrWrapper(child));
    if (it != children_.end())
        children_.erase(it);
    delete child;
}

// Unlike a queued Open, this opens the child synchronously. A failed open deletes the child and
// sets *out to null. If no object was made, the result is kKavoNoChildMade.
int32_t CKavoBase::CreateChild(uint32_t id, CKavoBase** out)
{
    Enter();
    CKavoBase* child = CreateChildObject(id);
    int32_t result = kKavoNoChildMade;
    if (child) {
        AdoptChild(child);
        result = child->Open(id, nullptr);
        if (result != kKavoOk) {
            DiscardChild(child);
            child = nullptr;
        }
    }
    if (out)
        *out = child;
    Leave();
    return result;
}

int32_t CKavoBase::RemoveChild(CKavoBase* child)
{
    // Only this node's own children can be removed here.
    if (std::find(children_.begin(), children_.end(), CKavoBasePtrWrapper(child)) == children_.end())
        return kKavoNoSuchChild;
    // A removal already under way counts as success. This absorbs re-entry, for example through
    // OnRemoved during Close.
    if (child->removing_)
        return kKavoOk;
    // Not while the module is inside a call (it may still use the object),
    // nor while anything below is in use: the idle step removes it later.
    if (KavoModuleCallDepth() > 0 || child->IsBusy()) {
        // The flag tells ProcessPendingRemoval to go through RemoveChild later, rather than only
        // marking the child removed.
        child->removalRequested_ = true;
        if (!IsPendingRemoval(child))
            KavoPendingRemovals().push_back(CKavoBasePtrWrapper(child));
        return kKavoOk;
    }
    return RemoveChildNow(child);
}

int32_t CKavoBase::RemoveChildNow(CKavoBase* child)
{
    // removing_ is set before Close, so any RemoveChild reached from inside the close returns
    // early.
    child->removing_ = true;
    CCommandQueueManager::GetInstance().DropObject(child);
    const int32_t result = child->Close();
    auto it = std::find(children_.begin(), children_.end(), CKavoBasePtrWrapper(child));
    // If the child left the list while closing, it is neither erased nor deleted here.
    if (it == children_.end())
        return kKavoNoSuchChild;
    // The pending entries are dropped before the delete, so the list keeps no holder of freed
    // memory.
    DropPending(child);
    children_.erase(it);
    delete child;
    return result;
}

int32_t CKavoBase::RemoveChildById(uint32_t id)
{
    // Only the first child with the id is handled, and its removal may be deferred.
    for (const CKavoBasePtrWrapper& holder : children_)
        if (holder.Get()->GetId() == id)
            return RemoveChild(holder.Get());
    return kKavoNoSuchChild;
}

void CKavoBase::RemoveAllChildren()
{
    // Removes at once, without checking the busy state or the call depth.
    while (!children_.empty())
        RemoveChildNow(children_.back().Get());
}

int32_t CKavoBase::CallModule(CKavoBase* target, uint32_t command, uint32_t param, uint32_t dataType, void* data,
                              KavoCompletionProc completion, void* reference)
{
    // The base has no module of its own: it passes the call up unchanged, keeping the original
    // target.
    if (!parent_)
        return kKavoNotOpen;
    return parent_->CallModule(target, command, param, dataType, data, completion, reference);
}

bool CKavoBase::IsBusy() const
{
    // Recursive, so a busy grandchild also makes this node busy.
    if (busy_ > 0)
        return true;
    return std::any_of(children_.begin(), children_.end(),
                       [](const CKavoBasePtrWrapper& holder) { return holder.Get()->IsBusy(); });
}

// ---- Notifications ----------------------------------------------------------

uint32_t CKavoBase::OnUserRequest(KavoUserRequest* request)
{
    // Forwarded to the root. A node without a parent answers kKavoAnswerNone. The node is busy
    // while the question is open.
    if (!parent_)
        return kKavoAnswerNone;
    Enter();
    const uint32_t answer = parent_->OnUserRequest(request);
    Leave();
    return answer;
}

void CKavoBase::OnEvent(uint32_t event, uint32_t data)
{
    // Only the nearest polled node on the path to the root, this one included, has its timer
    // expired.
    for (CKavoBase* at = this; at; at = at->parent_)
        if (at->polled_) {
            ExpireCommandTimer(at);
            break;
        }
    switch (event) {
        case kKavoEventChildAdded: {
            // A child the tree already holds is not made again.
            const bool known = std::any_of(children_.begin(), children_.end(), [data](const CKavoBasePtrWrapper& h) {
                // Children already marked removed or waiting for removal do not count, so a child
                // that returns is made again.
                return h.Get()->GetId() == data && !h.Get()->removed_ && !IsPendingRemoval(h.Get());
            });
            CKavoBase* child = nullptr;
            // The child is opened synchronously, and OnChildAdded runs only after a successful
            // open.
            if (!known && CreateChild(data, &child) == kKavoOk)
                OnChildAdded(child);
            break;
        }
        case kKavoEventChildRemoved:
            // For a record of type 3 the event data is a data kind; otherwise it is a child id.
            if (record_.type == 3)
                RemoveDataChildren(data);
            else
                for (const CKavoBasePtrWrapper& holder : children_) {
                    CKavoBase* child = holder.Get();
                    if (child->GetId() != data || child->removed_ || IsPendingRemoval(child))
                        continue;
                    // A busy child is only queued. ProcessPendingRemoval later sets removed_ and
                    // calls OnRemoved because reportedRemoved_ is set.
                    if (child->IsBusy()) {
                        child->reportedRemoved_ = true;
                        KavoPendingRemovals().push_back(CKavoBasePtrWrapper(child));
                    } else {
                        // The base OnRemoved can delete the child through its parent, so the loop
                        // breaks at once and the iterator is not used again.
                        child->removed_ = 1;
                        child->OnRemoved();
                    }
                    break;
                }
            break;
        case kKavoEventCapabilityListChanged:
            // The map is read again before listeners are told, with kind 0.
            ReadCapabilities();
            OnCapabilityChanged(data, 0);
            break;
        case kKavoEventValueChanged:
            OnCapabilityChanged(data, 1);
            break;
        default:
            break;
    }
}

void CKavoBase::RemoveDataChildren(uint32_t dataKind)
{
    for (size_t i = 0; i < children_.size(); ++i) {
        CKavoBase* child = children_[i].Get();
        // Only children that are data objects take part.
        auto* dataObject = dynamic_cast<CKavoBaseData*>(child);
        if (!dataObject || child->removed_ || dataObject->GetDataKind() != dataKind || IsPendingRemoval(child))
            continue;
        if (child->IsBusy()) {
            child->reportedRemoved_ = true;
            KavoPendingRemovals().push_back(CKavoBasePtrWrapper(child));
            continue;
        }
        // OnRemoved can delete the child and change children_, so removed_ is set only if the
        // child is still in the list.
        child->OnRemoved();
        if (std::find(children_.begin(), children_.end(), CKavoBasePtrWrapper(child)) != children_.end())
            child->removed_ = 1;
        // Setting i to the maximum size_t makes ++i wrap to 0. Children already marked removed or
        // pending are skipped on the next pass.
        i = static_cast<size_t>(-1);  // the children may have changed: from the first again
    }
}

void CKavoBase::OnProgress(uint32_t, uint32_t, uint32_t, uint32_t) {}

void CKavoBase::OnChildAdded(CKavoBase*) {}

void CKavoBase::OnRemoved()
{
    // In the base, a node's removal is its parent's RemoveChild, which may defer it.
    if (parent_)
        parent_->RemoveChild(this);
}

void CKavoBase::OnCapabilityChanged(uint32_t, uint32_t) {}

uint32_t CKavoBase::ProcessPendingRemoval()
{
    // Returns 0 and stays pending while anything below is busy or a module call is under way.
    if (IsBusy() || KavoModuleCallDepth() > 0)
        return 0;
    DropPending(this);
    // With the checks just passed, the base RemoveChild removes and deletes this object at once.
    // Nothing here touches members after that call.
    if (removalRequested_ && !reportedRemoved_ && parent_) {
        parent_->RemoveChild(this);
        return 1;
    }
    removed_ = 1;
    OnRemoved();
    return 1;
}

// ---- Queued reads of the children --------------------------------------------

int32_t CKavoBase::QueueChildCountRead(uint32_t* out, CCommandQueue* queue)
{
    // *out is written only when the command completes, so it must outlive the queued command.
    if (!HasCapability(kKavoCapChildren))
        return kKavoNotAllowed;
    auto* context = new (std::nothrow) CompletionContext{this, out, kStoreChildCount};
    if (!context)
        return kKavoOutOfMemory;
    queue->AddCommand(this, kKavoGet, kKavoCapChildren, kKavoDataList, &childList_, &TreeCompletion, context);
    return kKavoOk;
}

int32_t CKavoBase::QueueChildEnumeration(CCommandQueue* queue)
{
    if (!HasCapability(kKavoCapChildren))
        return kKavoNotAllowed;
    // Both contexts are allocated before anything is queued, so a failed allocation queues
    // nothing.
    auto* allocate = new (std::nothrow) CompletionContext{this, &childIds_, kAllocateChildIds};
    auto* open = new (std::nothrow) CompletionContext{this, queue, kOpenChildren};
    if (!allocate || !open) {
        delete allocate;
        delete open;
        return kKavoOutOfMemory;
    }
    // The array read needs the buffer that the first completion sizes, so the two commands are
    // added in this order.
    queue->AddCommand(this, kKavoGet, kKavoCapChildren, kKavoDataList, &childList_, &TreeCompletion, allocate);
    queue->AddCommand(this, kKavoGetArray, kKavoCapChildren, kKavoDataList, &childList_, &TreeCompletion, open);
    return kKavoOk;
}

int32_t CKavoBase::QueueEnumerateCommand(CCommandQueue* queue)
{
    // No completion is attached, so kKavoOk only means the command was added.
    queue->AddCommand(this, kKavoEnumerate, 0, kKavoDataNone, nullptr);
    return kKavoOk;
}

// ---- The procedures the module calls ------------------------------------------

int32_t KAVO_CALL CKavoBase::ProgressProc(uint32_t command, uint32_t param, void* reference, uint32_t done,
                                          uint32_t total)
{
    // reference is the node registered in SetProcedure. A destroyed node is ignored.
    if (!IsLiveKavoObject(reference))
        return 0;
    CCommandQueueManager::GetInstance().NoteProgress();
    static_cast<CKavoBase*>(reference)->OnProgress(command, param, done, total);
    return 0;
}

int32_t KAVO_CALL CKavoBase::EventProc(void* reference, uint32_t event, uint32_t data)
{
    if (!IsLiveKavoObject(reference))
        return 0;
    CCommandQueueManager::GetInstance().NoteProgress();
    static_cast<CKavoBase*>(reference)->OnEvent(event, data);
    return 0;
}

int32_t KAVO_CALL CKavoBase::UserRequestProc(void* reference, KavoUserRequest* request)
{
    // Unlike the other two procedures, this one does not call NoteProgress. A null request is
    // answered with kKavoAnswerNone.
    if (!IsLiveKavoObject(reference) || !request)
        return kKavoAnswerNone;
    return static_cast<int32_t>(static_cast<CKavoBase*>(reference)->OnUserRequest(request));
}
