// Moving docked boxes and floating windows with the mouse: the drop targets, and drags of a box's
// caption carried out with mouse messages over a frame.
#include <gtest/gtest.h>
#include "platform/DockDragTracker.h"
#include "platform/TabDockingBox.h"
#include "tests/support/DockTestFrame.h"
#include <memory>

using namespace dock;

namespace {
// No window is created for these numbers, so a handle serves purely as an identity that the test
// can compare.
HWND Handle(int n)
{
    // Widening to INT_PTR first gives the integer the size of a pointer before the cast.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x2000 + n));
}
}  // namespace

TEST(DockDragTrackerTest, DropTargetsByWhereThePointerIs)
{
    DropGeometry g;
    g.inner = RECT{100, 100, 900, 700};
    // The client starts at 305: the docked box ends at 300 and 5 pixels lie between them. That
    // gives two left edges, the frame's at 100 and the client's at 305.
    g.client = RECT{305, 100, 900, 700};
    // The three rectangles are the whole box, its caption of 20 pixels at the top and its tab
    // strip of 20 pixels at the bottom.
    g.boxes.push_back(DropBox{Handle(1), {100, 100, 300, 700}, {100, 100, 300, 120}, {100, 680, 300, 700}});
    const RECT drag{500, 300, 700, 450};
    struct Case {
        const char* name;
        POINT pt;
        bool ctrl;
        HWND dragged;
        DropKind kind;
        int side;
        // Tells an edge of the whole inner area from an edge of the client, which lies inside the
        // rows already docked.
        bool outermost;
        RECT ghost;
    } cases[] = {
        {"the box's caption: a tab", {150, 110}, false, nullptr, DropKind::Tab, -1, false, {100, 100, 300, 700}},
        {"the box's strip: a tab", {150, 690}, false, nullptr, DropKind::Tab, -1, false, {100, 100, 300, 700}},
        {"its own caption is no target: the frame's top edge", {150, 110}, false, Handle(1), DropKind::Side,
         kDockTop, true, {100, 100, 900, 180}},
        {"the frame's right edge", {890, 400}, false, nullptr, DropKind::Side, kDockRight, true, {820, 100, 900, 700}},
        {"the frame's bottom edge", {600, 695}, false, nullptr, DropKind::Side, kDockBottom, true,
         {100, 620, 900, 700}},
        {"the client's left edge", {310, 400}, false, nullptr, DropKind::Side, kDockLeft, false, {305, 100, 385, 700}},
        {"the middle of the client: floats", {600, 400}, false, nullptr, DropKind::Float, -1, false, drag},
        {"Ctrl floats even over a caption", {150, 110}, true, nullptr, DropKind::Float, -1, false, drag},
        {"outside the frame: floats", {50, 50}, false, nullptr, DropKind::Float, -1, false, drag},
    };
    for (const Case& c : cases) {
        // 80 is the depth of the ghost at an edge: the top one runs from 100 to 180, the right one
        // from 900 - 80 = 820, and the client's left one from 305 to 385. A floating drop returns
        // the drag rectangle unchanged.
        DropTarget t = FindDropTarget(g, c.pt, drag, 80, c.ctrl, c.dragged);
        EXPECT_EQ(t.kind, c.kind) << c.name;
        EXPECT_EQ(t.side, c.side) << c.name;
        EXPECT_EQ(t.outermost, c.outermost) << c.name;
        EXPECT_TRUE(EqualRect(&t.ghost, &c.ghost)) << c.name << ": " << t.ghost.left << "," << t.ghost.top << ","
                                                   << t.ghost.right << "," << t.ghost.bottom;
        if (c.kind == DropKind::Tab) {
            EXPECT_EQ(t.box, Handle(1)) << c.name;
        }
    }
}

TEST(DockDragTrackerTest, DraggingABoxByItsCaptionDocksFloatsOrJoinsAnother)
{
    DockTestFrame frame;
    ASSERT_TRUE(frame.CreateHidden(800, 600));
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    frame.Layout();
    DockTestWindow a, b;
    ASSERT_TRUE(a.CreateIn(frame, L"A"));
    ASSERT_TRUE(b.CreateIn(frame, L"B"));
    ASSERT_TRUE(a.DockTo(kDockLeft, 200, 300));
    ASSERT_TRUE(b.DockTo(kDockRight, 200, 300));

    // Drags the caption of the window's box from its middle to a point of the frame's client area.
    auto drag = [&](DockTestWindow& w, POINT to, bool ctrl) {
        TabDockingBox* box = TabDockingBox::FromWindow(w.GetContainer());
        // Near the caption's start: its buttons sit at the other end.
        RECT caption = box->GetCaptionRect();
        // Client coordinates of the box, since the mouse messages below are sent to the box
        // itself.
        POINT from{caption.left + 5, caption.bottom - 5};
        // The caller gives a point of the frame, so it is mapped to the box. It can turn negative
        // when the box lies to the right of the target.
        POINT target = to;
        ::MapWindowPoints(frame, box->m_hWnd, &target, 1);
        BYTE keys[256]{};
        ::GetKeyboardState(keys);
        // The high bit marks a key as down in the thread's keyboard state; the message's own key
        // flags carry just the left button.
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
        box->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        box->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + target.x) / 2, (from.y + target.y) / 2));
        box->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target.x, target.y));
        box->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(target.x, target.y));
        // Ctrl is let go again, or the next drag would start with it still down.
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
    };

    drag(a, POINT{400, 595}, false);  // the frame's bottom edge
    QV_DOCK_POSITION position{};
    ASSERT_TRUE(a.GetDockPosition(&position));
    EXPECT_EQ(position.nSide, kDockBottom);
    EXPECT_EQ(position.nRow, 0);

    // Onto B's caption: A becomes a tab of B's box.
    TabDockingBox* boxB = TabDockingBox::FromWindow(b.GetContainer());
    // Read after the first drag, because moving A changed the layout.
    RECT captionB = boxB->GetCaptionRect();
    POINT onB{captionB.left + 10, (captionB.top + captionB.bottom) / 2};
    ::MapWindowPoints(boxB->m_hWnd, frame, &onB, 1);
    drag(a, onB, false);
    EXPECT_EQ(a.GetContainer(), b.GetContainer());

    // With Ctrl: the whole box floats where it was dropped.
    drag(b, POINT{400, 300}, true);
    TabDockingBox* box = TabDockingBox::FromWindow(b.GetContainer());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsFloating());
    EXPECT_EQ(box->GetTabCount(), 2);
    // The one box that was left now floats, so no docked box remains to be laid out.
    EXPECT_TRUE(frame.m_dock.GetLayout().boxes.empty());
    EXPECT_FALSE(frame.m_dock.GetTracker().IsDragging());
    frame.DestroyWindow();
}
