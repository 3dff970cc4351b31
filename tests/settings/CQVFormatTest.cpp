// A format against real files: file defaults, what a save writes and reports, value encodings,
// comments and keywords handed to the parser, extensions, tab marks, colour schemes, pens,
// listeners, damaged files, failed writes and the migration of old files.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>

#include "platform/WideFormat.h"
#include "settings/CQVFormat.h"
#include "settings/CQVKeywordLibrary.h"
#include "settings/CQVParserData.h"
#include "settings/CQVProfile.h"
#include "tests/settings/FormatFolder.h"

namespace {

// A standard format over a scratch settings folder, its file written first.
struct Loaded {
    // The ini text is written before Load runs, so the load finds the file already there. The text
    // goes to disk as the exact bytes given, which lets tests pass damaged or UTF-8 content.
    explicit Loaded(const char* ini)
    {
        WriteBytes(dir.Standard(), ini);
        format.SetBuiltinIndex(0);
        format.Load();
    }
    // Declaration order matters: format is built from dir.Path() and &profile, so both must come
    // before it. Destruction runs the other way round, and the format goes while its profile and
    // folder still exist.
    FormatFolder dir;
    CQVProfile profile;
    CQVFormat format{-1, &profile, dir.Path()};
};

// Keeps the masks in arrival order, so a test can check both how often the listener was told and
// with which bits.
struct CountingListener : CQVFormatEventer {
    std::vector<uint32_t> calls;
    void OnFormatChanged(uint32_t bits) override { calls.push_back(bits); }
};

// Copies a keyword list into plain strings for comparison. A null list gives an empty vector, and
// each text is taken by its stated length rather than up to a terminator.
std::vector<std::wstring> Items(const CQVKeyword* list)
{
    std::vector<std::wstring> items;
    for (int i = 0; list && i < list->GetCount(); ++i)
        items.emplace_back(list->GetItem(i)->GetText(), static_cast<size_t>(list->GetItem(i)->GetLength()));
    return items;
}

}  // namespace

// The file has nothing but a name, so every other value checked here has to come from the file
// defaults.
TEST(CQVFormat, ConfigOnlyFileLoadsFileDefaults)
{
    Loaded f("[Config]\r\nName=Plain\r\n");
    const CQVFormatRecord& r = f.format.GetRecord();
    EXPECT_TRUE(f.format.IsLoaded());
    EXPECT_EQ(r.Name, L"Plain");
    EXPECT_EQ(r.LineLimit, 80);
    EXPECT_EQ(r.HScrollBar, 1);
    // Read as a signed 32-bit number this is -65533, which is the form the encoding test expects
    // to find in a written file.
    EXPECT_EQ(r.DirectWriteFlag, 0xFFFF0003u);
    EXPECT_FLOAT_EQ(r.Gamma, 1.5f);
    EXPECT_FLOAT_EQ(r.Contrast, 1.0f);
    EXPECT_FLOAT_EQ(r.ClearTypeLv, 0.5f);
    EXPECT_EQ(r.OutlineFlag, 28u);
    EXPECT_EQ(r.InputSupportFlag, 127u);
    EXPECT_EQ(r.TabDisplay, L"^");
    // Three comment slots exist even though the file has no such section. Other tests rely on that
    // when they set a line comment by index straight after loading.
    EXPECT_EQ(r.BlockCommentStarts.size(), 3u);
    EXPECT_EQ(r.LineComments.size(), 3u);
    EXPECT_EQ(r.Colors.size(), 57u);
    EXPECT_EQ(wcscmp(r.Font.lfFaceName, L"ＭＳ ゴシック"), 0);

    // The defaults a new format starts from are exactly what the file gave.
    CQVFormatRecord defaults;
    // ApplyFileDefaults is given a record that already has its name, because the name is the one
    // value the file itself supplied. Without it the two written files would differ in [Config].
    defaults.Name = L"Plain";
    CQVFormat::ApplyFileDefaults(defaults);
    // This format never loads a file. Its whole content comes from AssignRecord, so a match below
    // shows that loading and ApplyFileDefaults agree on every value that is written.
    CQVFormat probe(-1, &f.profile, f.dir.Path());
    probe.AssignRecord(defaults);
    WriteBytes(f.dir / L"a.ini", "");
    WriteBytes(f.dir / L"b.ini", "");
    f.format.WriteSettings((f.dir / L"a.ini").c_str(), true);
    probe.WriteSettings((f.dir / L"b.ini").c_str(), true);
    // ReadBytes looks at the disk directly, so whatever the profile still holds for either file
    // has to be written out first.
    f.profile.Flush();
    EXPECT_EQ(ReadBytes(f.dir / L"a.ini"), ReadBytes(f.dir / L"b.ini"));

    // Saving without a change writes nothing and tells nobody.
    CountingListener listener;
    // The link is declared after the listener and after f, so it is destroyed before both of them.
    CQVFormatLink link(&listener);
    AttachFormatEventer(link, &f.format);
    const std::string before = ReadBytes(f.dir.Standard());
    EXPECT_EQ(f.format.Save(), 0u);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(ReadBytes(f.dir.Standard()), before);
}

TEST(CQVFormat, AnotherWindowsCompletionReadsTheDictionaryListWholeWhileTheDialogStoresIt)
{
    // One window's format dialog stores the dictionary list (OK) or puts a whole record back
    // (Cancel, import) while another window's completion copies the list.
    Loaded f("[Config]\r\nName=Plain\r\n");
    // One short path against five paths of 220 characters each: a copy taken halfway through an
    // assignment would differ from both lists in its count or in its text.
    const std::vector<std::wstring> one{L"C:\\one.txt"};
    std::vector<std::wstring> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(L"C:\\Dictionaries\\" + std::wstring(200, wchar_t(L'a' + i)) + L".txt");
    CQVFormatRecord withOne, withFive;
    CQVFormat::ApplyFileDefaults(withOne);
    CQVFormat::ApplyFileDefaults(withFive);
    withOne.DicFiles = one;
    withFive.DicFiles = five;
    // The list has to be one of the two known values before the reader starts, because the reader
    // counts anything else as torn, including the default list.
    f.format.SetDictionaryFiles(one);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            // The list is received by value, so the comparison below works on a private copy that
            // later stores cannot alter.
            const std::vector<std::wstring> files = f.format.GetDictionaryFiles();
            if (files != one && files != five)
                ++torn;
            ++reads;
        }
    });
    // Rounds go in fours: 0 stores the short list, 1 the long one, 2 assigns the record with the
    // short list, 3 the record with the long one. Both ways of changing the list are thus mixed.
    // The second condition keeps the loop going until the reader has made 20 copies, in case its
    // thread starts late.
    for (int round = 0; round < 2000 || reads.load() < 20; ++round) {
        if (round % 4 < 2)
            f.format.SetDictionaryFiles(round % 2 ? five : one);
        else
            f.format.AssignRecord(round % 2 ? withFive : withOne);
    }
    // The flag is set before the join; the reader's loop has no other way to end.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

