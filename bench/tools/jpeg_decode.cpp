// Decodes a JPEG file and writes every pixel as a PPM, as djpeg does: at full
// size through the loader, in one pass (each band written as it comes, its
// tiles given back for the next), reduced (1/2, 1/4, 1/8) through the
// decoder, which the loader does not offer.
//
//   bench_jpeg_decode IN.jpg OUT.ppm [SCALE]
#include "bench/tools/command.h"
#include "fileio/jpeg_decoder.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        benchcmd::Usage("bench_jpeg_decode IN.jpg OUT.ppm [1|2|4|8]");
    const int32_t scale = argc == 4 ? std::atoi(argv[3]) : 1;
    IVorlatManager* manager = benchcmd::OpenManager();
    IVorlatImage* image = nullptr;
    if (scale == 1) {
        benchcmd::PassingLoad load(manager, argv[1]);
        benchcmd::PpmWriter ppm(argv[2], load.Width(), load.Height());
        for (int32_t written = 0; written < load.Height();) {
            load.Ready(written + 1);
            ppm.Write(load.Image(), written, load.Loaded());
            written = load.Loaded();
            load.GiveBack(written);
        }
        ppm.Close();
        image = load.Image();
    } else {
        benchcmd::Check(manager->CreateImage(&image, kVorlatUsageKeep), "image");
        IVorlatFileStream* in = benchcmd::FileStream(argv[1]);
        benchcmd::Check(in->OpenStream(true), "open");
        {
            quarnite::CJpegDecoder decoder(in);
            benchcmd::Check(decoder.BeginDecode(image, scale), "begin decode");
            while (!decoder.IsFinished())
                benchcmd::Check(decoder.Execute(), "decode");
        }
        in->CloseStream();
        in->Destroy();
    }
    if (scale != 1)
        benchcmd::WritePpm(image, argv[2]);
    benchcmd::WritePageTraffic(manager, image);
    image->Destroy();
    manager->Destroy();
    return 0;
}
