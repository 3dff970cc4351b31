// The render target's own bookkeeping: the clip stack, the end of a paint, the mark shapes.
#include <gtest/gtest.h>

#include <vector>

#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

namespace {

// Checks the render target's state and geometry as plain data, without looking at pixels. The clip
// and paint tests set a size, push clips and compare the resulting rectangles edge by edge. The
// mark test turns each shape into text, through Lines and Text, so that one string comparison
// covers every point and a mismatch prints coordinates.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Copies the first pointCounts[i] points of each used line and leaves out the rest of the row; a
// lineCount of 0 gives an empty list.
std::vector<std::vector<POINT>> Lines(const QV_MARK_SHAPE& mark)
{
    std::vector<std::vector<POINT>> lines;
    for (int i = 0; i < mark.lineCount; ++i)
        lines.emplace_back(mark.points[i], mark.points[i] + mark.pointCounts[i]);
    return lines;
}

// Points are joined by a space and lines by " | ", so the LF mark reads "4,4 4,12 | 2,10 4,12
// 6,10"; no lines give an empty string.
std::string Text(const std::vector<std::vector<POINT>>& lines)
{
    std::string s;
    for (const auto& line : lines) {
        s += s.empty() ? "" : " | ";
        for (size_t i = 0; i < line.size(); ++i)
            s += (i ? " " : "") + std::to_string(line[i].x) + "," + std::to_string(line[i].y);
    }
    return s;
}

}  // namespace

TEST(CQVRender, ClipStackIntersectsAndPops)
{
    TestRender render;
    render.Resize(300, 200);
    const RECT whole{0, 0, 300, 200};
    // The steps share one stack, so their order matters. The inner push intersects {50, 10, 200,
    // 20} with the outer {0, 0, 100, 50}: right becomes min(200, 100) = 100 and the other edges
    // stay.
    const struct {
        const char* step;
        bool push;
        RECT rect;
        RECT clip;
    } steps[] = {
        {"push outer", true, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {"push inner", true, {50, 10, 200, 20}, {50, 10, 100, 20}},
        {"pop inner", false, {}, {0, 0, 100, 50}},
        {"pop outer", false, {}, whole},
        {"pop empty stack", false, {}, whole},
        {"push a", true, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"push disjoint b", true, {20, 20, 30, 30}, whole},
        {"push inside a", true, {2, 2, 5, 5}, whole},  // an empty clip stays empty
    };
    for (const auto& s : steps) {
        // A null pointer stands for a pop, and one pop too many leaves the whole area.
        render.PushClip(s.push ? &s.rect : nullptr);
        EXPECT_TRUE(SameRect(render.GetClip(), s.clip)) << s.step;
    }
}

TEST(CQVRender, EndDrawStartsTheNextPaintClean)
{
    TestRender render;
    render.Resize(300, 200);
    CQVFormat format(-1);
    render.BeginDraw(nullptr, &format, nullptr);
    EXPECT_EQ(render.GetFormat(), &format);
    render.SetOrigin(40, -17);
    const RECT text{10, 10, 50, 50};
    // Two pushes without a pop: an EndDraw that took off one level would still leave the text
    // rectangle as the clip.
    render.PushClip(&text);
    render.PushClip(&text);
    render.EndDraw();
    EXPECT_EQ(render.GetOrigin().x, 0);
    EXPECT_EQ(render.GetOrigin().y, 0);
    EXPECT_EQ(render.GetFormat(), nullptr);
    EXPECT_TRUE(SameRect(render.GetClip(), RECT{0, 0, 300, 200}));
}

TEST(CQVRender, MarkShapes)
{
    const struct {
        const char* what;
        QV_MARK_SHAPE mark;
        const char* lines;
    } cases[] = {
        // A cell of 8 x 18: the U's sides run from 12 to 15.
        {"blank", CQVRender::GetSpaceMarkShape(8, 18), "1,12 1,15 7,15 7,12"},
        // A narrow cell keeps the U no taller than wide: 4 - 3 < 15 - 12 gives top 18 - 4.
        {"narrow blank", CQVRender::GetSpaceMarkShape(4, 18), "1,14 1,15 3,15 3,14"},
        {"CR LF", CQVRender::GetEolMarkShape(0, 8, 16), "4,4 4,12 0,12 | 2,10 0,12 2,14"},
        {"LF", CQVRender::GetEolMarkShape(1, 8, 16), "4,4 4,12 | 2,10 4,12 6,10"},
        {"CR", CQVRender::GetEolMarkShape(2, 8, 16), "0,8 8,8 | 2,6 0,8 2,10"},
        {"no such shape", CQVRender::GetEolMarkShape(3, 8, 16), ""},
        {"wide blank", CQVRender::GetWideSpaceMarkShape(16, 16), "0,1 12,1 12,14 0,14 0,1"},
        {"control", CQVRender::GetControlMarkShape(8, 16), "1,1 7,1 7,13 1,13 1,1 | 1,1 7,13 | 7,1 1,13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Lines(c.mark)), c.lines) << c.what;
}