TEST(CQVFormat, SaveWritesOnlyChangedKeysAndReportsTheirBits)
{
    // Each row makes one change to a freshly loaded format. The flag value 28 | 0x01000000 is 28 +
    // 16777216 = 16777244, written in decimal. The colour 0x123456 is written as hex bytes with
    // the lowest first, so it begins 563412. Keyword group 0 lands in section Keyword1, because
    // sections count from one.
    struct Case {
        const char* name;
        std::function<void(CQVFormat&)> change;
        // The exact mask expected from Save. 0x8000 is in every row and stands alone when the
        // change belongs to no narrower group: a new tab width gives 0x8000, while a new wrap
        // column gives 0x8001. The two outline flag rows differ on purpose, since going from 28 to
        // 29 must not raise 0x0010.
        uint32_t bits;
        const wchar_t* section;
        const wchar_t* key;
        // Null where the stored text is not compared, as for the font; then it is enough that the
        // key exists.
        const wchar_t* value;
    } cases[] = {
        {"tab width", [](CQVFormat& f) { f.GetRecord().TabWidth = 8; }, 0x8000, L"Display", L"TabWidth", L"8"},
        {"wrap column", [](CQVFormat& f) { f.GetRecord().LineLimit = 120; }, 0x8001, L"Display", L"LineLimit", L"120"},
        {"wrap mode", [](CQVFormat& f) { f.GetRecord().TurnLine = 2; }, 0x8001, L"General", L"TurnLine", L"2"},
        {"line gap", [](CQVFormat& f) { f.GetRecord().LineGap = 3; }, 0x8002, L"Display", L"LineGap", L"3"},
        {"font", [](CQVFormat& f) { f.GetRecord().Font.lfHeight = -20; }, 0x8002, L"Display", L"Font", nullptr},
        {"line comment", [](CQVFormat& f) { f.SetLineComment(0, L"//"); }, 0x8008, L"LineComment", L"Item00", L"//"},
        {"outline type", [](CQVFormat& f) { f.GetRecord().OutlineFlag = 28 | 0x01000000; }, 0x8010, L"Outline",
         L"Flag", L"16777244"},
        {"outline bar only", [](CQVFormat& f) { f.GetRecord().OutlineFlag = 29; }, 0x8000, L"Outline", L"Flag", L"29"},
        {"outline rule", [](CQVFormat& f) { f.AddOutlineRule(1, L"^#", L""); }, 0x8010, L"OutlineParse", L"Item00",
         L"^#"},
        {"history", [](CQVFormat& f) { f.GetRecord().HistoryCount = 5; }, 0x8040, L"InputSupport", L"HistoryCount",
         L"5"},
        {"scroll bar", [](CQVFormat& f) { f.GetRecord().HScrollBar = 0; }, 0x8080, L"Display", L"HScrollBar", L"0"},
        {"gamma", [](CQVFormat& f) { f.GetRecord().Gamma = 1.8f; }, 0x8100, L"DirectWrite", L"Gamma", L"180"},
        {"extensions", [](CQVFormat& f) { f.GetRecord().Ext = L"c;h"; }, 0x8000, L"Config", L"Ext", L"c;h"},
        {"colour", [](CQVFormat& f) { f.SetTextColor(4, 0x123456); }, 0x8000, L"Color", L"Item04", L"563412000000000001000000"},
        {"keywords", [](CQVFormat& f) { f.GetKeyword(0, true)->Add(L"int", 3); }, 0x8000, L"Keyword1", L"Case", L"0"},
        {"refer folder", [](CQVFormat& f) { f.GetRecord().ReferFolders = {L"C:\\inc"}; }, 0x8000, L"ReferFolder",
         L"Item00", L"C:\\inc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each row, so the section check further down sees the effect of one change
        // and nothing left over from the row before.
        Loaded f("[Config]\r\nName=X\r\n");
        CountingListener listener;
        CQVFormatLink link(&listener);
        AttachFormatEventer(link, &f.format);
        c.change(f.format);
        EXPECT_EQ(f.format.Save(), c.bits);
        // A fatal check, because the next line reads element 0.
        ASSERT_EQ(listener.calls.size(), 1u);
        EXPECT_EQ(listener.calls[0], c.bits);
        IniSections ini = ReadIni(f.dir.Standard());
        if (c.value)
            EXPECT_EQ(IniValue(ini, c.section, c.key), c.value);
        else
            EXPECT_NE(IniValue(ini, c.section, c.key), L"<none>");
        // Only the changed section (and the untouched [Config]) is in the file.
        for (const auto& [name, section] : ini)
            EXPECT_TRUE(name == L"Config" || name == c.section) << std::string(name.begin(), name.end());
        // The first save made the saved state equal to the record, so a second one finds no
        // difference. It returns 0 and the listener count stays at one.
        EXPECT_EQ(f.format.Save(), 0u);
        EXPECT_EQ(listener.calls.size(), 1u);
    }
}

// Two Vemos with the same file type open: each save writes only the entries it changed.
TEST(CQVFormat, TwoStoresSavingOneAfterTheOtherKeepEachOthersEntries)
{
    FormatFolder dir;
    WriteBytes(dir.Standard(), "[Config]\r\nName=X\r\n");
    // Separate profiles stand for separate processes: neither format can see through its own
    // profile what the other one has changed.
    CQVProfile profileA, profileB;
    CQVFormat a{-1, &profileA, dir.Path()}, b{-1, &profileB, dir.Path()};
    // Both load before either saves, so each starts from the same file content.
    for (CQVFormat* f : {&a, &b}) {
        f->SetBuiltinIndex(0);
        f->Load();
    }
    b.SetTextColor(7, 0x222222);
    b.SetLineComment(1, L"#");
    b.GetKeyword(2, true)->Add(L"int", 3);
    b.Save();
    // a has not reloaded since b saved, and its record still holds the old values for slot 7,
    // comment 1 and group 2. If this save wrote the whole record instead of its differences, b's
    // entries would be lost.
    a.SetTextColor(3, 0x111111);
    a.SetLineComment(0, L"//");
    a.Save();
    IniSections ini = ReadIni(dir.Standard());
    // The first six hex digits are the three colour bytes of the text colour. Both test colours
    // repeat one byte, so the byte order plays no part here.
    EXPECT_EQ(IniValue(ini, L"Color", L"Item07").substr(0, 6), L"222222");
    EXPECT_EQ(IniValue(ini, L"Color", L"Item03").substr(0, 6), L"111111");
    EXPECT_EQ(IniValue(ini, L"LineComment", L"Item00"), L"//");
    EXPECT_EQ(IniValue(ini, L"LineComment", L"Item01"), L"#");
    EXPECT_EQ(IniValue(ini, L"Keyword3", L"Case"), L"0");
}

TEST(CQVFormat, ValueEncodingsReadAndWriteBack)
{
    // The values are chosen for their edges: spaces around a comment mark are dropped but a
    // leading tab is kept, and the bytes E3 80 80 are the UTF-8 form of the ideographic space,
    // which is dropped too. Gamma and contrast are stored as hundredths, so 183 is read as 1.83.
    Loaded f("[Config]\r\nName=X\r\n[DirectWrite]\r\nGamma=183\r\nContrast=53\r\n"
             "[BlockComment]\r\nItemS00= /* \r\nItemE00=*/\r\nItemS01=\t{\r\nItemE01=\r\nItemS02=<!--\r\nItemE02=-->\r\n"
             "[LineComment]\r\nItem00=\xE3\x80\x80//\xE3\x80\x80\r\n"
             "[OutlineParse]\r\nCount=3\r\nItem00=^a\r\nItem01=\r\nItem02=^c\r\nItemLv02=2\r\n"
             "[Keyword3]\r\nCase=1\r\n");
    const CQVFormatRecord& r = f.format.GetRecord();
    EXPECT_FLOAT_EQ(r.Gamma, 1.83f);
    EXPECT_EQ(r.BlockCommentStarts[0], L"/*");
    EXPECT_EQ(r.BlockCommentStarts[1], L"\t{");
    EXPECT_EQ(r.LineComments[0], L"//");
    // Count says three, but the empty Item01 is dropped. The third item becomes rule 1 and keeps
    // the level 2 given by ItemLv02.
    ASSERT_EQ(r.OutlineRules.size(), 2u);
    EXPECT_EQ(r.OutlineRules[1].level, 2);
    // A section that holds just a Case key still creates its group, with no words in it. Groups
    // without a section stay null, which is why Keyword1 is absent from the written file below.
    ASSERT_NE(r.Keywords[2], nullptr);
    EXPECT_EQ(r.Keywords[2]->IsCaseSensitive(), 1);
    EXPECT_EQ(r.Keywords[2]->GetCount(), 0);

    // The parser gets whole pairs only: the pair with an empty end is left out, the next kept.
    CQVParserData* parser = f.format.GetParser();
    // Holding the shared pointer keeps this set of markers alive while the lists inside it are
    // read.
    const std::shared_ptr<const QV_COMMENT_MARKERS> markers = parser->GetCommentMarkers();
    // Starts and ends are matched by position, so an unfinished pair must vanish from both lists.
    // Leaving out the empty end alone would join the tab-brace start to the end mark of the next
    // pair.
    EXPECT_EQ(Items(&markers->blockStarts), (std::vector<std::wstring>{L"/*", L"<!--"}));
    EXPECT_EQ(Items(&markers->blockEnds), (std::vector<std::wstring>{L"*/", L"-->"}));
    EXPECT_EQ(Items(&markers->lineComments), (std::vector<std::wstring>{L"//"}));
    // The parser points at the record's own group and not at a copy, so a change to the words in
    // the record is a change to what the parser uses.
    EXPECT_EQ(parser->GetKeywordGroup(2), r.Keywords[2].get());
    EXPECT_EQ(parser->GetEscape(), 1);

    // A second file is used, so what is read back below can have come from nowhere but this write.
    const std::wstring out = f.dir / L"out.qfm";
    f.format.WriteSettings(out.c_str(), true);
    // The profile lets go of the file here, so that ReadIni finds the finished content on disk.
    f.profile.CloseFile(out.c_str());
    IniSections ini = ReadIni(out);
    EXPECT_EQ(IniValue(ini, L"DirectWrite", L"Gamma"), L"183");
    EXPECT_EQ(IniValue(ini, L"DirectWrite", L"Contrast"), L"53");  // 0.53f * 100 is 52.999996
    // The same flag as 0xFFFF0003, written as a signed decimal number.
    EXPECT_EQ(IniValue(ini, L"DirectWrite", L"Flag"), L"-65533");
    // Rules are numbered afresh when written: "^c" was Item02 in the source file and is now
    // Item01, with Count lowered to 2 to match.
    EXPECT_EQ(IniValue(ini, L"OutlineParse", L"Item01"), L"^c");
    EXPECT_EQ(IniValue(ini, L"OutlineParse", L"Count"), L"2");
    EXPECT_EQ(IniValue(ini, L"Keyword3", L"Case"), L"1");
    // An empty group is kept in the file by its Case key alone; its word list stays empty.
    EXPECT_TRUE(ini[L"Keyword3"].list.empty());
    EXPECT_EQ(ini.count(L"Keyword1"), 0u);
    // Writing settings does not stamp a version. MigrateFile does that, and it uses the version to
    // decide whether a file still needs work.
    EXPECT_EQ(IniValue(ini, L"Config", L"Version"), L"<none>");
}

TEST(CQVFormat, ExtensionListMatchesWholePiecesOnly)
{
    // The stored list is lower-cased and trimmed piece by piece, but the text asked for is
    // compared as given. "TXT; log" therefore matches "txt" and not "TXT" or " log". An empty
    // piece between two semicolons counts and matches the empty text, while the end of "txt;" adds
    // no piece. "*" is an ordinary piece and not a wildcard.
    struct Case {
        const wchar_t* ext;
        const wchar_t* text;
        bool match;
    } cases[] = {
        {L"TXT; log", L"txt", true},  {L"TXT; log", L"log", true},   {L"TXT; log", L"TXT", false},
        {L"TXT; log", L" log", false}, {L"c;h;cpp", L"cpp", true},     {L"c;h;cpp", L"cp", false},
        {L"*", L"txt", false},         {L"*", L"*", true},             {L"txt;;ini", L"", true},
        {L"txt;", L"", false},         {L"NONE", L"none", true},       {L"", L"", false},
        {L"ｔｘｔ\x3000", L"ｔｘｔ", true},
    };
    for (const Case& c : cases) {
        FormatFolder dir;
        WriteBytes(dir.Registered(0), "");
        CQVProfile profile;
        CQVFormat format(0, &profile, dir.Path());
        // The value goes in through the profile as wide text, so the full-width row needs no
        // hand-made bytes.
        profile.WriteString(L"Config", L"Ext", c.ext, dir.Registered(0).c_str());
        // Reading [Config] is enough to match extensions; the format is not loaded.
        format.ReadConfig(dir.Registered(0).c_str());
        // The row number is printed on failure, because the rows have no names.
        EXPECT_EQ(format.MatchFileName(c.text), c.match) << static_cast<int>(&c - cases);
    }
    FormatFolder dir;
    CQVProfile profile;
    CQVFormat format(0, &profile, dir.Path());
    format.GetRecord().Ext = L"txt;;ini";
    std::vector<std::wstring> pieces;
    // The pieces are "txt", the empty one in the middle and "ini".
    EXPECT_EQ(format.GetExtList(pieces), 3u);
}

TEST(CQVFormat, TabMarkPadsToTheTabWidth)
{
    // The mark is the display text filled up with spaces to the tab width and never cut. "^" with
    // width 4 gets three spaces, ">>>>>" with width 2 keeps its five characters, and width 0 adds
    // nothing. An empty display text becomes spaces alone.
    struct Case {
        const wchar_t* display;
        int width;
        const wchar_t* mark;
    } cases[] = {{L"^", 4, L"^   "}, {L"^", 0, L"^"}, {L">>>>>", 2, L">>>>>"}, {L"", 2, L"  "}};
    for (const Case& c : cases) {
        FormatFolder dir;
        CQVProfile profile;
        CQVFormat format(-1, &profile, dir.Path());
        format.GetRecord().TabDisplay = c.display;
        format.GetRecord().TabWidth = c.width;
        // The record was edited in place, which does not touch the prepared tab mark. The rebuild
        // computes it again from the new values.
        format.RebuildParserData();
        EXPECT_EQ(format.GetTabMark(), c.mark);
    }
}

TEST(CQVFormat, MissingColourSlotsFollowTheSchemeOfSlotZero)
{
    // Slot 0 decides which defaults fill the missing slots. White text gives the dark scheme. The
    // second row pairs black text with a nearly black background (bytes 0A 0B 0C) and still
    // expects the light one, so a dark background alone does not select the dark scheme. With no
    // colours at all the light scheme applies.
    struct Case {
        const char* ini;
        QV_COLOR_SCHEME scheme;
    } cases[] = {
        {"[Color]\r\nItem00=FFFFFF000000000001000000\r\n", QV_COLOR_SCHEME_DARK},
        {"[Color]\r\nItem00=000000000A0B0C0001000000\r\n", QV_COLOR_SCHEME_LIGHT},
        {"[Config]\r\nName=X\r\n", QV_COLOR_SCHEME_LIGHT},
    };
    for (const Case& c : cases) {
        Loaded f(c.ini);
        for (int slot = 1; slot < QV_COLOR_SLOT_COUNT; ++slot) {
            // Slot 41 is the exception: it takes text and background from slot 0 and not from the
            // scheme's table, and it is checked after the loop.
            if (slot == 41)
                continue;
            EXPECT_EQ(f.format.GetRecord().Colors.at(slot), GetDefaultColor(c.scheme, slot)) << slot;
        }
        const QV_COLOR_ENTRY& zero = f.format.GetRecord().Colors.at(0);
        const QV_COLOR_ENTRY& digits = f.format.GetRecord().Colors.at(41);
        // Comparing with slot 0 as loaded covers the rows where the file sets its own colours, so
        // slot 41 has to follow the file and not a default.
        EXPECT_EQ(digits.text, zero.text);
        EXPECT_EQ(digits.back, zero.back);
        EXPECT_EQ(digits.flags, 0u);
    }
}

TEST(CQVFormat, ColourAccessorsStylesAndPens)
{
    Loaded f("[Color]\r\nItem05=ZZ\r\nItem10=60000000\r\n");
    // A damaged value takes the slot's default; a short one fills the leading bytes only.
    EXPECT_EQ(f.format.GetRecord().Colors.at(5), GetDefaultColor(QV_COLOR_SCHEME_LIGHT, 5));
    // Four bytes are given, 60 00 00 00, and with the lowest byte first they make the text colour
    // 0x60. The background bytes are missing from the value and stay 0.
    EXPECT_EQ(f.format.GetTextColor(10), 0x60u);
    EXPECT_EQ(f.format.GetRecord().Colors.at(10).back, 0u);
    EXPECT_EQ(f.format.GetBackColor(10), 0xFFFAFAu);  // no background of its own: slot 0's
    EXPECT_EQ(f.format.GetBackColor(16), f.format.GetBackColor(0));
    EXPECT_EQ(f.format.GetBackColor(16), 0xFFFAFAu);

    // The style depends on the bits 0x10, 0x20 and 0x40, and the rows cover their eight
    // combinations. Other bits are ignored: 0x51 is 0x50 plus 0x01 and gives style 3, the same as
    // 0x50 would. The numbers do not follow the order of the bits, so the mapping has to be a
    // table or a chain of cases.
    struct Style {
        uint32_t flags;
        int style;
    } styles[] = {{0x00, 0}, {0x10, 1}, {0x30, 2}, {0x51, 3}, {0x70, 4}, {0x20, 5}, {0x60, 6}, {0x40, 7}};
    for (const Style& s : styles) {
        f.format.SetColorFlags(20, s.flags);
        EXPECT_EQ(f.format.GetFontStyle(20), s.style) << s.flags;
    }

    // Pen 6 is drawn in the background colour of slot 19 and not in a text colour.
    EXPECT_EQ(f.format.GetPenColor(6), f.format.GetBackColor(19));
    EXPECT_EQ(f.format.GetPenColor(13), 0u);
    EXPECT_EQ(GetObjectType(f.format.GetPen(1)), static_cast<DWORD>(OBJ_EXTPEN));  // always dotted
    // This handle is kept to show below that a later call returns the very same pen.
    HPEN cursor = f.format.GetPen(4);
    EXPECT_EQ(GetObjectType(cursor), static_cast<DWORD>(OBJ_PEN));
    // Pen 4 takes its kind from the flags of slot 18. The new flags turn it from a plain pen into
    // an extended one, but not until the cache is dropped.
    f.format.SetColorFlags(18, 0x81);
    EXPECT_EQ(f.format.GetPen(4), cursor);  // cached until the next save
    // Saving is what discards the cached pens, so code that paints should ask for the pen again
    // after a save and not keep an old handle.
    EXPECT_NE(f.format.Save() & 0x8000, 0u);
    EXPECT_EQ(GetObjectType(f.format.GetPen(4)), static_cast<DWORD>(OBJ_EXTPEN));

    // Slots outside the table are never created.
    f.format.SetTextColor(99, 1);
    // An index below the table is answered with false. The check after it uses count, because
    // operator[] on a map would itself create the entry it is looking for.
    EXPECT_FALSE(f.format.TestColorFlag(-1, 1));
    EXPECT_EQ(f.format.GetRecord().Colors.count(99), 0u);
}

TEST(CQVFormat, DamagedFileKeepsWhatIsGoodAndDefaultsTheRest)
{
    // Each section mixes usable values with bad ones: negative numbers, letters, numbers outside
    // the range, a font cut short, absurd counts and an empty colour. A bad value must fall back
    // to its own default without spoiling its neighbours.
    Loaded f("[Config]\r\nName=Broken\r\nExt=C;H\r\n"
             "[Display]\r\nTabWidth=-3\r\nLineLimit=abc\r\nFont=4142\r\nTabDisplay=>\r\n"
             "[DirectWrite]\r\nGamma=0\r\nClearTypeLv=900\r\nContrast=120\r\n"
             "[General]\r\nTurnLine=7\r\nDisplayMode=2\r\nWebDiv=-1\r\nDefaultEOL=0\r\n"
             "[OutlineParse]\r\nCount=2000000000\r\nItem00=^x\r\n"
             "[Marker]\r\nCount=-5\r\n"
             "[Color]\r\nItem00=\r\n");
    const CQVFormatRecord& r = f.format.GetRecord();
    EXPECT_EQ(r.Ext, L"c;h");
    EXPECT_EQ(r.TabWidth, 4);
    EXPECT_EQ(r.LineLimit, 80);  // "abc" has no digits: 0, out of range
    // lfHeight is the first field of LOGFONTW, so the bytes 41 42 land in its low half, and in
    // little-endian order they read as 0x4241. The mask leaves out the upper half, which keeps its
    // default.
    EXPECT_EQ(r.Font.lfHeight & 0xFFFF, 0x4241);  // two bytes read, the rest kept
    EXPECT_EQ(r.TabDisplay, L">");
    EXPECT_FLOAT_EQ(r.Gamma, 1.5f);
    // 900 hundredths would be 9.0, which is out of range, so the default returns. The contrast of
    // 120 in the same section is valid and is kept as 1.2.
    EXPECT_FLOAT_EQ(r.ClearTypeLv, 0.5f);
    EXPECT_FLOAT_EQ(r.Contrast, 1.2f);
    EXPECT_EQ(r.TurnLine, 0);
    EXPECT_EQ(r.DisplayMode, 2);
    EXPECT_EQ(r.WebDiv, 1);
    EXPECT_EQ(r.DefaultEOL, 1);  // CR LF: "no line end" would make Enter type nothing
    // Count says two billion but one item exists, and one rule is the result. The load also has to
    // get there in reasonable time and must not reserve memory by that count.
    EXPECT_EQ(r.OutlineRules.size(), 1u);
    EXPECT_EQ(r.Markers.GetCount(), 0);
    EXPECT_EQ(r.Colors.at(0), GetDefaultColor(QV_COLOR_SCHEME_LIGHT, 0));
}

namespace {
// The reporter is a free function with no object to store into, so the paths are collected at
// namespace scope. Tests that use the list clear it first, because it outlives each of them.
std::vector<std::wstring> g_failedPaths;
void CaptureFailure(const std::wstring& path) { g_failedPaths.push_back(path); }
}  // namespace

TEST(CQVFormat, FailedSaveKeepsTheChangeForTheNextSave)
{
    g_failedPaths.clear();
    CQVFormat::SetErrorReporter(&CaptureFailure);
    Loaded f("[Config]\r\nName=X\r\n");
    // The read-only attribute makes the write fail while loading and reading still work.
    SetFileAttributesW(f.dir.Standard().c_str(), FILE_ATTRIBUTE_READONLY);
    f.format.GetRecord().TabWidth = 2;
    bool failed = false;
    // The mask is the same as for a save that worked. Only the flag tells the two apart, so a
    // caller who needs to know must pass it.
    EXPECT_EQ(f.format.Save(&failed), 0x8000u);
    EXPECT_TRUE(failed);
    EXPECT_EQ(g_failedPaths, (std::vector<std::wstring>{f.dir.Standard()}));
    // The saved record still has the old width 4. That difference is what makes the next Save try
    // again; if it were updated here, the change would be lost without a word.
    EXPECT_EQ(f.format.GetSavedRecord().TabWidth, 4);
    SetFileAttributesW(f.dir.Standard().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(f.format.Save(&failed), 0x8000u);
    EXPECT_FALSE(failed);
    EXPECT_EQ(IniValue(ReadIni(f.dir.Standard()), L"Display", L"TabWidth"), L"2");
    // The second save succeeded, so the reporter was not called again.
    EXPECT_EQ(g_failedPaths.size(), 1u);
    // The reporter is shared by all formats and would otherwise stay installed for the tests that
    // follow.
    CQVFormat::SetErrorReporter(nullptr);
}

TEST(CQVFormat, ListenersFollowTheirLinkAndHearKeywordReplacements)
{
    FormatFolder dir;
    CQVProfile profile;
    // Allocated on the heap because it has to die in the middle of the test, before the links that
    // were attached to it.
    auto* first = new CQVFormat(-1, &profile, dir.Path());
    CQVFormat second(-1, &profile, dir.Path());
    CountingListener a, b;
    CQVFormatLink linkA(&a), linkB(&b);
    EXPECT_EQ(AttachFormatEventer(linkA, first), first);
    AttachFormatEventer(linkB, first);
    EXPECT_EQ(first->CopyListeners(), (std::vector<CQVFormatEventer*>{&a, &b}));
    // A link belongs to one format at a time: attaching it to the second removes it from the first
    // one's list. The first format then keeps b alone.
    AttachFormatEventer(linkA, &second);
    EXPECT_EQ(first->CopyListeners(), (std::vector<CQVFormatEventer*>{&b}));

    // Replacing a group's words reaches the listeners through the parser.
    second.GetKeyword(4, true);
    second.RebuildParserData();
    CQVKeywordTable words;
    words.Add(L"alpha", 5);
    second.GetKeyword(4, false)->CopyFrom(words);
    // The mask has no 0x8000, because words were replaced in memory and nothing was written to a
    // file. Only a is checked, since its link now points to the second format.
    EXPECT_EQ(a.calls, (std::vector<uint32_t>{0x0004}));

    // A format deleted before its listeners leaves no dangling link behind.
    delete first;
    // The dying format clears the link. When linkB goes out of scope later, it must find null here
    // and not the address of a deleted format.
    EXPECT_EQ(linkB.format, nullptr);
}

TEST(CQVFormat, OldFileIsMigratedOnceWithItsNamedKeywordSets)
{
    FormatFolder dir;
    // Three kinds of names are prepared for the format below: C has an entry and a word file, Gone
    // has an entry but no word file, and Unknown is not in the list at all.
    WriteBytes(dir / L"Keyword\\KeywordList.ini", "[Keyword]\r\nCount=2\r\nName00=C\r\nData00=1\r\nName01=Gone\r\n");
    WriteBytes(dir / L"Keyword\\Keyword00.txt", "int\r\nchar\r\n");
    WriteBytes(dir.Standard(), "[Config]\r\nName=Old\r\n[Keyword]\r\nItem00=C\r\nItem01=Gone\r\nItem02=Unknown\r\n");
    CQVProfile profile;
    CQVKeywordLibrary library(&profile, dir.Path());
    // The library has to be loaded before the migration, which looks up the old file's set names
    // in it.
    library.Load();
    CQVFormat format(-1, &profile, dir.Path());
    format.SetBuiltinIndex(0);
    format.SetKeywordLibrary(&library);
    const std::wstring path = dir.Standard();
    EXPECT_TRUE(format.MigrateFile(path.c_str(), L"3.0.0.1"));
    // Closing the file makes the migrated content visible to ReadIni, which reads from the disk.
    profile.CloseFile(path.c_str());
    IniSections ini = ReadIni(path);
    EXPECT_EQ(IniValue(ini, L"Config", L"Version"), L"3.0.0.1");
    EXPECT_EQ(IniValue(ini, L"Keyword1", L"Case"), L"1");
    // The word file lists int before char, so this also shows that the words are written in sorted
    // order.
    EXPECT_EQ(ini[L"Keyword1"].list, (std::vector<std::wstring>{L"char", L"int"}));
    EXPECT_EQ(ini.count(L"Keyword2"), 0u);  // its word file is gone: nothing to convert
    // The old entry is left in place beside the new section.
    EXPECT_EQ(IniValue(ini, L"Keyword", L"Item00"), L"C");
    // The version written by the first call makes the second one find nothing to do and return
    // false.
    EXPECT_FALSE(format.MigrateFile(path.c_str(), L"3.0.0.1"));

    // A file of 2.1 or later keeps its groups as they are.
    profile.CloseFile(path.c_str());
    // These bytes are written behind the profile's back. The profile closed the file just above,
    // so it does not go on working with the content it read earlier.
    WriteBytes(path, "[Config]\r\nVersion=2.1.0.0\r\n[Keyword]\r\nItem00=C\r\n");
    // The result is still true, because the file was older than the version asked for. The
    // conversion of keyword sets is a separate step that this file no longer needs, as the missing
    // Keyword1 section shows.
    EXPECT_TRUE(format.MigrateFile(path.c_str(), L"3.0.0.1"));
    profile.CloseFile(path.c_str());
    EXPECT_EQ(ReadIni(path).count(L"Keyword1"), 0u);
}

namespace {
// Adds no behaviour. It exists as a type of its own, so that dynamic_cast can tell whether the
// factory or the default made the parser.
struct LexerStandIn : CQVParserData {
    using CQVParserData::CQVParserData;
};
CQVParserData* MakeLexer(CQVFormat* format) { return new LexerStandIn(format); }
std::vector<uint32_t> g_hookBits;
void Hook(CQVFormat*, uint32_t bits) { g_hookBits.push_back(bits); }
}  // namespace

TEST(CQVFormat, LexerAndSearchBarPlugInThroughTheirSeams)
{
    FormatFolder dir;
    CQVProfile profile;
    // The factory and the hook are set before the format is created, so its parser already comes
    // from the factory.
    CQVParserData::SetFactory(&MakeLexer);
    CQVFormat::SetChangeHook(&Hook);
    g_hookBits.clear();
    {
        // The format lives in its own block and is gone before the factory and the hook are taken
        // away again.
        CQVFormat format(-1, &profile, dir.Path());
        EXPECT_NE(dynamic_cast<LexerStandIn*>(format.GetParser()), nullptr);
        EXPECT_EQ(format.GetParser()->GetFormat(), &format);
        format.NotifyChanged(0x8001);
    }
    // Both settings are shared by all formats, so they are put back before the last check and for
    // the tests that follow.
    CQVParserData::SetFactory(nullptr);
    CQVFormat::SetChangeHook(nullptr);
    // Exactly one call with the mask unchanged: creating and destroying the format must not reach
    // the hook.
    EXPECT_EQ(g_hookBits, (std::vector<uint32_t>{0x8001}));
    CQVFormat plain(-1, &profile, dir.Path());
    EXPECT_EQ(dynamic_cast<LexerStandIn*>(plain.GetParser()), nullptr);
}

TEST(CQVFormat, DocumentsReadTheRecordAndJoinThroughTheirLink)
{
    Loaded f("[Config]\r\nName=Data\r\n[Display]\r\nTabWidth=8\r\n[General]\r\nDisplayMode=1\r\nIndent=2\r\n"
             "DefaultEOL=2\r\nDefaultCharCode=4\r\n");
    // Documents know the format through this interface alone, so everything they need is asked for
    // through it here.
    IQVDocumentFormat& seam = f.format;
    EXPECT_EQ(seam.GetDocumentSettings()->TabWidth, 8);
    EXPECT_EQ(seam.GetDocumentSettings()->DisplayMode, 1);
    EXPECT_EQ(seam.GetDocumentSettings()->Indent, 2);
    EXPECT_EQ(seam.GetDocumentSettings()->DefaultEOL, 2);
    EXPECT_EQ(seam.GetDocumentSettings()->DefaultCharCode, 4);
    // The file does not mention LineLimit, so the settings handed to documents must carry the
    // defaults as well as the values read.
    EXPECT_EQ(seam.GetDocumentSettings()->LineLimit, 80);

    // A document joins and leaves through its link, the same list the format's own listeners use.
    CountingListener listener;
    CQVFormatLink link(&listener);
    seam.AddFormatEventer(link);
    EXPECT_EQ(link.format, &f.format);
    // The settings follow a save before the listeners hear of it.
    int seenTabWidth = 0;
    // Reads the settings at the moment it is told. If Save told its listeners before it published
    // the new settings, this would see the old width 8 and not 2.
    struct Reader : CQVFormatEventer {
        IQVDocumentFormat* format;
        int* seen;
        void OnFormatChanged(uint32_t) override { *seen = format->GetDocumentSettings()->TabWidth; }
    } reader;
    reader.format = &seam;
    reader.seen = &seenTabWidth;
    CQVFormatLink readerLink(&reader);
    seam.AddFormatEventer(readerLink);
    // Editing the record in place does not change what documents see; the save further down
    // publishes both edits together.
    f.format.GetRecord().TabWidth = 2;
    f.format.GetRecord().TurnLine = 1;
    f.format.Save();
    EXPECT_EQ(seenTabWidth, 2);
    EXPECT_EQ(seam.GetDocumentSettings()->TurnLine, 1);
    // Two changed fields in one save make one call and not two.
    ASSERT_EQ(listener.calls.size(), 1u);

    // Leaving another format's list through this one does nothing.
    CQVFormat other(-1, &f.profile, f.dir.Path());
    // The link is not in this format's list, so it must keep its format. Clearing it here would
    // leave f's list holding a listener whose link no longer knows about it.
    other.RemoveFormatEventer(link);
    EXPECT_EQ(link.format, &f.format);
    seam.RemoveFormatEventer(link);
    EXPECT_EQ(link.format, nullptr);
    // The reader remains, so removing one link takes out its own listener and leaves the others
    // attached.
    EXPECT_EQ(f.format.CopyListeners(), std::vector<CQVFormatEventer*>{&reader});
}

TEST(CQVFormat, DocumentsOfAnotherWindowReadWholeSettingsWhileTheFormatChanges)
{
    // One window's format dialog stores or puts back a whole record while a document of another
    // window reads the comment strings, outline rules and numbers it comments and lays out with.
    CQVFormatRecord a, b;
    CQVFormat::ApplyFileDefaults(a);
    CQVFormat::ApplyFileDefaults(b);
    // a uses short strings and one rule, b long strings and two rules. A reader who caught the
    // assignment halfway would see a mixture that matches neither.
    a.TabWidth = 4;
    a.LineComments = {L"//"};
    a.BlockCommentStarts = {L"/*"};
    a.BlockCommentEnds = {L"*/"};
    a.OutlineRules = {{0, L"^class\\s", L""}};
    b.TabWidth = 8;
    b.LineComments = {std::wstring(300, L'#')};
    b.BlockCommentStarts = {std::wstring(200, L'<')};
    b.BlockCommentEnds = {std::wstring(200, L'>')};
    b.OutlineRules = {{0, L"^def\\s", L"$1"}, {1, std::wstring(100, L'x'), L""}};
    // No profile and no folder are needed, because records are assigned in memory and nothing is
    // loaded or saved.
    CQVFormat format(-1);
    format.AssignRecord(a);
    // Reference copies are taken by value while no other thread runs, so that the comparisons
    // below have fixed values to go by.
    const QV_DOCUMENT_FORMAT_SETTINGS seenA = *format.GetDocumentSettings();
    format.AssignRecord(b);
    const QV_DOCUMENT_FORMAT_SETTINGS seenB = *format.GetDocumentSettings();
    // If both looked the same, a mixture could not be recognised and the test would pass without
    // proving anything.
    ASSERT_NE(seenA.LineComment, seenB.LineComment);

    // The fields are compared as one unit. Settings with the width of b and the comment marks of a
    // count as torn, even though each value is valid by itself.
    const auto whole = [](const QV_DOCUMENT_FORMAT_SETTINGS& s, const QV_DOCUMENT_FORMAT_SETTINGS& like) {
        return s.TabWidth == like.TabWidth && s.LineComment == like.LineComment &&
               s.BlockCommentStart == like.BlockCommentStart && s.BlockCommentEnd == like.BlockCommentEnd &&
               s.OutlineRules == like.OutlineRules;
    };
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread document([&] {
        while (!done.load()) {
            // The shared pointer keeps this set of settings alive while it is compared, even when
            // the other thread has already published several newer ones.
            const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = format.GetDocumentSettings();
            if (!whole(*held, seenA) && !whole(*held, seenB))
                ++torn;
            ++reads;
        }
    });
    // Both sides must reach 20000, so neither thread can finish before the other has really run
    // against it.
    for (int round = 0; round < 20000 || reads.load() < 20000; ++round)
        format.AssignRecord(round % 2 ? b : a);
    done = true;
    document.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(CQVFormat, ViewsOfOtherWindowsPaintWithAWholeTabMarkFontAndFoldersWhileTheFormatChanges)
{
    // Views of two other windows paint tabs, pick their font and look up files at the caret
    // while one window's format dialog stores or puts back a whole record.
    const auto face = [](LOGFONTW& font, const std::wstring& name) {
        // copy returns the number of characters it wrote, at most LF_FACESIZE - 1 = 31, and that
        // number is the index for the terminating zero. The longer test name has exactly 31
        // characters and fills the array.
        font.lfFaceName[name.copy(font.lfFaceName, LF_FACESIZE - 1)] = 0;
    };
    CQVFormatRecord a, b;
    CQVFormat::ApplyFileDefaults(a);
    CQVFormat::ApplyFileDefaults(b);
    a.TabWidth = 4;
    a.TabDisplay = L"^";
    a.LineGap = 1;
    face(a.Font, L"Short");
    a.ReferFolders = {L"inc"};
    b.TabWidth = 8;
    b.TabDisplay = std::wstring(40, L'>');
    b.LineGap = 7;
    face(b.Font, L"A face name long enough to tear");
    b.ReferFolders = {std::wstring(100, L'a'), std::wstring(100, L'b'), L"c"};
    // The expected marks follow the padding rule: "^" is filled to four characters, while forty
    // ">" are longer than width 8 and get no padding.
    const std::wstring markA = L"^   ", markB = std::wstring(40, L'>');
    CQVFormat format(-1);
    // The views accept nothing but a or b, so one of them has to be in place before they start.
    format.AssignRecord(a);

    const auto whole = [&](const QV_DOCUMENT_FORMAT_SETTINGS& s, const CQVFormatRecord& like, const std::wstring& mark) {
        return s.TabMark == mark && s.LineGap == like.LineGap && s.ReferFolders == like.ReferFolders &&
               std::wstring(s.Font.lfFaceName) == like.Font.lfFaceName;
    };
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    const auto view = [&] {
        while (!done.load()) {
            // This call and the one for the settings below are separate, and the format may change
            // between them. Each result is therefore checked alone and they are not compared with
            // each other.
            const std::wstring mark = format.GetTabMark();
            if (mark != markA && mark != markB)
                ++torn;
            const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = format.GetDocumentSettings();
            if (!whole(*held, a, markA) && !whole(*held, b, markB))
                ++torn;
            ++reads;
        }
    };
    std::thread first(view), second(view);
    // The read count is shared by both views, so together they must reach 40000.
    for (int round = 0; round < 20000 || reads.load() < 40000; ++round)
        format.AssignRecord(round % 2 ? b : a);
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(CQVFormat, AWindowsSwitchSavesOnlyItsOwnSettingWhileAnotherWindowsDialogHoldsAStoredPage)
{
    // Window A's file-type dialog has stored a page (tab width 8) but not confirmed it; window B
    // switches one setting of the same type. Only B's setting may reach the file and the
    // documents, and A's Cancel must still put the tab width back.
    const struct {
        // Each row names the one value that may reach the file. The callback returns the mask from
        // SaveField or SaveMarkers, so the test can see that something was written.
        const char* what;
        std::function<uint32_t(CQVFormat&)> sw;
        const wchar_t *section, *key, *value;
    } cases[] = {
        {"scroll bar", [](CQVFormat& f) { return f.SaveField([](CQVFormatRecord& r) { r.HScrollBar = 0; }); },
         L"Display", L"HScrollBar", L"0"},
        {"automatic completion",
         [](CQVFormat& f) { return f.SaveField([](CQVFormatRecord& r) { r.InputSupportFlag = 126; }); },
         L"InputSupport", L"Flag", L"126"},
        {"outline bar by default",
         [](CQVFormat& f) { return f.SaveField([](CQVFormatRecord& r) { r.OutlineFlag = 12; }); }, L"Outline",
         L"Flag", L"12"},
        {"marker registered",
         [](CQVFormat& f) {
             CQVMarkerItem added;
             added.condition = QV_MARKER_CONDITION{{L"Text", L"needle"}};
             // Append returns the id given to the new marker, which is copied back into the
             // caller's item.
             added.color = 3;
             return f.SaveMarkers([&added](CQVMarkerList& m) { added.id = m.Append(added); });
         },
         L"Marker", L"Count", L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded f("[Config]\r\nName=Plain\r\n[Display]\r\nTabWidth=4\r\nTabDisplay=^\r\n");
        CountingListener document;
        CQVFormatLink link(&document);
        static_cast<IQVDocumentFormat&>(f.format).AddFormatEventer(link);
        // Edits in place stand for the page that window A has stored without confirming. Nothing
        // has been saved, so the file and the documents still have width 4.
        f.format.GetRecord().TabWidth = 8;
        f.format.GetRecord().TabDisplay = L">>";
        // The stored page also brought a marker (an imported file type, say).
        f.format.GetRecord().Markers.Add(QV_MARKER_CONDITION{{L"Text", L"unconfirmed"}}, 5, true, false, L"");

        // The switch has to be applied to the saved state and not just to the shared record.
        // Saving that record as a whole would write window A's width 8 as well.
        EXPECT_NE(c.sw(f.format) & QV_FORMAT_CHANGE_WRITTEN, 0u);
        f.profile.Flush();
        const IniSections ini = ReadIni(f.dir.Standard());
        EXPECT_EQ(IniValue(ini, c.section, c.key), c.value);
        EXPECT_EQ(IniValue(ini, L"Display", L"TabWidth"), L"4");
        EXPECT_EQ(IniValue(ini, L"Display", L"TabDisplay"), L"^");
        // Documents get the saved values plus B's switch. The unconfirmed width 8 and the display
        // text ">>" must not show, neither here nor in the prepared tab mark.
        EXPECT_EQ(f.format.GetDocumentSettings()->TabWidth, 4);
        EXPECT_EQ(f.format.GetTabMark(), L"^   ");
        EXPECT_EQ(document.calls.size(), 1u);

        // A's Cancel: the tab width goes back, B's setting stays.
        f.format.AssignRecord(f.format.GetSavedRecord());
        EXPECT_EQ(f.format.GetRecord().TabWidth, 4);
        EXPECT_EQ(f.format.GetRecord().TabDisplay, L"^");
        CQVFormatRecord& r = f.format.GetRecord();
        // Picks the field that belongs to the row. The marker row falls through to the last
        // branch, where a count of 1 means that B's marker stayed and A's unconfirmed one is gone.
        const std::wstring kept = std::wstring(c.key) == L"HScrollBar" ? std::to_wstring(r.HScrollBar)
                                  : std::wstring(c.section) == L"InputSupport" ? std::to_wstring(r.InputSupportFlag)
                                  : std::wstring(c.section) == L"Outline"      ? std::to_wstring(r.OutlineFlag)
                                                                               : std::to_wstring(r.Markers.GetCount());
        EXPECT_EQ(kept, c.value);
        // A's OK afterwards writes its page and leaves B's setting as it is.
        f.format.GetRecord().TabWidth = 6;
        // This save runs from the record that Cancel restored, so the tab width is the one
        // difference left to write.
        f.format.Save();
        f.profile.Flush();
        const IniSections after = ReadIni(f.dir.Standard());
        EXPECT_EQ(IniValue(after, L"Display", L"TabWidth"), L"6");
        EXPECT_EQ(IniValue(after, c.section, c.key), c.value);
    }
}

TEST(CQVFormat, MarkerCommandsOfOneWindowNeverSaveTheMarkerAnotherWindowsDialogHolds)
{
    // Another window's dialog stores and takes back a marker page (unconfirmed) in place while
    // this window registers markers one by one and saves each.
    Loaded f("[Config]\r\nName=Plain\r\n");
    std::atomic<bool> done{false};
    std::thread dialog([&] {
        CQVMarkerItem held;
        held.condition = QV_MARKER_CONDITION{{L"Text", L"unconfirmed"}};
        held.color = 5;
        while (!done) {
            {
                // The lock covers the edit in place, because SaveMarkers works on the same record
                // from the other thread. It ends with the inner block, before the yield, so that
                // the other side gets a turn.
                std::unique_lock<std::mutex> hold = f.format.HoldRecord();
                CQVMarkerList& markers = f.format.GetRecord().Markers;
                // Remove returns false when no marker has that id, as in the first round, and then
                // the marker is appended again. The marker is therefore present after one round
                // and absent after the next, and a save can meet it in either state.
                if (!markers.Remove(held.id)) {
                    CQVMarkerItem fresh = held;
                    // The id of the removed marker is not reused. Append gives a new one, and held
                    // keeps it for the next Remove.
                    fresh.id = 0;
                    held.id = markers.Append(fresh);
                }
            }
            std::this_thread::yield();
        }
    });
    for (int k = 0; k < 100; ++k) {
        CQVMarkerItem mine;
        mine.condition = QV_MARKER_CONDITION{{L"Text", L"mine" + std::to_wstring(k)}};
        mine.color = 3;
        f.format.SaveMarkers([&mine](CQVMarkerList& m) { mine.id = m.Append(mine); });
    }
    done = true;
    dialog.join();
    f.profile.Flush();
    // The raw bytes are searched, so the text is found no matter which key it might have been
    // written under.
    EXPECT_EQ(ReadBytes(f.dir.Standard()).find("unconfirmed"), std::string::npos);
    EXPECT_EQ(IniValue(ReadIni(f.dir.Standard()), L"Marker", L"Count"), L"100");
    // The dialog's Cancel keeps every marker saved and drops its own.
    f.format.AssignRecord(f.format.GetSavedRecord());
    const std::vector<CQVMarkerItem> kept = f.format.GetRecord().Markers.GetItems();
    ASSERT_EQ(kept.size(), 100u);
    // The last item is the one added last, so the order of adding has survived as well as the
    // number.
    EXPECT_EQ(kept[99].condition.at(L"Text"), L"mine99");
}

TEST(CQVFormat, OtherWindowsReadTheSavedNameWhileTheDialogRenamesInPlace)
{
    // A script in another window asks for the type's name while this window's dialog stores a
    // new name (long enough to live outside the string) and switches one setting.
    Loaded f("[Config]\r\nName=Plain\r\n");
    const std::wstring names[] = {std::wstring(40, L'a'), std::wstring(90, L'b')};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done) {
            // GetName answers with the saved name. The record's name changes all the time during
            // the loop below, and none of those values may show up here.
            if (f.format.GetName() != L"Plain")
                ++wrong;
        }
    });
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            f.format.SaveField([i](CQVFormatRecord& r) { r.HScrollBar = i % 2; });
    });
    for (int i = 0; i < 20000; ++i) {
        // Held for one round at a time, so that the saving thread can get in between two renames.
        std::unique_lock<std::mutex> held = f.format.HoldRecord();
        f.format.GetRecord().Name = names[i % 2];
        f.format.GetRecord().HScrollBar = 1;
    }
    // The saving thread is joined before the flag is set, so the reader goes on checking until the
    // last save is over.
    other.join();
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0) << "an unconfirmed name was shown";
    // Confirmed, the name is everybody's; put back, the old one again.
    f.format.GetRecord().Name = L"Renamed";
    // No other thread is left at this point, so the record can be edited without holding it.
    f.format.Save();
    EXPECT_EQ(f.format.GetName(), L"Renamed");
    f.format.GetRecord().Name = L"Unconfirmed";
    f.format.AssignRecord(f.format.GetSavedRecord());
    EXPECT_EQ(f.format.GetName(), L"Renamed");
}

