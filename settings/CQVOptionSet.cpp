// The option set's construction and the table of its integer keys in "Vemo.ini".
#include "settings/CQVOptionSet.h"

CQVOptionSet::CQVOptionSet()
{
    for (auto& table : mouseAssign)
        table.assign(QV_MOUSE_EVENT_COUNT, 0);
}

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;
// Words whose top byte holds two choices of four bits (bits 24 to 27 and 28 to 31).
constexpr uint32_t kLowChoice = 0x0F000000u, kHighChoice = 0xF0000000u;
constexpr uint32_t kAutoSaveMinutes = 0x00FF0000u;  // of the File word, beside its two choices
// Words holding two numbers of 16 bits (the tab's width and height, the two margins): each set
// apart from the other.
constexpr uint32_t kHighHalf = 0xFFFF0000u, kLowHalf = 0x0000FFFFu;

}  // namespace

// Values are written "%d", so the words with the top bit set appear negative in the file.
constexpr QV_OPTION_KEY g_optionKeys[] = {
    {L"OptionFlag", L"Window", &CQVOptionSet::windowFlag, 0x100003C1, 0x00FFFFFFu, {kLowChoice, kHighChoice}},
    {L"OptionFlag", L"Flag", &CQVOptionSet::generalFlag, static_cast<int>(0xFFFF0000u), kAll, {}},
    {L"UpdateCheck", L"UpdateCheck", &CQVOptionSet::updateCheck, 0, 0, {}},
    {L"Window", L"WheelScrollVol", &CQVOptionSet::wheelScrollVol, 4, 0, {}},
    {L"OptionFlag", L"Taskbar", &CQVOptionSet::taskbarFlag, 1, kAll, {}},
    {L"OptionFlag", L"Tab", &CQVOptionSet::tabFlag, 0x20001A11, 0x00FFFFFFu, {kLowChoice, kHighChoice}},
    {L"OptionFlag", L"TabRClick", &CQVOptionSet::tabRClick, 33000, 0, {}},
    {L"OptionFlag", L"TabDbClick", &CQVOptionSet::tabDbClick, 32998, 0, {}},
    {L"OptionFlag", L"TabMClick", &CQVOptionSet::tabMClick, 32995, 0, {}},
    {L"OptionFlag", L"TabSize", &CQVOptionSet::tabSize, 0x003C0019, 0, {kHighHalf, kLowHalf}},
    {L"OptionFlag", L"TabTextLimit", &CQVOptionSet::tabTextLimit, 0, 0, {}},
    {L"Panel", L"Flag", &CQVOptionSet::panelFlag, 3, kAll, {}},
    {L"Panel", L"TextColor", &CQVOptionSet::panelTextColor, 0, 0, {}},
    {L"Panel", L"BkColor", &CQVOptionSet::panelBkColor, 0xFFFFFF, 0, {}},
    {L"Edit", L"Flag", &CQVOptionSet::editFlag, 20, kAll, {}},
    {L"OptionFlag", L"File", &CQVOptionSet::fileFlag, 0x00050087, 0x0000FFFFu, {kAutoSaveMinutes, kLowChoice, kHighChoice}},
    {L"InputSupport", L"Flag", &CQVOptionSet::inputSupportFlag, 1, kAll, {}},
    {L"TroubleFix", L"Flag", &CQVOptionSet::troubleFixFlag, 0, kAll, {}},
    {L"Mouse", L"Flag", &CQVOptionSet::mouseFlag, 1, kAll, {}},
    {L"History", L"Flag", &CQVOptionSet::historyFlag, static_cast<int>(0xFFFF0000u), kAll, {}},
    {L"Layout", L"Margin", &CQVOptionSet::margin, 0x00030000, 0, {kHighHalf, kLowHalf}},
    {L"Layout", L"RulerHeight", &CQVOptionSet::rulerHeight, 10, 0, {}},
    {L"Encode", L"Encode", &CQVOptionSet::encode, 0, 0, {}},
    {L"Encode", L"Range", &CQVOptionSet::encodeRange, 10, 0, {}},
};
const size_t g_optionKeyCount = sizeof(g_optionKeys) / sizeof(g_optionKeys[0]);

namespace {

// No bit is both a switch and in a field, and no two fields share a bit: a part taken or put
// back must never carry another's bits.
constexpr bool PartsApart()
{
    for (const QV_OPTION_KEY& k : g_optionKeys) {
        uint32_t seen = k.switches;
        for (uint32_t field : k.fields) {
            if (seen & field)
                return false;
            seen |= field;
        }
    }
    return true;
}
static_assert(PartsApart(), "an option bit belongs to one part only");

}  // namespace
