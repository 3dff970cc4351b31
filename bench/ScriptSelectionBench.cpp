// What a script's Selection members cost against the size of what they work on: a character
// step, a word step and a point set at the end of a line of 1,000,000 characters against one of
// 10,000; a delete (one undo step) after a history of 100,000 steps against 1,000; and a find of
// a word on the line after the caret in 100,000 lines against 1,000. Each pair is 100 times larger on
// its second side, and its ratio should stay near 1. Every figure is the best of several tries,
// in microseconds of the wall clock, each try the mean of a batch of calls.
// Usage: ScriptSelectionBench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "automation/CQVWshObjSelection.h"
#include "bench/BenchSupport.h"
#include "bench/BenchView.h"
#include "tests/automation/FakeScriptFrame.h"

using bench::Now;

namespace {

constexpr int kCalls = 200;

// The one child of a frame that shows the bench's view.
class OneViewFrame : public FakeScriptFrame {
public:
    CQVDocument* document = nullptr;
    CQVEditorView* view = nullptr;
    HWND child = reinterpret_cast<HWND>(0x1234);
    CQVDocument* GetScriptChildDocument(HWND h) override { return h == child ? document : nullptr; }
    CQVEditorView* GetScriptChildView(HWND h) override { return h == child ? view : nullptr; }
    HWND FindChildByDocument(const CQVDocument* d) const override { return d == document ? child : nullptr; }
};

struct Scene : bench::ShownView {
    OneViewFrame frame;
    CQVWshObjSelection* selection = nullptr;

    explicit Scene(const std::wstring& text)
        : ShownView(text, 1000, 40, [](CQVFormat& format) { format.GetRecord().TurnLine = 0; })
    {
        frame.document = &document;
        frame.view = &view;
        selection = new CQVWshObjSelection(nullptr, &frame, &document, frame.child, &view);
        selection->AddRef();
    }
    ~Scene() { selection->Release(); }

    HRESULT Call(const wchar_t* name, std::vector<VARIANT> args)
    {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = 0;
        selection->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = selection->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        VariantClear(&result);
        return hr;
    }
};

VARIANT Int(LONG n)
{
    VARIANT v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return v;
}

// Microseconds per call: the best of tries, each the mean of kCalls calls after prepare.
double BestUs(const std::function<void()>& prepare, const std::function<void()>& call)
{
    double best = 1e30;
    for (int t = 0; t < 7; ++t) {
        prepare();
        const double start = Now();
        for (int i = 0; i < kCalls; ++i)
            call();
        best = std::min(best, (Now() - start) * 1e6 / kCalls);
    }
    return best;
}

std::wstring Words(int length)
{
    std::wstring text;
    while (static_cast<int>(text.size()) < length)
        text += L"word ";
    text.resize(static_cast<size_t>(length));
    return text;
}

void Report(const char* what, double small, double large)
{
    std::printf("%-44s %10.2f us %10.2f us  ratio %6.2f\n", what, small, large, large / std::max(small, 1e-3));
}

// Steps near the end of one long line.
void LineSteps(int length)
{
    static double charSmall, wordSmall, pointSmall;
    Scene scene(Words(length));
    const LONG end = length + 1;
    auto nearEnd = [&] { scene.Call(L"SetActivePoint", {Int(1), Int(end - 2 * kCalls - 10), Int(1)}); };
    const double charStep = BestUs(nearEnd, [&] { scene.Call(L"CharRight", {}); });
    const double wordStep = BestUs([&] { scene.Call(L"SetActivePoint", {Int(1), Int(end - 6 * kCalls - 10), Int(1)}); },
                                   [&] { scene.Call(L"WordRight", {}); });
    const double point = BestUs([] {}, [&] { scene.Call(L"SetActivePoint", {Int(1), Int(end - 3), Int(1)}); });
    if (length == 10000) {
        charSmall = charStep;
        wordSmall = wordStep;
        pointSmall = point;
        return;
    }
    Report("CharRight at a line's end", charSmall, charStep);
    Report("WordRight at a line's end", wordSmall, wordStep);
    Report("SetActivePoint at a line's end", pointSmall, point);
}

std::wstring Lines(int count, const wchar_t* line)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// A delete after a long history of edits, and a find of the word after the caret.
void DocumentSteps(int lines)
{
    static double deleteSmall, findSmall;
    Scene scene(Lines(lines, L"alpha beta gamma\r\n") + L"needle");
    for (int i = 0; i < lines; ++i) {
        scene.Call(L"StartOfDocument", {});
        scene.Call(L"Delete", {});
    }
    const double erase = BestUs([&] { scene.Call(L"EndOfDocument", {}); }, [&] { scene.Call(L"DeleteLeft", {}); });
    BSTR needle = SysAllocString(L"needle");
    VARIANT text;
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = needle;
    const double find = BestUs([&] { scene.Call(L"EndOfDocument", {}); scene.Call(L"LineUp", {}); },
                               [&] {
                                   scene.Call(L"LineUp", {});
                                   scene.Call(L"Find", {text, Int(0x1)});
                               });
    SysFreeString(needle);
    if (lines == 1000) {
        deleteSmall = erase;
        findSmall = find;
        return;
    }
    Report("DeleteLeft after a history of n steps", deleteSmall, erase);
    Report("Find of a word on the next line", findSmall, find);
}

}  // namespace

int main()
{
    OleInitialize(nullptr);
    std::printf("%-44s %13s %13s\n", "", "small", "100 x larger");
    LineSteps(10000);
    LineSteps(1000000);
    DocumentSteps(1000);
    DocumentSteps(100000);
    return 0;
}
