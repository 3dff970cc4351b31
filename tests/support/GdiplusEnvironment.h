// GDI+ started for a whole test program, as the program's entry starts it before any window:
// skin pictures and the controls' small PNGs are decoded through it.
#pragma once
#include <windows.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        m_started = Gdiplus::GdiplusStartup(&m_token, &input, nullptr) == Gdiplus::Ok;
    }
    void TearDown() override
    {
        if (m_started)
            Gdiplus::GdiplusShutdown(m_token);
        m_started = false;
    }

private:
    ULONG_PTR m_token = 0;
    bool m_started = false;
};
