// CQVSkinReadme: reading a skin's read-me page and taking its text and web links out of the markup.
#include "chrome/CQVSkinReadme.h"

#include <algorithm>
#include <cwctype>

namespace {

// The last choice in Decode, used when the bytes have no byte-order mark and are not valid UTF-8.
constexpr UINT kShiftJis = 932;

// Converts in two calls, one to measure and one to fill. MultiByteToWideChar fails on a zero
// length, so empty input returns early. A failure also gives an empty string, so callers cannot
// tell the two apart by the result.
std::wstring Widen(UINT codePage, DWORD flags, std::string_view bytes)
{
    if (bytes.empty())
        return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), length) != length)
        return std::wstring();
    return text;
}

// The bytes without a UTF-8 sequence that the end of a cut read split.
std::string_view WithoutSplitUtf8(std::string_view bytes)
{
    // Counts the continuation bytes (10xxxxxx) at the end, which leaves the index of the byte that
    // should lead them.
    size_t back = 0;
    while (back < bytes.size() && back < 4 && (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Bytes ending in E3 81 give back = 1 and need = 3; 3 > 2, so both go. With E3 81 82 back
        // is 2, the sequence is complete and nothing is removed.
        if (need > back + 1)
            return bytes.substr(0, bytes.size() - 1 - back);
    }
    return bytes;
}

// Byte-order marks decide first, then strict UTF-8, then Shift_JIS. The strict test has to come
// before Shift_JIS, because that conversion runs without an error flag and so cannot be used to
// rule the encoding out.
std::wstring Decode(std::string_view bytes, bool cut)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // The division drops an odd last byte, which is half a character: 7 bytes give (7 - 2) / 2
        // = 2 characters.
        std::wstring text((bytes.size() - 2) / 2, L'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           (static_cast<unsigned char>(bytes[3 + 2 * i]) << 8));
        return text;
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::wstring text((bytes.size() - 2) / 2, L'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>((static_cast<unsigned char>(bytes[2 + 2 * i]) << 8) |
                                           static_cast<unsigned char>(bytes[3 + 2 * i]));
        return text;
    }
    // The mark settles the encoding, so flags are 0 here: an invalid sequence does not fail the
    // conversion and send the page on to Shift_JIS.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return Widen(CP_UTF8, 0, cut ? WithoutSplitUtf8(bytes.substr(3)) : bytes.substr(3));
    // Only this view loses the split sequence. bytes stays whole for the Shift_JIS path, where the
    // UTF-8 rule does not apply.
    const std::string_view utf8 = cut ? WithoutSplitUtf8(bytes) : bytes;
    if (utf8.empty())
        return std::wstring();
    // MB_ERR_INVALID_CHARS makes one bad sequence fail the whole call. The empty result then means
    // "not UTF-8", since empty input has already returned.
    std::wstring text = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    if (!text.empty())
        return text;
    if (cut && !bytes.empty() && IsDBCSLeadByteEx(kShiftJis, static_cast<BYTE>(bytes.back())))
        bytes.remove_suffix(1);
    return Widen(kShiftJis, 0, bytes);
}

// Only text is folded to lower case, so prefix must be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != prefix[i])
            return false;
    return true;
}

// Zero, lone surrogates and values above 0x10FFFF become U+FFFD, so a numeric reference cannot put
// a NUL or half a pair into the text.
void AppendCodePoint(std::wstring& out, unsigned long value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        out += L'\xFFFD';
    } else if (value >= 0x10000) {
        value -= 0x10000;
        // For 0x1F600 the remainder is 0xF600: the upper ten bits give 0xD83D and the lower ten
        // give 0xDE00.
        out += static_cast<wchar_t>(0xD800 + (value >> 10));
        out += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
    } else {
        out += static_cast<wchar_t>(value);
    }
}

