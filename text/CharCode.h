// Character-code ids (the encoding of a text file) and the user's character-code choices.
// An id is a Windows code page number or a negative id naming one of the program's own codecs.
#pragma once

enum : int {
    QV_CP_EUCJP = -932,
    QV_CP_ISO2022JP = -933,
    QV_CP_ISO2022CN = -936,
    QV_CP_HZ = -937,
    QV_CP_ISO2022KR = -950,
    QV_CP_UTF8_BOM = -65001,
    QV_CP_UTF16LE = -6,
    QV_CP_UTF16LE_BOM = -4,
    QV_CP_UTF16BE = -5,
    QV_CP_UTF16BE_BOM = -3,
    QV_CP_UTF32LE = -10,
    QV_CP_UTF32LE_BOM = -8,
    QV_CP_UTF32BE = -9,
    QV_CP_UTF32BE_BOM = -7,
    // Write-only: the reader factory reads these ids as code page 932.
    QV_CP_UTF1 = -1,
    QV_CP_UTF1_BOM = -64999,
    QV_CP_UTF5 = -2,
    QV_CP_UTF9 = -11,
    QV_CP_UTF9_BOM = -65002,
    QV_CP_SCSU = -60000,
    QV_CP_BOCU1 = -60001,
};

// Plain Windows code pages the codecs name directly (CP_UTF7 and CP_UTF8 come from <windows.h>).
constexpr int QV_CP_SJIS = 932;
constexpr int QV_CP_GB = 936;
constexpr int QV_CP_KOREAN = 949;
constexpr int QV_CP_WEST = 1252;
constexpr int QV_CP_UTF7_PAGE = 65000;
constexpr int QV_CP_UTF8_PAGE = 65001;

// What the user picks in the file dialogs and the format settings; the byte-order mark is a separate yes/no.
enum : int {
    QV_CHARCODE_AUTO = 0,
    QV_CHARCODE_SJIS = 1,
    QV_CHARCODE_EUCJP = 2,
    QV_CHARCODE_JIS = 3,
    QV_CHARCODE_UTF8 = 4,
    QV_CHARCODE_UTF7 = 5,
    QV_CHARCODE_UTF16LE = 6,
    QV_CHARCODE_UTF16BE = 7,
    QV_CHARCODE_UTF32LE = 8,
    QV_CHARCODE_UTF32BE = 9,
};

// The id of a choice, with or without the byte-order mark; 0 for a choice outside 1..9.
inline int CharCodeToCodePage(int choice, bool withMark)
{
    static const int kIds[10][2] = {
        {0, 0},
        {QV_CP_SJIS, QV_CP_SJIS},
        {QV_CP_EUCJP, QV_CP_EUCJP},
        {QV_CP_ISO2022JP, QV_CP_ISO2022JP},
        {QV_CP_UTF8_PAGE, QV_CP_UTF8_BOM},
        {QV_CP_UTF7_PAGE, QV_CP_UTF7_PAGE},
        {QV_CP_UTF16LE, QV_CP_UTF16LE_BOM},
        {QV_CP_UTF16BE, QV_CP_UTF16BE_BOM},
        {QV_CP_UTF32LE, QV_CP_UTF32LE_BOM},
        {QV_CP_UTF32BE, QV_CP_UTF32BE_BOM},
    };
    if (choice < 1 || choice > 9)
        return 0;
    return kIds[choice][withMark ? 1 : 0];
}

// The choice of an id; 0 (automatic) for ids the user cannot pick.
inline int CodePageToCharCode(int id)
{
    switch (id) {
    case QV_CP_SJIS: return QV_CHARCODE_SJIS;
    case QV_CP_EUCJP: return QV_CHARCODE_EUCJP;
    case QV_CP_ISO2022JP: return QV_CHARCODE_JIS;
    case QV_CP_UTF8_PAGE:
    case QV_CP_UTF8_BOM: return QV_CHARCODE_UTF8;
    case QV_CP_UTF7_PAGE: return QV_CHARCODE_UTF7;
    case QV_CP_UTF16LE:
    case QV_CP_UTF16LE_BOM: return QV_CHARCODE_UTF16LE;
    case QV_CP_UTF16BE:
    case QV_CP_UTF16BE_BOM: return QV_CHARCODE_UTF16BE;
    case QV_CP_UTF32LE:
    case QV_CP_UTF32LE_BOM: return QV_CHARCODE_UTF32LE;
    case QV_CP_UTF32BE:
    case QV_CP_UTF32BE_BOM: return QV_CHARCODE_UTF32BE;
    default: return QV_CHARCODE_AUTO;
    }
}

// Whether the id is one of the choosable codes written with a byte-order mark.
inline bool CodePageHasMark(int id)
{
    return id == QV_CP_UTF8_BOM || id == QV_CP_UTF16LE_BOM || id == QV_CP_UTF16BE_BOM ||
           id == QV_CP_UTF32LE_BOM || id == QV_CP_UTF32BE_BOM;
}
