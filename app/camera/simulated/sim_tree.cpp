// The simulated objects: building the tree, and the camera's own actions
// (a shot, going away, coming back).
#include "app/camera/simulated/sim_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/camera/simulated/sim_module_impl.h"
#include "app/camera/simulated/sim_profiles.h"

namespace kavosim {

// The module node is always built, while the source and its scenario_.items pre-existing pictures
// are built only when the scenario is not absent. Each node gets its profile capabilities first
// and its scenario shapes after, the same order AddItem and Reconnect use.
void CSimModule::Build()
{
    SimNode* module = AddNode("", kSimModuleObject, 0);
    AddModuleCapabilities(module, scenario_.profile, scenario_.pollInterval);
    ApplyScenarioShapes(module, scenario_);
    if (!scenario_.absent) {
        SimNode* source = AddNode("module", kSimSourceObject, nextSourceId_++);
        AddSourceCapabilities(source, scenario_.profile, scenario_.pollInterval);
        ApplyScenarioShapes(source, scenario_);
        module->children.push_back(source->id);
        sourcePath_ = source->path;
        for (uint32_t i = 0; i < scenario_.items; ++i)
            AddItem(source);
    }
}

// Builds a node's path from its type: the module is "module", a source is "src<id>" whatever its
// parent, and items and data objects are nested under a parent that is not the module. Example:
// item 3 under src1 is "src1/item3", and its data 8 is "src1/item3/data8". The node is owned by
// nodes_, keyed by path, and the raw pointer is returned.
SimNode* CSimModule::AddNode(const std::string& parentPath, uint32_t type, uint32_t id)
{
    auto node = std::make_unique<SimNode>();
    node->type = type;
    node->id = id;
    node->parentPath = parentPath;
    const std::string prefix = parentPath.empty() || parentPath == "module" ? "" : parentPath + "/";
    switch (type) {
    case kSimModuleObject:
        node->path = "module";
        break;
    case kSimSourceObject:
        node->path = "src" + std::to_string(id);
        break;
    case kSimItemObject:
        node->path = prefix + "item" + std::to_string(id);
        break;
    default:
        node->path = prefix + "data" + std::to_string(id);
        break;
    }
    SimNode* raw = node.get();
    nodes_[raw->path] = std::move(node);
    return raw;
}

SimNode* CSimModule::Find(const std::string& path)
{
    auto it = nodes_.find(path);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// Records map to paths through open_, so a record that was never opened, or whose path is no
// longer in nodes_, gives nullptr.
SimNode* CSimModule::NodeOf(KavoObjectRecord* record)
{
    auto it = open_.find(record);
    return it == open_.end() ? nullptr : Find(it->second);
}

SimNode* CSimModule::CurrentSource() { return sourcePath_.empty() ? nullptr : Find(sourcePath_); }

// Item ids come from nextItemId_. The offered formats come from every scenario picture, while the
// picture size comes from the first picture file alone.
SimNode* CSimModule::AddItem(SimNode* source)
{
    const uint32_t id = nextItemId_++;
    const std::string sourcePath = source->path;
    SimNode* item = AddNode(sourcePath, kSimItemObject, id);
    AddItemCapabilities(item, scenario_.profile, id);
    ApplyScenarioShapes(item, scenario_);
    std::vector<std::string> formats;
    for (const ScenarioPicture& picture : scenario_.pictures)
        formats.push_back(FormatName(picture.format));
    uint32_t pictureSize = scenario_.pictures.empty() ? 0 : FileSize(scenario_.pictures[0].path);
    uint32_t thumbnailSize = FileSize(scenario_.thumbnailPath);
    // A picture is made only when there is a maker, the scenario lists no pictures and
    // pictureGiven_ is unset. Its format follows the source's data-format setting, and its chart
    // number is scenario_.chartNumber or, when that is 0, the item id.
    if (pictureMaker_ && scenario_.pictures.empty() && !pictureGiven_) {
        item->made = pictureMaker_(DataFormatOf(Find(sourcePath)), scenario_.chartNumber ? scenario_.chartNumber : id,
                                   scenario_.profile);
        TraceLine(std::to_string(++sequence_) + " picture made " + item->path + " " + FormatName(item->made.format) +
                  " " + std::to_string(item->made.bytes.size()));
        formats = {FormatName(item->made.format)};
        pictureSize = static_cast<uint32_t>(item->made.bytes.size());
        // A thumbnail file of nonzero size takes priority over the made picture's thumbnail.
        if (thumbnailSize == 0)
            thumbnailSize = static_cast<uint32_t>(item->made.thumbnail.size());
    }
    // Every item gets two data objects. Id 8 offers only "JPEG" with the thumbnail size, falling
    // back to the picture size when that is 0. Id 1 offers the picture formats and the picture
    // size.
    for (uint32_t dataId : {1u, 8u}) {
        SimNode* data = AddNode(item->path, kSimDataObject, dataId);
        AddDataCapabilities(data, scenario_.profile, dataId == 8 ? std::vector<std::string>{"JPEG"} : formats,
                            dataId == 8 && thumbnailSize ? thumbnailSize : pictureSize);
        ApplyScenarioShapes(data, scenario_);
        item->children.push_back(dataId);
    }
    Find(sourcePath)->children.push_back(id);
    return item;
}

uint32_t CSimModule::DataFormatOf(SimNode* source)
{
    // The camera's data format setting, by index: 1 (JPEG or TIFF), 2 (raw), 3.
    constexpr uint32_t kCapCameraDataFormat = 0x810f;
    constexpr uint32_t kRawIndex = 1;
    if (!source || !source->caps.count(kCapCameraDataFormat))
        return kKavoFormatJpeg;
    // Only currentIndex equal to kRawIndex picks raw; any other index, a missing source or a
    // missing capability gives JPEG.
    return source->caps[kCapCameraDataFormat].value.currentIndex == kRawIndex ? kKavoFormatRaw : kKavoFormatJpeg;
}

// Rebuilds the children capability's elements from node->children, four bytes per id in host byte
// order: children {1, 8} become 8 bytes. A node without that capability is left unchanged.
void CSimModule::RefreshChildList(SimNode* node)
{
    auto it = node->caps.find(kKavoCapChildren);
    if (it == node->caps.end())
        return;
    CapValue& v = it->second.value;
    v.elements.clear();
    for (uint32_t id : node->children) {
        uint8_t bytes[4];
        std::memcpy(bytes, &id, 4);
        v.elements.insert(v.elements.end(), bytes, bytes + 4);
    }
}

bool CSimModule::IsDisconnected(const SimNode* node)
{
    // Walks up through parentPath until it reaches the module, whose parentPath is empty, or a
    // parent Find cannot resolve. The node counts as disconnected if it or any ancestor is
    // flagged.
    for (const SimNode* at = node; at; at = at->parentPath.empty() ? nullptr : Find(at->parentPath))
        if (at->disconnected)
            return true;
    return false;
}

void CSimModule::Shutter()
{
    SimNode* source = CurrentSource();
    if (!source) {
        TraceLine(std::to_string(++sequence_) + " shutter ignored: no camera");
        return;
    }
    // The new item's id goes out with a child-added event on the source.
    const uint32_t id = AddItem(source)->id;
    FireEvent(Find(sourcePath_), kKavoEventChildAdded, id);
}

// The source node stays in nodes_ flagged disconnected, so records still open on it resolve and
// IsDisconnected reports them. Clearing sourcePath_ makes CurrentSource return null, which lets
// Reconnect add a new source.
void CSimModule::Disconnect()
{
    SimNode* source = CurrentSource();
    if (!source)
        return;
    source->disconnected = true;
    const uint32_t id = source->id;
    // The trailing '/' keeps a source "src1" from matching paths under "src10".
    const std::string below = source->path + "/";
    sourcePath_.clear();
    SimNode* module = Find("module");
    module->children.erase(std::remove(module->children.begin(), module->children.end(), id), module->children.end());
    if (delivery_.active && delivery_.path.compare(0, below.size(), below) == 0)
        EndDelivery(kSimNotFound);
    // Calls the camera owed end now, once each.
    std::vector<Pending> owed;
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto path = open_.find(it->record);
        if (path != open_.end() && (path->second == source->path || path->second.compare(0, below.size(), below) == 0)) {
            owed.push_back(*it);
            owed.back().result = kSimNotFound;
            it = pending_.erase(it);
        } else
            ++it;
    }
    for (const Pending& p : owed)
        Complete(p);
    // The child-removed event is sent only after the owed calls have completed.
    FireEvent(Find("module"), kKavoEventChildRemoved, id);
}

void CSimModule::Reconnect()
{
    // Does nothing while a source is present or before Build has made the module. The new source
    // takes a fresh id, so after src1 goes away the camera returns as src2 with no items.
    if (CurrentSource() || !Find("module"))
        return;
    SimNode* source = AddNode("module", kSimSourceObject, nextSourceId_++);
    AddSourceCapabilities(source, scenario_.profile, scenario_.pollInterval);
    ApplyScenarioShapes(source, scenario_);
    sourcePath_ = source->path;
    const uint32_t id = source->id;
    Find("module")->children.push_back(id);
    FireEvent(Find("module"), kKavoEventChildAdded, id);
}

}  // namespace kavosim