TEST(CQVFormat, TwoWindowsSaveTheirSwitchesWhileADialogStoresAndPutsBackWholeRecords)
{
    // One window's dialog stores or puts back whole records of the type (never confirmed) while
    // two other windows' threads switch the scroll bar and save; views read what is handed out.
    Loaded f("[Config]\r\nName=Plain\r\n[Display]\r\nTabWidth=4\r\nTabDisplay=^\r\n");
    CQVFormatRecord a, b;
    // Both records start as copies of the loaded one and so differ from it just in the fields set
    // below.
    a.CopyFrom(f.format.GetRecord());
    b.CopyFrom(f.format.GetRecord());
    a.TabWidth = 6;
    a.TabDisplay = std::wstring(6, L'<');
    a.ReferFolders = {std::wstring(100, L'a'), L"b"};
    b.TabWidth = 8;
    b.TabDisplay = std::wstring(40, L'>');
    b.ReferFolders = {L"c"};
    // Both display texts are at least as wide as their tabs, six characters for width 6 and forty
    // for width 8. They get no padding, so the marks equal the display texts.
    const std::wstring saved = L"^   ", markA = a.TabDisplay, markB = b.TabDisplay;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, switched{0};
    std::thread view([&] {
        while (!done.load()) {
            const std::wstring mark = f.format.GetDocumentSettings()->TabMark;
            // Three marks are valid here: those of the two assigned records, and the saved one,
            // which a switch publishes when it saves.
            if (mark != saved && mark != markA && mark != markB)
                ++torn;
        }
    });
    const auto window = [&](int value) {
        for (int i = 0; i < 60; ++i) {
            // The last round has i = 59, which is odd, so each thread ends by writing 1. The file
            // must therefore end with HScrollBar=1 whichever thread finishes last.
            f.format.SaveField([&](CQVFormatRecord& r) { r.HScrollBar = i % 2 ? value : 0; });
            ++switched;
        }
    };
    std::thread second(window, 1), third(window, 1);
    // Two threads with 60 switches each make 120, so records are swapped for as long as either
    // thread is still saving.
    for (int round = 0; switched.load() < 120; ++round)
        f.format.AssignRecord(round % 2 ? b : a);
    second.join();
    third.join();
    f.format.AssignRecord(f.format.GetSavedRecord());  // the dialog's Cancel
    // Set after the Cancel, so the view also watches the saved record being put back.
    done = true;
    view.join();
    EXPECT_EQ(torn.load(), 0);
    f.profile.Flush();
    const IniSections ini = ReadIni(f.dir.Standard());
    // Neither 6 nor 8 may appear, because the records assigned in the loop were never confirmed.
    EXPECT_EQ(IniValue(ini, L"Display", L"TabWidth"), L"4");
    EXPECT_EQ(IniValue(ini, L"Display", L"HScrollBar"), L"1");
    EXPECT_EQ(f.format.GetRecord().TabWidth, 4);
    EXPECT_EQ(f.format.GetDocumentSettings()->TabMark, saved);
}

