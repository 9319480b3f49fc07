// The system's open dialog choosing many files: its answer grows before the
// dialog closes, whether the names were picked in the list or typed, and an
// answer the system had to cut holds only whole names.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/document/open_files_dialog.h"
#include "app/core/document/tests/open_dialog_script.h"
#include "testing/gui_test.h"

namespace {

using open_test::DialogOwner;
using open_test::OpenDialogScript;

// Counts the system's questions whether it may close, and the room it had at the first.
class CCountingOpenDialog : public COpenFilesDialog {
public:
    using COpenFilesDialog::COpenFilesDialog;
    // Counts calls to OnFileNameOK, the system's question whether the dialog may close; a count
    // above 1 means an earlier close was refused and the dialog then asked again.
    int closeQuestions = 0;
    // The value of m_ofn.nMaxFile at the first question. It shows how far the answer buffer had
    // already grown before the dialog tried to close.
    DWORD roomAtFirstQuestion = 0;

protected:
    bool OnFileNameOK() override
    {
        // The post-increment is 0 only on the first call, so later questions leave the recorded
        // room alone.
        if (closeQuestions++ == 0)
            roomAtFirstQuestion = m_ofn.nMaxFile;
        return COpenFilesDialog::OnFileNameOK();
    }
};

// Splits the answer at each NUL character. "dir\0a.jpg\0b.jpg" gives {"dir", "a.jpg", "b.jpg"}; an
// empty answer gives one empty part, and an answer ending in NUL gives an empty last part.
std::vector<std::string> Parts(const std::string& answer)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= answer.size()) {
        // find answers npos after the last NUL, and min turns that into the string's end, so the
        // last part runs to the end of the string.
        const size_t end = std::min(answer.find('\0', at), answer.size());
        parts.push_back(answer.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

TEST_F(GuiTest, OpenDialogAnswersGrowBeforeTheDialogClosesAndACutOneHoldsOnlyWholeNames)
{
    char temp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temp);
    // GetLongPathNameA writes any short-name parts of the temp path in long form, so the folder
    // compared with the answer's first part is spelled the way the path is built here.
    char longTemp[MAX_PATH] = "";
    ::GetLongPathNameA(temp, longTemp, MAX_PATH);
    const std::filesystem::path folder = std::filesystem::path(longTemp) / "open_many";
    // Removing what an earlier run left behind ensures the folder holds exactly the 120 files made
    // below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    DialogOwner owner;
    std::vector<std::string> names;
    for (int n = 1; n <= 120; ++n) {
        char name[32];
        // With four zero-padded digits, sorting by text is also numeric order, so `names` is in
        // the list's order and a sorted `chosen` can be compared with it directly.
        std::snprintf(name, sizeof name, "Frame_%04d.jpg", n);
        names.push_back(name);
        std::ofstream(folder / name) << "picture";
    }
    // wholeAnswer below counts each name such as "Frame_0001.jpg" as 14 characters plus its NUL,
    // 15, after the folder text and its own NUL.
    const std::string folderText = folder.string();
    // The answer as a whole: the folder, then the names in the list's order.
    const size_t wholeAnswer = folderText.size() + 1 + 120 * 15;

    using Step = OpenDialogScript::Step;
    // Each case gives the first buffer size and the limit it may grow to, both in characters, with
    // the expected cut flag and number of close questions. Case 4 sets both to 1040, so the buffer
    // cannot grow.
    const struct {
        const char* what;
        Step step;
        size_t firstChars;
        size_t limitChars;
        bool cut;
        int closeQuestions;
    } cases[] = {
        {"picked in the list: grown as the selection changed", {Step::kSelectAll, ""}, 1040, 1 << 20, false, 1},
        {"typed: the close refused once and confirmed with room", {Step::kType, OpenDialogScript::Quoted(names)}, 1040,
         1 << 20, false, 2},
        {"typed, the first buffer large enough", {Step::kType, OpenDialogScript::Quoted(names)},
         COpenFilesDialog::kFirstChars, COpenFilesDialog::kLimitChars, false, 1},
        {"typed, no room to grow: cut", {Step::kType, OpenDialogScript::Quoted(names)}, 1040, 1040, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCountingOpenDialog dialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "JPEG Images (*.jpg)|*.jpg||", owner.Window(),
                                   c.firstChars, c.limitChars);
        // lpstrInitialDir points into folderText, which lives until the end of the test, after
        // every dialog.
        dialog.m_ofn.lpstrInitialDir = folderText.c_str();
        {
            // The script lives only inside this block, for the DoModal call.
            OpenDialogScript script({c.step});
            ASSERT_EQ(dialog.DoModal(), IDOK) << dialog.GetError();
        }
        EXPECT_EQ(dialog.closeQuestions, c.closeQuestions);
        // Only for names picked in the list must the buffer already hold the whole answer at the
        // first close question.
        if (c.step.kind == Step::kSelectAll) {
            EXPECT_GE(dialog.roomAtFirstQuestion, wholeAnswer);
        }
        EXPECT_EQ(dialog.IsCut(), c.cut);
        const std::vector<std::string> parts = Parts(dialog.GetAnswer());
        // parts[0] is the folder and the rest are the chosen names.
        ASSERT_GE(parts.size(), 2u);
        EXPECT_EQ(std::filesystem::path(parts[0]), folder);
        std::vector<std::string> chosen(parts.begin() + 1, parts.end());
        if (c.cut) {
            ASSERT_LT(chosen.size(), names.size());
            // 1040 characters, less the folder text, still leave room for more than 30 names of 15
            // characters each.
            EXPECT_GT(chosen.size(), 30u);
            EXPECT_LE(dialog.GetAnswer().size(), 1040u);
            // std::equal checks `chosen` against the first names in `names`, so the cut answer
            // must be a prefix of the list's order.
            EXPECT_TRUE(std::equal(chosen.begin(), chosen.end(), names.begin())) << "only whole names, in order";
        } else {
            // Sorted before comparing, because the expected list is compared as a set of names
            // regardless of the answer's order.
            std::sort(chosen.begin(), chosen.end());
            EXPECT_EQ(chosen, names);
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
