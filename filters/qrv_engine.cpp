// The shared colour engine: one transform of the colour engine, its settings,
// the tables of the filter that last set it up, and its holders.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "filters/VorlatFilterQRVEngine.h"
#include "filters/qrv_functions_impl.h"
#include "port/port.h"

namespace {

// Wraps one colour-engine transform reached through KolvexQrv(), together with the settings it is
// built from. The profile, bit-size, intent and proof-mode setters store their values, bump
// changeCounter_ and mark the engine dirty. ResetParameters creates the handle on first use and
// pushes those settings to it; SetupProcess calls it, then keeps copies of a filter's input and
// output tables and installs them. SetupProcess therefore has to run before Process uses the
// handle. Holders register pointers, and their count goes to the manager or, with no manager, can
// make the engine delete itself.
constexpr int32_t kFile = VorlatFourCC("qrve");
constexpr int32_t kFromQrv = VorlatFourCC("QZCM");
// A profile must be at least this long before the four signature bytes at offset 16 are read;
// shorter data reports no colour space.
constexpr int32_t kHeaderBytes = 128;

// An empty path names no profile and is kept empty.
void FullPathOf(const _VorlatFile& file, char* out, size_t size)
{
    // When port::FullPath fails, the raw path is used, cut to size - 1 bytes and terminated.
    out[0] = 0;
    if (file.path[0] && !port::FullPath(file.path, out, size)) {
        const size_t n = std::min(strnlen(file.path, sizeof file.path), size - 1);
        std::memcpy(out, file.path, n);
        out[n] = 0;
    }
}

bool SamePathIgnoringCase(const char* a, const char* b)
{
    // Compares byte by byte after tolower and matches only if both strings end together, so
    // "A.ICC" matches "a.icc" but "a.ic" does not.
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

int32_t ChannelsOf(const char signature[4])
{
    // Each entry is four significant characters plus a terminator; only four bytes are compared,
    // since the profile's field has no terminator.
    static const struct {
        char signature[5];
        int32_t channels;
    } kKnown[] = {{"RGB ", 3}, {"CMYK", 4}, {"GRAY", 1}, {"Lab ", 3}, {"HLS ", 3}, {"Lch ", 3}, {"YCbr", 3}};
    for (const auto& known : kKnown) {
        if (std::memcmp(known.signature, signature, 4) == 0)
            return known.channels;
    }
    // Any other signature gives 0 channels.
    return 0;
}

IVorlatError* QrvFailure(int32_t line, QZCMResult result)
{
    return IVorlatError::Add(nullptr, kFile, line, kFromQrv, result);
}

} // namespace

// dirty_ starts true so the first ResetParameters configures the transform. With no manager, an
// autoDeleteThreshold_ of -1 never deletes the engine, since the remaining holder count is never
// below 0.
CVorlatFilterQRVEngine::CVorlatFilterQRVEngine()
    : changeCounter_(0), lastFilter_(nullptr), lastGeneration_(0), inputProfile_{}, inputBits_(0),
      inputSignature_{0, 0, 0, 0}, inputChannels_(0), outputProfile_{}, outputBits_(0), outputSignature_{0, 0, 0, 0},
      outputChannels_(0), proofMode_(true), intent_(0), handle_(0), dirty_(true), proofProfile_{},
      autoDeleteThreshold_(-1), manager_(nullptr)
{
}

CVorlatFilterQRVEngine::~CVorlatFilterQRVEngine()
{
    // The handle exists only after ResetParameters has created it.
    if (handle_)
        KolvexQrv().destroy(handle_);
    // No holder may keep pointing here.
    for (auto it = references_.rbegin(); it != references_.rend(); ++it)
        (*it)->Forget();
    references_.clear();
    users_.clear();
}

// ---- Settings -----------------------------------------------------------------------

IVorlatError* CVorlatFilterQRVEngine::SetProfiles(const _VorlatFile& input, const _VorlatFile& output,
                                                  const _VorlatFile& proof)
{
    char newInput[sizeof input.path], newOutput[sizeof output.path];
    char oldInput[sizeof input.path], oldOutput[sizeof output.path];
    FullPathOf(input, newInput, sizeof newInput);
    FullPathOf(output, newOutput, sizeof newOutput);
    FullPathOf(inputProfile_, oldInput, sizeof oldInput);
    FullPathOf(outputProfile_, oldOutput, sizeof oldOutput);
    // Only the input and output paths are compared, as full paths and ignoring case. A current
    // in-memory input profile always goes on to TakeProfiles, so the file replaces it.
    if (!inputBytes_ && SamePathIgnoringCase(newInput, oldInput) && SamePathIgnoringCase(newOutput, oldOutput))
        return nullptr;
    return TakeProfiles(input, {}, output, proof);
}

IVorlatError* CVorlatFilterQRVEngine::SetProfiles(const std::vector<uint8_t>& input, const _VorlatFile& output,
                                                  const _VorlatFile& proof)
{
    std::shared_ptr<const std::vector<uint8_t>> copy;
    try {
        // The caller's bytes are copied into a shared block that the engine keeps.
        copy = std::make_shared<const std::vector<uint8_t>>(input);
    } catch (const std::bad_alloc&) {
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    return SetProfiles(std::move(copy), output, proof);
}

IVorlatError* CVorlatFilterQRVEngine::SetProfiles(std::shared_ptr<const std::vector<uint8_t>> input,
                                                  const _VorlatFile& output, const _VorlatFile& proof)
{
    char newOutput[sizeof output.path], oldOutput[sizeof output.path];
    FullPathOf(output, newOutput, sizeof newOutput);
    FullPathOf(outputProfile_, oldOutput, sizeof oldOutput);
    // The same block pointer or equal bytes count as the same input. An empty block never matches,
    // so it falls through and is cleared below.
    const bool same = input && !input->empty() && inputBytes_ && (input == inputBytes_ || *input == *inputBytes_);
    if (same && SamePathIgnoringCase(newOutput, oldOutput))
        return nullptr;
    // An empty block is no profile, as an empty path is none.
    if (input && input->empty())
        input.reset();
    return TakeProfiles(_VorlatFile{}, std::move(input), output, proof);
}

IVorlatError* CVorlatFilterQRVEngine::TakeProfiles(const _VorlatFile& input,
                                                   std::shared_ptr<const std::vector<uint8_t>> inputBytes,
                                                   const _VorlatFile& output, const _VorlatFile& proof)
{
    IVorlatError* err = nullptr;
    // Every profile field is replaced before either header is read, so a failed read still leaves
    // the new profiles stored and the transform dirty.
    ++changeCounter_;
    inputProfile_ = input;
    inputBytes_ = std::move(inputBytes);
    outputProfile_ = output;
    proofProfile_ = proof;
    dirty_ = true;
    if (inputBytes_) {
        // What the header says, as ReadProfileInfo reads it from a file.
        char read[4] = {0, 0, 0, 0};
        if (inputBytes_->size() >= static_cast<size_t>(kHeaderBytes))
            std::memcpy(read, inputBytes_->data() + 16, 4);
        std::memcpy(inputSignature_, read, 4);
        // A block shorter than the header leaves a zero signature and 0 channels.
        inputChannels_ = ChannelsOf(read);
    } else if (VorlatFailed(&err, kFile, __LINE__, ReadProfileInfo(inputProfile_, inputSignature_, &inputChannels_))) {
        return err;
    }
    // Reached only after the input side succeeded; an output read failure is returned, but the
    // stored profiles stay.
    VorlatFailed(&err, kFile, __LINE__, ReadProfileInfo(outputProfile_, outputSignature_, &outputChannels_));
    return err;
}

const std::vector<uint8_t>& CVorlatFilterQRVEngine::GetInputProfileBytes() const
{
    // With no in-memory input, a static empty vector is returned, so callers always get a valid
    // reference.
    static const std::vector<uint8_t> none;
    return inputBytes_ ? *inputBytes_ : none;
}

IVorlatError* CVorlatFilterQRVEngine::SetProfiles(const _VorlatFile& input, const _VorlatFile& output)
{
    // The proof profile defaults to the output profile.
    return SetProfiles(input, output, output);
}

IVorlatError* CVorlatFilterQRVEngine::GetProfiles(_VorlatFile* input, _VorlatFile* output, _VorlatFile* proof) const
{
    if (input)
        *input = inputProfile_;
    if (output)
        *output = outputProfile_;
    if (proof)
        *proof = proofProfile_;
    return nullptr;
}

IVorlatError* CVorlatFilterQRVEngine::GetProfileInfo(bool output, char signature[4], int32_t* channels) const
{
    if (signature)
        std::memcpy(signature, output ? outputSignature_ : inputSignature_, 4);
    if (channels)
        *channels = output ? outputChannels_ : inputChannels_;
    return nullptr;
}

IVorlatError* CVorlatFilterQRVEngine::SetBitsPerComponent(bool output, int32_t bits)
{
    int32_t& stored = output ? outputBits_ : inputBits_;
    // Setting the current value again changes nothing, so the transform is not rebuilt.
    if (stored == bits)
        return nullptr;
    ++changeCounter_;
    stored = bits;
    dirty_ = true;
    return nullptr;
}

int32_t CVorlatFilterQRVEngine::GetBitsPerComponent(bool output) const { return output ? outputBits_ : inputBits_; }

IVorlatError* CVorlatFilterQRVEngine::SetProofMode(bool proof)
{
    if (proof == proofMode_)
        return nullptr;
    ++changeCounter_;
    proofMode_ = proof;
    dirty_ = true;
    return nullptr;
}

bool CVorlatFilterQRVEngine::IsProofMode() const { return proofMode_; }

IVorlatError* CVorlatFilterQRVEngine::SetRenderingIntent(int32_t intent)
{
    // Only the low 16 bits are kept and compared, so 0x10002 stores 2 and changes nothing when the
    // intent is already 2.
    const int32_t low = intent & 0xFFFF;
    if (low == intent_)
        return nullptr;
    ++changeCounter_;
    intent_ = low;
    dirty_ = true;
    return nullptr;
}

int32_t CVorlatFilterQRVEngine::GetRenderingIntent() const { return intent_; }

// The threshold is consulted only when no manager is set.
void CVorlatFilterQRVEngine::SetAutoDeleteThreshold(int32_t threshold) { autoDeleteThreshold_ = threshold; }

int32_t CVorlatFilterQRVEngine::GetAutoDeleteThreshold() const { return autoDeleteThreshold_; }

void CVorlatFilterQRVEngine::SetManager(IMgr* manager) { manager_ = manager; }

int32_t CVorlatFilterQRVEngine::GetUserCount() const { return static_cast<int32_t>(users_.size()); }

// index must lie between 0 and GetUserCount() - 1.
CVorlatFilterQRV* CVorlatFilterQRVEngine::GetUser(int32_t index) const { return users_[static_cast<size_t>(index)]; }

IVorlatError* CVorlatFilterQRVEngine::ReadProfileInfo(const _VorlatFile& profile, char signature[4], int32_t* channels)
{
    // Read whole, as the colour engine reads it: a file system that gives its
    // reads in pieces still gives the header, and a file whose reads end
    // before its size or fail is refused.
    std::vector<uint8_t> bytes;
    // errno is cleared first so that a failed read without its own errno reports EIO rather than a
    // stale value. A file over kProfileFileMaxBytes reports EFBIG.
    errno = 0;
    const port::WholeFileRead result = port::ReadWholeFile(profile.path, &bytes, kProfileFileMaxBytes);
    if (result != port::WholeFileRead::kRead) {
        const int cause = result == port::WholeFileRead::kTooLarge ? EFBIG : errno ? errno : EIO;
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromErrno, cause);
    }
    char read[4] = {0, 0, 0, 0};
    // A file shorter than a profile header has no colour space to tell.
    if (bytes.size() >= static_cast<size_t>(kHeaderBytes))
        std::memcpy(read, bytes.data() + 16, 4);
    std::memcpy(signature, read, 4);
    *channels = ChannelsOf(read);
    return nullptr;
}

// ---- Users and holders -----------------------------------------------------------

void CVorlatFilterQRVEngine::StartUse(CVorlatFilterQRV* filter) { users_.push_back(filter); }

void CVorlatFilterQRVEngine::StopUse(CVorlatFilterQRV* filter)
{
    // Only the first match is removed, so a filter that started use twice must stop twice.
    auto found = std::find(users_.begin(), users_.end(), filter);
    if (found != users_.end())
        users_.erase(found);
}

void CVorlatFilterQRVEngine::AddReferencedObjectPointer(Pointer* pointer)
{
    // The manager hears the new holder count after each addition.
    references_.push_back(pointer);
    if (manager_)
        manager_->ReferenceCountChanged(this, static_cast<int32_t>(references_.size()));
}

void CVorlatFilterQRVEngine::RemoveReferencedObjectPointer(Pointer* pointer)
{
    // Removing an unknown holder still reports the count and can still lead to deletion.
    auto found = std::find(references_.begin(), references_.end(), pointer);
    if (found != references_.end())
        references_.erase(found);
    // The count is taken before the manager call. With no manager and a threshold of 0, the engine
    // deletes itself when its last holder leaves; delete this needs the engine to have been
    // created with new.
    const int32_t remaining = static_cast<int32_t>(references_.size());
    // The manager may delete the engine: nothing of it is touched afterwards.
    if (manager_)
        manager_->ReferenceCountChanged(this, remaining);
    else if (remaining <= autoDeleteThreshold_)
        delete this;
}

// ---- The transform ------------------------------------------------------------------

IVorlatError* CVorlatFilterQRVEngine::ResetParameters(bool* wasDirty)
{
    // wasDirty tells whether this call pushed the settings; a clean engine returns at once.
    if (wasDirty)
        *wasDirty = dirty_;
    if (!dirty_)
        return nullptr;
    const KolvexQrvFunctions& qrv = KolvexQrv();
    QZCMResult result = 0;
    // The handle is created once and reused, and later calls only resend the settings.
    if (!handle_) {
        QZCMHandle handle = 0;
        result = qrv.create(&handle);
        if (result)
            return QrvFailure(__LINE__, result);
        handle_ = handle;
    }
    // An in-memory input profile takes priority over the input path.
    result = !inputBytes_ ? qrv.setInputProfile(handle_, inputProfile_.path)
                          : qrv.setInputProfileBytes(handle_, inputBytes_->data(),
                                                     static_cast<uint32_t>(inputBytes_->size()));
    if (result != 0)
        return QrvFailure(__LINE__, result);
    if ((result = qrv.setOutputProfile(handle_, outputProfile_.path)) != 0)
        return QrvFailure(__LINE__, result);
    if ((result = qrv.setInputBitSize(handle_, inputBits_)) != 0)
        return QrvFailure(__LINE__, result);
    if ((result = qrv.setOutputBitSize(handle_, outputBits_)) != 0)
        return QrvFailure(__LINE__, result);
    if ((result = qrv.setIntent(handle_, intent_)) != 0)
        return QrvFailure(__LINE__, result);
    if ((result = qrv.setProofMode(handle_, proofMode_ ? 1 : 0)) != 0)
        return QrvFailure(__LINE__, result);
    // dirty_ clears only after every setting is accepted, so a failure leaves it set and the next
    // call resends all of them.
    dirty_ = false;
    return nullptr;
}

IVorlatError* CVorlatFilterQRVEngine::KeepTables(TableSetup& side, const uint16_t* const* tables, int32_t bits,
                                                 int32_t valueBits, bool merge, int32_t channels, int32_t failure)
{
    // The side's fields are written before its tables are copied, so a failed copy leaves the new
    // sizes with fewer tables.
    side.channels = channels;
    side.merge = merge;
    side.bits = bits;
    side.valueBits = valueBits;
    for (int32_t i = 0; i < 4; ++i) {
        std::vector<uint16_t>().swap(side.tables[i]);
        // A table is kept only when it is given, bits lies in 1 to 16 and its index is at most
        // channels; with 1 channel, indexes 0 and 1 are kept and 2 and 3 are dropped. Each copy
        // takes 2^bits entries, so the caller's tables must be that long.
        if (!tables || !tables[i] || bits <= 0 || bits > 16 || i > channels)
            continue;
        try {
            side.tables[i].assign(tables[i], tables[i] + (size_t{1} << bits));
        } catch (const std::bad_alloc&) {
            return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, failure);
        }
    }
    return nullptr;
}

