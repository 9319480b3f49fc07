// The camera curves sample that an installation puts beside the program:
// "CamCurve.bin", a colour chart written as the program writes the sample
// of "Use for Camera Curves Sample", so that Edit Camera Curves opens before
// the user has chosen an image of his own.
#pragma once

#include <string>

namespace shell {

// Writes the sample into the folder (ending in a separator) unless a file of
// that name is there already (the user's own sample stays); false when it
// could not be written. A file there that could not be read whole stays as
// it is and sets `unread`.
bool WriteCameraCurveSampleFile(const std::string& folder, bool* unread);

}  // namespace shell
