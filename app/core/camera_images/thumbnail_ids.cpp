/*
 * Picks a new thumbnail id: the lowest value from the stored next id upward that neither a shown
 * thumbnail nor an entry of the image list file already uses.
 */
#include "app/core/camera_images/thumbnail_ids.h"

#include <algorithm>

#include "app/core/camera_images/image_list.h"

namespace camimg {

uint32_t AllocateThumbnailId(uint32_t next, const std::vector<uint32_t>& present)
{
    std::vector<uint32_t> sorted(present);
    std::sort(sorted.begin(), sorted.end());
    // Sorting makes one pass enough: next 5 with present {7, 5, 6} sorts to 5, 6, 7 and climbs to
    // 8, and a duplicate no longer equals id once passed.
    uint32_t id = next;
    // Ascending ids: each one met can only push the candidate further up.
    for (uint32_t taken : sorted)
        if (taken == id)
            ++id;
    return id;
}

bool ChooseThumbnailId(uint32_t next, const std::vector<uint32_t>& shown, const char* listPath, uint32_t* id)
{
    std::vector<ImageListEntry> listed;
    const port::WholeFileRead read = ReadImageListFile(listPath, &listed);
    // An absent list counts as empty; any other failed read gives no id.
    if (read != port::WholeFileRead::kRead && read != port::WholeFileRead::kAbsent)
        return false;
    std::vector<uint32_t> present(shown);
    for (const ImageListEntry& entry : listed)
        present.push_back(static_cast<uint32_t>(entry.id));
    *id = AllocateThumbnailId(next, present);
    return true;
}

}  // namespace camimg
