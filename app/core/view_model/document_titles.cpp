/*
 * Helpers for document windows and saving: shortening long paths, choosing a save format from a
 * file ending, and mapping settings to a save-type index. They also compose failure messages,
 * parse filter strings, invent copy names and build frame titles. Most are pure functions of their
 * arguments. MakeCopyTitle asks a caller's predicate whether a name is taken, and MakeSaveCaption
 * hands the caption to the shooting table. Extension and title-prefix comparisons ignore ASCII
 * case.
 */
#include "app/core/view_model/document_titles.h"

#include <algorithm>
#include <cctype>

#include "app/core/shooting/shooting_info_table.h"

namespace qz {

namespace {

char Lower(char c)
{
    // The cast to unsigned char keeps negative chars out of tolower, where they are undefined.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    // Only spaces are trimmed; tabs stay.
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view AfterLast(std::string_view text, char c)
{
    const size_t at = text.rfind(c);
    // Without c the whole text is returned, and AfterLast("a:b:c", ':') gives "c".
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

bool AllDigits(std::string_view text)
{
    // True for an empty string, which is why MakeCopyTitle checks for an empty suffix first.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string GetShortTitle(std::string_view pathName)
{
    constexpr size_t kLongest = 40;
    constexpr size_t kKeptAtLeast = 37;
    // Only backslashes count as folder separators here.
    const size_t slash = pathName.rfind('\\');
    if (pathName.size() <= kLongest || slash == std::string_view::npos) {
        return std::string(pathName);
    }
    // Keeps the last name with its backslash, but at least 37 characters: a 50-character path
    // whose last backslash is at 40 keeps max(37, 10) = 37, so "..." plus 37 gives 40 characters,
    // while a long final name can make the result exceed 40.
    const size_t kept = std::max(kKeptAtLeast, pathName.size() - slash);
    return "..." + std::string(pathName.substr(pathName.size() - kept));
}

uint32_t GetSaveFormatFromPath(std::string_view path)
{
    path = TrimTrailingBlanks(path);
    // Only the last three letters are compared, so ".jpeg" and ".tiff" fall through to the
    // default, and a path under 4 characters always does.
    if (path.size() >= 4) {
        const std::string_view ending = path.substr(path.size() - 3);
        if (EqualsIgnoringCase(ending, "jpg")) {
            return 0x20;
        }
        if (EqualsIgnoringCase(ending, "tif")) {
            return 0x1;
        }
        if (EqualsIgnoringCase(ending, "xqv")) {
            return 0x100000;
        }
    }
    return 0x800000;
}

std::string GetProposedSaveName(std::string_view title)
{
    // The name after the last of these separators, "a/b;c" for example giving "c"; a title without
    // any is kept whole.
    const size_t at = title.find_last_of("#%;/\\");
    return std::string(at == std::string_view::npos ? title : title.substr(at + 1));
}

bool IsSixteenBitCapable(int32_t colorSpace)
{
    return colorSpace == 33 || colorSpace == 64 || colorSpace == 65;
}

bool IsRawFileKind(int32_t fileKind)
{
    return fileKind == 32 || fileKind == 33;
}

SaveTypeChoice GetSaveTypeChoice(int32_t defaultFormatSetting, uint32_t saveFormat, bool cmyk)
{
    // Setting 0 derives the index from the save format, so format 0x1 gives 5 with cmyk and 4
    // without; settings 1 to 6 force an index, and only setting 5 forces cmyk on.
    switch (defaultFormatSetting) {
    case 0:
        switch (saveFormat) {
        case 0x100000:
            return {0, cmyk};
        case 0x100:
            return {1, cmyk};
        case 0x20:
            return {2, cmyk};
        case 0x10:
            return {3, cmyk};
        case 0x1:
            return {cmyk ? 5 : 4, cmyk};
        default:
            return {6, cmyk};
        }
    case 1:
        return {0, false};
    case 2:
        return {2, false};
    case 3:
        return {3, false};
    case 4:
        return {4, false};
    case 5:
        return {5, true};
    case 6:
        return {1, false};
    default:
        return {6, cmyk};
    }
}

int32_t OfferedSaveTypeIndex(int32_t typeIndex, bool rawOffered, int32_t fileKind)
{
    // Only an index of 0 that raw is not offered for is replaced by one chosen from the file kind:
    // kind 17 gives 4, for example, and any kind not listed gives 6.
    if (rawOffered || typeIndex != 0)
        return typeIndex;
    switch (fileKind) {
    case 0:
    case 1:
    case 2:
        return 2;
    case 16:
    case 17:
        return 4;
    default:
        return 6;
    }
}

std::string SaveFailureCause(int32_t result, std::string_view errorText)
{
    // The engine's result codes (develop_engine.h) that a save returns.
    static constexpr struct {
        int32_t result;
        const char* cause;
    } kCauses[] = {
        {-123, "The save was cancelled."},
        {-229, "The color management engine is missing."},
        {-230, "The image's color space is not one the save can develop."},
        {-231, "The image is not a camera file."},
        {-234, "The image's color space could not be read."},
        {-236, "The file could not be written."},
        {-237, "The file could not be created, or its type cannot hold this image."},
        {-239, "The file could not be opened."},
        {-240, "The disk is full."},
        {-242, "Developing the image failed."},
        {-250, "Another save is still running."},
        {-252, "The file could not be created, or memory ran out."},
    };
    std::string text = "The save failed.";
    // An unknown result keeps the generic sentence; -240 with the text "E:" gives "The disk is
    // full. (E:) [-240]".
    for (const auto& known : kCauses)
        if (known.result == result)
            text = known.cause;
    if (!errorText.empty())
        text += " (" + std::string(errorText) + ")";
    return text + " [" + std::to_string(result) + "]";
}

std::vector<std::string> GetFilterExtensions(std::string_view filter)
{
    std::vector<std::string> extensions;
    size_t index = 0;
    // "Images|*.jpg;*.tif|All|*.*||" skips the descriptions and yields ".jpg", ".tif" and ".*",
    // because each pattern loses only its first character and keeps the dot.
    while (!filter.empty()) {
        const size_t bar = filter.find('|');
        std::string_view segment = filter.substr(0, bar);
        filter = bar == std::string_view::npos ? std::string_view{} : filter.substr(bar + 1);
        if (segment.empty()) {
            break;  // the "||" that ends the string
        }
        // Descriptions and patterns alternate.
        if (index++ % 2 == 0) {
            continue;
        }
        while (!segment.empty()) {
            const size_t semicolon = segment.find(';');
            const std::string_view pattern = segment.substr(0, semicolon);
            segment = semicolon == std::string_view::npos ? std::string_view{} : segment.substr(semicolon + 1);
            // Empty or one-character patterns, as between ";;", add nothing.
            if (pattern.size() > 1) {
                extensions.emplace_back(pattern.substr(1));
            }
        }
    }
    return extensions;
}

std::string MakeCopyTitle(std::string_view title, const std::vector<std::string>& saveExtensions,
                          std::string_view copyWord, const std::function<bool(const std::string&)>& isTaken)
{
    // Folders and anything up to a colon are dropped, and then an extension is removed only when
    // it matches a save extension, dot included, so ".JPG" matches ".jpg".
    std::string_view name = AfterLast(AfterLast(title, '\\'), ':');
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = name.substr(dot);
        for (const std::string& known : saveExtensions) {
            if (EqualsIgnoringCase(extension, known)) {
                name = name.substr(0, dot);
                break;
            }
        }
    }

    std::string base = std::string(name) + std::string(copyWord);
    std::string candidate = base;
    int64_t next = 1;
    // The copy word is searched for case-sensitively, and the first occurrence is used.
    const size_t at = copyWord.empty() ? std::string_view::npos : name.find(copyWord);
    if (at != std::string_view::npos) {
        const std::string_view after = name.substr(at + copyWord.size());
        // With the copy word " copy": "a" tries "a copy", then "a copy1"; "a copy" tries "a
        // copy1", then "a copy2"; "a copy7" tries "a copy8", then "a copy9". Any other text after
        // the word falls back to appending it again.
        if (after.empty()) {
            base = std::string(name);
            candidate = base + "1";
            next = 2;
        } else if (after.size() <= 6 && AllDigits(after)) {
            const int64_t number = std::stoll(std::string(after));
            base = std::string(name.substr(0, at + copyWord.size()));
            candidate = base + std::to_string(number + 1);
            next = number + 2;
        }
    }
    // Loops until the predicate rejects a name, so it must eventually return false.
    while (isTaken(candidate)) {
        candidate = base + std::to_string(next++);
    }
    return candidate;
}

CQzString MakeSaveCaption(const CQzString& name, bool copyShootingData, const CShootingInfoTable& shooting)
{
    CQzString caption(name);
    if (copyShootingData) {
        // Trailing blanks are trimmed before the caption goes to FormatAsText.
        caption.TrimRight();
        shooting.FormatAsText(caption);
    }
    return caption;
}

bool TitleBeginsWith(std::string_view windowTitle, std::string_view candidate)
{
    // A prefix match that ignores case; an empty candidate matches any title.
    return windowTitle.size() >= candidate.size() &&
           EqualsIgnoringCase(windowTitle.substr(0, candidate.size()), candidate);
}

std::string FormatFrameTitle(std::string_view documentTitle, int32_t windowNumber, std::string_view viewText,
                             bool modified)
{
    std::string text(documentTitle);
    // A window number of 0 or less adds no suffix; "Photo", 2, " - 50%" and modified give "Photo:2
    // - 50% *".
    if (windowNumber > 0) {
        text += ":" + std::to_string(windowNumber);
    }
    text += viewText;
    if (modified) {
        text += " *";
    }
    return text;
}

bool HintsMarkModified(uint32_t hints)
{
    // Curves, colour balance, unsharp mask, size and resolution (0x20, 0x40),
    // white balance, exposure, noise reduction; not the grid or the demosaic choice.
    constexpr uint32_t kAdjustmentHints = 0x67 | 0x700;
    // With 0x8000 set nothing marks the document modified; 0x400 alone does, while 0x8400 and 0x80
    // do not.
    return (hints & 0x8000) == 0 && (hints & kAdjustmentHints) != 0;
}

bool ShouldFitToWindow(bool zoomChosen, bool autoFitPreference)
{
    // Without a chosen zoom the window always fits; with one, the preference decides.
    return zoomChosen ? autoFitPreference : true;
}

}  // namespace qz
