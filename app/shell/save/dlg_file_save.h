// CDlgFileSave: the program's "Save" dialog, the system's save dialog with a
// section of our own below it (templates 179 and 247): the file type's
// options, the hand-offs after the save and the IPTC caption. It remembers
// folder, type and options in section "SaveFinal", refuses folders in which
// no file can be made and, in its naming mode, names files by prefix,
// number and suffix instead of by a file name.
//
// Lives on the caller's stack for one save.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/save/file_save_rules.h"
#include "clx/filedialog.h"

class CDlgFileSave : public CFileDialog {
public:
    // Flags the callers pass: one file (hide read-only, overwrite prompt), or
    // several named by the series (hide read-only, no test file).
    static constexpr DWORD kFlagsOneFile = 0x6;
    static constexpr DWORD kFlagsSeries = 0x10004;
    // The type index that means "the type stored in FileType".
    static constexpr int kStoredType = 6;

    // `path` may be null; `typeIndex` 0..5 or kStoredType. Without
    // `rawOffered` the raw type is not listed (an image with no raw data).
    CDlgFileSave(const char* path, int typeIndex, bool sixteenBitCapable, DWORD flags, CWnd* parent,
                 bool rawOffered = true);

    // The chosen type as a filter index of all six types (1-based), whatever the list shows.
    int32_t GetFileType() const
    {
        return shell::SaveTypeOfListed(static_cast<int32_t>(m_ofn.nFilterIndex), m_bRawOffered);
    }
    unsigned GetFormatCode() const { return shell::SaveFormatCode(GetFileType()); }
    int GetCompression() const { return m_nCompression; }
    std::string GetExtension() const;
    bool IsCmykTiff() const { return GetFileType() == shell::kSaveTypeTiffCmyk; }
    bool IsRawOffered() const { return m_bRawOffered; }
    bool GetBitDepthOption() const { return m_bSixteenBit; }
    bool IsNamingMode() const { return m_bNamingMode; }

    // The camera original the image was opened from: the dialog refuses it
    // under any name that leads to it (saying why, instead of offering to
    // replace it) unless `rawAllowed` and the raw type is chosen, its own raw
    // data with new settings.
    void SetCameraOriginal(const std::string& path, bool rawAllowed)
    {
        m_strOriginal = path;
        m_bOriginalRaw = rawAllowed;
    }
    // Tells an unedited camera original by its contents: any existing file
    // it accepts is refused as the image's own original is.
    using FileTest = bool (*)(const char* path);
    void SetCameraFileTest(FileTest isCameraOriginal) { m_pfnIsCameraOriginal = isCameraOriginal; }

    // The caller reads these after DoModal (it trims the caption's trailing blanks).
    bool m_bOpenInEditor = false;
    bool m_bEditorConfigured = false;
    bool m_bAddToCatalogue = false;
    std::string m_strCaption;

    // Control ids of the section.
    static constexpr UINT kUseCompressionId = 1019;
    static constexpr UINT kLevelListId = 1138;
    static constexpr UINT kEightBitId = 1020;
    static constexpr UINT kSixteenBitId = 1021;
    static constexpr UINT kOpenInId = 1007;
    static constexpr UINT kAddToDatabaseId = 1008;
    static constexpr UINT kCaptionId = 1047;
    static constexpr UINT kFileNamesId = 1029;
    static constexpr UINT kSampleId = 1030;
    static constexpr UINT kOneFileTemplate = 179;
    static constexpr UINT kSeriesTemplate = 247;

protected:
    BOOL OnInitDialog() override;
    void OnInitDone() override;
    void OnTypeChange() override;
    bool OnFileNameOK() override;

    void OnUseCompression();
    void OnFileNames();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnContextMenu(CWindow window, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The active type's states on the section's controls, then the sample or the name's extension.
    void ApplyType();
    // Selects the whole name, so that typing replaces it.
    void SelectName();
    // Moves the focus to the name (in the naming mode to Save) when the
    // control `focused` had it and nothing that takes keys has it now.
    void KeepFocus(HWND focused);
    void RefreshSample();
    // What the one-byte test file in the folder met.
    enum class FolderWrite { kAccepted, kRefused, kDiskFull };
    FolderWrite TryNewFileIn(const std::string& folder) const;
    bool SeriesNameAccepted(const std::string& folder) const;
    // The answer to an existing file of that name: false when it stays.
    bool ReplaceAccepted(const std::string& path) const;
    void StoreChoices(const std::string& folder);

    bool m_bRawOffered = true;
    bool m_bSixteenBitCapable = false;
    bool m_bSixteenBit = false;
    bool m_bNamingMode = false;
    // Asked here, after the original's check, rather than by the system before it.
    bool m_bAskReplace = false;
    std::string m_strOriginal;
    bool m_bOriginalRaw = false;
    FileTest m_pfnIsCameraOriginal = nullptr;
    int m_nCompression = 0;
    std::map<int32_t, std::string> m_extensions;
    std::string m_strFolder;
    std::string m_strFilter;
    std::string m_strTitle;
    char m_szPath[shell::kSavePathBuffer] = "";
    CQzComboBox m_levels;
};
