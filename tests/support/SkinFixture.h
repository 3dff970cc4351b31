// Skin folders for tests: "skin.ini" and the PNG parts under "controls", with every part present
// at known sizes unless a test leaves it out or replaces it.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/PngFile.h"
#include "tests/support/ScratchFolder.h"
#include "widgets/CQVSkinManager.h"

struct SkinFixturePart {
    int width;
    int height;
    bool alpha;
};

// The sizes the fixtures use: border 5, top 6, caption 24, caption buttons 18 by 16, small
// buttons 12 by 10.
inline const std::map<std::wstring, SkinFixturePart>& SkinFixtureParts()
{
    static const std::map<std::wstring, SkinFixturePart> parts = {
        {L"topleft.png", {5, 6, false}},        {L"topright.png", {5, 6, false}},
        {L"topcenter.png", {10, 6, false}},     {L"middleleft.png", {5, 10, false}},
        {L"middleright.png", {5, 10, false}},   {L"bottomleft.png", {5, 5, false}},
        {L"bottomright.png", {5, 5, false}},    {L"bottomcenter.png", {10, 5, false}},
        {L"caption.png", {30, 24, false}},      {L"caption_ia.png", {30, 24, false}},
        {L"rebar.png", {60, 80, false}},        {L"gripper.png", {2, 4, true}},
        {L"chevron.png", {8, 8, true}},         {L"statusbar.png", {54, 22, true}},
        {L"sys_min.PNG", {54, 16, true}},       {L"sys_max.png", {54, 16, true}},
        {L"sys_res.png", {54, 16, true}},       {L"sys_cls.png", {54, 16, true}},
        {L"mini_sys_min.PNG", {36, 10, true}},  {L"mini_sys_res.png", {36, 10, true}},
        {L"mini_sys_cls.png", {36, 10, true}},
    };
    return parts;
}

// Writes the skin folder: the ini text (none when empty) and every part but those the override
// gives other bytes (empty bytes: the part is left out). pixel(file, x, y) colours the parts.
inline void WriteSkinFixture(const std::wstring& skinFolder, const std::string& ini,
                             const std::map<std::wstring, std::string>& overrides = {},
                             const std::function<uint32_t(const std::wstring&, int, int)>& pixel = nullptr)
{
    CreateDirectoryW(skinFolder.c_str(), nullptr);
    const std::wstring controls = skinFolder + L"\\controls";
    CreateDirectoryW(controls.c_str(), nullptr);
    if (!ini.empty())
        WriteFileBytes(skinFolder + L"\\skin.ini", ini);
    for (const auto& [file, part] : SkinFixtureParts()) {
        auto given = overrides.find(file);
        if (given != overrides.end()) {
            if (!given->second.empty())
                WriteFileBytes(controls + L"\\" + file, given->second);
            continue;
        }
        const std::wstring name = file;
        WriteFileBytes(controls + L"\\" + file,
                       MakePngBytes(part.width, part.height, part.alpha, [&](int x, int y) {
                           return pixel ? pixel(name, x, y) : 0xFF808080u;
                       }));
    }
}

// A fixture skin in the process manager's skins folder (the test program's settings folder),
// made current; at the end the skin is dropped and its folder removed. Names are the test
// program's own: several test programs share one settings folder.
class InstalledSkin {
public:
    InstalledSkin(const std::wstring& name, const std::string& ini,
                  const std::map<std::wstring, std::string>& overrides = {},
                  const std::function<uint32_t(const std::wstring&, int, int)>& pixel = nullptr)
        : m_folder(CQVSkinManager::GetDefaultSkinsFolder() + L"\\" + name)
    {
        SHCreateDirectoryExW(nullptr, CQVSkinManager::GetDefaultSkinsFolder().c_str(), nullptr);
        WriteSkinFixture(m_folder, ini, overrides, pixel);
        m_loaded = CQVSkinManager::GetInstance()->LoadSkin(name);
    }
    ~InstalledSkin()
    {
        CQVSkinManager::GetInstance()->LoadSkin(L"");
        ScratchFolder::Remove(m_folder + L"\\");
    }
    InstalledSkin(const InstalledSkin&) = delete;
    InstalledSkin& operator=(const InstalledSkin&) = delete;

    bool Loaded() const { return m_loaded; }

private:
    std::wstring m_folder;
    bool m_loaded = false;
};
