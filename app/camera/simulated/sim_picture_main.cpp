// Writes one picture of the simulated camera's own making to a file, as the
// module would deliver it: a sample raw or JPEG for trying the program by hand
// and for the README's screenshots.
//
//   sim_picture FILE [raw|jpeg] [SHOT]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/camera/kavo_records.h"
#include "app/camera/simulated/sim_pictures.h"
#include "port/port.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: sim_picture FILE [raw|jpeg] [SHOT]\n");
        return 2;
    }
    const bool jpeg = argc > 2 && std::strcmp(argv[2], "jpeg") == 0;
    if (argc > 2 && !jpeg && std::strcmp(argv[2], "raw") != 0) {
        std::fprintf(stderr, "usage: sim_picture FILE [raw|jpeg] [SHOT]\n");
        return 2;
    }
    const long shot = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1;
    if (shot < 1 || shot > 99999999) {
        std::fprintf(stderr, "sim_picture: the shot's number is 1 to 99999999\n");
        return 2;
    }
    const kavosim::MadePicture picture =
        kavosim::MakePicture(jpeg ? kKavoFormatJpeg : kKavoFormatRaw, static_cast<uint32_t>(shot), "M4");
    if (picture.bytes.empty()) {
        std::fprintf(stderr, "sim_picture: the file library could not make the picture\n");
        return 1;
    }
    port::ReplacingFile out;
    if (!out.Open(argv[1]) ||
        std::fwrite(picture.bytes.data(), 1, picture.bytes.size(), out.File()) != picture.bytes.size() ||
        !out.Commit()) {
        std::fprintf(stderr, "sim_picture: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