// Text with its character references replaced: the named ones a read-me uses and every numeric one.
std::wstring DecodeReferences(std::wstring_view text)
{
    static const struct {
        const wchar_t* name;
        wchar_t ch;
    } kNamed[] = {{L"amp", L'&'},   {L"lt", L'<'},     {L"gt", L'>'},    {L"quot", L'"'},
                  {L"apos", L'\''}, {L"nbsp", L'\xA0'}, {L"copy", L'\xA9'}, {L"reg", L'\xAE'}};
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(L';', i + 1);
        // A reference has at most nine characters between & and ;, enough for #x10FFFF. With a
        // more distant semicolon, or none, the ampersand is plain text.
        if (semi == std::wstring_view::npos || semi - i > 10) {
            out += L'&';
            continue;
        }
        const std::wstring_view name = text.substr(i + 1, semi - i - 1);
        bool done = false;
        if (!name.empty() && name[0] == L'#') {
            const bool hex = name.size() > 1 && (name[1] == L'x' || name[1] == L'X');
            const std::wstring_view digits = name.substr(hex ? 2 : 1);
            unsigned long value = 0;
            // "&#;" and "&#x;" have no digits and stay in the text as written.
            bool valid = !digits.empty();
            for (wchar_t c : digits) {
                const int digit = (c >= L'0' && c <= L'9')             ? c - L'0'
                                  : hex && c >= L'a' && c <= L'f'     ? c - L'a' + 10
                                  : hex && c >= L'A' && c <= L'F'     ? c - L'A' + 10
                                                                       : -1;
                if (digit < 0) {
                    valid = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
                if (value > 0x10FFFF)
                    value = 0x110000;  // stays out of range however many digits follow
            }
            if (valid) {
                AppendCodePoint(out, value);
                done = true;
            }
        } else {
            for (const auto& entry : kNamed) {
                if (name == entry.name) {
                    out += entry.ch;
                    done = true;
                    break;
                }
            }
        }
        // Jumping to the semicolon means decoded output is not read again: "&amp;lt;" becomes
        // "&lt;", not "<". An unknown reference gives up only its ampersand here, and the loop
        // copies the rest unchanged.
        if (done)
            i = semi;
        else
            out += L'&';
    }
    return out;
}

std::wstring Lower(std::wstring_view text)
{
    std::wstring lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return lower;
}

// The no-break space is not included; TextBuilder::Add tests for it separately.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f'; }

// The value of one attribute inside a tag's text (after its name), or empty.
std::wstring AttributeValue(std::wstring_view tag, std::wstring_view name)
{
    // Lower changes characters one for one, so positions found in lower are also valid in tag,
    // from which the value is taken with its case kept.
    const std::wstring lower = Lower(tag);
    size_t at = 0;
    while ((at = lower.find(name, at)) != std::wstring::npos) {
        // A blank must stand before the name, so "href" inside "data-href" does not count. The tag
        // text must therefore still begin with the blank after the element name.
        const bool starts = at > 0 && IsSpace(lower[at - 1]);
        size_t p = at + name.size();
        at = p;
        if (!starts)
            continue;
        while (p < tag.size() && IsSpace(tag[p]))
            ++p;
        // Without an equals sign after the name, as in "hreflang", the search goes on from at,
        // which has already moved past this match.
        if (p >= tag.size() || tag[p] != L'=')
            continue;
        ++p;
        while (p < tag.size() && IsSpace(tag[p]))
            ++p;
        if (p >= tag.size())
            return std::wstring();
        if (tag[p] == L'"' || tag[p] == L'\'') {
            // A quote that is not closed runs to the end of the tag.
            const size_t end = tag.find(tag[p], p + 1);
            return DecodeReferences(tag.substr(p + 1, (end == std::wstring_view::npos ? tag.size() : end) - p - 1));
        }
        size_t end = p;
        while (end < tag.size() && !IsSpace(tag[end]) && tag[end] != L'>')
            ++end;
        return DecodeReferences(tag.substr(p, end - p));
    }
    return std::wstring();
}

