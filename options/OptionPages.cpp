// The page objects of the options dialog by their numbers in the page tree.
#include "options/CQVOptionDlg.h"
#include "options/CQVOptionFilePages.h"
#include "options/CQVOptionHistoryPages.h"
#include "options/CQVOptionKeyboardPage.h"
#include "options/CQVOptionLayoutPages.h"
#include "options/CQVOptionMenuPage.h"
#include "options/CQVOptionMousePages.h"
#include "options/CQVOptionPanelPages.h"
#include "options/CQVOptionRelationPage.h"
#include "options/CQVOptionTabPages.h"
#include "options/CQVOptionWindowPages.h"

// Turns a page number into a newly made page object of the options dialog, owned by the caller
// through the returned pointer. The numbers 1 to 19 are fixed keys shared with the page tree, so a
// new page needs a case here and a tree entry with the same number. The pages are made without
// arguments and get their values later, when an option set is loaded into them.
std::unique_ptr<IQVOptionPage> MakeOptionPage(int number)
{
    switch (number) {
    case 1: return std::make_unique<CQVOptionWindowPage>();
    case 2: return std::make_unique<CQVOptionLayoutPage>();
    case 3: return std::make_unique<CQVOptionTaskbarPage>();
    case 4: return std::make_unique<CQVOptionTabPage>();
    case 5: return std::make_unique<CQVOptionTabDisplayPage>();
    case 6: return std::make_unique<CQVOptionPanelPage>();
    case 7: return std::make_unique<CQVOptionOperationPage>();
    case 8: return std::make_unique<CQVOptionEditPage>();
    case 9: return std::make_unique<CQVOptionFilePage>();
    case 10: return std::make_unique<CQVOptionFileSavePage>();
    case 11: return std::make_unique<CQVOptionEncodePage>();
    case 12: return std::make_unique<CQVOptionHistoryPage>();
    case 13: return std::make_unique<CQVOptionHistorySavePage>();
    case 14: return std::make_unique<CQVOptionRelationPage>();
    case 15: return std::make_unique<CQVOptionKeyboardPage>();
    case 16: return std::make_unique<CQVOptionMouseGesturePage>();
    case 17: return std::make_unique<CQVOptionMouseAssignPage>();
    case 18: return std::make_unique<CQVOptionMenuPage>();
    case 19: return std::make_unique<CQVOptionTroubleFixPage>();
    // Null covers unknown numbers and 0, the number of a tree item that has no page, so the result
    // needs a check before use.
    default: return nullptr;
    }
}
