// Script macros in a main frame, run by the system's JScript engine (and VBScript where Wine's
// engine is complete enough): the object model reaches the frame's documents in tab order, their
// text and undo, the script value store, the clipboard and popup menus; errors are shown at the
// file and line they come from, also inside an included file; and a document closed under a
// script makes its object fail instead of reaching the closed document. Find and replace in
// folders run the frame's own folder searches.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

#include "ScriptFrameFixture.h"
#include "automation/CQVWshHost.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "frame/CChildFrame.h"
#include "search/CQVGrepFeed.h"
#include "settings/CQVHistoryData.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorGrepView.h"
#include "view/CQVMacroManager.h"

namespace {

// Hands script texts to Run, which writes each to a file, runs it against the frame and returns
// the texts of its boxes, so scripts report through alert and the tests compare lists of strings.
// A failing call is caught in the script and reported as its HRESULT in hex; the shift by zero
// makes the signed error number unsigned first. Each test has its own frame and scratch folder,
// but the rows of a table share one frame, so their order can matter. A close during a script is
// posted beforehand and dispatched by the script's Sleep.
TEST_F(ScriptFrameTest, ScriptsReachTheObjectModel)
{
    ASSERT_TRUE(NewDocument(L"first"));
    ASSERT_TRUE(NewDocument(L"second\r\nline"));
    ASSERT_TRUE(NewDocument(L"third"));
    // Documents and lines count from 1. The row that activates document 2 decides what Document
    // means in the rows after it, and the value b stored by one row is read by the next with a
    // default of the wrong type. A boolean passed to alert becomes text outside the engine and
    // reads True, while one joined to a string is converted by the engine and reads false. The
    // prompt adds no box of its own: the frame's PromptScriptText answers it with "typed after
    // abc".
    const struct {
        const char* script;
        Boxes boxes;
    } cases[] = {
        {"var s = ''; for (var e = new Enumerator(Documents); !e.atEnd(); e.moveNext()) s += e.item().GetLine(1) + ';';"
         "alert(s + Documents.Count);",
         {L"first;second;third;3"}},
        {"alert(Documents.Item(Documents.Count).Text);"
         "try { Documents.Item(Documents.Count + 1); alert('no error'); } catch (e) { alert('refused'); }",
         {L"third", L"refused"}},
        {"Documents.Item(2).Activate(); var d = ActiveDocument; alert(d.GetLines() + '|' + d.GetLine(2));"
         "alert(escape(d.GetLine(1, eGetLineWithNewLines)) + '|' + escape(d.GetLine(1, eeGetLineView)));",
         {L"2|line", L"second%0D%0A|second"}},
        {"try { Document.GetLine(0); } catch (e) { alert((e.number >>> 0).toString(16)); }",
         {L"80028ca1"}},
        {"var d = Document; var old = d.Text; d.Text = 'new\\r\\ntext'; alert(d.Text + '|' + d.Saved);"
         "d.Undo(); alert(d.Text == old); d.Redo(); alert(d.GetLines());",
         {L"new\r\ntext|false", L"True", L"2"}},
        {"WriteProfileInt('Test', 'n', '12'); WriteProfileString('Test', 'b', true);"
         "alert(GetProfileInt('Test', 'n', 5) + '|' + GetProfileInt('Test', 'missing', 5) + '|' +"
         "GetProfileString('Test', 'b') + '|' + GetProfileString('Test', 'none', 'dflt'));",
         {L"12|5|True|dflt"}},
        {"try { GetProfileString('Test', 'b', 3); } catch (e) { alert((e.number >>> 0).toString(16)); }",
         {L"80020008"}},
        {"ClipboardData.setData('from a script', 'ignored'); alert(ClipboardData.getData());"
         "clearData(); alert('[' + getData() + ']');",
         {L"from a script", L"[]"}},
        {"var m = CreatePopupMenu(); m.Add('one', 1); var s = CreatePopupMenu(); s.Add('two', 2);"
         "m.AddPopup('sub', s); alert(m.GetText(2));"
         "try { s.AddPopup('loop', m); } catch (e) { alert('cycle refused'); }"
         "try { m.AddPopup('editor', Editor); } catch (e) { alert((e.number >>> 0).toString(16)); }",
         {L"two", L"cycle refused", L"80004002"}},
        {"alert(eeFindNext + ',' + meReplaceAll + ',' + EFINDRECURSIVE + ',' + editor.ePosMouse);",
         {L"1,8192,128,3"}},
        {"alert(true); alert(12.5); alert(confirm('sure?')); alert(prompt('name', 'abc'));",
         {L"True", L"12.5", L"sure?", L"True", L"typed after abc"}},
        {"status = 'working'; alert(status);", {L"working"}},
    };
    // Run empties the list of boxes first, so a row sees just its own. Of the codes, 80028ca1 is
    // TYPE_E_OUTOFBOUNDS, 80020008 is DISP_E_BADVARTYPE and 80004002 is E_NOINTERFACE.
    for (const auto& c : cases)
        EXPECT_EQ(c.boxes, Run(c.script)) << c.script;
}

TEST_F(ScriptFrameTest, PopupMenuAnswersTheChosenId)
{
    // The menu answers 10005 and the script must see 5: the ids a script gives lie 10000 higher in
    // the native menu.
    frame->menuChoice = 10005;
    EXPECT_EQ(Boxes{L"5"}, Run("var m = CreatePopupMenu(); m.Add('five', 5); m.Add('-', 0, eMenuSeparator);"
                               "alert(m.Track(ePosMouse));"));
    // The frame does not clear menuItems between scripts, so this check has to come before the
    // next menu adds its item. A separator has an empty text.
    EXPECT_EQ((std::vector<std::wstring>{L"five", L""}), frame->menuItems);
    // A dismissed menu returns 0, which must reach the script as 0 and not as 0 - 10000.
    frame->menuChoice = 0;
    EXPECT_EQ(Boxes{L"0"}, Run("var m = CreatePopupMenu(); m.Add('x', 1); alert(m.Track());")) << "dismissed";
}

TEST_F(ScriptFrameTest, ADocumentClosedUnderTheScriptFailsCleanly)
{
    // The text is left empty on purpose: NewDocument would set another one through a script, and
    // the document would no longer be untouched when it closes.
    ASSERT_TRUE(NewDocument(L""));
    // Closed by the script itself.
    EXPECT_EQ((Boxes{L"1", L"80020003", L"80020003"}),
              Run("var d = Document; alert(Documents.Count); d.close();"
                  "try { d.Text = 'x'; } catch (e) { alert((e.number >>> 0).toString(16)); }"
                  "try { d.GetLines(); } catch (e) { alert((e.number >>> 0).toString(16)); }"));
    EXPECT_TRUE(frame->GetOpenDocuments().empty());
    // Closed by the user while the script waits.
    ASSERT_TRUE(NewDocument(L""));
    // Posted, not sent, so that the document is still open when the script takes hold of it. The
    // message is handled during the Sleep, and the next use of d must then fail with 80020003,
    // DISP_E_MEMBERNOTFOUND.
    PostMessageW(frame->GetActiveChild(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Boxes{L"80020003"}, Run("var d = Document; Sleep(1000);"
                                      "try { alert(d.GetLines()); } catch (e) { alert((e.number >>> 0).toString(16)); }"));
    EXPECT_TRUE(frame->GetOpenDocuments().empty());
    EXPECT_EQ(Boxes{L"80020003"},
              Run("try { ActiveDocument.Name; } catch (e) { alert((e.number >>> 0).toString(16)); }"))
        << "no document open";
}

TEST_F(ScriptFrameTest, AnErrorIsShownAtItsFileAndLineAndOpensThere)
{
    WriteFileBytes(folder / L"lib.js", std::string("var x = 1;\r\nnoSuchFunction();\r\n"));
    const Boxes boxes = Run("// a macro\r\n#include \"lib.js\"\r\nalert('after');\r\n", L"main.js");
    ASSERT_EQ(1u, boxes.size()) << "the error ends the script";
    // The comparison stops after "Pos : ", so the column the engine reports is left open. A find
    // result of 0 means that the box begins with this text.
    EXPECT_EQ(0u, boxes[0].find(folder / L"lib.js" + L"\r\nLine : 2\tPos : ")) << boxes[0];
    EXPECT_NE(std::wstring::npos, boxes[0].find(L"ファイルを開きますか？"));
    // The frame's answer is still IDOK here, which accepts the offer to open the file at the
    // error.
    ASSERT_FALSE(frame->opened.empty());
    EXPECT_EQ(folder / L"lib.js", frame->opened.back().path);
    EXPECT_EQ(2, frame->opened.back().line);

    frame->answer = IDCANCEL;
    // Emptied so that the entry from the first error cannot be taken for one made after Cancel.
    frame->opened.clear();
    const Boxes main = Run("var a = 1;\r\n\r\nthis is no script;\r\n", L"bad.js");
    ASSERT_EQ(1u, main.size());
    EXPECT_EQ(0u, main[0].find(folder / L"bad.js" + L"\r\nLine : 3\tPos : ")) << main[0];
    EXPECT_TRUE(frame->opened.empty()) << "Cancel opens nothing";
}

TEST_F(ScriptFrameTest, VBScriptRunsWhereWinesEngineCan)
{
    ASSERT_TRUE(NewDocument(L"vb"));
    // The language follows from the file name given to Run, here with the extension vbs in place
    // of the default macro.js.
    EXPECT_EQ((Boxes{L"vb text", L"1"}),
              Run("Document.Text = \"vb \" & \"text\"\r\nalert Document.Text\r\nalert Documents.Count\r\n", L"macro.vbs"));
}

TEST_F(ScriptFrameTest, TheMacroCommandsRunAScriptAndRefuseOneInside)
{
    // The macro manager is one object for the whole process, so it is reset before and after;
    // otherwise a macro left by another test could be played here, or this one there.
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    manager.Reset();
    const std::wstring path = folder / L"run.js";
    // Command 32789 is the play command. If it started a second run from inside the script, "ran"
    // would appear again before "still one".
    WriteFileBytes(path, std::string("alert('ran'); ExecuteCommandByID(32789); alert('still one');"));
    ASSERT_EQ(S_OK, frame->LoadMacroFrom(path));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_PLAY, 0);
    // This run does not go through Run, so the test waits by itself for both boxes and for the end
    // of playing. The extra pumping after it gives an unwanted second run the chance to show up.
    PumpUntil([&] { return frame->boxes.size() >= 2 && !frame->IsMacroPlaying(); });
    PumpMessages();
    EXPECT_EQ((Boxes{L"ran", L"still one"}), frame->boxes) << "the play command inside the script does not start another run";
    manager.Reset();
}

// The window members that work on the active view, and the roots reached through the window.
TEST_F(ScriptFrameTest, WindowMembersReachTheActiveView)
{
    // IsWindowVisible is true just when the parents are visible too, so the checks on the view
    // below need a shown frame.
    ShowWindow(frame.hwnd(), SW_SHOW);
    std::wstring many;
    for (int i = 1; i <= 300; ++i)
        many += L"line " + std::to_wstring(i) + L"\r\n";
    ASSERT_TRUE(NewDocument(many));
    PumpMessages();
    HWND view = ChildFrameOf(frame->GetActiveChild())->GetView()->m_hWnd;
    // ScrollY reads back the line it was set to, with 1 as the top. Redraw can be set but not
    // read: reading gives 80020005, DISP_E_TYPEMISMATCH. The row with === asks for the very same
    // object under both spellings, not just an equal one.
    const struct {
        const char* script;
        Boxes boxes;
    } cases[] = {
        {"ScrollY = 40; alert(ScrollY); ScrollY = 1; alert(ScrollY);", {L"40", L"1"}},
        {"Highlight = 'line 7'; alert(Highlight); Highlight = ''; alert('[' + Highlight + ']');", {L"line 7", L"[]"}},
        {"try { var r = Redraw; } catch (e) { alert((e.number >>> 0).toString(16)); }", {L"80020005"}},
        {"alert((document === ActiveDocument) + ',' + (clipboardData === ClipboardData) + ',' + (editor === Editor));",
         {L"true,true,true"}},
        {"try { ScrollX = 'a'; } catch (e) { alert((e.number >>> 0).toString(16)); }", {L"80020008"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.boxes, Run(c.script)) << c.script;
    // Drawing a script switched off comes back when the script ends.
    Run("Redraw = false; Redraw = false; Redraw = true;");
    // WM_SETREDRAW with FALSE takes the visible style off a window, which is why visibility can
    // stand for drawing here. Two switches off and one on must not leave it off, and the next
    // script never switches it on again.
    EXPECT_TRUE(IsWindowVisible(view));
    Run("Redraw = false;");
    EXPECT_TRUE(IsWindowVisible(view));
    // Close takes the active tab, here an untouched one that closes without a question.
    ASSERT_TRUE(NewDocument(L""));
    // The new empty document is the active one, so the count of 1 that remains is the long
    // document.
    EXPECT_EQ(Boxes{L"1"}, Run("Close(); alert(Documents.Count);"));
}

// The frame whose script waits stays until the script ends: its objects use it.
TEST_F(ScriptFrameTest, TheFrameIsNotClosedUnderItsScript)
{
    // The close waits in the queue until the script sleeps, so it reaches the frame in the middle
    // of the run.
    PostMessageW(frame.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Boxes{L"still here"}, Run("Sleep(300); alert('still here');"));
    // Run pumps messages once more after the script, so a close that was merely put off until then
    // would have destroyed the window by now.
    EXPECT_TRUE(IsWindow(frame.hwnd()));
}

// Texts the ini store cannot keep apart are refused; a read-only document is not changed.
TEST_F(ScriptFrameTest, UnstorableValuesAndReadOnlyDocumentsAreRefused)
{
    // A line break, a "]" in a section name or a "=" in a key would be read back from an ini file
    // as something else, and an empty key names nothing. Reading checks the key as writing does.
    // All the rows must give 80070057, E_INVALIDARG.
    const char* const refused[] = {
        "WriteProfileString('a\\nb', 'k', 'v');", "WriteProfileString('S', 'k=1', 'v');",
        "WriteProfileString('S]', 'k', 'v');",      "WriteProfileString('S', 'k', 'two\\r\\nlines');",
        "GetProfileString('S', 'k\\n');",          "WriteProfileInt('S', '', 1);",
    };
    for (const char* script : refused) {
        EXPECT_EQ(Boxes{L"80070057"},
                  Run(std::string("try { ") + script + " alert('stored'); } catch (e) { alert((e.number >>> 0).toString(16)); }"))
            << script;
    }
    CQVDocument* document = NewDocument(L"kept");
    ASSERT_TRUE(document);
    // Set after NewDocument, which itself fills in the text through a script and would be refused
    // on a read-only document.
    document->SetReadOnly(true);
    // Both ways of writing fail with 80070005, E_ACCESSDENIED, and the last alert shows that
    // neither changed the text first.
    EXPECT_EQ((Boxes{L"80070005", L"80070005", L"kept"}),
              Run("try { Document.Text = 'x'; } catch (e) { alert((e.number >>> 0).toString(16)); }"
                  "try { Document.write('x'); } catch (e) { alert((e.number >>> 0).toString(16)); }"
                  "alert(Document.Text);"));
    document->SetReadOnly(false);
}

// A save the document could not make is a failure the script sees; an existing file is not
// written over without the user's Yes.
class TellingHost : public IQVDocumentHost {
public:
    std::vector<std::wstring> told;
    // Keeps the message and answers at once, so that no real box waits for a user during the test.
    int ShowMessage(const std::wstring& text, const std::wstring&, UINT) override
    {
        told.push_back(text);
        return IDOK;
    }
    bool IsWriteAccessDenied(const std::wstring&) override { return false; }
};

// Doubles the backslashes, so C:\a becomes 'C:\\a' in the script. Each character is cut to one
// byte and an apostrophe is not escaped, so it takes ASCII paths without one.
std::string ScriptLiteral(const std::wstring& path)
{
    std::string out;
    for (wchar_t ch : path)
        out += ch == L'\\' ? std::string("\\\\") : std::string(1, char(ch));
    return "'" + out + "'";
}

TEST_F(ScriptFrameTest, SaveTellsTheScriptWhatHappened)
{
    ASSERT_TRUE(NewDocument(L"saved text"));
    TellingHost host;
    // The host is a local object and the pointer to it outlives this test unless it is taken back.
    // The checks up to the reset are EXPECT, not ASSERT, because a failed ASSERT would return with
    // the pointer still set.
    SetDocumentHost(&host);
    // The folder no\such does not exist, so the file cannot be created and the script gets
    // 80004005, E_FAIL.
    EXPECT_EQ(Boxes{L"80004005"},
              Run("try { Document.Save(" + ScriptLiteral(folder / L"no\\such\\x.txt") +
                  "); alert('saved'); } catch (e) { alert((e.number >>> 0).toString(16)); }"));
    EXPECT_FALSE(host.told.empty()) << "the document told the user";
    SetDocumentHost(nullptr);

    const std::wstring existing = folder / L"existing.txt";
    WriteFileBytes(existing, std::string("old"));
    frame->answer = IDNO;
    // The first box is the question whether to overwrite, the second the script's alert. After No
    // the document still counts as unsaved, and the script goes on without an error.
    const Boxes asked = Run("Document.Save(" + ScriptLiteral(existing) + "); alert(Document.Saved);");
    ASSERT_EQ(2u, asked.size());
    EXPECT_NE(std::wstring::npos, asked[0].find(L"は既に存在します。"));
    EXPECT_EQ(L"False", asked[1]);
    EXPECT_EQ("old", ReadFileBytes(existing)) << "No leaves the file untouched";
    frame->answer = IDYES;
    // The question comes again before the alert, so the alert is the last box.
    EXPECT_EQ(L"True", Run("Document.Save(" + ScriptLiteral(existing) + "); alert(Document.Saved);").back());
    EXPECT_EQ("saved text", ReadFileBytes(existing));
    EXPECT_EQ(existing, frame->GetActiveDocument()->GetPathName());
}

// A script's find and replace in a folder run the frame's own folder search and replace, with
// their result windows; a folder given without a pattern, while the frame's find settings name
// no file types, takes the newest of the file-type history.
TEST_F(ScriptFrameTest, FindAndReplaceInFilesRunTheFramesFolderSearches)
{
    const std::wstring tree = folder / L"tree";
    ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(tree + L"\\a.txt", std::string("one needle\r\n")));
    // This file holds the word too, so it shows whether the file type was applied: with *.txt it
    // must be neither found nor changed.
    ASSERT_TRUE(WriteFileBytes(tree + L"\\b.ini", std::string("needle\r\n")));
    frame->GetHistories().AddItem(QV_HISTORY_FILEEXT, L"*.txt");
    CQVFindCondition condition;
    frame->GetFindCondition(condition);
    // With a type left in the find settings the history would not be asked, so the types are
    // cleared and the rest of the condition is written back as it was.
    condition.FileTypes.clear();
    frame->SetFindCondition(condition);
    // The text of the newest result, once its search has written all of it.
    auto newestResult = [&]() -> std::wstring {
        const std::vector<CQVEditorGrepView*> views = frame->GetGrepEditorViews();
        // Gives a text that fails the checks instead of taking the last element of an empty list.
        if (views.empty())
            return L"(no result)";
        CQVEditorGrepView* view = views.back();
        // The search goes on after the script has ended, and its lines arrive through the message
        // queue. Without the wait the text could be empty or cut short.
        PumpUntil([view] { return view->GetFeed() && view->GetFeed()->IsFinished(); });
        PumpMessages();
        std::wstring text;
        CQVDocument* document = view->GetDocument();
        // A line is appended with its length, so the text does not depend on a terminating null.
        for (int32_t line = 0; line < document->GetLineCount(); ++line)
            text.append(document->GetLineText(line), document->GetLineLength(line)).append(L"\n");
        return text;
    };

    // The box shows that the call came back without an error. The search has to run before the
    // replace below, which removes the word from a.txt.
    EXPECT_EQ(Boxes{L"started"}, Run("Editor.FindInFiles('needle', " + ScriptLiteral(tree) + "); alert('started');"));
    const std::wstring found = newestResult();
    EXPECT_NE(found.find(tree + L"\\a.txt(1):one needle"), std::wstring::npos) << found.size();
    EXPECT_EQ(found.find(L"b.ini"), std::wstring::npos);
    EXPECT_EQ(frame->GetGrepEditorViews().size(), 1u);

    Run("Editor.ReplaceInFiles('needle', 'pin', " + ScriptLiteral(tree) + ");");
    // Called for its wait, not its text: the files below may be read just after the replace has
    // finished.
    newestResult();
    EXPECT_EQ(frame->GetGrepEditorViews().size(), 2u);
    EXPECT_EQ("one pin\r\n", ReadFileBytes(tree + L"\\a.txt"));
    EXPECT_EQ("needle\r\n", ReadFileBytes(tree + L"\\b.ini"));
}

}  // namespace
