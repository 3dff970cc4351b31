// CQVUndoList: history walking, redo-tail dropping, the saved mark and save distances.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "document/CQVDocument.h"
#include "document/CQVUndoList.h"
#include "tests/support/probes/FailingAllocations.h"

namespace {

// A command that logs its runs and answers an inverse named after it.
class FakeCommand : public CQVCmdBase {
public:
    // The log and distance are borrowed: a command and every inverse made from it write through
    // the same pointers, so both targets must stay alive while the history can still run or number
    // commands.
    FakeCommand(std::string name, std::vector<std::string>* log, int* distance = nullptr)
        : CQVCmdBase(QV_CMD_INSERT), m_name(std::move(name)), m_log(log), m_distance(distance)
    {
    }
    std::unique_ptr<CQVCmdBase> Execute(CQVDocument*, bool wantInverse) override
    {
        m_log->push_back(m_name);
        // The run is logged before this return, so a call that wants no inverse still counts in
        // the log.
        if (!wantInverse)
            return nullptr;
        // The leading mark is toggled, not stacked: "a" answers "~a", and "~a" answers "a". A redo
        // therefore logs the same name as the first run.
        std::string inv = m_name.rfind("~", 0) == 0 ? m_name.substr(1) : "~" + m_name;
        return std::make_unique<FakeCommand>(inv, m_log, m_distance);
    }
    void SetSaveDistance(int n) override
    {
        if (m_distance)
            *m_distance = n;
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    int* m_distance;
};

// Runs a command through the document, as the editing commands do.
void RunFake(CQVDocument& doc, const std::string& name, std::vector<std::string>* log, int* distance = nullptr)
{
    // The command lives only for this call; what an undo runs later is the separate object that
    // Execute returned.
    FakeCommand cmd(name, log, distance);
    doc.ExecuteCommand(&cmd);
}

}  // namespace

TEST(CQVUndoListTest, UndoRunsTheStoredInverseAndRedoRunsTheOneUndoStored)
{
    CQVDocument doc;
    std::vector<std::string> log;
    RunFake(doc, "a", &log);
    RunFake(doc, "b", &log);
    doc.Undo();
    doc.Undo();
    doc.Redo();
    doc.Redo();
    // Undo goes backwards, "~b" then "~a". Each of those runs yields the plain command again,
    // which redo then runs forwards.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "~b", "~a", "a", "b"}));
}

TEST(CQVUndoListTest, NewChangeAfterUndoDropsTheRedoTail)
{
    CQVDocument doc;
    std::vector<std::string> log;
    RunFake(doc, "a", &log);
    RunFake(doc, "b", &log);
    doc.Undo();
    RunFake(doc, "c", &log);
    // The history is now "a" and "c": "c" took the place of the undone "b", so the count stays 2
    // and not 3.
    EXPECT_EQ(doc.GetUndoList().GetCount(), 2);
    EXPECT_FALSE(doc.CanRedo());
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(log.back(), "~a");
    EXPECT_EQ(log[log.size() - 2], "~c");
}

TEST(CQVUndoListTest, UndoAtStartAndRedoAtEndChangeNothing)
{
    CQVDocument doc;
    std::vector<std::string> log;
    doc.Undo();
    doc.Redo();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(doc.IsModified());

    RunFake(doc, "a", &log);
    doc.Redo();
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    // One "~a" for three undo calls shows that those at the start ran nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "~a"}));
}

TEST(CQVUndoListTest, ModifiedFlagFollowsTheSavedMark)
{
    CQVDocument doc;
    std::vector<std::string> log;
    RunFake(doc, "a", &log);
    // The mark and the flag are set separately: the mark lets later undo and redo work out the
    // flag, while SetModified clears it for now.
    doc.GetUndoList().MarkSaved();
    doc.SetModified(false);
    RunFake(doc, "b", &log);
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    doc.Redo();
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());  // before the save point is a change too
}

TEST(CQVUndoListTest, DroppingTheSavedNodeLeavesNoNodeThatClearsModified)
{
    CQVDocument doc;
    std::vector<std::string> log;
    RunFake(doc, "a", &log);
    RunFake(doc, "b", &log);
    doc.GetUndoList().MarkSaved();
    doc.SetModified(false);
    doc.Undo();
    RunFake(doc, "c", &log);  // drops the saved node "b"
    doc.Undo();
    // The saved text held "a" and "b". With "b" gone, neither "a" alone nor the empty start
    // matches it, so no undo may clear the flag.
    EXPECT_TRUE(doc.IsModified());
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
}

