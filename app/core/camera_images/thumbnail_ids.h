// Ids of the camera image window's thumbnails: unique within the list,
// taken from the stored next id upwards.
#pragma once

#include <cstdint>
#include <vector>

namespace camimg {

// The first id from `next` up that no present item has; the caller stores
// the answer + 1 as the next id.
uint32_t AllocateThumbnailId(uint32_t next, const std::vector<uint32_t>& present);

// The id of a new thumbnail: the first from `next` up that neither a shown
// thumbnail nor a line of the list at `listPath` has (the list also holds
// thumbnails the window does not show). False, and no id, when the list is
// there but was not read whole: any id could be one of its lines.
bool ChooseThumbnailId(uint32_t next, const std::vector<uint32_t>& shown, const char* listPath, uint32_t* id);

}  // namespace camimg
