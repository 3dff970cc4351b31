// The configuration list over the registered formats: every operation as a step of one table.
#include "options/CQVConfigListDlg.h"
#include "tests/options/FormatDialogFixture.h"

namespace {

// Runs the operations of the format list dialog and compares, after each one, what the list box
// shows with what the manager holds. Lines reads the names from the control and Registered reads
// them from the manager, so a change that reaches just one side is noticed. The first test plays
// its steps in order on a single dialog, with typed names and box answers queued in Answers(), and
// then checks that the final order survives a reload. The second deletes a format while the format
// dialog is editing it.
class ConfigListTest : public FormatDialogTest {
protected:
    std::vector<std::wstring> Lines(HWND list)
    {
        std::vector<std::wstring> lines;
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so the names used here must stay below 256
            // characters.
            wchar_t text[256] = L"";
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        return lines;
    }
    std::vector<std::wstring> Registered()
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < m_manager->GetRegisteredCount(); ++i) {
            CQVFormat* format = m_manager->GetRegistered(i);
            // A registered format may not have read its file yet, and its name comes from the
            // loaded record.
            if (!format->IsLoaded())
                format->Load();
            names.push_back(format->GetRecord().Name);
        }
        return names;
    }
};

using Names = std::vector<std::wstring>;

}  // namespace

TEST_F(ConfigListTest, OperationsChangeListAndFormatsTogetherAndRefuseNamesThatWouldClash)
{
    // Gives the built-in format a name for the later step that tries to add the same one.
    m_manager->GetBuiltinFormat(0)->GetRecord().Name = L"標準";
    m_manager->Add(L"A");
    m_manager->Add(L"B");
    CQVConfigListFormatDlg list(m_manager.get());
    ASSERT_TRUE(list.Create(nullptr));
    HWND box = GetDlgItem(list.m_hWnd, IDC_QV_CONFIG_LIST);
    EXPECT_EQ(Lines(box), (Names{L"A", L"B"}));
    // Reads the button's own style bit, since IsWindowVisible would also depend on whether its
    // parent is shown.
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(list.m_hWnd, IDC_QV_CONFIG_UP), GWL_STYLE) & WS_VISIBLE);
    auto select = [&](int index) { SendMessageW(box, LB_SETCURSEL, index, 0); };

    // Each step starts from the names the step before it left, so a step inserted or removed
    // changes what the later ones expect.
    struct Step {
        const char* what;
        std::function<void()> run;
        // An empty list means the prompt is cancelled, which shows no box; a list holding L""
        // means OK with nothing typed, which is refused with one.
        std::vector<std::wstring> texts;  // the names typed
        int boxAnswer;
        Names names;                      // the list and the formats afterwards
        size_t boxes;                     // messages shown
        // Stays true from the first successful add on, even for later steps that are refused.
        bool modified;
    } steps[] = {
        {"up on the first line", [&] { select(0); list.Move(-1); }, {}, IDOK, {L"A", L"B"}, 0, false},
        {"down on the last line", [&] { select(1); list.Move(1); }, {}, IDOK, {L"A", L"B"}, 0, false},
        {"add cancelled", [&] { list.Add(); }, {}, IDOK, {L"A", L"B"}, 0, false},
        {"add an empty name", [&] { list.Add(); }, {L""}, IDOK, {L"A", L"B"}, 1, false},
        {"add a name in other case", [&] { list.Add(); }, {L"a"}, IDOK, {L"A", L"B"}, 1, false},
        {"add a built-in's name", [&] { list.Add(); }, {L"標準"}, IDOK, {L"A", L"B"}, 1, false},
        {"add", [&] { list.Add(); }, {L"C"}, IDOK, {L"A", L"B", L"C"}, 0, true},
        {"copy onto a listed name", [&] { select(0); list.CopySelected(); }, {L"b"}, IDOK, {L"A", L"B", L"C"}, 1, true},
        {"copy", [&] { select(0); list.CopySelected(); }, {L"A2"}, IDOK, {L"A", L"B", L"C", L"A2"}, 0, true},
        {"rename onto another", [&] { select(1); list.RenameSelected(); }, {L"C"}, IDOK, {L"A", L"B", L"C", L"A2"}, 1, true},
        {"rename in case only", [&] { select(1); list.RenameSelected(); }, {L"b"}, IDOK, {L"A", L"b", L"C", L"A2"}, 0, true},
        {"down", [&] { select(0); list.Move(1); }, {}, IDOK, {L"b", L"A", L"C", L"A2"}, 0, true},
        {"up", [&] { select(3); list.Move(-1); }, {}, IDOK, {L"b", L"A", L"A2", L"C"}, 0, true},
        {"delete answered no", [&] { select(0); list.DeleteSelected(); }, {}, IDNO, {L"b", L"A", L"A2", L"C"}, 1, true},
        {"delete", [&] { select(0); list.DeleteSelected(); }, {}, IDYES, {L"A", L"A2", L"C"}, 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Typed names and boxes are replaced for each step, so leftovers cannot answer or be
        // counted in the next.
        Answers().texts.assign(step.texts.begin(), step.texts.end());
        Answers().boxes.clear();
        Answers().boxAnswer = step.boxAnswer;
        step.run();
        EXPECT_EQ(Lines(box), step.names);
        EXPECT_EQ(Registered(), step.names);
        EXPECT_EQ(Answers().boxes.size(), step.boxes);
        EXPECT_EQ(list.IsModified(), step.modified);
    }
    // Pending changes go to disk before the reload; the names read back must follow the last
    // step's order, with b gone.
    m_profile->Flush();
    Reload();
    EXPECT_EQ(Registered(), (Names{L"A", L"A2", L"C"}));
}

TEST_F(ConfigListTest, DeletingTheEditedFormatLeavesThePagesOnTheFirstWithoutWritingIntoIt)
{
    CQVFormat* doomed = m_manager->Add(L"Doomed");
    CQVFormatConfigDlg& dialog = Open(doomed);
    // Leaves an edit in the page that has not been stored when its format disappears.
    SetDlgItemTextW(PageWindow(1), IDC_QV_EDIT5, L"9");
    m_manager->Delete(L"Doomed");
    dialog.RefreshFormats();
    CQVFormat* standard = m_manager->GetBuiltinFormat(0);
    EXPECT_EQ(dialog.GetChosenFormat(), standard);
    // The typed 9 must be dropped with its format: the field shows the standard format's own
    // width.
    EXPECT_EQ(ItemText(PageWindow(1), IDC_QV_EDIT5), std::to_wstring(standard->GetRecord().TabWidth));
    EXPECT_TRUE(dialog.Apply());
}