IVorlatError* CVorlatFilterQRVEngine::SetupProcess(CVorlatFilterQRV* filter, int32_t generation, bool inMerge,
                                                   const uint16_t* const* inTables, int32_t inBits,
                                                   int32_t inValueBits, bool outMerge,
                                                   const uint16_t* const* outTables, int32_t outBits,
                                                   int32_t outValueBits)
{
    IVorlatError* err = nullptr;
    // The last filter and generation are recorded before any step runs, so they change even when
    // setup fails.
    lastFilter_ = filter;
    lastGeneration_ = generation;
    // The settings are pushed first so that handle_ exists before the tables are installed.
    if (VorlatFailed(&err, kFile, __LINE__, ResetParameters(nullptr)) ||
        VorlatFailed(&err, kFile, __LINE__,
                     KeepTables(input_, inTables, inBits, inValueBits, inMerge, inputChannels_, kVorlatErrAllocation)) ||
        VorlatFailed(&err, kFile, __LINE__,
                     KeepTables(output_, outTables, outBits, outValueBits, outMerge, outputChannels_, 561)))
        return err;
    static const uint16_t* const kNone[4] = {nullptr, nullptr, nullptr, nullptr};
    // A null table array is sent as four null tables.
    const uint16_t* const* in = inTables ? inTables : kNone;
    const uint16_t* const* out = outTables ? outTables : kNone;
    const KolvexQrvFunctions& qrv = KolvexQrv();
    // merge picks the engine's merge call instead of its set call, with the same table arguments.
    QZCMResult result = (inMerge ? qrv.mergeInputLut : qrv.setInputLut)(handle_, inBits, inValueBits, 15, in[0], in[1],
                                                                        in[2], in[3]);
    if (result)
        return QrvFailure(__LINE__, result);
    result = (outMerge ? qrv.mergeOutputLut : qrv.setOutputLut)(handle_, outBits, outValueBits, 15, out[0], out[1],
                                                                out[2], out[3]);
    if (result)
        return QrvFailure(__LINE__, result);
    return nullptr;
}

