// Helpers of the JPEG tests: pipeline images from and to pixel buffers,
// memory streams over byte vectors, decoding and encoding in one call, and a
// file taken apart into its marker segments.
#pragma once

#include "fileio/tests/scratch_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlat/VorlatImage.h"
#include "Vorlat/VorlatManager.h"
#include "fileio/VorlatStream.h"
#include "fileio/jpeg_decoder.h"
#include "fileio/jpeg_encoder.h"

namespace jpeg_test {

// The deepest value of a chain (its first cause), destroying the chain; 0 for success.
inline int32_t Cause(IVorlatError* err)
{
    // A null pointer is how these calls report success, so nothing is read or destroyed in that
    // case.
    if (!err)
        return 0;
    // The value is read before Destroy, because err must not be touched once it is destroyed.
    const int32_t value = err->GetDeepestValue();
    err->Destroy();
    return value;
}

// An interleaved 8-bit image, stored row after row with the channels of each pixel side by side,
// so data holds width * height * channels bytes.
struct Pixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 1;  // 1 grey, 3 RGB
    std::vector<uint8_t> data;

    // The index is (y * width + x) * channels + c. With width 4 and three channels, pixel (1, 2)
    // channel 2 is byte (8 + 1) * 3 + 2 = 29. The row term is widened to size_t before
    // multiplying, and no bounds are checked.
    uint8_t& At(int32_t x, int32_t y, int32_t c = 0) { return data[(static_cast<size_t>(y) * width + x) * channels + c]; }
    uint8_t At(int32_t x, int32_t y, int32_t c = 0) const
    {
        return data[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

// A smooth photographic-like test picture with some noise, grey or colour;
// lumaNoise puts the same noise into every channel of a pixel.
inline Pixels MakePicture(int32_t width, int32_t height, int32_t channels, uint32_t seed = 1, int32_t noise = 12,
                          bool lumaNoise = false)
{
    // Every byte is zero until the loops below fill it, and the brace order follows the fields
    // width, height, channels, data.
    Pixels p{width, height, channels, std::vector<uint8_t>(static_cast<size_t>(width) * height * channels)};
    // The seed is scrambled once before the generator runs, and seed 0 starts at state 1.
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                // With lumaNoise the generator steps only at channel 0, so every channel of a
                // pixel gets the same noise. Otherwise it steps once per byte.
                if (c == 0 || !lumaNoise)
                    state = state * 1664525u + 1013904223u;
                // A product of sines and cosines shifted per channel, plus a faster diagonal
                // ripple, all around 128. Its span can pass 0..255, and the store below clamps it.
                const double base = 128 + 90 * std::sin(x * 0.07 + c * 1.3) * std::cos(y * 0.05 - c * 0.7) +
                                    20 * std::sin((x + y) * 0.31);
                // The top byte of the state (0..255) modulo 2 * noise + 1, minus noise, gives a
                // value in -noise..noise. With noise 12 that is 0..24 minus 12. A noise of 0
                // ignores the generator.
                const int32_t n = noise ? static_cast<int32_t>(state >> 24) % (2 * noise + 1) - noise : 0;
                const int32_t v = static_cast<int32_t>(base) + n;
                p.At(x, y, c) = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
    return p;
}

// Detail in the luminance and a slowly varying colour cast, as in most photographs.
inline Pixels MakePhoto(int32_t width, int32_t height, int32_t channels, uint32_t seed = 1, int32_t noise = 3)
{
    Pixels p{width, height, channels, std::vector<uint8_t>(static_cast<size_t>(width) * height * channels)};
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // One generator step per pixel, so in MakePhoto every channel of a pixel shares its
            // noise.
            state = state * 1664525u + 1013904223u;
            const int32_t n = noise ? static_cast<int32_t>(state >> 24) % (2 * noise + 1) - noise : 0;
            const double luma = 120 + 60 * std::sin(x * 0.09) * std::cos(y * 0.07) + 25 * std::sin((x + y) * 0.35) + n;
            // Red and blue get a cast and green gets none. A grey image ignores the cast entirely.
            const double cast[3] = {30 * std::sin(x * 0.01), 0, 30 * std::cos(y * 0.013)};
            for (int32_t c = 0; c < channels; ++c) {
                const int32_t v = static_cast<int32_t>(luma + (channels == 3 ? cast[c] : 0));
                p.At(x, y, c) = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    return p;
}

// Owns one manager, made in the constructor over a scratch page file. Images from NewImage and
// ImageOf come from it, and the caller must Destroy them while the Pipeline still exists.
class Pipeline {
public:
    Pipeline()
    {
        _VorlatFile file = {};
        const std::string path = fileio_test::ScratchPageFile("jpeg_pages");
        // At most size - 1 bytes are copied, so the zero-initialised struct keeps a terminator
        // even for a long path.
        std::strncpy(file.path, path.c_str(), sizeof(file.path) - 1);
        EXPECT_EQ(0, Cause(IVorlatManager::CreateManager(&manager_, file, 512 << 20, 65536, 0)));
    }
    ~Pipeline()
    {
        // manager_ stays null when creation failed, so there is nothing to destroy then.
        if (manager_)
            manager_->Destroy();
    }

    IVorlatManager* Manager() const { return manager_; }

    IVorlatImage* NewImage()
    {
        IVorlatImage* image = nullptr;
        EXPECT_EQ(0, Cause(manager_->CreateImage(&image, 0)));
        return image;
    }

    IVorlatImage* ImageOf(const Pixels& p)
    {
        IVorlatImage* image = NewImage();
        // A one-channel image gets colour space 2 and any other gets 32. PixelsOf maps back the
        // same way, where only 2 means one channel.
        EXPECT_EQ(0, Cause(image->SetColorSpace(p.channels == 1 ? 2 : 32)));
        EXPECT_EQ(0, Cause(image->SetSize(p.width, p.height)));
        const RECT rect = {0, 0, p.width, p.height};
        // The row stride is width * channels bytes, matching how Pixels is packed. const_cast is
        // there only because SetData takes a non-const pointer.
        EXPECT_EQ(0, Cause(image->SetData(const_cast<uint8_t*>(p.data.data()), p.width * p.channels, rect)));
        return image;
    }

    static Pixels PixelsOf(IVorlatImage* image)
    {
        Pixels p;
        int32_t space = 0;
        EXPECT_EQ(0, Cause(image->GetSize(&p.width, &p.height)));
        EXPECT_EQ(0, Cause(image->GetColorSpace(&space)));
        p.channels = space == 2 ? 1 : 3;
        // The buffer is zero-filled first, and GetData is skipped for a zero-sized image, so an
        // empty image still gives an empty Pixels.
        p.data.assign(static_cast<size_t>(p.width) * p.height * p.channels, 0);
        if (p.width > 0 && p.height > 0) {
            const RECT rect = {0, 0, p.width, p.height};
            EXPECT_EQ(0, Cause(image->GetData(p.data.data(), p.width * p.channels, rect)));
        }
        return p;
    }

private:
    IVorlatManager* manager_ = nullptr;
};

// A memory stream over its own copy of some bytes (or an empty buffer for writing).
class Memory {
public:
    // The stream is pointed at the storage of bytes_, which is never resized afterwards, so the
    // pointer given to SetMemory stays valid. With read false, the buffer is the room a writer can
    // fill, and its size is a hard cap.
    explicit Memory(std::vector<uint8_t> bytes, bool read = true) : bytes_(std::move(bytes))
    {
        EXPECT_EQ(0, Cause(IVorlatMemoryStream::CreateMemoryStream(&stream_)));
        stream_->SetMemory(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
        EXPECT_EQ(0, Cause(stream_->OpenStream(read)));
    }
    ~Memory()
    {
        stream_->CloseStream();
        stream_->Destroy();
    }
    IVorlatStream* get() const { return stream_; }
    // The stream position is taken as the count of bytes written, and that prefix of bytes_ is
    // returned. So Written sees what the stream put into bytes_.
    std::vector<uint8_t> Written() const
    {
        int32_t at = 0;
        EXPECT_EQ(0, Cause(stream_->Tell(&at)));
        return std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + at);
    }

private:
    std::vector<uint8_t> bytes_;
    IVorlatMemoryStream* stream_ = nullptr;
};

// error is the deepest cause of the first failing call (0 on success), and steps counts the
// Execute calls made.
struct Decoded {
    int32_t error = 0;
    Pixels pixels;
    int32_t steps = 0;
};

// Parses and decodes a whole file at a scale through Execute.
inline Decoded Decode(Pipeline& pipeline, const std::vector<uint8_t>& file, int32_t scale = 1)
{
    Decoded result;
    // The stream, decoder and image live only for this call. The pixels are copied out before the
    // image is destroyed.
    Memory in(file);
    quarnite::CJpegDecoder decoder(in.get());
    IVorlatImage* image = pipeline.NewImage();
    result.error = Cause(decoder.BeginDecode(image, scale));
    // The cap of 100000 steps ends the loop for a decoder that never finishes. In that case error
    // stays 0 and the pixels are read even though IsFinished is false.
    while (!result.error && !decoder.IsFinished() && result.steps < 100000) {
        result.error = Cause(decoder.Execute());
        ++result.steps;
    }
    if (!result.error)
        result.pixels = Pipeline::PixelsOf(image);
    image->Destroy();
    return result;
}

inline std::vector<uint8_t> Encode(Pipeline& pipeline, const Pixels& pixels, int32_t level, int32_t* error = nullptr)
{
    // The output buffer is four times the raw pixel bytes plus 4096. A 40 x 30 colour picture
    // (3600 bytes) gets 18496 bytes.
    const size_t room = pixels.data.size() * 4 + 4096;
    Memory out(std::vector<uint8_t>(room, 0), false);
    IVorlatImage* image = pipeline.ImageOf(pixels);
    quarnite::CJpegEncoder encoder(out.get());
    // SOI is written on its own before Begin, and each later call runs only while no failure has
    // been recorded.
    int32_t failure = Cause(encoder.WriteStartOfImage());
    if (!failure)
        failure = Cause(encoder.Begin(image, level));
    while (!failure && !encoder.IsFinished())
        failure = Cause(encoder.Execute());
    image->Destroy();
    if (error)
        *error = failure;
    return failure ? std::vector<uint8_t>() : out.Written();
}

inline double Psnr(const Pixels& a, const Pixels& b)
{
    // Sizes that differ, or empty inputs, give 0, below any real score.
    if (a.data.size() != b.data.size() || a.data.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.data.size(); ++i) {
        const double d = static_cast<double>(a.data[i]) - b.data[i];
        sum += d * d;
    }
    // Identical inputs would divide by zero, so they get the fixed score 99.
    if (sum == 0)
        return 99;
    // sum / size is the mean squared error. If every byte differs by exactly 1, the result is 10 *
    // log10(65025), about 48.1.
    return 10 * std::log10(255.0 * 255.0 * a.data.size() / sum);
}

inline int32_t MaxDifference(const Pixels& a, const Pixels& b)
{
    // A size mismatch starts at 256, above any possible byte difference, so it can never pass as
    // equal. Only the common prefix is compared.
    int32_t most = a.data.size() == b.data.size() ? 0 : 256;
    for (size_t i = 0; i < a.data.size() && i < b.data.size(); ++i)
        most = std::max(most, std::abs(static_cast<int32_t>(a.data[i]) - b.data[i]));
    return most;
}

// A file as its marker segments (marker, then the bytes after the length), and the scan data.
struct Segments {
    // Each entry is a marker and its body without the two length bytes. SOI itself is not listed.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> list;
    std::vector<uint8_t> scan;  // everything after the SOS segment

    explicit Segments(const std::vector<uint8_t>& file)
    {
        // Parsing starts past SOI and takes segments to follow one another directly, with no fill
        // bytes between them.
        size_t at = 2;
        while (at + 4 <= file.size()) {
            const uint32_t marker = file[at] << 8 | file[at + 1];
            // The length field counts its own two bytes, so the body runs from at + 4 to at + 2 +
            // length. A length of 16 gives 14 body bytes.
            const size_t length = file[at + 2] << 8 | file[at + 3];
            list.push_back({marker, std::vector<uint8_t>(file.begin() + at + 4, file.begin() + at + 2 + length)});
            at += 2 + length;
            // Parsing stops after SOS, so scan holds the coded data, every later marker and EOI.
            if (marker == 0xFFDA)
                break;
        }
        scan.assign(file.begin() + at, file.end());
    }
    // Writes SOI, then each segment with a length of body size + 2, then scan. An unchanged parse
    // builds back the same bytes.
    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out = {0xFF, 0xD8};
        for (const auto& [marker, body] : list) {
            out.push_back(static_cast<uint8_t>(marker >> 8));
            out.push_back(static_cast<uint8_t>(marker));
            out.push_back(static_cast<uint8_t>((body.size() + 2) >> 8));
            out.push_back(static_cast<uint8_t>(body.size() + 2));
            out.insert(out.end(), body.begin(), body.end());
        }
        out.insert(out.end(), scan.begin(), scan.end());
        return out;
    }
    std::vector<uint8_t>& Body(uint32_t marker)
    {
        for (auto& entry : list)
            if (entry.first == marker)
                return entry.second;
        // Any missing marker yields the same static vector, shared by all calls, and whatever is
        // written into it stays there.
        static std::vector<uint8_t> none;
        return none;
    }
    size_t Index(uint32_t marker) const
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].first == marker)
                return i;
        // A missing marker gives list.size(), which Insert accepts as the end of the list.
        return list.size();
    }
    // The new segment goes in front of the one now at index.
    void Insert(size_t index, uint32_t marker, std::vector<uint8_t> body) { list.insert(list.begin() + index, {marker, body}); }
};

} // namespace jpeg_test
