// Gap buffers: growth, gap moves, removal around the gap, ownership, and bad positions.
#include <gtest/gtest.h>
#include "base/GapBuffer.h"
#include <random>
#include <vector>

namespace {

// Counts live instances so tests can see what a buffer deleted.
struct Item : Object {
    explicit Item(int v) : value(v) { ++s_live; }
    ~Item() override { --s_live; }
    int value;
    static inline int s_live = 0;
};

// Reads through the index operator, so the result shows the logical order wherever the gap lies. A
// null slot becomes -1.
std::vector<int> Values(const GapBuffer<Item*>& b)
{
    std::vector<int> v;
    for (uint32_t i = 0; i < b.GetSize(); ++i)
        v.push_back(b[i] ? b[i]->value : -1);
    return v;
}

TEST(GapBuffer, NewBufferAndGrowthOnTheFortiethAppend)
{
    GapBufferObj<Item> b;
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetCapacity(), 40u);
    for (int i = 0; i < 39; ++i)
        b.Append(new Item(i));
    EXPECT_EQ(b.GetCapacity(), 40u);
    // The fortieth element would still fit in 40 slots, but it would close the gap, so the buffer
    // doubles to 80 and leaves a gap of 80 - 40 = 40. The same happens at 80 elements, giving 160.
    b.Append(new Item(39));
    EXPECT_EQ(b.GetSize(), 40u);
    EXPECT_EQ(b.GetCapacity(), 80u);
    EXPECT_EQ(b.GetGapEnd() - b.GetGapStart(), 40u);
    for (int i = 0; i < 40; ++i)
        b.Append(new Item(40 + i));
    EXPECT_EQ(b.GetCapacity(), 160u);
    for (uint32_t i = 0; i < b.GetSize(); ++i)
        ASSERT_EQ(b[i]->value, int(i));
}

TEST(GapBuffer, InsertAtFrontMovesTheGapOnceThenOnlyTheNewElement)
{
    GapBuffer<Item*> b;
    Item items[6] = {Item(0), Item(1), Item(2), Item(3), Item(4), Item(5)};
    for (int i = 1; i < 6; ++i)
        b.Append(&items[i]);
    // The gap goes from behind the five elements to the front, which pushes them to the tail: the
    // gap then ends at 40 - 5 = 35, and the new element moves its start to 1.
    b.Insert(0, &items[0]);
    EXPECT_EQ(b.GetGapStart(), 1u);
    EXPECT_EQ(b.GetGapEnd(), 40u - 5);
    // Only the element inserted before lies in front of the gap, so it alone moves to the tail and
    // the end drops to 34.
    b.Insert(0, &items[5]);
    EXPECT_EQ(b.GetGapStart(), 1u);
    EXPECT_EQ(b.GetGapEnd(), 40u - 6);
    EXPECT_EQ(Values(b), (std::vector<int>{5, 0, 1, 2, 3, 4, 5}));
}

