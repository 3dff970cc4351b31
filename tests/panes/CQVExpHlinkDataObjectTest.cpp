// Dragging files out: the five formats of the data object and their layouts for a table of
// selections, the empty object, the drop source's answers, and a drag that can never move.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "panes/CQVExpHlinkDataObject.h"
#include "panes/CQVExpTreeViewCtrl.h"
#include "panes/QVItemIdList.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Asks for the format as global memory and returns the whole block as bytes. A refusal comes back
// as an empty string, so a caller that must tell a refusal from empty data passes result and reads
// the HRESULT.
std::string HlinkBlock(IDataObject* data, CLIPFORMAT format, HRESULT* result = nullptr)
{
    FORMATETC request{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    const HRESULT hr = data->GetData(&request, &medium);
    if (result)
        *result = hr;
    if (FAILED(hr))
        return {};
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    // With no release object in the medium, ReleaseStgMedium frees the memory itself, so the bytes
    // have to be copied out before that call.
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    // This is the allocated size, which can exceed what the format needs. Callers therefore
    // compare only a prefix of the returned string.
    const size_t size = GlobalSize(medium.hGlobal);
    const char* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal));
    std::string copy(bytes, size);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return copy;
}

// Gives the bytes of the text with its terminating null, which c_str() guarantees is there to
// read: 13 characters become 28 bytes.
std::string Wide(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

class HlinkDataObjectTest : public ::testing::Test {
protected:
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
    // The caller owns the returned object and must Release it before the test ends, since TearDown
    // then closes OLE. An empty list of paths gives an object with no entries.
    CQVExpHlinkDataObject* Make(const std::vector<std::wstring>& paths)
    {
        CQVExpHlinkDataObject* data = nullptr;
        EXPECT_EQ(CQVExpHlinkDataObject::CreateInstance(&data), S_OK);
        for (const std::wstring& path : paths)
            EXPECT_TRUE(data->AddEntry(L"", path));
        return data;
    }
};

TEST_F(HlinkDataObjectTest, OffersTheFiveFormatsForEachSelection)
{
    // The tests rely on the order of this list: index 1 is the first path in wide characters, 2
    // and 4 are the first path in code page 932, and 3 is the ID list array.
    const std::vector<CLIPFORMAT> formats = CQVExpHlinkDataObject::Formats();
    const struct {
        std::vector<std::wstring> paths;
        // Built with an explicit length, because a plain literal would stop at the first null.
        // C:\work\a.txt has 13 characters, and two nulls make 15.
        std::wstring dropList;  // every path with its terminator, then one more
        std::wstring first;
        std::string firstIn932;
    } cases[] = {
        {{L"C:\\work\\a.txt"}, std::wstring(L"C:\\work\\a.txt\0\0", 15), L"C:\\work\\a.txt", std::string("C:\\work\\a.txt\0", 14)},
        {{L"C:/work/sub/b.txt"}, std::wstring(L"C:\\work\\sub\\b.txt\0\0", 19), L"C:\\work\\sub\\b.txt",
         std::string("C:\\work\\sub\\b.txt\0", 18)},
        {{L"C:\\\x65e5\x672c\\a.txt", L"D:\\b.c"}, std::wstring(L"C:\\\x65e5\x672c\\a.txt\0D:\\b.c\0\0", 19),
         L"C:\\\x65e5\x672c\\a.txt", std::string("C:\\\x93\xfa\x96\x7b\\a.txt\0", 13)},
    };
    for (const auto& c : cases) {
        CQVExpHlinkDataObject* data = Make(c.paths);
        // CF_HDROP: the header, then the wide paths.
        const std::string drop = HlinkBlock(data, CF_HDROP);
        // A block may be larger than asked for (the system rounds its size up).
        ASSERT_GE(drop.size(), sizeof(DROPFILES) + c.dropList.size() * sizeof(wchar_t));
        const auto* header = reinterpret_cast<const DROPFILES*>(drop.data());
        // The path list starts straight after the header: 4 bytes of offset, 8 of point and two
        // 4-byte flags make 20.
        EXPECT_EQ(header->pFiles, 20u);
        EXPECT_TRUE(header->fWide);
        EXPECT_EQ(drop.substr(20, c.dropList.size() * 2), std::string(reinterpret_cast<const char*>(c.dropList.data()), c.dropList.size() * 2));
        // The single-name formats carry only the first path, even when two were added, and with
        // forward slashes already turned into backslashes.
        EXPECT_EQ(HlinkBlock(data, formats[1]).substr(0, (c.first.size() + 1) * 2), Wide(c.first));
        EXPECT_EQ(HlinkBlock(data, formats[2]).substr(0, c.firstIn932.size()), c.firstIn932);
        EXPECT_EQ(HlinkBlock(data, formats[4]).substr(0, c.firstIn932.size()), c.firstIn932);
        // Nothing creates these files, so a format must be offered whether or not its path exists
        // on disk.
        for (CLIPFORMAT format : formats) {
            FORMATETC request{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            EXPECT_EQ(data->QueryGetData(&request), S_OK);
        }
        data->Release();
    }
}

// A code page name that differs from the real one could point at another file, so both formats are
// withheld while the others stay available.
TEST_F(HlinkDataObjectTest, ANameCodePage932CannotWriteExactlyHasNoCodePageFormats)
{
    const std::vector<CLIPFORMAT> formats = CQVExpHlinkDataObject::Formats();
    // The literals are split after the hex escape because the b that follows is itself a hex digit
    // and would be read as part of it.
    const wchar_t* const paths[] = {
        L"C:\\t\\a\x00a5" L"b.txt",  // a best fit would make the yen sign a backslash: C:\t\a\b.txt
        L"C:\\t\\a\x00e9" L"b.txt",  // no such letter: a default character would stand in
        L"C:\\t\\\xd55c.txt",
    };
    for (const wchar_t* path : paths) {
        CQVExpHlinkDataObject* data = Make({path});
        for (int i : {2, 4}) {
            FORMATETC request{formats[i], nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            EXPECT_EQ(data->QueryGetData(&request), DV_E_FORMATETC) << i;
            HRESULT hr = S_OK;
            EXPECT_EQ(HlinkBlock(data, formats[i], &hr), "");
            EXPECT_EQ(hr, DV_E_FORMATETC);
        }
        EXPECT_EQ(HlinkBlock(data, formats[1]).substr(0, (wcslen(path) + 1) * 2), Wide(path));
        IEnumFORMATETC* list = nullptr;
        ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &list), S_OK);
        // Room for eight records, so that a format listed by mistake would raise the count above
        // three instead of being cut off.
        FORMATETC listed[8] = {};
        ULONG count = 0;
        list->Next(8, listed, &count);
        list->Release();
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(listed[0].cfFormat, formats[0]);
        EXPECT_EQ(listed[1].cfFormat, formats[1]);
        EXPECT_EQ(listed[2].cfFormat, formats[3]);
        data->Release();
    }
}

TEST_F(HlinkDataObjectTest, TheIdListArrayHoldsTheFolderAndTheItem)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"item.txt";
    // Opened with no sharing, so the handle must be closed before anything else can open the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    CQVExpHlinkDataObject* data = Make({path});
    const std::string block = HlinkBlock(data, CQVExpHlinkDataObject::Formats()[3]);
    ASSERT_GT(block.size(), 12u);
    // The block starts with an item count, then one offset for the folder and one for each item.
    // With one item that is three 4-byte values, so the folder's list begins at byte 12.
    const auto* cida = reinterpret_cast<const UINT*>(block.data());
    EXPECT_EQ(cida[0], 1u);
    EXPECT_EQ(cida[1], 12u);
    // Checked first because substr throws when its start lies beyond the end of the string.
    ASSERT_LT(cida[2], block.size());
    // The folder's list has no stored length; it is taken to run up to the item's offset, and the
    // well-formedness check below confirms that.
    const QVIdList parent = block.substr(cida[1], cida[2] - cida[1]);
    QVIdList item = block.substr(cida[2]);
    item.resize(CopyIdList(item.data()).size());  // the block may be rounded up
    EXPECT_TRUE(IsWellFormedIdList(parent.data(), parent.size()));
    EXPECT_TRUE(IsWellFormedIdList(item.data(), item.size()));
    EXPECT_EQ(IdCount(item), 1);
    wchar_t found[MAX_PATH] = {};
    // Joining the two lists and turning them back into a path shows that the item is relative to
    // this folder, not merely that both lists are valid.
    const QVIdList whole = ConcatIdLists(parent, item);
    ASSERT_TRUE(SHGetPathFromIDListW(AsAbsolute(whole), found));
    EXPECT_EQ(std::wstring(found), path);
    data->Release();
}

