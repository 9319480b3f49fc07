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
        benchcmd::PpmWriter* ppm = nullptr;
        image = benchcmd::LoadPassing(manager, argv[1], [&](IVorlatImage* loaded, int32_t top, int32_t bottom) {
            if (!ppm) {
                int32_t width = 0, height = 0;
                benchcmd::Check(loaded->GetWidth(&width), "size");
                benchcmd::Check(loaded->GetHeight(&height), "size");
                ppm = new benchcmd::PpmWriter(argv[2], width, height);
            }
            ppm->Write(loaded, top, bottom);
        });
        if (ppm) {
            ppm->Close();
            delete ppm;
        }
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
