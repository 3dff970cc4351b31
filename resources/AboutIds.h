// Resource ids of the about box.
#pragma once

#define IDD_ABOUTBOX 100
#define IDB_MAKER_LOGO 237
#define IDC_ABOUT_MAKER_NAME 1397
#define IDC_ABOUT_MAKER_LOGO 1398
#define IDC_ABOUT_VERSION 1408
#define IDC_ABOUT_BUILD_TAG 1428
#define IDC_ABOUT_PRODUCT_NAME 1432
