/*
 * Checks the window-free document rules through their worked cases: short titles of long paths,
 * the save format from a path's ending, Save As names and file types, save failure messages,
 * filter extensions, copy titles, save captions, frame titles and the update hints that mark a
 * document modified. Each table-driven test streams its input into the failure message so a
 * failing row can be told apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/shooting/shooting_info_table.h"
#include "app/core/view_model/document_titles.h"

using namespace qz;

namespace {

// The save filter string of the program (string 16385).
constexpr const char* kSaveFilter =
    "XQV (Korva Electronic Image Format)|*.xqv|BMP Format|*.bmp|JPEG Format (Exif compliant)|*.jpg|"
    "JPEG Format (JFIF compliant)|*.jpg|TIFF Format (RGB)|*.tif|TIFF Format (CMYK)|*.tif||";

TEST(DocumentTitles, ShortTitleKeepsTheEndOfLongPaths)
{
    // The path is 3 + 34 + 13 = 50 characters; the part from the last backslash is only 13, so the
    // rule keeps the last 37, which start at 50 - 37 = 13, and "..." brings the title to 40.
    const std::string fifty = "C:\\" + std::string(34, 'a') + "\\DSC_0001.xqv";
    ASSERT_EQ(fifty.size(), 50u);
    EXPECT_EQ(GetShortTitle(fifty), "..." + fifty.substr(13));
    EXPECT_EQ(GetShortTitle(fifty).size(), 40u);

    // A file name longer than 37 characters is kept whole, from its backslash.
    const std::string longName(45, 'n');
    // The path is 5 + 45 = 50 characters and the part from its last backslash is 46, more than 37,
    // so the title is "..." and 46 characters, 49 in all.
    EXPECT_EQ(GetShortTitle("C:\\d\\" + longName), "...\\" + longName);

    // Exactly 40 characters is not longer than 40, so the path stays as it is; a long path without
    // a backslash also stays.
    const std::string forty = "C:\\" + std::string(37, 'b');
    EXPECT_EQ(GetShortTitle(forty), forty);
    const std::string noSlash(60, 'c');
    EXPECT_EQ(GetShortTitle(noSlash), noSlash);
    EXPECT_EQ(GetShortTitle(""), "");
}

TEST(DocumentTitles, SaveFormatFromTheLastThreeCharacters)
{
    struct Case {
        const char* path;
        uint32_t format;
    };
    // Only the last three characters after trimming count: "tiff" ends in "iff" and falls to the
    // default, while ".jpg" has enough characters to match.
    const Case cases[] = {
        {"C:\\a\\DSC_0001.JPG", 0x20},
        {"C:\\a\\DSC_0001.jpg  ", 0x20},  // trailing blanks trimmed
        {"C:\\a\\DSC_0001.tif", 0x1},
        {"C:\\a\\DSC_0001.tiff", 0x800000},
        {"C:\\a\\DSC_0001.XqV", 0x100000},
        {"C:\\a\\DSC_0001.bmp", 0x800000},
        {"jpg", 0x800000},  // three characters are not enough
        {".jpg", 0x20},
        {"", 0x800000},
        {"   ", 0x800000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSaveFormatFromPath(c.path), c.format) << '"' << c.path << '"';
    }
}

TEST(DocumentTitles, SaveAsProposalsAndFileTypes)
{
    EXPECT_EQ(GetProposedSaveName("DSC_0001.xqv"), "DSC_0001.xqv");
    EXPECT_EQ(GetProposedSaveName("...\\photos\\DSC_0001.xqv"), "DSC_0001.xqv");
    EXPECT_EQ(GetProposedSaveName("a#b%c;d/e"), "e");
    // A title ending in a separator leaves nothing after it to propose.
    EXPECT_EQ(GetProposedSaveName("ends\\"), "");

    for (int32_t space : {33, 64, 65}) {
        EXPECT_TRUE(IsSixteenBitCapable(space)) << space;
    }
    for (int32_t space : {0, 2, 32, 34, 66}) {
        EXPECT_FALSE(IsSixteenBitCapable(space)) << space;
    }
    EXPECT_TRUE(IsRawFileKind(32));
    EXPECT_TRUE(IsRawFileKind(33));
    EXPECT_FALSE(IsRawFileKind(0x11));
    EXPECT_FALSE(IsRawFileKind(0));

    struct Case {
        int32_t setting;
        uint32_t saveFormat;
        bool cmyk;
        int32_t index;
        bool cmykAfter;
    };
    // A setting of 0 takes the index from the save format and keeps the CMYK choice, e.g. 0x1
    // gives TIFF RGB (4) or TIFF CMYK (5); settings 1 to 4 give their own index with CMYK off, 5
    // gives index 5 with CMYK on, 6 gives index 1, and an unknown setting such as -1 gives 6.
    const Case cases[] = {
        {0, 0x100000, false, 0, false}, {0, 0x100, true, 1, true},   {0, 0x20, false, 2, false},
        {0, 0x10, false, 3, false},     {0, 0x1, false, 4, false},   {0, 0x1, true, 5, true},
        {0, 0x800000, true, 6, true},   {1, 0x1, true, 0, false},    {2, 0x1, true, 2, false},
        {3, 0x1, true, 3, false},       {4, 0x1, true, 4, false},    {5, 0x20, false, 5, true},
        {6, 0x1, true, 1, false},       {7, 0x1, true, 6, true},     {-1, 0x1, false, 6, false},
    };
    for (const Case& c : cases) {
        const SaveTypeChoice choice = GetSaveTypeChoice(c.setting, c.saveFormat, c.cmyk);
        EXPECT_EQ(choice.typeIndex, c.index) << c.setting << " " << c.saveFormat;
        EXPECT_EQ(choice.cmyk, c.cmykAfter) << c.setting << " " << c.saveFormat;
    }
}

TEST(DocumentTitles, ImagesWithoutRawDataStartSaveOnTheirOwnTypeInPlaceOfTheRawOne)
{
    const struct {
        int32_t typeIndex;
        bool rawOffered;
        int32_t fileKind;
        int32_t started;
    } cases[] = {
        {0, true, 32, 0},   // raw data: the raw type stays
        {0, false, 1, 2},   // a camera JPEG: Exif JPEG
        {0, false, 0, 2},   {0, false, 2, 2},
        {0, false, 17, 4},  // a camera TIFF: TIFF RGB
        {0, false, 16, 4},
        {0, false, 99, 6},  // an unknown kind: the type the dialog stored
        {3, false, 1, 3},   // any other start stays
        {5, false, 17, 5},  {6, false, 1, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.started, OfferedSaveTypeIndex(c.typeIndex, c.rawOffered, c.fileKind))
            << c.typeIndex << " " << c.rawOffered << " " << c.fileKind;
}

TEST(DocumentTitles, AFailedSaveNamesItsCause)
{
    // The message is the cause sentence and the result code in brackets; an error frame's text
    // goes in parentheses before the code, and an unknown code gets the general sentence.
    EXPECT_EQ("The disk is full. [-240]", SaveFailureCause(-240, ""));
    EXPECT_EQ("The file could not be created, or its type cannot hold this image. [-237]", SaveFailureCause(-237, ""));
    EXPECT_EQ("Developing the image failed. (Missing CMS Engine) [-242]", SaveFailureCause(-242, "Missing CMS Engine"));
    EXPECT_EQ("The save failed. [-7]", SaveFailureCause(-7, ""));
}

TEST(DocumentTitles, FilterExtensionsComeFromThePatterns)
{
    // Patterns give their extension in filter order, duplicates kept, so the two JPEG and two TIFF
    // entries each appear twice.
    EXPECT_EQ(GetFilterExtensions(kSaveFilter),
              (std::vector<std::string>{".xqv", ".bmp", ".jpg", ".jpg", ".tif", ".tif"}));
    // A pattern field holding several patterns separated by semicolons gives one extension per
    // pattern, and "*.*" gives ".*".
    EXPECT_EQ(GetFilterExtensions("XQV, JPEG, TIFF Files|*.xqv;*.jpg;*.tif|All Files (*.*)|*.*||"),
              (std::vector<std::string>{".xqv", ".jpg", ".tif", ".*"}));
    EXPECT_TRUE(GetFilterExtensions("").empty());
    EXPECT_TRUE(GetFilterExtensions("only a description").empty());
}

TEST(DocumentTitles, CopyTitles)
{
    const std::vector<std::string> extensions = GetFilterExtensions(kSaveFilter);
    struct Case {
        const char* title;
        std::vector<std::string> windows;
        const char* copy;
    };
    // A known save extension is dropped before the copy word is added (".txt" is not a save
    // extension, so it stays); a title already ending in the copy word and up to six digits is
    // counted on from that number, and the directory part of a path is stripped.
    const Case cases[] = {
        {"DSC_0001.xqv", {"DSC_0001.xqv @ 50%"}, "DSC_0001Copy"},
        {"DSC_0001.xqv", {"DSC_0001.xqv @ 50%", "DSC_0001Copy @ 25%"}, "DSC_0001Copy1"},
        {"DSC_0001Copy7", {}, "DSC_0001Copy8"},
        {"ACopyCat", {}, "ACopyCatCopy"},
        {"DSC_0001Copy", {}, "DSC_0001Copy1"},
        {"DSC_0001Copy", {"dsc_0001copy1"}, "DSC_0001Copy2"},  // case ignored
        {"C:\\pics\\DSC_0002.JPG", {}, "DSC_0002Copy"},
        {"...\\pics\\DSC_0003.tif", {}, "DSC_0003Copy"},
        {"notes.txt", {}, "notes.txtCopy"},
        {"DSC_0001Copy1234567", {}, "DSC_0001Copy1234567Copy"},  // more than six digits
        {"DSC_0001Copy999999", {}, "DSC_0001Copy1000000"},
        {"DSC_0001Copy12a", {}, "DSC_0001Copy12aCopy"},
        // A window title that merely begins with a candidate takes it.
        {"DSC_0001.xqv", {"DSC_0001Copy", "DSC_0001Copy10"}, "DSC_0001Copy2"},
    };
    for (const Case& c : cases) {
        const auto taken = [&c](const std::string& candidate) {
            return std::any_of(c.windows.begin(), c.windows.end(),
                               [&](const std::string& w) { return TitleBeginsWith(w, candidate); });
        };
        EXPECT_EQ(MakeCopyTitle(c.title, extensions, "Copy", taken), c.copy) << c.title;
    }
}

TEST(DocumentTitles, SaveCaptionLeavesTheNameAlone)
{
    CShootingInfoTable shooting;
    // Two fields fill the shooting table that the caption appends.
    shooting.SetExtended(true);
    shooting.AddField("Korva M4X", shooting.GetFieldId(0, 0));
    shooting.AddField("1/250", shooting.GetFieldId(0, 1));

    const CQzString name("Portrait  ");
    const CQzString first = MakeSaveCaption(name, true, shooting);
    // The name loses its trailing blanks, two carriage returns follow, then each field with its
    // own carriage return.
    EXPECT_STREQ(first, "Portrait\r\rKorva M4X\r1/250\r");
    EXPECT_STREQ(name, "Portrait  ");
    // Saving again gives the same caption, not the table twice.
    EXPECT_STREQ(MakeSaveCaption(name, true, shooting), first);

    // With shooting data not copied the name comes back unchanged, trailing blanks included.
    EXPECT_STREQ(MakeSaveCaption(name, false, shooting), "Portrait  ");
    // Without a name the table stands alone.
    EXPECT_STREQ(MakeSaveCaption(CQzString(""), true, shooting), "Korva M4X\r1/250\r");
    // A name of blanks only trims to nothing, so no separating returns are written.
    EXPECT_STREQ(MakeSaveCaption(CQzString("   "), true, shooting), "Korva M4X\r1/250\r");
}

TEST(DocumentTitles, FrameTitleAndModifiedHints)
{
    // Window number 2 adds ":2" before the view text, and the modified mark comes last.
    EXPECT_EQ(FormatFrameTitle("DSC_0001.xqv", 2, " @ 50%", true), "DSC_0001.xqv:2 @ 50% *");
    EXPECT_EQ(FormatFrameTitle("DSC_0001.xqv", 0, " @ 50%", false), "DSC_0001.xqv @ 50%");
    // Window numbers 0 and below add no number.
    EXPECT_EQ(FormatFrameTitle("", -1, "", true), " *");

    struct Case {
        uint32_t hints;
        bool modified;
    };
    // Any hint set with bit 0x8000 (0x8001, 0xFFFF) does not mark the document, nor do 0x8, 0x10
    // and 0x800 alone; 0x7FFF marks it because it holds hints that do.
    const Case cases[] = {
        {0x1, true},     {0x2, true},    {0x4, true},     {0x20, true},    {0x40, true},
        {0x100, true},   {0x200, true},  {0x400, true},   {0x8001, false}, {0x8, false},
        {0x10, false},   {0x0, false},   {0xFFFF, false}, {0x7FFF, true},  {0x800, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HintsMarkModified(c.hints), c.modified) << std::hex << c.hints;
    }
    // Before the user chooses a zoom the view always fits; afterwards the preference decides.
    EXPECT_TRUE(ShouldFitToWindow(false, false));
    EXPECT_TRUE(ShouldFitToWindow(true, true));
    EXPECT_FALSE(ShouldFitToWindow(true, false));
}

}  // namespace
