// An editor view over a TestLayout's document, drawing through a TestRender: no window is
// needed to paint it. Every colour item's text colour is its own number (RGB(item, 0, 0)), so
// the text colour a run is drawn in names its colour item.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestLayout.h"
#include "view/CQVCanvas.h"
#include "view/CQVEditorView.h"

class ViewFixture {
public:
    struct Item {
        int slot;
        std::string text;
        RECT rect;
    };

    TestLayout layout;
    CQVEditorView view;
    TestRender* render = nullptr;

    explicit ViewFixture(int wrapColumn = 0, int width = 480, int height = 240) : layout(wrapColumn)
    {
        for (int item = 0; item <= 56; ++item)
            layout.format.SetTextColor(item, RGB(item, 0, 0));
        view.SetDocument(&layout.document);
        view.AttachArea(&layout.area);
        auto owned = std::make_unique<TestRender>();
        render = owned.get();
        view.UseRender(std::move(owned));
        Resize(width, height);
        Refresh();
    }

    // Colour flags of an item: bit 1 on, 0x10 bold and so on.
    void SetItem(int item, uint32_t flags) { layout.format.SetColorFlags(item, flags); }

    // After a change of the format or the document: the bands take their sizes again.
    void Refresh()
    {
        view.UpdateRulerHeight();
        view.UpdateGutterWidth();
        view.UpdateVScrollBar(false);
    }

    // Calls of the render target that start with a word ("fill", "line", "invert", "text").
    std::vector<std::string> Calls(const std::string& word) const
    {
        std::vector<std::string> found;
        for (const std::string& call : render->calls) {
            if (call.rfind(word + " ", 0) == 0)
                found.push_back(call.substr(word.size() + 1));
        }
        return found;
    }

    void Resize(int width, int height)
    {
        LRESULT result = 0;
        view.ProcessWindowMessage(nullptr, WM_SIZE, 0, MAKELPARAM(width, height), result);
    }

    // One whole paint, then the text runs of the display list in row and x order.
    std::vector<Item> PaintItems()
    {
        view.Paint(nullptr);
        return Items();
    }

    std::vector<Item> Items()
    {
        render->calls.clear();
        view.GetCanvas()->Draw(true);
        std::vector<Item> items;
        int slot = -1;
        for (const std::string& call : render->calls) {
            if (call.rfind("textcolor ", 0) == 0) {
                slot = static_cast<int>(std::stoul(call.substr(10), nullptr, 16) & 0xFF);
            } else if (call.rfind("text ", 0) == 0) {
                const size_t rectEnd = call.find(' ', 5);
                const size_t widths = call.rfind(" [");
                Item item{slot, call.substr(rectEnd + 1, widths - rectEnd - 1), {}};
                sscanf(call.c_str() + 5, "%ld,%ld,%ld,%ld", &item.rect.left, &item.rect.top, &item.rect.right,
                       &item.rect.bottom);
                items.push_back(item);
            }
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
        });
        return items;
    }

    // "slot:text" of each run, in order, joined by blanks.
    static std::string Runs(const std::vector<Item>& items)
    {
        std::string s;
        for (const Item& i : items)
            s += (s.empty() ? "" : " ") + std::to_string(i.slot) + ":" + i.text;
        return s;
    }

    // The runs of one row (by its top).
    static std::vector<Item> Row(const std::vector<Item>& items, int top)
    {
        std::vector<Item> row;
        for (const Item& i : items) {
            if (i.rect.top == top)
                row.push_back(i);
        }
        return row;
    }
};