TEST(GapBuffer, EraseAroundTheGap)
{
    struct Case {
        const char* name;
        uint32_t gapAt;  // where the last insertion left the gap
        uint32_t pos, count;
        std::vector<int> rest;
    };
    const Case cases[] = {
        {"gap strictly inside", 4, 1, 5, {0, 6, 7, 8, 9}},
        {"gap at range start", 2, 2, 3, {0, 1, 5, 6, 7, 8, 9}},
        {"gap at range end", 5, 2, 3, {0, 1, 5, 6, 7, 8, 9}},
        {"gap before range", 1, 3, 2, {0, 1, 2, 5, 6, 7, 8, 9}},
        {"gap after range", 9, 0, 3, {3, 4, 5, 6, 7, 8, 9}},
        {"range clipped at the end", 3, 7, 100, {0, 1, 2, 3, 4, 5, 6}},
        {"position past the end", 3, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"zero count", 3, 2, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        {
            GapBufferObj<Item> b;
            // Leaves out the value gapAt and inserts it last, so the contents are still 0 to 9 in
            // order but the gap starts right behind that element, at gapAt + 1.
            for (int i = 0; i < 10; ++i)
                if (i != int(c.gapAt))
                    b.Append(new Item(i));
            b.Insert(c.gapAt, new Item(int(c.gapAt)));
            ASSERT_EQ(b.GetGapStart(), c.gapAt + 1) << c.name;
            const uint32_t gapEnd = b.GetGapEnd();
            // True when the gap start lies strictly between the ends of the range. With gapAt 4,
            // pos 1 and count 5 it is 5, between 1 and 6. The last test keeps 10 - c.pos below
            // from wrapping round.
            const bool inside = c.gapAt + 1 > c.pos && c.gapAt + 1 < c.pos + c.count && c.pos < 10;
            b.Erase(c.pos, c.count);
            EXPECT_EQ(Values(b), c.rest) << c.name;
            EXPECT_EQ(Item::s_live, int(c.rest.size())) << c.name;
            if (inside) {
                // Dropped in place: no slot moved.
                EXPECT_EQ(b.GetGapStart(), c.pos) << c.name;
                // The end moves on by the number of erased elements behind the gap, with the count
                // clipped to the ten present. For gapAt 4, pos 1 and count 5 that is 1 + 5 - 4 - 1
                // = 1; the other four lay before the gap.
                EXPECT_EQ(b.GetGapEnd(), gapEnd + (c.pos + std::min(c.count, 10 - c.pos) - c.gapAt - 1)) << c.name;
            }
        }
        // Checked after the inner block, when the buffer's destructor has deleted the survivors.
        EXPECT_EQ(Item::s_live, 0) << c.name;
    }
}

TEST(GapBuffer, EraseSkipsNullSlotsAndRemoveDeletesNothing)
{
    GapBufferObj<Item> b;
    b.Append(new Item(0));
    b.Append(nullptr);
    b.Append(new Item(2));
    b.Append(nullptr);
    b.Erase(0, 4);
    EXPECT_EQ(Item::s_live, 0);

    Item kept(7);
    {
        GapBuffer<Item*> plain;
        plain.Append(&kept);
        // The same pointer is stored twice, and the item is a local variable, so a buffer that
        // deleted it would break here.
        plain.Append(&kept);
        plain.Remove(0, 1);
        EXPECT_EQ(plain.GetSize(), 1u);
    }
    EXPECT_EQ(kept.value, 7);  // a plain buffer never deletes what it points to
    EXPECT_EQ(Item::s_live, 1);
}

TEST(GapBuffer, OwningBufferDeletesEverythingAndDeleteFrontErasesTheHead)
{
    {
        GapBufferObj<Item> b;
        // Inserting at the middle leaves elements on both sides of the gap, so the destructor has
        // to delete from both parts.
        for (int i = 0; i < 100; ++i)
            b.Insert(uint32_t(i / 2), new Item(i));
        b.DeleteFront(10);
        EXPECT_EQ(b.GetSize(), 90u);
        EXPECT_EQ(Item::s_live, 90);
    }
    EXPECT_EQ(Item::s_live, 0);
}

TEST(GapBuffer, ReserveBelowCapacityChangesNothingAboveItKeepsTheElements)
{
    GapBuffer<Item*> b;
    Item items[3] = {Item(0), Item(1), Item(2)};
    for (auto& it : items)
        b.Append(&it);
    b.MoveGap(1);
    b.Reserve(10);
    EXPECT_EQ(b.GetCapacity(), 40u);
    EXPECT_EQ(b.GetGapStart(), 1u);
    // One element lies before the gap and two behind it. Growing keeps that split, so the tail
    // sits at the new end and the gap ends at 1000 - 2 = 998.
    b.Reserve(1000);
    EXPECT_EQ(b.GetCapacity(), 1000u);
    EXPECT_EQ(b.GetGapStart(), 1u);
    EXPECT_EQ(b.GetGapEnd(), 998u);
    EXPECT_EQ(Values(b), (std::vector<int>{0, 1, 2}));
}

TEST(GapBuffer, InsertPastTheSizeIsRefused)
{
    GapBuffer<Item*> b;
    Item x(1);
    // A position equal to the size is an append and is accepted; one beyond it is refused and
    // stores nothing.
    EXPECT_FALSE(b.Insert(1, &x));
    EXPECT_TRUE(b.Insert(0, &x));
    EXPECT_FALSE(b.Insert(5, &x));
    b.MoveGap(7);  // past the size: ignored
    EXPECT_EQ(b.GetSize(), 1u);
    EXPECT_EQ(b.GetGapStart(), 1u);
}

TEST(GapBuffer, RandomEditsMatchAPlainVector)
{
    std::mt19937 rng(2024);
    std::vector<Item*> model;
    std::vector<Item> store;
    // Without the reserve, growth would copy items. The implicit copy does not raise s_live, but
    // destroying the old ones lowers it, which would upset the count for other tests.
    store.reserve(5000);
    for (int i = 0; i < 5000; ++i)
        store.emplace_back(i);
    GapBuffer<Item*> b;
    for (int step = 0; step < 5000; ++step) {
        const uint32_t size = uint32_t(model.size());
        // Two steps in three insert, so the buffer tends to grow; an empty one has to insert,
        // since rng() % size needs a size above zero.
        if (rng() % 3 != 0 || size == 0) {
            const uint32_t p = rng() % (size + 1);
            b.Insert(p, &store[step]);
            model.insert(model.begin() + p, &store[step]);
        } else {
            const uint32_t p = rng() % size;
            const uint32_t n = 1 + rng() % 5;
            b.Remove(p, n);
            // Clips as the buffer must: with size 10, p 8 and n 5 only elements 8 and 9 go.
            model.erase(model.begin() + p, model.begin() + std::min(size, p + n));
        }
        ASSERT_EQ(b.GetSize(), model.size());
        // The gap must never close, whatever the edits.
        ASSERT_LT(b.GetGapStart(), b.GetGapEnd());
    }
    for (uint32_t i = 0; i < b.GetSize(); ++i)
        ASSERT_EQ(b[i], model[i]) << i;
}

}  // namespace
