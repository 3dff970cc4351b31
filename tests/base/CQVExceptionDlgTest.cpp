// The exception report's text and the log lines it writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "base/CQVExceptionDlg.h"
#include "base/CrashReport.h"

namespace {
// Gives the exception dialog made-up exception records and checks both results of BuildReport: the
// text it returns and the log lines it puts in the caller's vector. The frame section of that text
// comes from two functions installed through SetDiagnosticSources, one for the number of frames
// and one for the pane bits of a frame. The dialog is not handed these sources, so they outlive
// it, and the test that installs them puts an empty set back.
int TwoFrames() { return 2; }
// Frame 0 has two panes open and frame 1 none, so the expected report shows both marks.
unsigned PanesOf(int index) { return index == 0 ? (QV_FRAME_PANE_OUTLINE | QV_FRAME_PANE_MACRO) : 0; }
}  // namespace

TEST(CQVExceptionDlg, ReportListsParametersContextAndFramePanes)
{
    QV_DIAGNOSTIC_SOURCES sources;
    sources.frameCount = TwoFrames;
    sources.framePanes = PanesOf;
    SetDiagnosticSources(sources);

    // Zeroed, so ExceptionFlags stays 0 and the code line must read "Flag:0x0000".
    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0xC0000005;
    record.ExceptionAddress = reinterpret_cast<void*>(0x401000);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    // Needs all eight hex digits, while the first parameter, 1, is padded to four: "0x0001"
    // against "0x5678ABCD".
    record.ExceptionInformation[1] = static_cast<ULONG_PTR>(0x5678ABCDull);
    CQVExceptionDlg dialog(&record, L"CQVDocument::DoOpen\r\nEvent:3");

    std::vector<std::wstring> log;
    std::wstring text = dialog.BuildReport(log);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], L"例外発生 <<< CQVDocument::DoOpen\r\nEvent:3 >>>");
    // rfind with position 0 is a "starts with" check. The address digits are left to the next
    // check, which accepts any number of leading zeros.
    EXPECT_EQ(log[1].rfind(L"Code:0xC0000005 Flag:0x0000 Addr:0x", 0), 0u);
    EXPECT_NE(log[1].find(L"401000"), std::wstring::npos);
    EXPECT_EQ(log[2], L"Prm[0]:0x0001");
    EXPECT_EQ(log[3], L"Prm[1]:0x5678ABCD");

    const std::wstring rule(55, L'-');
    std::wstring expected = log[1] + L"\r\n" + log[2] + L"\r\n" + log[3] + L"\r\n" + rule + L"\r\n" +
                            L"CQVDocument::DoOpen\r\nEvent:3\r\n" +
                            rule + L"\r\nCMainFrame[0]\r\n"
                            L"Panel - Outline     ... [○]\r\n"
                            L"Panel - Explorer    ... [－]\r\n"
                            L"Panel - Favorite    ... [－]\r\n"
                            L"Panel - Macro       ... [○]\r\n"
                            L"Panel - Clipboard   ... [－]\r\n" +
                            rule + L"\r\nCMainFrame[1]\r\n"
                            L"Panel - Outline     ... [－]\r\n"
                            L"Panel - Explorer    ... [－]\r\n"
                            L"Panel - Favorite    ... [－]\r\n"
                            L"Panel - Macro       ... [－]\r\n"
                            L"Panel - Clipboard   ... [－]\r\n";
    EXPECT_EQ(text, expected);

    SetDiagnosticSources(QV_DIAGNOSTIC_SOURCES{});
}

TEST(CQVExceptionDlg, RecordWithoutParametersOrRecordAtAll)
{
    std::vector<std::wstring> log;
    // With no record the code line is still written, with zeros, so the log has two lines: heading
    // and code.
    CQVExceptionDlg none(nullptr, L"CQVOutline::Build");
    std::wstring text = none.BuildReport(log);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind(L"Code:0x0000 Flag:0x0000 Addr:0x", 0), 0u);
    EXPECT_EQ(text.find(L"Prm["), std::wstring::npos);

    // A record claiming more parameters than a record holds reports only those it has.
    EXCEPTION_RECORD record{};
    // Far above the array's size; reading that many would run past ExceptionInformation.
    record.NumberParameters = 1000;
    CQVExceptionDlg broken(&record, L"x");
    // Starts from an empty vector, so the count below covers this report alone.
    log.clear();
    broken.BuildReport(log);
    EXPECT_EQ(log.size(), 2u + EXCEPTION_MAXIMUM_PARAMETERS);
}
