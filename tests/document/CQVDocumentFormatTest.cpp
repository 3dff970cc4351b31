// A document over the real format manager in a scratch settings folder: the format chosen by
// the path's extension, the listener list it joins and leaves, and the choice made again when
// its format is deleted.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>

#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "tests/settings/FormatFolder.h"

namespace {

CQVFormatManager* g_manager = nullptr;

// The registered formats C (c;h), CSV (csv, shown as separated values), Web (html), C again
// (c) and Umlaut (ÄÖ), served to documents as the process-wide manager serves them.
struct Formats {
    Formats()
    {
        WriteBytes(dir.Standard(), "[Config]\r\nName=Standard\r\n");
        WriteBytes(dir.Registered(0), "[Config]\r\nName=C\r\nExt=c;H\r\n");
        WriteBytes(dir.Registered(1), "[Config]\r\nName=CSV\r\nExt=csv\r\n[General]\r\nDisplayMode=1\r\n");
        WriteBytes(dir.Registered(2), "[Config]\r\nName=Web\r\nExt=html\r\n");
        WriteBytes(dir.Registered(3), "[Config]\r\nName=C again\r\nExt=c\r\n");
        WriteBytes(dir.Registered(4), "[Config]\r\nName=Umlaut\r\nExt=\xC3\x84\xC3\x96\r\n");  // "ÄÖ" in UTF-8
        manager.LoadRegistered();
        g_manager = &manager;
        SetBuiltinFormatProvider([](int index) -> IQVDocumentFormat* { return g_manager->GetBuiltinFormat(index); });
        SetFileFormatProvider([](const wchar_t* ext) -> IQVDocumentFormat* { return g_manager->GetFormatForFile(ext); });
    }
    ~Formats()
    {
        SetBuiltinFormatProvider(nullptr);
        SetFileFormatProvider(nullptr);
        g_manager = nullptr;
    }
    static bool Listens(CQVFormat* format, CQVDocument* doc)
    {
        const std::vector<CQVFormatEventer*> listeners = format->CopyListeners();
        return std::find(listeners.begin(), listeners.end(), doc) != listeners.end();
    }
    std::wstring NameOf(CQVDocument& doc) { return static_cast<CQVFormat*>(doc.GetFormat())->GetName(); }

    FormatFolder dir;
    CQVProfile profile;
    CQVFormatManager manager{&profile, dir.Path()};
};

}  // namespace

TEST(CQVDocumentFormat, FormatIsChosenByTheExtension)
{
    Formats f;
    std::wstring cache = GetSpecialFolder(CSIDL_INTERNET_CACHE);
    if (!cache.empty() && cache.back() != L'\\')
        cache += L'\\';
    struct Case {
        std::wstring name;
        const wchar_t* extension;
        const wchar_t* format;
        int displayMode;
    };
    const Case cases[] = {
        {L"C:\\src\\main.c", L"c", L"C", QV_DISPLAY_NORMAL},
        {L"C:\\src\\MAIN.H", L"h", L"C", QV_DISPLAY_NORMAL},
        {L".c", L"c", L"C", QV_DISPLAY_NORMAL},  // a type name given instead of the path's
        {L"C:\\data\\list.csv", L"csv", L"CSV", QV_DISPLAY_CSV},
        {L"C:\\a.b\\readme", L"NONE", L"Standard", QV_DISPLAY_NORMAL},  // the dot is the folder's
        {L"C:\\x\\file.unknown", L"unknown", L"Standard", QV_DISPLAY_NORMAL},
        {cache + L"page", L"html", L"Web", QV_DISPLAY_NORMAL},
        {cache + L"page.txt", L"txt", L"Standard", QV_DISPLAY_NORMAL},
        {L"C:\\x\\Datei.\x00E4\x00F6", L"\x00E4\x00F6", L"Umlaut", QV_DISPLAY_NORMAL},  // letters beyond A-Z fold alike
        {L"C:\\x\\DATEI.\x00C4\x00D6", L"\x00E4\x00F6", L"Umlaut", QV_DISPLAY_NORMAL},
        {L"\x00C4\x00D6", L"\x00E4\x00F6", L"Umlaut", QV_DISPLAY_NORMAL},  // a type name without its dot
    };
    CQVDocument doc;
    CQVFormat* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(CQVDocument::GetFormatExtension(c.name), c.extension);
        doc.ChooseFormat(c.name);
        EXPECT_EQ(f.NameOf(doc), c.format);
        EXPECT_EQ(doc.GetDisplayMode(), c.displayMode);
        // The document listens to the format it shows and to no other.
        CQVFormat* format = static_cast<CQVFormat*>(doc.GetFormat());
        EXPECT_TRUE(Formats::Listens(format, &doc));
        if (previous && previous != format) {
            EXPECT_FALSE(Formats::Listens(previous, &doc));
        }
        previous = format;
    }
}

TEST(CQVDocumentFormat, DeletedFormatIsChosenAgain)
{
    Formats f;
    CQVDocument named, untitled;
    named.SetPathName(L"C:\\src\\main.c");
    named.ChooseFormat(named.GetPathName());
    untitled.SetFormat(f.manager.FindByName(L"CSV"));
    ASSERT_EQ(untitled.GetDisplayMode(), QV_DISPLAY_CSV);

    // A document with a path takes the next format listing its extension; an untitled one the
    // standard format.
    ASSERT_TRUE(f.manager.Delete(L"C"));
    EXPECT_EQ(f.NameOf(named), L"C again");
    EXPECT_TRUE(Formats::Listens(f.manager.FindByName(L"C again"), &named));
    ASSERT_TRUE(f.manager.Delete(L"CSV"));
    EXPECT_EQ(untitled.GetFormat(), f.manager.GetBuiltinFormat(0));
    EXPECT_EQ(untitled.GetDisplayMode(), QV_DISPLAY_NORMAL);
    EXPECT_TRUE(Formats::Listens(f.manager.GetBuiltinFormat(0), &untitled));
    ASSERT_TRUE(f.manager.Delete(L"C again"));
    EXPECT_EQ(named.GetFormat(), f.manager.GetBuiltinFormat(0));

    // A format outliving a document no longer calls it.
    CQVFormat* web = f.manager.FindByName(L"Web");
    {
        CQVDocument doc;
        doc.ChooseFormat(L"C:\\x\\a.html");
        ASSERT_TRUE(Formats::Listens(web, &doc));
    }
    EXPECT_TRUE(web->CopyListeners().empty());
    web->GetRecord().TabWidth = 3;
    web->Save();
}