TEST(CQVUndoListTest, SaveNumbersCommandsByDistance)
{
    CQVDocument doc;
    std::vector<std::string> log;
    int d1 = 0, d2 = 0, d3 = 0;
    RunFake(doc, "a", &log, &d1);
    RunFake(doc, "b", &log, &d2);
    RunFake(doc, "c", &log, &d3);
    doc.Undo();
    doc.GetUndoList().MarkSaved();
    // After the undo the current node is "b". Distances count from there: "b" is the first undo
    // step, -1, "a" the second, -2, and "c" the first redo step, 1.
    EXPECT_EQ(d2, -1);
    EXPECT_EQ(d1, -2);
    EXPECT_EQ(d3, 1);
}

TEST(CQVUndoListTest, ClearPutsTheSavedMarkOnTheSentinel)
{
    CQVUndoList list;
    std::vector<std::string> log;
    list.Add(std::make_unique<FakeCommand>("a", &log));
    list.Add(std::make_unique<FakeCommand>("b", &log));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
    // No MarkSaved was called: the two additions moved the current node on, and Clear must bring
    // it and the mark together again.
    EXPECT_TRUE(list.IsCurrentSaved());
}

TEST(CQVUndoListTest, JoinedChangesAreUndoneAndRedoneAsOneStep)
{
    CQVDocument doc;
    std::vector<std::string> log;
    RunFake(doc, "a", &log);
    // Taken after "a", so the group covers "b", "c" and "d" while "a" stays a step of its own:
    // four steps become two.
    const CQVUndoList::Node* mark = doc.GetUndoList().GetCurrentNode();
    RunFake(doc, "b", &log);
    RunFake(doc, "c", &log);
    RunFake(doc, "d", &log);
    const uint64_t serial = doc.GetUndoList().GetCurrentSerial();
    doc.GetUndoList().JoinSince(mark);
    EXPECT_EQ(doc.GetUndoList().GetCount(), 2);
    EXPECT_EQ(doc.GetUndoList().GetCurrentSerial(), serial) << "the text state keeps its number";
    log.clear();
    doc.Undo();
    EXPECT_EQ(log, (std::vector<std::string>{"~d", "~c", "~b"}));
    doc.Redo();
    EXPECT_EQ(log, (std::vector<std::string>{"~d", "~c", "~b", "b", "c", "d"}));
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(log.back(), "~a");
}

TEST(CQVUndoListTest, JoiningFromANodeOutsideTheHistoryChangesNothing)
{
    CQVDocument doc, other;
    std::vector<std::string> log;
    RunFake(other, "x", &log);
    RunFake(doc, "a", &log);
    RunFake(doc, "b", &log);
    // This mark is never met in the history of doc, so there is no start for a group and both
    // steps stay.
    doc.GetUndoList().JoinSince(other.GetUndoList().GetCurrentNode());
    EXPECT_EQ(doc.GetUndoList().GetCount(), 2);
    doc.GetUndoList().JoinSince(doc.GetUndoList().GetCurrentNode());
    EXPECT_EQ(doc.GetUndoList().GetCount(), 2) << "nothing after the current node";
}

// A join runs as a script's request ends, where an exception has nowhere to go: memory that runs
// out midway must leave every change in the history, each still undoable.
TEST(CQVUndoListTest, JoiningWithoutMemoryLosesNoChange)
{
    constexpr int kChanges = 100000;   // the group's member list needs 800,000 bytes
    CQVUndoList list;
    std::vector<std::string> log;
    const CQVUndoList::Node* mark = list.GetCurrentNode();
    for (int i = 0; i < kChanges; ++i)
        list.Add(std::make_unique<FakeCommand>("c", &log));
    bool threw = false;
    // The limit of 262,144 bytes lies below the 800,000 the member list needs, yet far above one
    // small command.
    FailLargeAllocationsElsewhere(256 * 1024);
    std::thread joiner([&] {
        // An exception leaving a thread's function would end the whole test program, so it is
        // caught and recorded here.
        try {
            list.JoinSince(mark);
        } catch (...) {
            threw = true;
        }
    });
    // Waiting here also makes it sound to read the plain bool and the list from this thread
    // afterwards.
    joiner.join();
    FailLargeAllocationsElsewhere(0);
    EXPECT_FALSE(threw);
    EXPECT_EQ(list.GetCount(), kChanges) << "the changes stay separate steps";
    int undone = 0;
    // FakeCommand ignores its document, so null will do. Counting steps as well as log entries
    // matters: one joined group would log 100,000 runs in a single undo.
    while (list.Undo(nullptr))
        ++undone;
    EXPECT_EQ(undone, kChanges);
    EXPECT_EQ(log.size(), static_cast<size_t>(kChanges));
}