TEST_F(HlinkDataObjectTest, AnEmptyObjectGivesNothingAndOtherFormatsAreRefused)
{
    CQVExpHlinkDataObject* data = Make({});
    for (CLIPFORMAT format : CQVExpHlinkDataObject::Formats()) {
        HRESULT hr = S_OK;
        HlinkBlock(data, format, &hr);
        EXPECT_EQ(hr, DV_E_FORMATETC);
    }
    // With an entry present, the refusals below can only come from the format or the medium, not
    // from the object being empty.
    data->AddEntry(L"", L"C:\\a.txt");
    HRESULT hr = S_OK;
    HlinkBlock(data, CF_TEXT, &hr);
    EXPECT_EQ(hr, DV_E_FORMATETC);
    // The format is one the object offers, but as a stream instead of global memory, so the medium
    // must be checked too.
    FORMATETC stream{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&stream, &medium), DV_E_FORMATETC);
    EXPECT_EQ(data->DUnadvise(1), OLE_E_NOCONNECTION);

    IEnumFORMATETC* list = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &list), S_OK);
    FORMATETC records[8] = {};
    ULONG count = 0;
    list->Next(8, records, &count);
    list->Release();
    ASSERT_EQ(count, 5u);
    for (ULONG i = 0; i < count; ++i)
        EXPECT_EQ(records[i].cfFormat, CQVExpHlinkDataObject::Formats()[i]);
    // S_FALSE is a success code, so the exact value is compared; SUCCEEDED would not show that the
    // set direction has no list.
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &list), S_FALSE);
    data->Release();
}

TEST_F(HlinkDataObjectTest, TheDragEndsOnReleaseCancelsOnEscapeAndNeverMoves)
{
    IDropSource* source = nullptr;
    ASSERT_EQ(CQVExpTreeSource::CreateInstance(&source), S_OK);
    // The left button alone continues the drag and its release drops. The escape row keeps that
    // button down, so only the key can cause the cancel; the last row cancels because a second
    // button joins in.
    const struct {
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    } cases[] = {
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, 0, DRAGDROP_S_DROP},
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected) << c.keys;
    source->Release();
    EXPECT_FALSE(CQVExpTreeViewCtrl::kDragEffects & DROPEFFECT_MOVE);

    ComObject<CQVNoDropTarget>* target = nullptr;
    ASSERT_EQ(ComObject<CQVNoDropTarget>::CreateInstance(&target), S_OK);
    target->AddRef();
    // The effect is both input and output. It starts with copy and move allowed, so
    // DROPEFFECT_NONE at the end proves that DragOver wrote it.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target->DragOver(MK_LBUTTON, POINTL{}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    target->Release();
}

}  // namespace