// Builds the text: blanks run together into one, block tags start lines.
class TextBuilder {
public:
    // Outside pre a run of blanks is only noted in m_space and written before the next visible
    // character, so "a \n b" gives "a b". The note outlives the call, which keeps the blank in
    // "foo <b>bar</b>", where the text arrives in two pieces.
    void Add(std::wstring_view text, bool pre)
    {
        for (wchar_t c : text) {
            if (pre && c == L'\n') {
                LineBreak(false);
                continue;
            }
            if (pre && (c == L' ' || c == L'\t')) {
                Put(L' ');
                continue;
            }
            if (IsSpace(c) || c == L'\xA0') {
                // At the start of the text or of a line the blank is forgotten, so lines do not
                // begin with one.
                m_space = !m_text.empty() && m_text.back() != L'\n';
                continue;
            }
            if (c < 0x20 || c == 0x7F)
                continue;
            if (m_space)
                Put(L' ');
            m_space = false;
            Put(c);
        }
    }
    // A new line; paragraph breaks leave one empty line, never more.
    void LineBreak(bool paragraph)
    {
        // The pending blank and the written trailing ones go first; otherwise the count below
        // would not see the line feeds at the end.
        m_space = false;
        while (!m_text.empty() && m_text.back() == L' ')
            m_text.pop_back();
        if (m_text.empty())
            return;
        // Only the missing line feeds are added: a paragraph break after "A\n" finds one, wants
        // two and adds one. This keeps "</p><p>" from leaving two empty lines.
        const size_t want = paragraph ? 2 : 1;
        size_t have = 0;
        for (size_t i = m_text.size(); i > 0 && m_text[i - 1] == L'\n'; --i)
            ++have;
        for (; have < want; ++have)
            m_text += L'\n';
    }
    // The builder keeps the caller's pointer without owning it. The string must live until another
    // pointer or nullptr is set.
    void CollectLinkText(std::wstring* label) { m_link = label; }
    void Put(wchar_t c)
    {
        m_text += c;
        // Blanks before the first visible character stay out of the label. Those after the last
        // are trimmed when the parser closes the link.
        if (m_link && (c != L' ' || !m_link->empty()))
            *m_link += c;
    }
    std::wstring Finish()
    {
        while (!m_text.empty() && (m_text.back() == L'\n' || m_text.back() == L' '))
            m_text.pop_back();
        // Lines are held with a bare line feed so that LineBreak can count them; the carriage
        // returns are put in only here.
        std::wstring out;
        out.reserve(m_text.size() + m_text.size() / 8);
        for (wchar_t c : m_text) {
            if (c == L'\n')
                out += L'\r';
            out += c;
        }
        return out;
    }

private:
    std::wstring m_text;
    bool m_space = false;
    std::wstring* m_link = nullptr;
};

bool IsOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const wchar_t* n) { return name == n; });
}

}  // namespace

// Run once while parsing and again before a link is opened. A link that has passed comes back
// unchanged the second time.
std::wstring ReadmeWebLink(std::wstring_view href)
{
    // Blanks at the ends are trimmed first, so that only one inside the link rejects it below.
    while (!href.empty() && IsSpace(href.front()))
        href.remove_prefix(1);
    while (!href.empty() && IsSpace(href.back()))
        href.remove_suffix(1);
    size_t rest = 0;
    if (StartsWithNoCase(href, L"http://"))
        rest = 7;
    else if (StartsWithNoCase(href, L"https://"))
        rest = 8;
    else
        return std::wstring();
    // A host must follow; nothing that could split the URL into more than one argument or
    // leave the browser's command line.
    if (href.size() <= rest || href[rest] == L'/' || href[rest] == L'\\')
        return std::wstring();
    for (wchar_t c : href)
        if (c <= 0x20 || c == 0x7F || c == L'"' || c == L'<' || c == L'>' || c == L'\\')
            return std::wstring();
    return std::wstring(href);
}

