// The option set's construction and the table of its integer keys in "Vemo.ini".
#include "settings/CQVOptionSet.h"

CQVOptionSet::CQVOptionSet()
{
    for (auto& table : mouseAssign)
        table.assign(QV_MOUSE_EVENT_COUNT, 0);
}

// Values are written "%d", so the words with the top bit set appear negative in the file.
const QV_OPTION_KEY g_optionKeys[] = {
    {L"OptionFlag", L"Window", &CQVOptionSet::windowFlag, 0x100003C1, true},
    {L"OptionFlag", L"Flag", &CQVOptionSet::generalFlag, static_cast<int>(0xFFFF0000u), true},
    {L"UpdateCheck", L"UpdateCheck", &CQVOptionSet::updateCheck, 0, false},
    {L"Window", L"WheelScrollVol", &CQVOptionSet::wheelScrollVol, 4, false},
    {L"OptionFlag", L"Taskbar", &CQVOptionSet::taskbarFlag, 1, true},
    {L"OptionFlag", L"Tab", &CQVOptionSet::tabFlag, 0x20001A11, true},
    {L"OptionFlag", L"TabRClick", &CQVOptionSet::tabRClick, 33000, false},
    {L"OptionFlag", L"TabDbClick", &CQVOptionSet::tabDbClick, 32998, false},
    {L"OptionFlag", L"TabMClick", &CQVOptionSet::tabMClick, 32995, false},
    {L"OptionFlag", L"TabSize", &CQVOptionSet::tabSize, 0x003C0019, false},
    {L"OptionFlag", L"TabTextLimit", &CQVOptionSet::tabTextLimit, 0, false},
    {L"Panel", L"Flag", &CQVOptionSet::panelFlag, 3, true},
    {L"Panel", L"TextColor", &CQVOptionSet::panelTextColor, 0, false},
    {L"Panel", L"BkColor", &CQVOptionSet::panelBkColor, 0xFFFFFF, false},
    {L"Edit", L"Flag", &CQVOptionSet::editFlag, 20, true},
    {L"OptionFlag", L"File", &CQVOptionSet::fileFlag, 0x00050087, true},
    {L"InputSupport", L"Flag", &CQVOptionSet::inputSupportFlag, 1, true},
    {L"TroubleFix", L"Flag", &CQVOptionSet::troubleFixFlag, 0, true},
    {L"Mouse", L"Flag", &CQVOptionSet::mouseFlag, 1, true},
    {L"History", L"Flag", &CQVOptionSet::historyFlag, static_cast<int>(0xFFFF0000u), true},
    {L"Layout", L"Margin", &CQVOptionSet::margin, 0x00030000, false},
    {L"Layout", L"RulerHeight", &CQVOptionSet::rulerHeight, 10, false},
    {L"Encode", L"Encode", &CQVOptionSet::encode, 0, false},
    {L"Encode", L"Range", &CQVOptionSet::encodeRange, 10, false},
};
const size_t g_optionKeyCount = sizeof(g_optionKeys) / sizeof(g_optionKeys[0]);
