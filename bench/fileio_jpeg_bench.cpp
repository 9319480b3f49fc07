// JPEG decoding and encoding of a photograph-like picture, ours beside
// libjpeg-turbo's djpeg and cjpeg as whole commands (bench/tools:
// bench_jpeg_decode, bench_jpeg_encode), cold, at 24 Mpixel; both sides again
// at 96 Mpixel, a little above the tile budget, for time and memory. Beside
// them, our decoder and encoder timed inside this program from and to memory
// after a first run (the warm column).
//
//   djpeg -dct int -nosmooth [-scale 1/8] -outfile /dev/null IN.jpg
//   bench_jpeg_decode IN.jpg /dev/null [8]
//   cjpeg -quality 50 -baseline -qslots 0,1,1 -qtables LEVEL.txt -sample S -dct fast|int -outfile OUT.jpg IN.ppm
//   bench_jpeg_encode IN.tif OUT.jpg LEVEL
//
// Then the same picture coded in one scan and in a scan a component
// (cjpeg -scans), at 4:4:4 and 4:2:0, 24 and 96 Mpixel, each decoded by ours
// and by djpeg: ours on the scans against ours on the one scan.
//
//   fileio_jpeg_bench [width height] [scratch folder] [decode|encode|scans]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlat/VorlatImage.h"
#include "Vorlat/VorlatManager.h"
#include "bench/bench_tiff.h"
#include "bench/peer_run.h"
#include "fileio/VorlatStream.h"
#include "fileio/jpeg_decoder.h"
#include "fileio/jpeg_encoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the steady clock from `since` to now, in seconds, so adjustments of the system
// clock cannot change a measurement.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Any non-null error ends the whole program with status 1, after printing its deepest value and
// destroying it, so callers can use every created object without testing it again.
void Check(IVorlatError* err, const char* what)
{
    if (err) {
        std::fprintf(stderr, "%s failed: %d\n", what, err->GetDeepestValue());
        err->Destroy();
        std::exit(1);
    }
}

enum class Content { kBusy, kFlat };

const char* ContentName(Content content) { return content == Content::kBusy ? "busy" : "flat"; }

// A synthetic flat picture: soft gradients and large areas of one colour
// with sharp edges between them, no noise; most blocks code a few terms.
void FlatPicture(int32_t width, int32_t height, std::vector<uint8_t>& rgb)
{
    // The caller must size `rgb` to width * height * 3 bytes, packed RGB row after row.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The areas form diagonal stripes: x * 5 / width runs 0..4 and y * 4 / height runs
            // 0..3. For example, at the middle column of the top row, 2 + 0 gives area 2, which
            // fixes the third channel at 220.
            const int32_t area = (x * 5 / width + y * 4 / height) % 3;
            // The ramp stays within 0..148 (at most 89 + 59), so 40 + ramp and 30 + ramp / 2 never
            // pass 255 and need no clamping.
            const int32_t ramp = x * 90 / width + y * 60 / height;
            const int32_t v[3] = {area == 0 ? 200 : 40 + ramp, area == 1 ? 180 : 30 + ramp / 2, area == 2 ? 220 : 90};
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(v[c]);
        }
}

// Busy: texture of several frequencies and noise, about 3 bits per pixel at
// cjpeg -quality 90, as a detailed photograph.
std::vector<uint8_t> MakePicture(int32_t width, int32_t height, Content content = Content::kBusy)
{
    // The size is computed in size_t so width * height * 3 is not evaluated in 32-bit int.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    if (content == Content::kFlat) {
        FlatPicture(width, height, rgb);
        return rgb;
    }
    // A fixed seed makes every call give the same pixels, so the PPM, the TIFF and the in-process
    // encoder source all hold one picture.
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // A linear congruential step; unsigned arithmetic wraps it modulo 2^32.
            state = state * 1664525u + 1013904223u;
            // The top five bits give 0..31, so the noise is -16..15.
            const int32_t noise = static_cast<int32_t>(state >> 27) - 16;
            // Luma spans 120 ± (50 + 30 + 15), that is 25..215, before the colour cast and the
            // noise.
            const double luma = 120 + 50 * std::sin(x * 0.013) * std::cos(y * 0.011) + 30 * std::sin((x - y) * 0.21) +
                                15 * std::sin(x * 0.9) * std::sin(y * 0.7);
            const double cast[3] = {25 * std::sin(y * 0.002), 10 * std::cos(x * 0.003), -25 * std::sin(x * 0.0017)};
            for (int c = 0; c < 3; ++c) {
                // Clamped to a byte. For example, 25 + (-25) + (-16) = -16 becomes 0; the top case
                // 215 + 25 + 15 = 255 just fits.
                const int32_t v = static_cast<int32_t>(luma + cast[c]) + noise;
                rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    return rgb;
}