IVorlatError* CVorlatFilterQRVEngine::GetProcessSetup(CVorlatFilterQRV** filter, int32_t* generation, bool* inMerge,
                                                      const uint16_t** inTables, int32_t* inBits,
                                                      int32_t* inValueBits, bool* outMerge,
                                                      const uint16_t** outTables, int32_t* outBits,
                                                      int32_t* outValueBits) const
{
    if (filter)
        *filter = lastFilter_;
    if (generation)
        *generation = lastGeneration_;
    if (inMerge)
        *inMerge = input_.merge;
    if (inBits)
        *inBits = input_.bits;
    if (inValueBits)
        *inValueBits = input_.valueBits;
    if (outMerge)
        *outMerge = output_.merge;
    if (outBits)
        *outBits = output_.bits;
    if (outValueBits)
        *outValueBits = output_.valueBits;
    // Each table array must have four slots. The pointers refer into the kept copies and stay
    // valid until the next SetupProcess replaces them; tables that were not kept give null.
    for (int32_t i = 0; i < 4; ++i) {
        if (inTables)
            inTables[i] = input_.tables[i].empty() ? nullptr : input_.tables[i].data();
        if (outTables)
            outTables[i] = output_.tables[i].empty() ? nullptr : output_.tables[i].data();
    }
    return nullptr;
}

IVorlatError* CVorlatFilterQRVEngine::Process(const void* source, void* destination, int32_t width, int32_t height,
                                              int32_t sourceRowBytes, int32_t destinationRowBytes)
{
    // Uses handle_ as the last setup left it, so ResetParameters or SetupProcess must have created
    // it first.
    const QZCMResult result =
        KolvexQrv().processInterleaved(handle_, width, height, source, destination, sourceRowBytes, destinationRowBytes);
    return result ? QrvFailure(__LINE__, result) : nullptr;
}
