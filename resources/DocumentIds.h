// Resource ids of the document subsystem: the child templates of the document file dialog.
#pragma once

#define IDD_QV_DOCUMENT_OPEN 251
#define IDD_QV_DOCUMENT_SAVE 252
#define IDC_QV_CHARCODE 1405
#define IDC_QV_LINEEND 1406
#define IDC_QV_BOM 1407