// Copies rows top .. top + rows - 1 of the packed picture into `band`, which must hold rows *
// width * 3 bytes. The lambda holds `rgb` by reference, so the vector must outlive every call of
// the returned maker.
peer::BandMaker Bands(const std::vector<uint8_t>& rgb, int32_t width)
{
    return [&rgb, width](int32_t top, int32_t rows, uint8_t* band) {
        std::memcpy(band, rgb.data() + static_cast<size_t>(top) * width * 3, static_cast<size_t>(rows) * width * 3);
    };
}

// Reads a whole file into memory. The result is empty when the file cannot be opened or the read
// comes up short.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

// `read` chooses reading or writing. The stream comes back open, and the caller must close and
// destroy it; any failure ends the program through Check.
IVorlatMemoryStream* OpenMemory(std::vector<uint8_t>& bytes, bool read)
{
    IVorlatMemoryStream* stream = nullptr;
    Check(IVorlatMemoryStream::CreateMemoryStream(&stream), "memory stream");
    stream->SetMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Check(stream->OpenStream(read), "open");
    return stream;
}

// Only the decoder's construction, steps and destruction fall inside the timed span; the stream
// and image setup come before it and their teardown after. `scale` is passed straight to
// BeginDecode, 1 or 8 here.
double DecodeOurs(IVorlatManager* manager, std::vector<uint8_t>& file, int32_t scale)
{
    IVorlatMemoryStream* stream = OpenMemory(file, true);
    IVorlatImage* image = nullptr;
    Check(manager->CreateImage(&image, 0), "image");
    const Clock::time_point start = Clock::now();
    {
        quarnite::CJpegDecoder decoder(stream);
        Check(decoder.BeginDecode(image, scale), "begin decode");
        // Execute is repeated until the decoder reports it is finished; a failing step ends the
        // program.
        while (!decoder.IsFinished())
            Check(decoder.Execute(), "decode");
    }
    const double seconds = Seconds(start);
    image->Destroy();
    stream->CloseStream();
    stream->Destroy();
    return seconds;
}

// The output buffer is the caller's, already touched, so no run pays its page faults.
double EncodeOurs(IVorlatImage* source, int32_t level, std::vector<uint8_t>& out)
{
    // The stream writes into the caller's buffer, which must be large enough for the coded
    // picture.
    IVorlatMemoryStream* stream = OpenMemory(out, false);
    const Clock::time_point start = Clock::now();
    {
        quarnite::CJpegEncoder encoder(stream);
        // The start-of-image marker is written before Begin, in this order for every run.
        Check(encoder.WriteStartOfImage(), "start");
        Check(encoder.Begin(source, level), "begin encode");
        while (!encoder.IsFinished())
            Check(encoder.Execute(), "encode");
    }
    const double seconds = Seconds(start);
    stream->CloseStream();
    stream->Destroy();
    return seconds;
}

// The best of a warm-up and kRuns timed runs.
template <class Run>
double Warm(Run run)
{
    // The first call's time is discarded; only the timed runs after it compete for the minimum.
    run();
    double best = 1e30;
    for (int i = 0; i < peer::kRuns; ++i)
        best = std::min(best, run());
    return best;
}

// The files of one picture size: PPM for cjpeg, TIFF for ours, baseline JPEG for both decoders.
struct Inputs {
    // Paths of one picture: PPM for cjpeg, TIFF for our encoder command, and a JPEG stem that
    // MakeJpeg and ScanRows derive their names from.
    std::string ppm, tif, jpg;
};

Inputs MakeInputs(const std::string& scratch, const char* tag, int32_t width, int32_t height, bool withTiff,
                  Content content = Content::kBusy)
{
    // The name joins the tag and the content, for example scratch/jpeg_bench_24busy.ppm for tag
    // "24" and a busy picture.
    const std::string name = scratch + "/jpeg_bench_" + tag + ContentName(content);
    const Inputs in{name + ".ppm", name + ".tif", name + ".jpg"};
    // The picture is generated once and streamed into both files through Bands, so the PPM and the
    // TIFF carry identical pixels.
    const std::vector<uint8_t> rgb = MakePicture(width, height, content);
    if (!peer::WritePpm(in.ppm, width, height, 1, Bands(rgb, width)))
        std::exit(1);
    // The TIFF is written only when the encoders will run, since only bench_jpeg_encode reads it.
    if (withTiff)
        peer::WriteTiff(in.tif, width, height, 32, Bands(rgb, width));
    return in;
}

