/*
 * Builds and reads grid lookup tables with one, three or four inputs. A work table's FillTable
 * visits every node with the last input axis changing fastest, asks a node callback for that
 * node's outputs, and stores them as 16-bit words, NodeWords words per node. The template base
 * first builds a 65536-entry index of {cell, fraction} pairs, so that TMultiLut::Interpolate finds
 * cells by lookup and blends them with truncating integer lerps. CMultiLutInit instead holds a
 * profile's own table, loaded from 8- or 16-bit data, optionally rewritten from Lch to Lab, and
 * evaluated in double precision. NewPortableLut picks the TMultiLut instantiation that matches a
 * pair of channel counts.
 */
#include "QRV/multi_lut.h"

#include <cmath>
#include <new>

#include "QRV/numeric.h"

namespace qrv {

// All counts are zero, so FillTable returns 2 until real counts are set; CMultiLutInit sets its
// counts in Size.
CMultiLutBase::CMultiLutBase() : CMultiLutBase(0, 0, 0) {}

CMultiLutBase::CMultiLutBase(uint32_t grid, uint32_t inputs, uint32_t outputs)
    : table_(MakeCountedBuffer()), grid_(grid), inputs_(inputs), outputs_(outputs)
{
}

CMultiLutBase::~CMultiLutBase()
{
    CbFree(table_);
}

void* CMultiLutBase::LockTable()
{
    if (!table_.data)
        return nullptr;
    ++table_.lockCount;
    return table_.data;
}

int32_t CMultiLutBase::UnlockTable()
{
    return CbUnlock(table_);
}

// The base table has no interpolation of its own, and CellsOfBytes reports that it has no byte
// form.
void CMultiLutBase::Interpolate(const uint16_t*, uint16_t*, uint32_t) {}

bool CMultiLutBase::CellsOfBytes(const uint16_t*, SampleCells&)
{
    return false;
}

void CMultiLutBase::InterpolateBytes(const SampleCells&, const uint8_t*, uint16_t*, uint32_t) {}

uint16_t StoreNodeValue(double x)
{
    // Worked values: x = 0.5 gives 32767.5, which rounds to 32768; x = 1.0 gives 57343.
    double v = x * 49151.0 + 8192.0;
    // This test also catches NaN, which fails the comparison and stores 0.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return TruncSat<uint16_t>(v + 0.5);
}

int CMultiLutWorkBase::FillTable(LutNodeCallback routine, void* user)
{
    // Three outputs take four words, with the fourth zeroed. For grid 32, 3 inputs and 3 outputs,
    // n = 4 * 32768 = 131072, and n / grid = 4096 adds one more axis-0 slab.
    const uint32_t words = NodeWords();
    uint64_t n = words;
    for (uint32_t k = 0; k < inputs_; ++k)
        n *= grid_;
    // The spare nodes past the last one keep the upper-neighbour reads of the
    // top edge (whose weights are 0) inside the block.
    if (grid_ < 2 || inputs_ < 1 || inputs_ > 4 || outputs_ < 1 || outputs_ > 4 ||
        CbSetLength(table_, n + n / grid_, sizeof(uint16_t), 8) != 0) {
        // On failure the block is freed, so Nodes() is null afterwards.
        CbFree(table_);
        return 2;
    }
    uint16_t* node = static_cast<uint16_t*>(CbLock(table_));
    uint32_t index[4] = {0, 0, 0, 0};
    double coords[4] = {0.0, 0.0, 0.0, 0.0};
    double outs[4];
    // For grid 32 the step is 1/31, so index 31 lands on 1.0.
    const double step = 1.0 / (grid_ - 1);
    for (;;) {
        // Outputs the routine leaves unset are stored as StoreNodeValue(0), which is 8192.
        outs[0] = outs[1] = outs[2] = outs[3] = 0.0;
        routine(user, coords, outs);
        for (uint32_t j = 0; j < outputs_; ++j)
            node[j] = StoreNodeValue(outs[j]);
        for (uint32_t j = outputs_; j < words; ++j)
            node[j] = 0;
        node += words;
        // The indices act as an odometer. Axis k is incremented, and if it wraps it is reset and
        // the carry moves to k - 1. Only a wrap of axis 0 drives k below 0, after grid^inputs
        // nodes have been written.
        int k = static_cast<int>(inputs_) - 1;
        for (; k >= 0; --k) {
            if (++index[k] < grid_) {
                // Each coordinate is recomputed from its index rather than summed step by step.
                coords[k] = index[k] * step;
                break;
            }
            index[k] = 0;
            coords[k] = 0.0;
        }
        if (k < 0)
            break;
    }
    // CbUnlock is called directly, not the virtual UnlockTable, so a subclass's index counts are
    // left alone.
    CbUnlock(table_);
    return 0;
}

CMultiLutTemplateBase::CMultiLutTemplateBase(uint32_t grid, uint32_t inputs, uint32_t outputs)
    : CMultiLutWorkBase(grid, inputs, outputs), index_(MakeCountedBuffer())
{
}

CMultiLutTemplateBase::~CMultiLutTemplateBase()
{
    CbFree(index_);
}

void* CMultiLutTemplateBase::LockTable()
{
    // The index count is raised only when the index has data, matching how the base treats the
    // table.
    if (index_.data)
        ++index_.lockCount;
    return CMultiLutBase::LockTable();
}

int32_t CMultiLutTemplateBase::UnlockTable()
{
    CbUnlock(index_);
    return CMultiLutBase::UnlockTable();
}

int CMultiLutTemplateBase::FillTable(LutNodeCallback routine, void* user)
{
    // 0x20000 words hold 65536 pairs, one per 16-bit input value. If this fails, the node table is
    // emptied, so the result matches FillTable's 2.
    if (CbSetLength(index_, 0x20000, sizeof(uint16_t), 1) != 0) {
        CbFree(table_);
        return 2;
    }
    uint16_t* entry = CbAs<uint16_t>(index_);
    // For grid 32 and v = 32768, x is about 15.5, which gives cell 15 and a fraction of about
    // 16391.
    const double scale = (grid_ - 1) * kInv65535;
    for (int v = 65535; v >= 0; --v) {
        double x = scale * v;
        const uint16_t cell = TruncSat<uint16_t>(x);
        entry[2 * v] = cell;
        // The fraction is in units of 1/32768, so it runs from 0 to 32767.
        entry[2 * v + 1] = TruncSat<uint16_t>((x - cell) * 32768.0);
    }
    return CMultiLutWorkBase::FillTable(routine, user);
}

template <uint32_t G, uint32_t I, uint32_t O>
void TMultiLut<G, I, O>::Interpolate(const uint16_t* in, uint16_t* out, uint32_t count)
{
    // Out advances by W words per pixel; words at positions O and above are not written.
    constexpr uint32_t W = O / 3 * 3 + 1;
    const uint16_t* nodes = this->Nodes();
    const uint16_t* idx = this->IndexTable();
    for (uint32_t p = 0; p < count; ++p, in += I, out += W) {
        if constexpr (I == 1) {
            // The upper neighbour sits W words on and is read only when f is not 0, which is the
            // case at the top node.
            const uint16_t* c = nodes + idx[2 * in[0]] * W;
            int32_t f = idx[2 * in[0] + 1];
            for (uint32_t j = 0; j < O; ++j) {
                int32_t a = c[j];
                if (f != 0)
                    a = LerpTruncating(a, c[W + j], f);
                out[j] = static_cast<uint16_t>(a);
            }
        } else if constexpr (I == 3) {
            // The strides follow FillTable's node order, with axis 0 slowest. For W = 4: A0 =
            // 4096, A1 = 128, A2 = 4.
            constexpr uint32_t A0 = W * G * G, A1 = W * G, A2 = W;
            const uint16_t* c = nodes + idx[2 * in[0]] * A0 + idx[2 * in[1]] * A1 + idx[2 * in[2]] * A2;
            int32_t f0 = idx[2 * in[0] + 1], f1 = idx[2 * in[1] + 1], f2 = idx[2 * in[2] + 1];
            for (uint32_t j = 0; j < O; ++j) {
                int32_t c00 = c[j], c01 = c[A2 + j], c10 = c[A1 + j], c11 = c[A1 + A2 + j];
                // Only axis 0 skips its upper reads when its fraction is 0. The upper reads of
                // axes 1 and 2 at the top edge carry weight 0 and stay inside the block.
                if (f0 != 0) {
                    c00 = LerpTruncating(c00, c[A0 + j], f0);
                    c01 = LerpTruncating(c01, c[A0 + A2 + j], f0);
                    c10 = LerpTruncating(c10, c[A0 + A1 + j], f0);
                    c11 = LerpTruncating(c11, c[A0 + A1 + A2 + j], f0);
                }
                // Truncation depends on order. For a = 100, b = 103, f = 16384, the result is 100
                // + 49152 / 32768 = 101. With a and b swapped it is 103 - 1 = 102.
                int32_t t = LerpTruncating(c00, c10, f1);
                int32_t u = LerpTruncating(c01, c11, f1);
                out[j] = static_cast<uint16_t>(LerpTruncating(t, u, f2));
            }
        } else {
            // For G = 16 and W = 4: A0 = 16384, A1 = 1024, A2 = 64, A3 = 4.
            constexpr uint32_t A0 = W * G * G * G, A1 = W * G * G, A2 = W * G, A3 = W;
            const uint16_t* base = nodes + idx[2 * in[0]] * A0 + idx[2 * in[1]] * A1 + idx[2 * in[2]] * A2 +
                                   idx[2 * in[3]] * A3;
            int32_t f0 = idx[2 * in[0] + 1], f1 = idx[2 * in[1] + 1], f2 = idx[2 * in[2] + 1],
                    f3 = idx[2 * in[3] + 1];
            for (uint32_t j = 0; j < O; ++j) {
                // v[b1 b2 b3]: the corner with offsets b1, b2, b3 on axes 1..3.
                int32_t v[8];
                for (uint32_t m = 0; m < 8; ++m) {
                    uint32_t off = ((m >> 2) & 1) * A1 + ((m >> 1) & 1) * A2 + (m & 1) * A3;
                    v[m] = base[off + j];
                    if (f0 != 0)
                        v[m] = LerpTruncating(v[m], base[A0 + off + j], f0);
                }
                // Axis 1 folds each corner m with m + 4, axis 2 folds m with m + 2, and axis 3
                // folds corner 0 with corner 1.
                for (uint32_t m = 0; m < 4; ++m)
                    v[m] = LerpTruncating(v[m], v[m + 4], f1);
                for (uint32_t m = 0; m < 2; ++m)
                    v[m] = LerpTruncating(v[m], v[m + 2], f2);
                out[j] = static_cast<uint16_t>(LerpTruncating(v[0], v[1], f3));
            }
        }
    }
}

// The grid of each instantiation agrees with GridForInputs for its input count.
template class TMultiLut<256, 1, 1>;
template class TMultiLut<256, 1, 3>;
template class TMultiLut<256, 1, 4>;
template class TMultiLut<32, 3, 1>;
template class TMultiLut<32, 3, 3>;
template class TMultiLut<32, 3, 4>;
template class TMultiLut<16, 4, 1>;
template class TMultiLut<16, 4, 3>;
template class TMultiLut<16, 4, 4>;

uint32_t GridForInputs(uint32_t inputs)
{
    // Any other count, including 0 or 2, gets 16.
    return inputs == 1 ? 256 : inputs == 3 ? 32 : 16;
}

CMultiLutWorkBase* NewPortableLut(uint32_t inputs, uint32_t outputs)
{
    // A lambda with template parameters, invoked through operator() with explicit arguments.
    auto make = [&]<uint32_t G, uint32_t I>() -> CMultiLutWorkBase* {
        switch (outputs) {
        // With nothrow, a failed allocation returns null instead of throwing.
        case 1: return new (std::nothrow) TMultiLut<G, I, 1>;
        case 3: return new (std::nothrow) TMultiLut<G, I, 3>;
        case 4: return new (std::nothrow) TMultiLut<G, I, 4>;
        default: return nullptr;
        }
    };
    switch (inputs) {
    case 1: return make.template operator()<256, 1>();
    case 3: return make.template operator()<32, 3>();
    case 4: return make.template operator()<16, 4>();
    default: return nullptr;
    }
}

int CMultiLutInit::Size(uint32_t grid, uint32_t inputs, uint32_t outputs, uint64_t& n)
{
    grid_ = grid;
    inputs_ = inputs;
    outputs_ = outputs;
    // Nodes here are exactly outputs wide, with no padding word. Example: grid 17, 3 inputs, 3
    // outputs gives strides {867, 51, 3} and n = 14739.
    n = outputs;
    for (uint32_t k = 0; k < inputs; ++k)
        n *= grid;
    uint32_t stride = outputs;
    for (int k = static_cast<int>(inputs) - 1; k >= 0; --k) {
        strides_[k] = stride;
        stride *= grid;
    }
    // The counts are recorded before this check. After a failure Evaluate still knows outputs_ and
    // writes that many zeros.
    if (grid < 2 || inputs < 1 || inputs > 4 || CbSetLength(table_, n + n / grid, sizeof(uint16_t), 1) != 0) {
        CbFree(table_);
        return 2;
    }
    return 0;
}

int CMultiLutInit::LoadTable16(uint32_t grid, uint32_t inputs, uint32_t outputs, const uint16_t* source)
{
    uint64_t n;
    if (Size(grid, inputs, outputs, n) != 0)
        return 2;
    uint16_t* t = CbAs<uint16_t>(table_);
    // The source must hold at least n values.
    for (uint64_t i = 0; i < n; ++i)
        t[i] = source[i];
    return 0;
}

int CMultiLutInit::LoadTable8(uint32_t grid, uint32_t inputs, uint32_t outputs, const uint8_t* source,
                              bool pcsTo)
{
    uint64_t n;
    if (Size(grid, inputs, outputs, n) != 0)
        return 2;
    // A PCS table of three outputs is in the legacy encoding, where byte 255
    // stands for 65280.
    const uint16_t factor = outputs == 3 && pcsTo ? 256 : 257;
    uint16_t* t = CbAs<uint16_t>(table_);
    for (uint64_t i = 0; i < n; ++i)
        t[i] = static_cast<uint16_t>(source[i] * factor);
    return 0;
}

void CMultiLutInit::ConvertLchToLab()
{
    if (outputs_ != 3 || !CbHasData(table_))
        return;
    uint64_t nodes = 1;
    for (uint32_t k = 0; k < inputs_; ++k)
        nodes *= grid_;
    uint16_t* t = CbAs<uint16_t>(table_);
    const double pi = 3.14159265358979323846;
    // Nodes are visited from the last to the first. Each node's three words are rewritten in
    // place, independently of the other nodes.
    for (uint64_t i = nodes; i-- > 0;) {
        uint16_t* w = t + i * 3;
        // A stored 65280 gives l = 100, which the clamp below stores as 65535.
        double l = w[0] * 0.0015318627450980394;
        double c = w[1] / 256.0;
        double h = w[2] * 2.0 * pi / 65536.0;
        // Adding pi before fmod and subtracting it after maps the angle into [-pi, pi). For
        // example, w[2] = 16384 gives pi / 2, so a = 0 and b = c.
        double angle = std::fmod(h + pi, 2.0 * pi) - pi;
        double a = c * std::cos(angle);
        double b = c * std::sin(angle);
        double el = !(l > 0.0) ? 0.0 : l >= 100.0 ? 65535.0 : l * 652.8;
        // a = 0 encodes as 32768; a of -128 or less gives 0, and a of 128 or more gives 65535.
        double ea = !(a > -128.0) ? 0.0 : a >= 128.0 ? 65535.0 : (a + 128.0) * 256.0;
        double eb = !(b > -128.0) ? 0.0 : b >= 128.0 ? 65535.0 : (b + 128.0) * 256.0;
        w[0] = TruncSat<uint16_t>(el + 0.5);
        w[1] = TruncSat<uint16_t>(ea + 0.5);
        w[2] = TruncSat<uint16_t>(eb + 0.5);
    }
}

namespace {

// Multilinear interpolation of a profile's table; Inputs and Outputs the
// table's counts where the caller knows them (the loops then unroll), 0 for
// the counts passed.
template <uint32_t Inputs, uint32_t Outputs>
void InterpolateNodes(const uint16_t* t, uint32_t grid, uint32_t inputCount, uint32_t outputCount,
                      const uint32_t* strides, const double* in, double* out)
{
    // Zero template arguments mean the counts passed at run time are used.
    const uint32_t inputs = Inputs ? Inputs : inputCount;
    const uint32_t outputs = Outputs ? Outputs : outputCount;
    uint32_t cell[4];
    double frac[4];
    for (uint32_t k = 0; k < inputs; ++k) {
        double v = in[k];
        // NaN also lands here.
        if (!(v > 0.0)) {
            cell[k] = 0;
            frac[k] = 0.0;
        } else if (v >= 65535.0) {
            cell[k] = grid - 1;
            frac[k] = 0.0;
        } else {
            // For grid 17 and v = 32768, x is about 8.0001, which gives cell 8.
            double x = v * (grid - 1) * kInv65535;
            cell[k] = TruncSat<uint32_t>(x);
            frac[k] = x - cell[k];
            // Rounding may land on the last node; there is nothing above it.
            if (cell[k] >= grid - 1) {
                cell[k] = grid - 1;
                frac[k] = 0.0;
            }
        }
    }
    uint64_t base = 0;
    for (uint32_t k = 0; k < inputs; ++k)
        base += static_cast<uint64_t>(cell[k]) * strides[k];
    // Four inputs give 16 corners, which is the size of these arrays; Size rejects more than four
    // inputs.
    const uint32_t corners = 1u << inputs;
    // Corner m: the one whose offset on axis k is bit k of m. An upper
    // neighbour is read only when its axis has a fraction. The same corners
    // serve every output.
    uint64_t off[16];
    bool read[16];
    for (uint32_t m = 0; m < corners; ++m) {
        off[m] = base;
        read[m] = true;
        for (uint32_t k = 0; k < inputs; ++k) {
            if (m >> k & 1) {
                // An unread corner is never used, because the fold along its zero-fraction axis is
                // skipped.
                if (frac[k] == 0.0)
                    read[m] = false;
                off[m] += strides[k];
            }
        }
    }
    for (uint32_t j = 0; j < outputs; ++j) {
        double v[16];
        for (uint32_t m = 0; m < corners; ++m)
            v[m] = read[m] ? t[off[m] + j] : 0.0;
        // Axis k folds corner m | 1 << k into m when bit k and all lower bits of m are 0. With two
        // inputs, axis 0 folds 1 into 0 and 3 into 2, then axis 1 folds 2 into 0.
        for (uint32_t k = 0; k < inputs; ++k) {
            if (frac[k] == 0.0)
                continue;
            for (uint32_t m = 0; m < corners; ++m)
                if ((m >> k & 1) == 0 && (m & ((1u << k) - 1)) == 0)
                    v[m] = v[m] + frac[k] * (v[m | 1u << k] - v[m]);
        }
        // The result stays in the 0 .. 65535 scale and is not rounded.
        out[j] = v[0];
    }
}

}  // namespace

void CMultiLutInit::Evaluate(const double* in, double* out) const
{
    // The table is null when nothing was loaded or when Size failed.
    const uint16_t* t = CbAs<uint16_t>(table_);
    if (!t) {
        for (uint32_t j = 0; j < outputs_; ++j)
            out[j] = 0.0;
        return;
    }
    // Three in, three out: the tables of RGB and Lab profiles, a transform's every node.
    const auto interpolate = inputs_ == 3 && outputs_ == 3 ? InterpolateNodes<3, 3> : InterpolateNodes<0, 0>;
    interpolate(t, grid_, inputs_, outputs_, strides_, in, out);
}

}  // namespace qrv
