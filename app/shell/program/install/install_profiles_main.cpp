// Installs the default colour profiles into this Wine prefix (or Windows
// installation) as the product's installer would: the files into the maker's
// profile folder, and the profile settings where they are still empty; and the
// neutral settings file and the camera curves sample into the program folder
// (this program's own, beside Tessaline.exe), unless they are there, and the
// default thumbnail folder there, into which the camera's pictures and the
// files of a start with "/t" are received. Given
// a camera module file, it also puts that where the program loads the camera
// module from, unless a module is there already (as the camera's own
// installer would). scripts/run runs it before the program; it carries the
// program's resources for the folder's and the registry's names. Exit code 0
// on success; 1 also when a profile, the settings file or the sample there
// could not be read whole (it is kept, and the rest is installed).
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "app/core/text/string_resource.h"
#include "app/camera/kavo_library.h"
#include "app/core/camera_sample/camera_curve_sample.h"
#include "app/shell/program/install/camera_curve_sample_install.h"
#include "app/shell/program/install/default_profiles.h"
#include "app/shell/program/install/neutral_settings.h"
#include "app/shell/program/program_ids.h"
#include "app/shell/program/startup_win.h"
#include "app/shell/program_folder.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/setting_table.h"
#include "app/shell/settings/settings.h"

namespace {

constexpr shell::SettingId kSettingThumbnailFolder = 1046;

// The program's own strings, linked in with its resources.
std::string Text(uint32_t id)
{
    char text[MAX_PATH] = {};
    qz::LoadStringResource(nullptr, id, text, sizeof text);
    return text;
}

// Every folder of a path, from the drive down.
void CreateFolders(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = shell::GetProfileFolder();
    if (shell::GetCommonFilesFolder().empty()) {
        std::fprintf(stderr, "install_profiles: no Common Files folder in the registry\n");
        return 1;
    }
    CreateFolders(folder);
    std::vector<std::string> unread;
    const bool written = shell::WriteDefaultProfiles(folder, &unread);
    for (const std::string& name : unread)
        std::fprintf(stderr, "install_profiles: could not read %s%s whole; it was kept as it is\n", folder.c_str(),
                     name.c_str());
    if (!written) {
        std::fprintf(stderr, "install_profiles: could not write the profiles into %s\n", folder.c_str());
        return 1;
    }
    shell::GetRegistryStore().SetNames(Text(IDS_REG_COMPANY).c_str(), Text(IDS_REG_APPLICATION).c_str(),
                                       Text(IDS_REG_VERSION).c_str());
    shell::SetDefaultProfileSettings(folder);
    if (unread.empty())
        std::printf("install_profiles: profiles in %s\n", folder.c_str());
    const std::string& programFolder = shell::GetProgramFolder();
    bool settingsUnread = false;
    if (programFolder.empty() || !shell::WriteNeutralSettingsFile(programFolder, &settingsUnread)) {
        std::fprintf(stderr, "install_profiles: could not write %s%s\n", programFolder.c_str(),
                     shell::kNeutralSettingsFile);
        return 1;
    }
    if (settingsUnread)
        std::fprintf(stderr, "install_profiles: could not read %s%s whole; it was kept as it is\n",
                     programFolder.c_str(), shell::kNeutralSettingsFile);
    bool sampleUnread = false;
    if (!shell::WriteCameraCurveSampleFile(programFolder, &sampleUnread)) {
        std::fprintf(stderr, "install_profiles: could not write the camera curves sample into %s\n",
                     programFolder.c_str());
        return 1;
    }
    if (sampleUnread) {
        char sample[MAX_PATH] = "";
        qz::BuildCameraCurveSamplePath(programFolder, sample, sizeof sample);
        std::fprintf(stderr, "install_profiles: could not read %s whole; it was kept as it is\n", sample);
    }
    // The setting's default, never a folder the user chose: one of theirs
    // that is gone is theirs to set again, and the program says so.
    const std::string thumbnails =
        static_cast<const char*>(shell::StringSettingDefault(*shell::FindStringSetting(kSettingThumbnailFolder)));
    if (!CreateDirectoryA(thumbnails.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "install_profiles: could not make the thumbnail folder %s\n", thumbnails.c_str());
        return 1;
    }
    if (argc > 1) {
        const std::string module = JoinKavoModulePath(shell::GetCommonFilesFolder(), Text(IDS_KAVO_FOLDER),
                                                      Text(IDS_KAVO_MODULE_FILE));
        CreateFolders(module);
        // A module installed already stays.
        if (CopyFileA(argv[1], module.c_str(), TRUE))
            std::printf("install_profiles: camera module %s\n", module.c_str());
        else if (GetLastError() != ERROR_FILE_EXISTS) {
            std::fprintf(stderr, "install_profiles: could not copy %s to %s\n", argv[1], module.c_str());
            return 1;
        }
    }
    // The files kept unread are not known to be ones the program can use.
    return unread.empty() && !settingsUnread && !sampleUnread ? 0 : 1;
}
