// Opens a TIFF through the loader and saves it again through the saver, as
// tiffcp -c none copies one, in one pass: each band saved as it is loaded and
// its tiles given back for the next.
//
//   bench_tiff_copy IN.tif OUT.tif
#include "bench/tools/command.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        benchcmd::Usage("bench_tiff_copy IN.tif OUT.tif");
    IVorlatManager* manager = benchcmd::OpenManager();
    IVorlatImage* image = benchcmd::LoadAndSave(manager, argv[1], argv[2], kFormatTiff, 0);
    benchcmd::WritePageTraffic(manager, image);
    image->Destroy();
    manager->Destroy();
    return 0;
}
