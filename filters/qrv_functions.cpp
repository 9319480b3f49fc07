// The table of colour engine functions, filled with QRV3's own.
#include "filters/qrv_functions_impl.h"

const KolvexQrvFunctions& KolvexQrvDefaults()
{
    // The casts pick between the path and the byte-buffer overloads of QZCMSetInputProfile.
    // Entries must follow the field order of KolvexQrvFunctions.
    static const KolvexQrvFunctions defaults = {
        QZCMCreate,
        QZCMDestroy,
        static_cast<QZCMResult (*)(QZCMHandle, const char*)>(QZCMSetInputProfile),
        static_cast<QZCMResult (*)(QZCMHandle, const char*)>(QZCMSetOutputProfile),
        QZCMSetInputBitSize,
        QZCMSetOutputBitSize,
        QZCMSetIntent,
        QZCMSetProofMode,
        QZCMSetInputLUT,
        QZCMSetOutputLUT,
        QZCMMergeInputLUT,
        QZCMMergeOutputLUT,
        QZCMProcessInterleavedData,
        static_cast<QZCMResult (*)(QZCMHandle, const void*, uint32_t)>(QZCMSetInputProfile),
    };
    return defaults;
}

KolvexQrvFunctions& KolvexQrv()
{
    // A copy of the defaults is made on the first call. Tests overwrite its entries and put the
    // defaults back by assigning them.
    static KolvexQrvFunctions functions = KolvexQrvDefaults();
    return functions;
}
