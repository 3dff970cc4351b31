// Key texts: names from the keyboard layout, stroke and pair texts, and stroke texts read back.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "settings/AccelKeyText.h"
#include "settings/CQVAccelTable.h"

namespace {

std::wstring KeyText(UINT key)
{
    std::wstring text;
    GetKeyDisplayName(text, key, true);
    return text;
}

TEST(AccelKeyTextTest, EveryKeyHasANameThatReadsBack)
{
    CQVKeyNameMap names = BuildKeyNameMap();
    EXPECT_EQ(L"Pause", KeyText(VK_PAUSE));
    std::wstring withPlus = L"x";
    GetKeyDisplayName(withPlus, 'K', false);
    EXPECT_EQ(L"x" + KeyText('K') + L"+", withPlus);
    for (UINT code = 1; code < 256; ++code) {
        const std::wstring name = KeyText(code);
        ASSERT_FALSE(name.empty()) << code;
        EXPECT_LT(name.size(), 50u) << code;
        // A name two keys share belongs to the lower code.
        ASSERT_TRUE(names.count(name)) << code;
        EXPECT_LE(names[name], code) << code;
        EXPECT_EQ(name, KeyText(names[name])) << code;
        // Under every modifier the stroke text reads back as the same stroke.
        ACCEL stroke = {FVIRTKEY | FCONTROL | FSHIFT | FALT, static_cast<WORD>(code), 0};
        QV_ACCEL_STROKE back = ParseAccelStroke(names, GetAccelStrokeText(stroke));
        EXPECT_TRUE(back.ctrl && back.shift && back.alt) << code;
        EXPECT_EQ(names[name], back.key) << code;
    }
    // The keys of the default bindings are each their own name.
    for (const CQVAccelItem& item : GetDefaultAccelItems()) {
        EXPECT_EQ(item.first.key, names[KeyText(item.first.key)]) << item.command;
        if (item.second.key) {
            EXPECT_EQ(item.second.key, names[KeyText(item.second.key)]) << item.command;
        }
    }
    // Home, Insert and the arrows are the extended keys, not the numeric pad's of the same scan code.
    EXPECT_NE(KeyText(VK_HOME), KeyText(VK_NUMPAD7));
    EXPECT_NE(KeyText(VK_INSERT), KeyText(VK_NUMPAD0));
    EXPECT_NE(KeyText(VK_UP), KeyText(VK_NUMPAD8));
}

TEST(AccelKeyTextTest, StrokeAndPairTexts)
{
    const std::wstring ctrl = KeyText(VK_CONTROL), shift = KeyText(VK_SHIFT), alt = KeyText(VK_MENU);
    const ACCEL ctrlK = {FVIRTKEY | FCONTROL, 'K', 0};
    const ACCEL all = {FVIRTKEY | FCONTROL | FSHIFT | FALT, VK_F5, 0};
    const struct {
        ACCEL stroke;
        std::wstring text;
    } strokes[] = {
        {ctrlK, ctrl + L"+K"},
        {all, ctrl + L"+" + shift + L"+" + alt + L"+" + KeyText(VK_F5)},
        {{FCONTROL, 'k', 0}, ctrl + L"+k"},              // a character, not a virtual key
        {{0, VK_BACK, 0}, KeyText(VK_BACK)},            // Backspace and Escape keep their names
        {{FSHIFT, VK_ESCAPE, 0}, shift + L"+" + KeyText(VK_ESCAPE)},
    };
    for (const auto& s : strokes)
        EXPECT_EQ(s.text, GetAccelStrokeText(s.stroke)) << s.stroke.key;
    const ACCEL n = {FVIRTKEY | FCONTROL, 'N', 0};
    EXPECT_EQ(ctrl + L"+K, " + ctrl + L"+N", GetAccelPairText(&ctrlK, &n));
    EXPECT_EQ(ctrl + L"+K", GetAccelPairText(&ctrlK, nullptr));
    EXPECT_EQ(L"", GetAccelPairText(nullptr, &n));

    CQVAccelItem binding;
    binding.command = 33011;
    binding.first = QV_ACCEL_STROKE::FromAccel(ctrlK);
    binding.second = QV_ACCEL_STROKE::FromAccel(n);
    EXPECT_EQ(GetAccelPairText(&ctrlK, &n), binding.GetText());
    binding.second.key = 0;
    EXPECT_EQ(ctrl + L"+K", binding.GetText());
    binding.first.key = 0;
    EXPECT_EQ(L"", binding.GetText());
}

TEST(AccelKeyTextTest, ParsesStrokeTexts)
{
    CQVKeyNameMap names;   // built on first use
    const std::wstring ctrl = KeyText(VK_CONTROL);
    const struct {
        std::wstring text;
        uint8_t ctrl, shift, alt;
        uint16_t key;
    } cases[] = {
        {L"Ctrl+Shift+F", 1, 1, 0, 'F'},
        {L"Shift+Ctrl+F", 1, 1, 0, 'F'},
        {L"Alt+" + KeyText(VK_F4), 0, 0, 1, VK_F4},
        {ctrl + L"+K", 1, 0, 0, 'K'},       // the layout's own name of Ctrl
        {L"ctrl+F", 0, 0, 0, 0},            // no modifier, and no key of that name
        {L"Ctrl+", 1, 0, 0, 0},
        {L"", 0, 0, 0, 0},
        {L"No such key", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        QV_ACCEL_STROKE s = ParseAccelStroke(names, c.text);
        EXPECT_EQ(c.ctrl, s.ctrl) << c.text;
        EXPECT_EQ(c.shift, s.shift) << c.text;
        EXPECT_EQ(c.alt, s.alt) << c.text;
        EXPECT_EQ(c.key, s.key) << c.text;
    }
    EXPECT_FALSE(names.empty());
}

}  // namespace