TEST(CQVFormat, DocumentJoiningAListedFormatLoadsIt)
{
    FormatFolder dir;
    CQVProfile profile;
    WriteBytes(dir.Registered(0), "[Config]\r\nName=Wide\r\nExt=w\r\n[Display]\r\nTabWidth=8\r\n");
    CQVFormat format(0, &profile, dir.Path());
    format.ReadConfig(dir.Registered(0).c_str());
    // ReadConfig fills in the name and the extensions but does not count as loading. Without this
    // check the test could pass even if joining did nothing.
    ASSERT_FALSE(format.IsLoaded());
    CountingListener document;
    CQVFormatLink link(&document);
    // Joining is what triggers the load, so the document finds the width 8 from the file and not
    // the default 4.
    static_cast<IQVDocumentFormat&>(format).AddFormatEventer(link);
    EXPECT_TRUE(format.IsLoaded());
    EXPECT_EQ(format.GetDocumentSettings()->TabWidth, 8);
}

namespace {
std::vector<std::wstring> g_replacedPaths;
void CaptureReplaced(const std::wstring& path) { g_replacedPaths.push_back(path); }
}  // namespace

// Two Vemos keep one file type's markers. A save merges marker by marker (a marker known by its
// text and options) with what the other saved meanwhile: each side's additions, removals, changes
// and moves stay, and a save that changes nothing leaves the file untouched. Where both changed
// one marker differently, or moved markers into different orders, the last save's markers and
// order stand and its user is told that the other program's change was replaced.
TEST(CQVFormat, TwoVemosMarkerSavesKeepEachOthersMarkers)
{
    auto setColor = [](int index, int color) {
        // Returns a function that carries out the edit later, with index and colour captured by
        // value. The same edit can thus be given to either of the two formats.
        return [=](CQVMarkerList& m) {
            CQVMarkerItem item = m.GetAt(index);
            item.color = color;
            m.SetAt(index, item);
        };
    };
    auto setName = [](int index, const wchar_t* name) {
        return [=](CQVMarkerList& m) {
            CQVMarkerItem item = m.GetAt(index);
            item.name = name;
            m.SetAt(index, item);
        };
    };
    auto move = [](int from, int to) {
        return [=](CQVMarkerList& m) {
            std::vector<CQVMarkerItem> items = m.GetItems();
            const CQVMarkerItem item = items[size_t(from)];
            items.erase(items.begin() + from);
            items.insert(items.begin() + to, item);
            // The list is emptied and filled again in the new order. The save must still recognise
            // these as the same markers moved, and not as three removed and three added.
            m.RemoveAll();
            for (const CQVMarkerItem& kept : items)
                m.Append(kept);
        };
    };
    // The file's identity and last write: a save that wrote it gives another.
    auto stamp = [](const std::wstring& path) {
        BY_HANDLE_FILE_INFORMATION info{};
        // Asks for attributes only and shares everything, so that taking the stamp does not get in
        // the way of another open handle.
        HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        return std::make_tuple(info.nFileIndexHigh, info.nFileIndexLow, info.ftLastWriteTime.dwHighDateTime,
                               info.ftLastWriteTime.dwLowDateTime, info.nFileSizeLow);
    };
    auto removeFirst = [](CQVMarkerList& m) { m.RemoveAt(0); };
    auto addNew = [](CQVMarkerList& m) { m.Add({{L"Text", L"NEW"}}, 60, true, false, L""); };
    const std::vector<std::wstring> all = {L"TODO", L"FIXME", L"XXX"};
    const struct {
        const char* what;
        std::function<void(CQVMarkerList&)> theirs, mine;  // theirs: null when the other Vemo saves nothing
        const wchar_t *color0, *name1;  // color0: null to check only the list
        std::vector<std::wstring> texts;  // the whole list the file holds, in order
        bool told;                        // the user of the last save hears that a change was replaced
    } cases[] = {
        {"nothing changed", nullptr, [](CQVMarkerList&) {}, L"46", L"<none>", all, false},
        {"the same colour set again", nullptr, setColor(0, 46), L"46", L"<none>", all, false},
        {"each Vemo changed another marker", setName(1, L"later"), setColor(0, 50), L"50", L"later", all, false},
        // Keys the file lacked are written too: their defaults are not always the list's values.
        {"both changed the same marker", setColor(0, 48), setColor(0, 50), L"50", L"", all, true},
        {"one adds, the other removes", addNew, removeFirst, nullptr, nullptr, {L"FIXME", L"XXX", L"NEW"}, false},
        {"one removes, the other adds", removeFirst, addNew, nullptr, nullptr, {L"FIXME", L"XXX", L"NEW"}, false},
        {"one removes, the other recolours another", removeFirst, setColor(1, 50), L"50", L"", {L"FIXME", L"XXX"}, false},
        {"one recolours, the other removes that marker", setColor(0, 48), removeFirst, nullptr, nullptr,
         {L"FIXME", L"XXX"}, true},
        {"both add the same marker", addNew, addNew, nullptr, nullptr, {L"TODO", L"FIXME", L"XXX", L"NEW"}, false},
        // A new marker goes in after the marker it follows in its own list.
        {"one adds, the other moves", addNew, move(2, 0), nullptr, nullptr, {L"XXX", L"NEW", L"TODO", L"FIXME"}, false},
        {"one moves, the other adds", move(2, 0), addNew, nullptr, nullptr, {L"XXX", L"NEW", L"TODO", L"FIXME"}, false},
        {"both move differently", move(0, 2), move(2, 0), nullptr, nullptr, {L"XXX", L"TODO", L"FIXME"}, true},
    };
    CQVFormat::SetMarkersReplacedReporter(&CaptureReplaced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_replacedPaths.clear();
        Loaded f("[Config]\r\nName=Plain\r\n[Marker]\r\nCount=3\r\nMarker00-Color=46\r\nMarker00-Text=TODO\r\n"
                 "Marker01-Color=47\r\nMarker01-Text=FIXME\r\nMarker02-Color=48\r\nMarker02-Text=XXX\r\n");
        const std::wstring path = f.dir.Standard();
        if (c.theirs) {
            CQVProfile otherProfile;
            CQVFormat other{-1, &otherProfile, f.dir.Path()};
            other.SetBuiltinIndex(0);
            other.Load();
            other.SaveMarkers(c.theirs);
            // The other side's markers must be on disk before the second save, which merges with
            // what the file holds.
            ASSERT_TRUE(otherProfile.Flush());
            // The first to save has replaced nothing, so its user must not be told anything.
            ASSERT_TRUE(g_replacedPaths.empty());
        }
        const auto before = stamp(path);
        const std::string bytes = ReadBytes(path);
        // Starts as true, so the check below also proves that SaveMarkers sets the flag to false
        // when it succeeds.
        bool failed = true;
        const uint32_t bits = f.format.SaveMarkers(c.mine, &failed);
        EXPECT_FALSE(failed);
        ASSERT_TRUE(f.profile.Flush());
        // The order of the two conditions matters. Some rows have a null color0, from which no
        // string may be built, but the rows without a save by the other side all have one.
        if (!c.theirs && std::wstring(c.color0) == L"46") {
            EXPECT_EQ(bits & QV_FORMAT_CHANGE_WRITTEN, 0u);
            EXPECT_EQ(stamp(path), before);
            EXPECT_EQ(ReadBytes(path), bytes);
        }
        const IniSections ini = ReadIni(path);
        if (c.color0) {
            EXPECT_EQ(IniValue(ini, L"Marker", L"Marker00-Color"), c.color0);
            EXPECT_EQ(IniValue(ini, L"Marker", L"Marker01-Name"), c.name1);
        }
        EXPECT_EQ(IniValue(ini, L"Marker", L"Count"), std::to_wstring(c.texts.size()));
        // Runs one index past the end. After a removal, the key of the old last marker must be
        // gone from the file and not just hidden by a smaller Count.
        for (size_t i = 0; i <= c.texts.size(); ++i) {
            const std::wstring key = FormatText(L"Marker%02d-Text", static_cast<int>(i));
            EXPECT_EQ(IniValue(ini, L"Marker", key), i < c.texts.size() ? c.texts[i] : L"<none>") << i;
        }
        EXPECT_EQ(g_replacedPaths, c.told ? std::vector<std::wstring>{path} : std::vector<std::wstring>{});
    }
    CQVFormat::SetMarkersReplacedReporter(nullptr);
}

