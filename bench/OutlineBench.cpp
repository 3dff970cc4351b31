// The outline of a large C++ file: a full build by braces and by rules against one plain pass
// that copies the same lines and looks for their braces, and the update after one typed
// character in a document of 1 000 and of 100 000 lines (the cost must not grow with the size).
// Usage: OutlineBench.exe [line count]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "base/SingleLock.h"
#include "base/SmallObjectPool.h"
#include "bench/BenchDocument.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "outline/CQVOutline.h"
#include "settings/IQVDocumentFormat.h"

namespace {

using bench::Now;

// A format with outline settings and no lexer (comments are not skipped here).
class BenchFormat : public IQVDocumentFormat {
public:
    QV_DOCUMENT_FORMAT_SETTINGS settings;
    explicit BenchFormat(int32_t type)
    {
        settings.OutlineFlag = 0x08 | (static_cast<uint32_t>(type) << 24);
        settings.OutlineLimit = 100000000;
        // Headings of a C++ file: types and namespaces, and function definitions.
        settings.OutlineRules = {{0, L"^(class|struct|namespace)\\s+\\w+", L""},
                                 {0, L"^[A-Za-z_][\\w:<>*&, ]*\\s[\\w:~]+\\(", L""},
                                 {1, L"^    (public|protected|private):", L""}};
    }
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override
    {
        return std::make_shared<const QV_DOCUMENT_FORMAT_SETTINGS>(settings);
    }
    int ParseLine(CQVLine*, int) override { return 0; }
    void AddFormatEventer(CQVFormatLink&) override {}
    void RemoveFormatEventer(CQVFormatLink&) override {}
};

// Lines of C++: namespaces holding classes with members and functions with nested blocks,
// comments and blank lines, about 30 characters a line.
std::vector<std::wstring> CppLines(long count)
{
    std::vector<std::wstring> lines;
    std::mt19937 random(7);
    int n = 0;
    while (static_cast<long>(lines.size()) < count) {
        const std::wstring id = std::to_wstring(n++);
        if (n % 40 == 1) {
            lines.push_back(L"namespace part" + id + L" {");
            lines.push_back(L"");
        }
        if (n % 7 == 0) {
            lines.push_back(L"class Widget" + id + L" : public Base {");
            lines.push_back(L"    public:");
            lines.push_back(L"    int Size() const { return m_size; }");
            lines.push_back(L"    void Resize(int size);");
            lines.push_back(L"    private:");
            lines.push_back(L"    int m_size = 0;");
            lines.push_back(L"};");
        } else {
            lines.push_back(L"// Computes the value of item " + id + L" from its parts.");
            lines.push_back(L"int Widget" + id + L"::Compute(int a, int b)");
            lines.push_back(L"{");
            const int body = 3 + static_cast<int>(random() % 12);
            for (int k = 0; k < body; ++k) {
                if (k % 5 == 1) {
                    lines.push_back(L"    if (a > " + std::to_wstring(k) + L") {");
                    lines.push_back(L"        a = Step(a, b + " + std::to_wstring(k) + L");");
                    lines.push_back(L"    }");
                } else {
                    lines.push_back(L"    b += a * " + std::to_wstring(k) + L" - Offset(b);");
                }
            }
            lines.push_back(L"    return a + b;");
            lines.push_back(L"}");
            lines.push_back(L"");
        }
        if (n % 40 == 0)
            lines.push_back(L"}  // namespace");
    }
    lines.resize(static_cast<size_t>(count));
    return lines;
}

// One plain pass: every line copied as a build copies it, and its first '{' and '}' found.
double PlainPass(CQVDocument& doc)
{
    const double start = Now();
    std::vector<wchar_t> copy;
    long braces = 0;
    {
        CSingleLock lock(doc.GetLock());
        size_t units = 0;
        for (int32_t i = 0; i < doc.GetLineCount(); ++i)
            units += static_cast<size_t>(doc.GetLineLength(i));
        copy.reserve(units);
        for (int32_t i = 0; i < doc.GetLineCount(); ++i) {
            const wchar_t* text = doc.GetLineText(i);
            const size_t length = static_cast<size_t>(doc.GetLineLength(i));
            copy.insert(copy.end(), text, text + length);
            braces += std::wmemchr(text, L'{', length) != nullptr;
            braces += std::wmemchr(text, L'}', length) != nullptr;
        }
    }
    const double seconds = Now() - start;
    if (braces < 0)
        std::printf("?");
    return seconds;
}

// The fastest of several runs: on a machine shared with other work the slower runs measure the
// other work.
double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// The fastest of seven full builds of the given type, in seconds; *cpu: the processor time of
// one build, the mean of the seven (it wanders less with the machine's other work).
double TimeBuilds(CQVDocument& doc, int32_t type, size_t* items, double* cpu)
{
    BenchFormat format(type);
    doc.SetFormat(&format);
    CQVOutline outline(&doc);
    std::vector<double> times;
    const double cpuStart = bench::ProcessSeconds();
    for (int run = 0; run < 7; ++run) {
        const double start = Now();
        outline.Build(1);
        times.push_back(Now() - start);
    }
    *cpu = (bench::ProcessSeconds() - cpuStart) / 7;
    size_t count = 0;
    {
        CSingleLock lock(outline.GetLock());
        std::vector<const CQVOutlineItem*> pending{outline.GetRoot()};
        while (!pending.empty()) {
            const CQVOutlineItem* item = pending.back();
            pending.pop_back();
            count += item->children.size();
            pending.insert(pending.end(), item->children.begin(), item->children.end());
        }
    }
    *items = count;
    doc.SetFormat(GetBuiltinDocumentFormat(0));
    return Fastest(times);
}

// The cost of the outline's update after one typed character, in microseconds: words of five
// characters typed into lines inside functions all over the document and erased again with as
// many backspaces, each character one update; the mean over all updates, in the fastest of
// several rounds.
double TimeTyping(long count, int32_t type)
{
    BenchFormat format(type);  // outlives the document, which leaves its listener list last
    CQVDocument doc;
    bench::FillLines(doc, CppLines(count));
    doc.SetFormat(&format);
    // Not the document's own outline: the document tells it nothing, so only its update is timed.
    CQVOutline outline(&doc);
    outline.Build(1);
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round) {
        std::mt19937 random(11);
        double total = 0;
        int updates = 0;
        for (int word = 0; word < 1000; ++word) {
            const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(doc.GetLineCount()));
            // Body lines only: characters that change no heading or block.
            if (std::wcsncmp(doc.GetLineText(line), L"    b += ", 9) != 0)
                continue;
            for (int k = 0; k < 5; ++k) {
                QV_TEXT_POS at = MakeTextPos(6 + k, line);
                QV_TEXT_POS start, end;
                doc.InsertText(at, L"x", 1, QV_EOL_NONE, &start, &end, 0, 1, 0);
                const double t = Now();
                outline.OnTextChanged(start, start, end, 0, 1, 0);
                total += Now() - t;
                ++updates;
            }
            for (int k = 5; k-- > 0;) {
                const QV_TEXT_POS start = MakeTextPos(6 + k, line);
                QV_TEXT_POS end = MakeTextPos(7 + k, line);
                doc.DeleteRange(start, end, nullptr, nullptr, 1);
                const double t = Now();
                outline.OnTextChanged(start, MakeTextPos(7 + k, line), start, 0, 1, 0);
                total += Now() - t;
                ++updates;
            }
        }
        rounds.push_back(updates ? total / updates * 1e6 : 0);
    }
    if (outline.IsRebuildPending())
        std::printf("  (an update asked for a rebuild: the figure is not the update's)\n");
    return Fastest(rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    const long lines = argc > 1 ? std::atol(argv[1]) : 100000;

    CQVDocument doc;
    bench::FillLines(doc, CppLines(lines));
    std::vector<double> plains;
    const double cpuStart = bench::ProcessSeconds();
    for (int run = 0; run < 7; ++run)
        plains.push_back(PlainPass(doc));
    const double plainCpu = (bench::ProcessSeconds() - cpuStart) / 7;
    const double plain = Fastest(plains);
    size_t braceItems = 0, ruleItems = 0;
    double braceCpu = 0, ruleCpu = 0;
    const double braces = TimeBuilds(doc, QV_OUTLINE_TYPE_BRACE, &braceItems, &braceCpu);
    const double rules = TimeBuilds(doc, QV_OUTLINE_TYPE_NORMAL, &ruleItems, &ruleCpu);
    std::printf("Outline of %ld lines of C++ (time: fastest of 7; processor time: mean of 7)\n", lines);
    std::printf("  plain pass (copy, first braces): %7.1f ms, processor %7.1f ms\n", plain * 1e3, plainCpu * 1e3);
    std::printf("  build by braces: %7.1f ms, processor %7.1f ms, %5.1fx the plain pass, %zu items (aim: < 150 ms)\n",
                braces * 1e3, braceCpu * 1e3, braces / plain, braceItems);
    std::printf("  build by rules:  %7.1f ms, processor %7.1f ms, %5.1fx the plain pass, %zu items (aim: < 150 ms)\n",
                rules * 1e3, ruleCpu * 1e3, rules / plain, ruleItems);

    std::printf("Update after one typed character (mean of the updates, fastest of 7 rounds)\n");
    for (int32_t type : {QV_OUTLINE_TYPE_NORMAL, QV_OUTLINE_TYPE_BRACE, QV_OUTLINE_TYPE_SPACE}) {
        static const char* const names[] = {"rules", "braces", "indentation"};
        const double small = TimeTyping(1000, type);
        const double large = TimeTyping(100000, type);
        std::printf("  %-12s 1 000 lines: %7.2f us  100 000 lines: %7.2f us  ratio %.2f  (aim: <= 1.5)\n",
                    names[type], small, large, small > 0 ? large / small : 0);
    }
    return 0;
}
