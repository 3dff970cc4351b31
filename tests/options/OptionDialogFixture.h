// The options dialog over a settings store in a scratch folder. Reload makes the store again, as a
// new start of the program does; Host answers the dialog's calls to the frames.
#pragma once

#include <memory>

#include "options/CQVOptionDlg.h"
#include "tests/options/FormatDialogFixture.h"

template <class Host>
class OptionDialogFixture : public ::testing::Test {
protected:
    void SetUp() override { Reload(); }
    void TearDown() override
    {
        if (m_dialog && m_dialog->m_hWnd)
            DestroyWindow(m_dialog->m_hWnd);
        m_dialog.reset();
    }
    void Reload()
    {
        m_dialog.reset();
        m_settings.reset();
        if (m_profile)
            m_profile->Flush();
        m_profile = std::make_unique<CQVProfile>();
        m_settings = std::make_unique<CQVSettings>(m_profile.get(), m_dir.Path());
        m_settings->Load();
    }
    CQVOptionDlg& Open()
    {
        m_dialog = std::make_unique<CQVOptionDlg>(m_host, m_settings.get());
        EXPECT_TRUE(m_dialog->Create(nullptr));
        PumpMessages();
        return *m_dialog;
    }

    ScriptedUi m_ui;
    FormatFolder m_dir;
    Host m_host;
    std::unique_ptr<CQVProfile> m_profile;
    std::unique_ptr<CQVSettings> m_settings;
    std::unique_ptr<CQVOptionDlg> m_dialog;
};
