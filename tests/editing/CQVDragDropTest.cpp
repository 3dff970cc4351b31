// Drag and drop of text: the data object of a drag by direct calls, and what a drag of the
// selection leaves behind by the effect its drop chose (the drag loop played by the test).
#include <gtest/gtest.h>

#include "editing/CQVDropSource.h"
#include "platform/ComPtr.h"
#include "tests/editing/EditTestDoubles.h"
#include "text/CQVText.h"

namespace {

// The data of one format as the drop target would read it: UTF-16 units, or the bytes of CF_TEXT
// widened one to one; "error" when GetData refused.
std::wstring ReadData(IDataObject* data, CLIPFORMAT format)
{
    FORMATETC f = MakeTextFormat(format);
    STGMEDIUM medium = {};
    if (FAILED(data->GetData(&f, &medium)))
        return L"error";
    std::wstring out;
    // GlobalSize may report more than was asked for at allocation, so this is only an upper bound;
    // the cut at the first null below finds the real end.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    if (const void* p = GlobalLock(medium.hGlobal)) {
        if (format == CF_UNICODETEXT) {
            // The division drops an odd last byte, so no half unit is read.
            out.assign(static_cast<const wchar_t*>(p), size / sizeof(wchar_t));
        } else {
            // Unsigned, so that byte 0x93 widens to 0x0093; a signed char would turn it into a
            // negative value and a different unit.
            const auto* bytes = static_cast<const unsigned char*>(p);
            out.assign(bytes, bytes + size);
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    const size_t nul = out.find(L'\0');
    return nul == std::wstring::npos ? out : out.substr(0, nul);
}

}  // namespace

TEST(CQVDropSource, OffersTheTextAsUnicodeAndCodePage932)
{
    ComObject<CQVDropSource>* created = nullptr;
    ASSERT_EQ(ComObject<CQVDropSource>::CreateInstance(&created), S_OK);
    // This reference keeps the object alive for the whole test. The raw pointer stays in use
    // beside it because SetText is not part of IDataObject.
    ComPtr<IDataObject> data(static_cast<IDataObject*>(created));
    CQVText text;
    text.AddLine(L"\x65E5\x672C a", 4, QV_EOL_LF);
    text.AddLine(L"b", 1, QV_EOL_NONE);
    created->SetText(&text);

    EXPECT_EQ(ReadData(data, CF_UNICODETEXT), L"\x65E5\x672C a\nb");
    // Each of the two kanji becomes two bytes, 93 FA and 96 7B, and ReadData returns every byte as
    // a unit of its own. The line end stays a bare LF in both formats.
    EXPECT_EQ(ReadData(data, CF_TEXT), std::wstring(L"\x93\xFA\x96\x7B a\nb"));

    DVTARGETDEVICE device = {};
    // The two calls answer differently. QueryGetData gives DV_E_FORMATETC for every mismatch,
    // while GetData names the field that is wrong. A target device is refused by the query yet
    // ignored by GetData. In the last row format, aspect, index and medium are all wrong, and
    // DV_E_LINDEX shows that the index is tested before the others.
    const struct {
        const char* what;
        FORMATETC format;
        HRESULT query;
        HRESULT get;
    } cases[] = {
        {"Unicode", MakeTextFormat(CF_UNICODETEXT), S_OK, S_OK},
        {"ANSI", MakeTextFormat(CF_TEXT), S_OK, S_OK},
        {"files are not offered", MakeTextFormat(CF_HDROP), DV_E_FORMATETC, DV_E_FORMATETC},
        {"a stream medium", {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM}, DV_E_FORMATETC, DV_E_TYMED},
        {"a part of the data", {CF_TEXT, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_FORMATETC, DV_E_LINDEX},
        {"an icon", {CF_TEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL}, DV_E_FORMATETC, DV_E_DVASPECT},
        {"a target device", {CF_TEXT, &device, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC, S_OK},
        {"the first failure in order", {CF_HDROP, nullptr, DVASPECT_ICON, 0, TYMED_ISTREAM}, DV_E_FORMATETC,
         DV_E_LINDEX},
    };
    for (const auto& c : cases) {
        // The calls take a pointer to a non-const FORMATETC, so each row is copied first.
        FORMATETC f = c.format;
        EXPECT_EQ(data->QueryGetData(&f), c.query) << c.what;
        STGMEDIUM medium = {};
        const HRESULT hr = data->GetData(&f, &medium);
        EXPECT_EQ(hr, c.get) << c.what;
        if (SUCCEEDED(hr))
            ReleaseStgMedium(&medium);
    }
    EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
    FORMATETC f = MakeTextFormat(CF_TEXT);
    EXPECT_EQ(data->GetData(&f, nullptr), E_INVALIDARG);

    // Targets that list the formats first learn both.
    ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    // Room for one more than expected, so that a third format would show up in got.
    FORMATETC listed[3] = {};
    ULONG got = 0;
    formats->Next(3, listed, &got);
    ASSERT_EQ(got, 2u);
    // The order matters to a target that takes the first format it can use: Unicode has to come
    // before the code page bytes, which cannot hold every character.
    EXPECT_EQ(listed[0].cfFormat, CF_UNICODETEXT);
    EXPECT_EQ(listed[1].cfFormat, CF_TEXT);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);

    ComPtr<IDropSource> source(static_cast<IDropSource*>(created));
    // The drag goes on while exactly one button is down, whichever it is. No button means drop,
    // both together cancel, and Escape cancels even with the button still held.
    const struct {
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } continues[] = {
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, MK_RBUTTON, S_OK},
        {FALSE, 0, DRAGDROP_S_DROP},
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
    };
    for (const auto& c : continues)
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.keys << " " << c.escape;
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
}

// A drag of the selection out of the view: the drop's effect decides what stays behind.
TEST(CQVCursorDrag, TheDropsEffectDecidesWhatStaysBehind)
{
    // A box is offered with its rows joined by CR LF although the document uses LF: columns 1 and
    // 2 of "abcd" and "efgh" give "bc\r\nfg". Moving it away leaves "ad" and "eh". In the
    // read-only row the selection is gone and the caret stands at column 2, where the button was
    // pressed.
    const struct {
        const char* what;
        const wchar_t* before;
        const wchar_t* keys;    // EditFixture::Act, to make a box
        DWORD effect;
        bool readOnly;
        const wchar_t* offered;
        const wchar_t* after;
        int steps;
    } cases[] = {
        {"moved elsewhere: the text goes", L"ab^cd\nef|gh", L"", DROPEFFECT_MOVE, false, L"cd\nef", L"ab|gh", 1},
        {"copied elsewhere: the text stays", L"ab^cd\nef|gh", L"", DROPEFFECT_COPY, false, L"cd\nef",
         L"ab^cd\nef|gh", 0},
        {"a read-only document keeps its text: the press was a click", L"ab^cd\nef|gh", L"", DROPEFFECT_MOVE, true,
         L"cd\nef", L"ab|cd\nefgh", 0},
        {"a moved box leaves its rows' other text", L"a|bcd\nefgh", L"SA+Right SA+Right SA+Down", DROPEFFECT_MOVE,
         false, L"bc\r\nfg", L"ad\ne|h", 1},
    };
    for (const auto& c : cases) {
        EditFixture f(c.before);
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        f.layout.document.SetReadOnly(c.readOnly);
        std::wstring offered;
        // Stands in for the system's loop and runs inside MouseDrag. The text is read here because
        // a move deletes the selection once the loop has returned its effect.
        f.view.dragLoop = [&](IDataObject* data, DWORD* effect) {
            offered = ReadData(data, CF_UNICODETEXT);
            *effect = c.effect;
            return DRAGDROP_S_DROP;
        };
        // Counted after the keys have run, so only steps made by the drag are compared.
        const int undo = f.UndoCount();
        // A press on the selection's third cell, then a move well out of the drag rectangle.
        const POINT press = {f.view.origin.x + 1 + 2 * f.layout.area.GetCharWidth() + 1,
                             f.view.origin.y + f.layout.area.GetPitch() / 2};
        // The point lies in column 2 of the first row, which is selected in every case; a press
        // outside the selection would not pick it up for dragging.
        ASSERT_TRUE(f.cursor.MouseDown(0, press)) << c.what;
        f.cursor.MouseDrag(POINT{press.x + 40, press.y});
        EXPECT_EQ(f.view.dragLoops, 1) << c.what;
        EXPECT_EQ(offered, c.offered) << c.what;
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        f.ExpectUndoSteps(undo, c.steps, Unmarked(c.before), Unmarked(c.after), c.what);
    }
}
