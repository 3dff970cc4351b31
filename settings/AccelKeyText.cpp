// The texts of keys, strokes and bindings, and stroke texts read back.
#include "settings/AccelKeyText.h"

#include "platform/WideFormat.h"

namespace {

// GetKeyNameTextW's buffer: names of at most 49 characters.
const int kAccelKeyNameChars = 50;

// The layout's name of a key, before the letter-case rule; empty when it has none.
std::wstring LayoutKeyName(UINT virtualKey)
{
    if (virtualKey == VK_PAUSE)
        return L"Pause";   // the layouts name it after the scan code it shares with Num Lock
    UINT scan = MapVirtualKeyExW(virtualKey, MAPVK_VK_TO_VSC, GetKeyboardLayout(0));
    LONG param = static_cast<LONG>((scan << 16) | 1);
    // Page keys, End, Home, arrows, Insert, Delete and their kin are the extended keys, not the
    // numeric pad's keys of the same scan codes.
    if (virtualKey >= VK_PRIOR && virtualKey <= VK_HELP)
        param |= 0x01000000;
    wchar_t buffer[kAccelKeyNameChars] = {};
    int length = GetKeyNameTextW(param, buffer, kAccelKeyNameChars);
    if (length <= 0)
        return std::wstring();
    return std::wstring(buffer, static_cast<size_t>(length < kAccelKeyNameChars ? length : kAccelKeyNameChars - 1));
}

std::wstring KeyDisplayName(UINT virtualKey)
{
    std::wstring name = LayoutKeyName(virtualKey);
    if (name.empty())
        return FormatText(L"0x%02X", virtualKey & 0xFFFF);
    CharLowerBuffW(&name[0], static_cast<DWORD>(name.size()));
    for (wchar_t& c : name) {
        if (IsCharLowerW(c)) {
            CharUpperBuffW(&c, 1);
            break;
        }
    }
    return name;
}

// Removes every occurrence of the prefix; whether there was one.
bool TakeModifier(std::wstring& text, const std::wstring& prefix)
{
    bool found = false;
    for (size_t at; !prefix.empty() && (at = text.find(prefix)) != std::wstring::npos;) {
        text.erase(at, prefix.size());
        found = true;
    }
    return found;
}

}  // namespace

void GetKeyDisplayName(std::wstring& text, UINT virtualKey, bool isLast)
{
    text += KeyDisplayName(virtualKey);
    if (!isLast)
        text += L'+';
}

std::wstring GetAccelStrokeText(const ACCEL& stroke)
{
    std::wstring text;
    if (stroke.fVirt & FCONTROL)
        GetKeyDisplayName(text, VK_CONTROL, false);
    if (stroke.fVirt & FSHIFT)
        GetKeyDisplayName(text, VK_SHIFT, false);
    if (stroke.fVirt & FALT)
        GetKeyDisplayName(text, VK_MENU, false);
    if (!(stroke.fVirt & FVIRTKEY) && stroke.key != VK_BACK && stroke.key != VK_ESCAPE)
        text += static_cast<wchar_t>(stroke.key);
    else
        GetKeyDisplayName(text, stroke.key, true);
    return text;
}

std::wstring GetAccelPairText(const ACCEL* first, const ACCEL* second)
{
    if (!first)
        return std::wstring();
    std::wstring text = GetAccelStrokeText(*first);
    if (second)
        text += L", " + GetAccelStrokeText(*second);
    return text;
}

std::wstring CQVAccelItem::GetText() const
{
    if (!first.key)
        return std::wstring();
    ACCEL one = first.ToAccel(0);
    ACCEL two = second.ToAccel(0);
    return GetAccelPairText(&one, second.key ? &two : nullptr);
}

CQVKeyNameMap BuildKeyNameMap()
{
    CQVKeyNameMap names;
    for (UINT code = 0; code < 256; ++code)
        names.emplace(KeyDisplayName(code), code);   // a name already taken stays with the lower code
    return names;
}

QV_ACCEL_STROKE ParseAccelStroke(CQVKeyNameMap& keyNames, const std::wstring& text)
{
    if (keyNames.empty())
        keyNames = BuildKeyNameMap();
    QV_ACCEL_STROKE stroke;
    std::wstring rest = text;
    // The fixed names first, then the layout's own: a file written where Ctrl is called
    // "Control" or "Strg" reads back there too.
    const struct {
        const wchar_t* fixedName;
        UINT key;
        uint8_t QV_ACCEL_STROKE::*held;
    } modifiers[] = {{L"Ctrl+", VK_CONTROL, &QV_ACCEL_STROKE::ctrl},
                     {L"Shift+", VK_SHIFT, &QV_ACCEL_STROKE::shift},
                     {L"Alt+", VK_MENU, &QV_ACCEL_STROKE::alt}};
    for (const auto& m : modifiers) {
        std::wstring layoutName;
        GetKeyDisplayName(layoutName, m.key, false);
        bool found = TakeModifier(rest, m.fixedName);
        if (layoutName != m.fixedName)
            found = TakeModifier(rest, layoutName) || found;
        if (found)
            stroke.*m.held = 1;
    }
    if (rest.empty())
        return stroke;
    auto it = keyNames.find(rest);
    stroke.key = it == keyNames.end() ? 0 : static_cast<uint16_t>(it->second);
    return stroke;
}