// One forward pass: each round takes the text up to the next "<", then the tag there, and sets i
// behind it. skipping, pre and inLink carry the state from one tag to the next.
QV_SKIN_README ParseSkinReadme(std::string_view bytes, bool cut)
{
    QV_SKIN_README readme;
    readme.cut = cut;
    const std::wstring page = Decode(bytes, cut);
    TextBuilder text;
    std::wstring skipping;  // the element whose content is not text (script, style, title)
    int pre = 0;
    bool inLink = false;
    QV_README_LINK link;
    size_t i = 0;
    while (i < page.size()) {
        const size_t open = page.find(L'<', i);
        const size_t textEnd = open == std::wstring::npos ? page.size() : open;
        // References are decoded only after the search for "<", so "&lt;b&gt;" shows as "<b>" and
        // is not taken for a tag.
        if (skipping.empty() && textEnd > i)
            text.Add(DecodeReferences(std::wstring_view(page).substr(i, textEnd - i)), pre > 0);
        if (open == std::wstring::npos)
            break;
        // Tested before ordinary tags because a comment may contain ">". One that is never closed
        // takes the rest of the page.
        if (page.compare(open, 4, L"<!--") == 0) {
            const size_t end = page.find(L"-->", open + 4);
            i = end == std::wstring::npos ? page.size() : end + 3;
            continue;
        }
        const size_t close = page.find(L'>', open + 1);
        if (close == std::wstring::npos)
            break;  // a tag cut off at the end: nothing of it is text
        const std::wstring_view tag = std::wstring_view(page).substr(open + 1, close - open - 1);
        i = close + 1;
        const bool ending = !tag.empty() && tag[0] == L'/';
        size_t nameEnd = ending ? 1 : 0;
        // The name ends at a blank or a slash: "<br/>" gives "br", and "</P >" gives "p" with
        // ending set.
        while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]) && tag[nameEnd] != L'/')
            ++nameEnd;
        const std::wstring name = Lower(tag.substr(ending ? 1 : 0, nameEnd - (ending ? 1 : 0)));
        if (!skipping.empty()) {
            // Only the end tag of the same element ends the skipping; other tags inside it are
            // passed over.
            if (ending && name == skipping)
                skipping.clear();
            continue;
        }
        if (!ending && IsOneOf(name, {L"script", L"style", L"title", L"noscript", L"template"})) {
            // A tag closed in itself has no content and no end tag to wait for, so no skipping
            // starts.
            if (tag.empty() || tag.back() != L'/')
                skipping = name;
            continue;
        }
        // A depth, not a flag, so nested pre elements work. It stops at 0, or a stray "</pre>"
        // would cancel the next "<pre>".
        if (name == L"pre")
            pre = ending ? std::max(0, pre - 1) : pre + 1;
        if (name == L"br") {
            text.LineBreak(false);
        } else if (name == L"li" && !ending) {
            text.LineBreak(false);
            text.Add(L"・", false);
        } else if (IsOneOf(name, {L"p", L"div", L"h1", L"h2", L"h3", L"h4", L"h5", L"h6", L"ul", L"ol", L"table",
                                  L"pre", L"blockquote", L"hr", L"dl", L"address", L"section", L"article"})) {
            // Start and end tags both come here; LineBreak keeps the two from adding up.
            text.LineBreak(true);
        } else if (IsOneOf(name, {L"tr", L"dt", L"dd", L"li"})) {
            text.LineBreak(false);
        } else if (name == L"a") {
            // Any "a" tag closes the open link, a start tag too, so a missing "</a>" does not run
            // two labels together.
            if (inLink) {
                text.CollectLinkText(nullptr);
                inLink = false;
                while (!link.label.empty() && link.label.back() == L' ')
                    link.label.pop_back();
                // The url is empty when href was missing or no web link. The link's words then
                // remain in the text, but no entry is made.
                if (!link.url.empty()) {
                    if (link.label.empty())
                        link.label = link.url;
                    // Links are compared by exact url; for a repeated one the first label stays.
                    const bool known = std::any_of(readme.links.begin(), readme.links.end(),
                                                   [&](const QV_README_LINK& l) { return l.url == link.url; });
                    if (!known)
                        readme.links.push_back(link);
                }
            }
            if (!ending) {
                // tag.substr(nameEnd) keeps the blank before the first attribute, which
                // AttributeValue needs to recognise it.
                link = QV_README_LINK{ReadmeWebLink(AttributeValue(tag.substr(nameEnd), L"href")), std::wstring()};
                inLink = true;
                text.CollectLinkText(&link.label);
            }
        }
    }
    // A page that ends inside a link, as a cut one may, still gives that link with the label
    // collected so far.
    if (inLink && !link.url.empty()) {
        if (link.label.empty())
            link.label = link.url;
        if (std::none_of(readme.links.begin(), readme.links.end(), [&](const QV_README_LINK& l) { return l.url == link.url; }))
            readme.links.push_back(link);
    }
    text.CollectLinkText(nullptr);
    readme.text = text.Finish();
    return readme;
}

bool ReadSkinReadme(const std::wstring& path, QV_SKIN_README& readme)
{
    // Reset before anything can fail, so both false returns leave the caller an empty record.
    readme = QV_SKIN_README();
    // All three sharing modes are allowed, so the open handle does not stop others from writing,
    // renaming or deleting the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // In pieces, never more than the cap: the file's size may change while it is read.
    std::string bytes;
    bool ok = true;
    bool cut = false;
    constexpr DWORD kPiece = 64 * 1024;
    for (;;) {
        const size_t room = kReadmeMaxBytes - bytes.size();
        if (room == 0) {
            // One more byte is tried to tell a file of exactly kReadmeMaxBytes from a larger one:
            // only if it arrives is cut set. A failure of this read leaves cut false and does not
            // discard the text.
            char probe;
            DWORD more = 0;
            cut = ReadFile(file, &probe, 1, &more, nullptr) && more > 0;
            break;
        }
        const size_t at = bytes.size();
        const DWORD want = static_cast<DWORD>(std::min<size_t>(room, kPiece));
        bytes.resize(at + want);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + at, want, &got, nullptr)) {
            // A failed read discards the pieces read before it as well; the caller gets false and
            // an empty record.
            ok = false;
            bytes.resize(at);
            break;
        }
        // ReadFile may deliver less than asked for, so the string shrinks to what came. A
        // successful read of zero bytes is the end of the file.
        bytes.resize(at + got);
        if (got == 0)
            break;
    }
    CloseHandle(file);
    if (!ok)
        return false;
    readme = ParseSkinReadme(bytes, cut);
    return true;
}