// The decoders' file at a cjpeg quality (baseline, 2x2 chroma).
std::string MakeJpeg(const Inputs& in, int quality, const std::string& scratch)
{
    // The stem's ".jpg" is replaced: with quality 90, jpeg_bench_24busy.jpg becomes
    // jpeg_bench_24busy_q90.jpg.
    const std::string jpg = in.jpg.substr(0, in.jpg.size() - 4) + "_q" + std::to_string(quality) + ".jpg";
    // A negative result from TimeOnce means cjpeg failed, and the program ends.
    if (peer::TimeOnce({{"cjpeg", "-quality", std::to_string(quality), "-outfile", jpg, in.ppm}, {}, ""}, scratch) < 0)
        std::exit(1);
    return jpg;
}

double BitsPerPixel(const std::string& jpg, int32_t width, int32_t height)
{
    // Bytes times eight over the pixel count. For example, a 6,000,000-byte file at 6000 x 4000
    // gives 48e6 / 24e6 = 2.00.
    return 8.0 * ReadFile(jpg).size() / (static_cast<double>(width) * height);
}

struct Encoding {
    // Path of the cjpeg -qtables file for one level.
    std::string tables;
    const char* sampling;
    const char* dct;
};

// cjpeg with the level's tables, sampling and transform.
Encoding EncodingOf(int32_t level, const std::string& scratch)
{
    // Levels map to sampling as 1 → 2x2, 2..3 → 2x1 and 4..5 → 1x1; only level 5 uses the integer
    // transform, and the rest use the fast one.
    Encoding e{scratch + "/jpeg_bench_q" + std::to_string(level) + ".txt", level == 1 ? "2x2" : (level <= 3 ? "2x1" : "1x1"),
               level == 5 ? "int" : "fast"};
    // Writes the encoder's own 64 luminance values and then its 64 chrominance values, eight to a
    // line, so cjpeg quantises with the same tables. If the file cannot be opened, the path is
    // still returned.
    if (FILE* f = std::fopen(e.tables.c_str(), "w")) {
        for (const uint8_t* t : {quarnite::CJpegEncoder::LuminanceTable(level), quarnite::CJpegEncoder::ChrominanceTable(level)})
            for (int i = 0; i < 64; ++i)
                std::fprintf(f, "%d%c", t[i], i % 8 == 7 ? '\n' : ' ');
        std::fclose(f);
    }
    return e;
}

struct Commands {
    peer::Command ours, theirs;
};

// Both decoders convert every pixel and write the PPM to /dev/null.
Commands Decode(const std::string& jpg, int32_t scale)
{
    // Ours takes the scale as a trailing argument; djpeg takes it as -scale 1/N. At scale 8 these
    // are "... /dev/null 8" and "-scale 1/8".
    Commands c{{{peer::Beside("bench_jpeg_decode"), jpg, "/dev/null"}, {}, ""},
               {{"djpeg", "-dct", "int", "-nosmooth"}, {}, ""}};
    if (scale != 1) {
        c.ours.args.push_back(std::to_string(scale));
        c.theirs.args.insert(c.theirs.args.end(), {"-scale", "1/" + std::to_string(scale)});
    }
    // The output and input are appended after the optional scale, so the JPEG stays djpeg's last
    // argument.
    c.theirs.args.insert(c.theirs.args.end(), {"-outfile", "/dev/null", jpg});
    return c;
}

std::string DecodeWork(int32_t scale, Content content, int quality)
{
    // For example, "decode 1/1 busy q90".
    return "decode 1/" + std::to_string(scale) + " " + ContentName(content) + " q" + std::to_string(quality);
}

Commands Encode(const Inputs& in, const std::string& scratch, int32_t level)
{
    const Encoding e = EncodingOf(level, scratch);
    const std::string ours = scratch + "/jpeg_bench_ours.jpg", theirs = scratch + "/jpeg_bench_peer.jpg";
    // The third field of each command is the output file it produces. At cjpeg -quality 50 the
    // given tables are used unscaled, and -qslots 0,1,1 puts the second table on both chroma
    // components.
    return {{{peer::Beside("bench_jpeg_encode"), in.tif, ours, std::to_string(level)}, {}, ours},
            {{"cjpeg", "-quality", "50", "-baseline", "-qslots", "0,1,1", "-qtables", e.tables, "-sample", e.sampling,
              "-dct", e.dct, "-outfile", theirs, in.ppm},
             {},
             theirs}};
}

