// CQVToolConfigDlg: the exchange between the dialog's edits and the tool's texts.
#include "automation/CQVToolConfigDlg.h"

BOOL CQVToolConfigDlg::DoDataExchange(BOOL save, UINT)
{
    if (!save && !m_toolList.m_hWnd) {
        if (HWND list = GetDlgItem(IDC_QV_TOOL_LIST))
            m_toolList.SubclassWindow(list);
    }
    return DdxText(IDC_QV_TOOL_TITLE, m_title, save) && DdxText(IDC_QV_TOOL_COMMAND, m_command, save) &&
           DdxText(IDC_QV_TOOL_ARGUMENTS, m_arguments, save) && DdxText(IDC_QV_TOOL_WORK_PATH, m_workPath, save);
}