TEST(CQVFormat, AMarkerSaveThatCannotWriteLeavesTheFileAsItWasAndSaysSo)
{
    auto recolour = [](CQVMarkerList& m) {
        CQVMarkerItem item = m.GetAt(0);
        item.color = 50;
        m.SetAt(0, item);
    };
    auto addNew = [](CQVMarkerList& m) { m.Add({{L"Text", L"NEW"}}, 60, true, false, L""); };
    // A recoloured marker is written key by key, an added one rewrites the section: both roads fail.
    const struct {
        const char* what;
        bool readOnly;  // otherwise held open by another program that lets others only read it
        std::function<void(CQVMarkerList&)> change;
    } cases[] = {
        {"read-only, a marker recoloured", true, recolour},
        {"read-only, a marker added", true, addNew},
        {"held open, a marker recoloured", false, recolour},
        {"held open, a marker added", false, addNew},
    };
    CQVFormat::SetErrorReporter(&CaptureFailure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_failedPaths.clear();
        // The file is loaded before it is locked or made read-only, so the failure can come from
        // the save alone.
        Loaded f("[Config]\r\nName=Plain\r\n[Marker]\r\nCount=2\r\nMarker00-Color=46\r\nMarker00-Text=TODO\r\n"
                 "Marker01-Color=47\r\nMarker01-Text=FIXME\r\n");
        const std::wstring path = f.dir.Standard();
        const std::string bytes = ReadBytes(path);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            // Sharing for reading only means that others can open the file to read but cannot
            // write or replace it while this handle is open.
            held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        bool failed = false;
        f.format.SaveMarkers(c.change, &failed);
        // The obstacle is removed before the checks, which need no lock, and before the scratch
        // folder goes away at the end of the round.
        if (c.readOnly)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        else
            CloseHandle(held);
        EXPECT_TRUE(failed);
        // One path means one report for the save, even where several keys had to be written.
        EXPECT_EQ(g_failedPaths, (std::vector<std::wstring>{path}));
        // Not a single byte may differ, so a save that fails must not leave some of its keys or
        // half a section behind.
        EXPECT_EQ(ReadBytes(path), bytes);
        // The saved record still describes the file: two markers and the old colour 46. Had it
        // taken over the change, the next save would see no difference and skip it.
        const CQVMarkerList& saved = f.format.GetSavedRecord().Markers;
        EXPECT_EQ(saved.GetCount(), 2);
        EXPECT_EQ(saved.GetAt(0).color, 46);
    }
    CQVFormat::SetErrorReporter(nullptr);
}