// Calling EncodingOf rewrites the level's table file as a side effect. Level 3 with a busy picture
// gives "encode busy 3 (2x1, fast)".
std::string EncodeWork(int32_t level, const std::string& scratch, Content content = Content::kBusy)
{
    const Encoding e = EncodingOf(level, scratch);
    return std::string("encode ") + ContentName(content) + " " + std::to_string(level) + " (" + e.sampling + ", " +
           e.dct + ")";
}

// The picture of `in` coded by cjpeg -quality 90 at each sampling in one scan
// and in a scan a component; both decoded by ours and by djpeg. Beneath each
// pair, ours on the scans against ours on the one scan: processor time (the
// best timed runs) and private memory, with their targets.
void ScanRows(const Inputs& in, const std::string& size, const std::string& scratch)
{
    const std::string script = scratch + "/jpeg_bench_scans.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        // In cjpeg's scan script each line is one scan of one component: 0, then 1, then 2.
        std::fputs("0;\n1;\n2;\n", f);
        std::fclose(f);
    }
    for (const char* sampling : {"1x1", "2x2"}) {
        // Only two samplings are looped over: 1x1 is labelled 4:4:4 and 2x2 is labelled 4:2:0.
        const std::string label = std::strcmp(sampling, "1x1") == 0 ? "4:4:4" : "4:2:0";
        const std::string stem = in.jpg.substr(0, in.jpg.size() - 4) + "_" + sampling;
        const std::string one = stem + "_one.jpg", several = stem + "_scans.jpg";
        // Both files are coded at quality 90; if either cjpeg run fails, the program ends.
        if (peer::TimeOnce({{"cjpeg", "-quality", "90", "-sample", sampling, "-outfile", one, in.ppm}, {}, ""}, scratch) < 0 ||
            peer::TimeOnce({{"cjpeg", "-quality", "90", "-sample", sampling, "-scans", script, "-outfile", several, in.ppm},
                            {},
                            ""},
                           scratch) < 0)
            std::exit(1);
        const Commands c1 = Decode(one, 1), c3 = Decode(several, 1);
        const peer::Pair p1 = peer::SideBySide(c1.ours, c1.theirs, scratch);
        const peer::Pair p3 = peer::SideBySide(c3.ours, c3.theirs, scratch);
        peer::PrintRow("decode " + label + " one scan", size, p1, peer::kNoSlower);
        peer::PrintRow("decode " + label + " 3 scans", size, p3, peer::kNoSlower);
        // Ratios are taken only when both pairs succeeded. For example, cpu 1.20 / 1.00 = 1.20
        // passes the 1.5 limit.
        if (p1.Ok() && p3.Ok()) {
            const double cpu = p3.ours.cpuSeconds / p1.ours.cpuSeconds, memory = p3.ours.privateMb / p1.ours.privateMb;
            std::printf("  %-28s %-14s   ours, 3 scans / one scan: cpu %.2f (<=1.5 %s), private memory %.2f (<=1.2 %s)\n",
                        "", "", cpu, peer::Verdict(cpu <= 1.5), memory, peer::Verdict(memory <= 1.2));
        }
        // Each sampling's files are removed before the next is made, which bounds scratch use; the
        // script goes after the loop.
        std::remove(one.c_str());
        std::remove(several.c_str());
    }
    std::remove(script.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // A size is taken only when both width and height are given; the default 6000 x 4000 is the 24
    // Mpixel run.
    const int32_t width = argc >= 3 ? std::atoi(argv[1]) : 6000;
    const int32_t height = argc >= 3 ? std::atoi(argv[2]) : 4000;
    const char* scratchEnv = std::getenv("TESS_BENCH_SCRATCH");
    // The scratch folder comes from the argument, else from a non-empty TESS_BENCH_SCRATCH, else
    // /tmp.
    const std::string scratch = argc >= 4 ? argv[3] : (scratchEnv && *scratchEnv ? scratchEnv : "/tmp");
    const std::string only = argc >= 5 ? argv[4] : "";
    // An empty or unknown mode runs both decode and encode; "decode" or "encode" runs one side;
    // "scans" is handled separately and returns early.
    const bool decode = only != "encode" && only != "scans", encode = only != "decode" && only != "scans";

    // If either tool is missing, the program prints why and returns status 0 without running
    // anything.
    for (const char* tool : {"djpeg", "cjpeg"})
        if (!peer::Have(tool)) {
            std::printf("JPEG: %s is not installed (Debian package libjpeg-turbo-progs): no comparison\n\n", tool);
            return 0;
        }
    if (only == "scans") {
        std::printf("JPEG of several scans against one (cjpeg -quality 90 [-scans \"0;1;2;\"]), RGB 8-bit\n");
        peer::PrintLegend();
        // Factor 2 doubles each side, so 6000 x 4000 becomes 12000 x 8000, four times the pixels.
        // No TIFF is written and no manager is created in this mode.
        for (const int32_t factor : {1, 2}) {
            const Inputs in = MakeInputs(scratch, factor == 1 ? "24" : "96", width * factor, height * factor, false);
            ScanRows(in, peer::Mpix(width * factor, height * factor), scratch);
            std::remove(in.ppm.c_str());
        }
        std::printf("\n");
        return 0;
    }
    const Inputs in = MakeInputs(scratch, "24", width, height, encode);
    const Inputs flat = MakeInputs(scratch, "24", width, height, encode, Content::kFlat);
    const int kQualities[2] = {90, 75};
    std::string busyJpg[2], flatJpg[2];
    for (int q = 0; q < 2; ++q) {
        busyJpg[q] = MakeJpeg(in, kQualities[q], scratch);
        flatJpg[q] = MakeJpeg(flat, kQualities[q], scratch);
    }
    // Bytes of the busy quality-90 file, kept for the warm 1/8 decode.
    std::vector<uint8_t> file = ReadFile(busyJpg[0]);
    std::printf("JPEG, %d x %d pixels (%s), RGB 8-bit; the decoders' files: cjpeg -quality 90 and 75 (baseline, 2x2)\n"
                "  of a busy picture (%.2f and %.2f bits per pixel) and of a flat synthetic one (%.2f and %.2f)\n",
                width, height, peer::Mpix(width, height).c_str(), BitsPerPixel(busyJpg[0], width, height),
                BitsPerPixel(busyJpg[1], width, height), BitsPerPixel(flatJpg[0], width, height),
                BitsPerPixel(flatJpg[1], width, height));
    std::printf("  peers: djpeg -dct int -nosmooth [-scale 1/8] -outfile /dev/null IN.jpg;\n"
                "         cjpeg -quality 50 -baseline -qslots 0,1,1 -qtables LEVEL -sample S -dct fast|int -outfile OUT.jpg IN.ppm\n"
                "  ours:  bench_jpeg_decode IN.jpg /dev/null [8] (the loader; 1/8 through the decoder), writing a PPM as djpeg does;\n"
                "         bench_jpeg_encode IN.tif OUT.jpg LEVEL (uncompressed TIFF in, through the loader and the saver)\n"
                "  warm, in-process = our decoder or encoder alone, from and to memory, timed inside this program after a\n"
                "  first run (best of %d).\n",
                peer::kRuns);
    peer::PrintLegend();

    // The manager's page file lives in the scratch folder and is removed after the manager is
    // destroyed.
    _VorlatFile pages = {};
    std::snprintf(pages.path, sizeof pages.path, "%s/fileio_jpeg_bench.tmp", scratch.c_str());
    IVorlatManager* manager = nullptr;
    Check(IVorlatManager::CreateManager(&manager, pages, 1 << 30, 65536, 0), "manager");

    const std::string size = peer::Mpix(width, height);
    if (decode)
        ScanRows(in, size, scratch);
    // Page traffic of our full-scale busy quality-90 decode is counted here but printed at the
    // end, beside the 96 Mpixel count.
    const peer::PageTraffic pages24 = decode ? peer::CountPages(Decode(busyJpg[0], 1).ours, scratch) : peer::PageTraffic{};
    if (decode) {
        for (Content content : {Content::kBusy, Content::kFlat})
            for (int q = 0; q < 2; ++q) {
                const std::string& jpg = content == Content::kBusy ? busyJpg[q] : flatJpg[q];
                const Commands c = Decode(jpg, 1);
                const peer::Pair p = peer::SideBySide(c.ours, c.theirs, scratch);
                // Each file is read once, so the warm decode works on the same bytes the command
                // decoded.
                std::vector<uint8_t> bytes = ReadFile(jpg);
                const double warm = Warm([&] { return DecodeOurs(manager, bytes, 1); });
                peer::PrintRow(DecodeWork(1, content, kQualities[q]), size, p, peer::kNoSlower, warm);
            }
        const Commands c = Decode(busyJpg[0], 8);
        const peer::Pair p = peer::SideBySide(c.ours, c.theirs, scratch);
        const double warm = Warm([&] { return DecodeOurs(manager, file, 8); });
        // The 1/8 row uses kNoTarget, where the full-scale rows use kNoSlower.
        peer::PrintRow(DecodeWork(8, Content::kBusy, 90), size, p, peer::kNoTarget, warm);
    }

    if (encode) {
        for (Content content : {Content::kBusy, Content::kFlat}) {
            // The picture is regenerated with the same seed, so the in-process source matches the
            // files the commands read.
            const std::vector<uint8_t> rgb = MakePicture(width, height, content);
            IVorlatImage* source = nullptr;
            Check(manager->CreateImage(&source, 0), "source");
            Check(source->SetColorSpace(32), "colour space");
            Check(source->SetSize(width, height), "size");
            Check(source->SetData(const_cast<uint8_t*>(rgb.data()), width * 3, RECT{0, 0, width, height}), "pixels");
            // Twice the raw size plus 64 KiB, which is 144,065,536 bytes at 6000 x 4000. It is
            // allocated once and reused for every level and run.
            std::vector<uint8_t> out(rgb.size() * 2 + 65536);
            for (int32_t level = 1; level <= 5; ++level) {
                const Commands c = Encode(content == Content::kBusy ? in : flat, scratch, level);
                const peer::Pair p = peer::SideBySide(c.ours, c.theirs, scratch);
                const double warm = Warm([&] { return EncodeOurs(source, level, out); });
                peer::PrintRow(EncodeWork(level, scratch, content), size, p, peer::kNoSlower, warm);
            }
            // The image is destroyed while `rgb`, whose pixels it was given, is still in scope.
            source->Destroy();
        }
    }
    manager->Destroy();
    std::remove(pages.path);
    // The TIFFs were written only when encoding; removing one that was never written simply fails.
    for (const Inputs* i : {&in, &flat})
        for (const std::string* f : {&i->ppm, &i->tif})
            std::remove(f->c_str());
    for (int q = 0; q < 2; ++q) {
        std::remove(busyJpg[q].c_str());
        std::remove(flatJpg[q].c_str());
    }

    // Four times the pixels, a little above the tile budget.
    const int32_t bigWidth = width * 2, bigHeight = height * 2;
    const std::string bigSize = peer::Mpix(bigWidth, bigHeight);
    const Inputs big = MakeInputs(scratch, "96", bigWidth, bigHeight, encode);
    // Stays default-constructed when decoding is off; it is printed only when decoding is on.
    peer::PageTraffic pages96;
    if (decode) {
        ScanRows(big, bigSize, scratch);
        for (int q = 0; q < 2; ++q) {
            // Each 96 Mpixel JPEG is made, decoded by both sides and removed within one pass.
            const std::string jpg = MakeJpeg(big, kQualities[q], scratch);
            const Commands c = Decode(jpg, 1);
            peer::PrintRow(DecodeWork(1, Content::kBusy, kQualities[q]), bigSize,
                           peer::SideBySide(c.ours, c.theirs, scratch), peer::kNoSlower);
            // Page traffic is counted only for quality 90, to match the 24 Mpixel count.
            if (q == 0)
                pages96 = peer::CountPages(c.ours, scratch);
            std::remove(jpg.c_str());
        }
    }
    for (int32_t level = 1; encode && level <= 5; ++level) {
        const Commands c = Encode(big, scratch, level);
        peer::PrintRow(EncodeWork(level, scratch), bigSize, peer::SideBySide(c.ours, c.theirs, scratch), peer::kNoSlower);
    }
    for (const std::string* f : {&big.ppm, &big.tif})
        std::remove(f->c_str());
    // EncodingOf writes each table file again before giving its path, and the file is removed
    // right after.
    for (int32_t level = 1; level <= 5; ++level)
        std::remove(EncodingOf(level, scratch).tables.c_str());
    if (decode) {
        // Both page rows are printed together, after every timing row.
        peer::PrintPageHeader();
        peer::PrintPageRow("decode 1/1 busy q90", size, pages24);
        peer::PrintPageRow("decode 1/1 busy q90", bigSize, pages96);
    }
    std::printf("\n");
    return 0;
}
