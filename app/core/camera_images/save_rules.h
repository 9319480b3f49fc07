// How the camera image window saves its selected images: the file type the
// save dialog starts with and the files that fit on the external editor's
// command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camimg {

// The save dialog's type index from setting "DefaultFileSaveFormat". With
// the setting 0, one image's type follows the kind of its file (camera
// JPEG, TIFF or raw); several images, and kinds without a type, start with
// the type the dialog stored.
int32_t SaveDialogTypeIndex(int32_t defaultFormatSetting, int32_t fileKind, bool oneImage);

// The saved files handed to the external editor, each in double quotes, as
// many as fit a command line of 1024 characters after the editor's own
// path (`programLength` characters, quoted); the first that does not fit
// ends the list.
std::vector<std::string> EditorFilesThatFit(size_t programLength, const std::vector<std::string>& files);

}  // namespace camimg
