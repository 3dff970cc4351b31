// The page objects of the format settings dialog by their numbers in the page tree.
#include "options/CQVFormatConfigColorPages.h"
#include "options/CQVFormatConfigDlg.h"
#include "options/CQVFormatConfigGeneralPages.h"
#include "options/CQVFormatConfigInputSupportPages.h"
#include "options/CQVFormatConfigKeywordPages.h"
#include "options/CQVFormatConfigOutlinePages.h"

// Turns a page number into a newly made page object, which the caller owns through the returned
// pointer. The numbers 1 to 13 are fixed keys that have to agree with the numbers in the dialog's
// page tree, so renumbering a case here without the tree opens the wrong page. Callers must be
// ready for null.
std::unique_ptr<IQVFormatConfigPage> MakeFormatConfigPage(int number, CQVSettings* settings)
{
    switch (number) {
    case 1: return std::make_unique<CQVFormatConfigGeneralPage>();
    case 2: return std::make_unique<CQVFormatConfigDisplayPage>();
    case 3: return std::make_unique<CQVFormatConfigDirectWritePage>();
    case 4: return std::make_unique<CQVFormatConfigColorPage>();
    case 5: return std::make_unique<CQVFormatConfigColorExtPage>();
    case 6: return std::make_unique<CQVFormatConfigKeywordPage>();
    case 7: return std::make_unique<CQVFormatConfigCommentPage>();
    case 8: return std::make_unique<CQVFormatConfigOutlinePage>();
    case 9: return std::make_unique<CQVFormatConfigOutlineWndPage>();
    case 10: return std::make_unique<CQVFormatConfigOutlineBarPage>();
    case 11: return std::make_unique<CQVFormatConfigInputSupportPage>(settings);
    case 12: return std::make_unique<CQVFormatConfigInputSupportPickupPage>();
    case 13: return std::make_unique<CQVFormatConfigEtcRefFile>();
    // The number 0, which a tree item without a page carries, ends here as well.
    default: return nullptr;
    }
}
