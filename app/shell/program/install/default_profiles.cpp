#include "app/shell/program/install/default_profiles.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "app/shell/program/install/profile_contents.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "port/port.h"

#ifdef _WIN32
#include "app/shell/settings/settings.h"
#endif

namespace shell {

namespace {

// The first working space of the CMS page's list, and the two profiles the
// page chooses by path.
constexpr char kWorkingRgb[] = "%_QZsRGB.icm";
// The other working spaces the page offers: start-up refuses every image
// when the chosen one is missing.
constexpr const char* kWorkingSpaces[] = {"%_QZBruce.icm", "%_QZNTSC.icm",  "%_QZAdobe.icm", "%_QZCIE.icm",
                                          "%_QZWide.icm",  "%_QZApple.icm", "%_QZCMatch.icm"};
constexpr char kMonitor[] = "QZMonitor.icm";
constexpr char kCmyk[] = "QZCMYK.icm";
constexpr char kLightnessChromaHue[] = "QZLch2.icm";
// The camera profiles: raw develops by profile number (light source, tone
// and colour settings: 1 to 36), and the camera's own TIFF and JPEG files.
constexpr int kRawProfileNumbers = 36;

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    port::ReplacingFile file;
    if (!file.Open(path.c_str()))
        return false;
    return file.Write(bytes.data(), bytes.size()) && file.Commit();
}

}  // namespace

std::vector<std::string> DefaultProfileNames()
{
    std::vector<std::string> names = {kWorkingRgb, kMonitor, kCmyk, kLightnessChromaHue,
                                      "QZM4_TIFF.icm", "QZM4_TIFFM1.icm", "QZM4_TIFFM2.icm", "QZM4_XQV.icm"};
    for (int number = 1; number <= kRawProfileNumbers; ++number)
        names.push_back("QZM4_XQV" + std::to_string(number) + ".icm");
    names.insert(names.end(), std::begin(kWorkingSpaces), std::end(kWorkingSpaces));
    return names;
}

bool WriteDefaultProfiles(const std::string& folder, std::vector<std::string>* unread)
{
    bool written = true;
    unread->clear();
    for (const std::string& name : DefaultProfileNames()) {
        const std::string path = folder + name;
        std::vector<uint8_t> existing;
        const port::WholeFileRead read = port::ReadWholeFile(path.c_str(), &existing, kProfileFileMaxBytes);
        // Only what was read whole can be told from the user's own profile.
        if (read != port::WholeFileRead::kAbsent && read != port::WholeFileRead::kRead) {
            unread->push_back(name);
            continue;
        }
        if (read == port::WholeFileRead::kRead && !IsEarlierDefault(name, existing))
            continue;
        const std::vector<uint8_t> content = DefaultProfileContent(name);
        if (content.empty() || !WriteFile(path, content))
            written = false;
    }
    return written;
}

#ifdef _WIN32
void SetDefaultProfileSettings(const std::string& folder)
{
    const struct {
        SettingId id;
        const char* name;
    } settings[] = {{1065, kWorkingRgb}, {1047, kCmyk}, {1064, kMonitor}};
    for (const auto& setting : settings) {
        CQzString current;
        if (GetStringSetting(setting.id, current) && current.GetLength() == 0)
            SetStringSetting(setting.id, (folder + setting.name).c_str());
    }
}
#endif

}  // namespace shell
