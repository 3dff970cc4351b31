// The layout and edit pages: their controls against the Layout and Edit options.
#include "options/CQVOptionLayoutPages.h"

#include <climits>

namespace {

constexpr int kLayoutFields[] = {IDC_QV_OPT_EDIT1, IDC_QV_OPT_EDIT2, IDC_QV_OPT_EDIT3};  // height, ruler gap, number gap
constexpr int kEditBoxes[] = {IDC_QV_OPT_CHECK1, IDC_QV_OPT_CHECK2, IDC_QV_OPT_CHECK3, IDC_QV_OPT_CHECK4};
// Copy as CRLF, paste in the document's line end, copy and cut the current line without a selection.
constexpr uint32_t kEditBits[] = {0x01, 0x02, 0x04, 0x10};

}  // namespace

// ---- Layout ----------------------------------------------------------------------------------------

void CQVOptionLayoutPage::Prepare()
{
    AttachCaptions({IDC_QV_OPT_CAPTION});
    AttachSpins({IDC_QV_OPT_SPIN1, IDC_QV_OPT_SPIN2, IDC_QV_OPT_SPIN3});
}

void CQVOptionLayoutPage::Load(const CQVOptionSet& options)
{
    ShowNumber(IDC_QV_OPT_EDIT1, options.rulerHeight);
    ShowNumber(IDC_QV_OPT_EDIT2, GetField(options.margin, 0, 16));
    ShowNumber(IDC_QV_OPT_EDIT3, GetField(options.margin, 16, 16));
}

int CQVOptionLayoutPage::Store(CQVOptionSet& options)
{
    int values[3] = {options.rulerHeight, GetField(options.margin, 0, 16), GetField(options.margin, 16, 16)};
    bool edited = false;
    for (int i = 0; i < 3; ++i) {
        if (IsShowing(kLayoutFields[i], values[i]))
            continue;
        if (!ReadNumber(kLayoutFields[i], values[i], INT_MIN, INT_MAX))
            return kLayoutFields[i];
        edited = true;
    }
    // A stored word the user did not touch stays as it is, even outside the ranges below.
    if (!edited)
        return 0;
    bool corrected = false;
    for (int i = 0; i < 3; ++i) {
        const int low = i == 0 ? 1 : 0;
        // Above 100 means 99: what the views have always been given for an over-large number.
        const int fixed = values[i] > 100 ? 99 : (values[i] < low ? low : values[i]);
        corrected = corrected || fixed != values[i];
        values[i] = fixed;
    }
    if (corrected) {
        for (int i = 0; i < 3; ++i)
            ShowNumber(kLayoutFields[i], values[i]);
    }
    options.rulerHeight = values[0];
    SetField(options.margin, 0, 16, values[1]);
    SetField(options.margin, 16, 16, values[2]);
    return 0;
}

// ---- Edit ----------------------------------------------------------------------------------------

void CQVOptionEditPage::Load(const CQVOptionSet& options)
{
    for (int i = 0; i < 4; ++i)
        ShowBit(kEditBoxes[i], options.editFlag, kEditBits[i]);
}

int CQVOptionEditPage::Store(CQVOptionSet& options)
{
    for (int i = 0; i < 4; ++i)
        ReadBit(kEditBoxes[i], options.editFlag, kEditBits[i]);
    return 0;
}
