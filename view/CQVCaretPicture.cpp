// Where the caret's marks are on the screen, and what a caret move has to draw again.
#include "view/CQVCaretPicture.h"

#include <algorithm>

namespace {
long long Area(const RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

// Whether two places are better drawn as one: they overlap or touch, and the rectangle around
// both is no larger than the two together (a row and a column line that crosses it are not).
bool JoinCheaply(const RECT& a, const RECT& b)
{
    if (!(a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom))
        return false;
    RECT both{};
    UnionRect(&both, &a, &b);
    return Area(both) <= Area(a) + Area(b);
}
}  // namespace

void CQVCaretPicture::Painted(const std::vector<RECT>& now, bool reachesEverywhere, bool covered)
{
    if (covered) {
        m_shown.clear();
        m_everywhere = false;
    }
    if (reachesEverywhere) {
        m_everywhere = true;
        return;
    }
    Add(now);
}

void CQVCaretPicture::Scrolled(int dy, const RECT& band)
{
    std::vector<RECT> after;
    for (const RECT& place : m_shown) {
        // The part inside the band moved with the pixels, what stays outside it did not.
        RECT inside{};
        if (IntersectRect(&inside, &place, &band)) {
            OffsetRect(&inside, 0, dy);
            if (IntersectRect(&inside, &inside, &band))
                after.push_back(inside);
        }
        if (place.left < band.left || place.right > band.right) {
            after.push_back(place);
            continue;
        }
        if (place.top < band.top)
            after.push_back(RECT{place.left, place.top, place.right, std::min(place.bottom, band.top)});
        if (place.bottom > band.bottom)
            after.push_back(RECT{place.left, std::max(place.top, band.bottom), place.right, place.bottom});
    }
    m_shown.clear();
    Add(after);
}

std::vector<RECT> CQVCaretPicture::Move(const std::vector<RECT>& now, bool reachesEverywhere, bool* everything)
{
    *everything = m_everywhere || reachesEverywhere;
    std::vector<RECT> places;
    if (!*everything) {
        places = m_shown;
        places.insert(places.end(), now.begin(), now.end());
        // Joins places until no two are better drawn as one: each joined place is one pass.
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t i = 0; i < places.size() && !joined; ++i)
                for (size_t j = i + 1; j < places.size() && !joined; ++j)
                    if (JoinCheaply(places[i], places[j])) {
                        UnionRect(&places[i], &places[i], &places[j]);
                        places.erase(places.begin() + static_cast<std::ptrdiff_t>(j));
                        joined = true;
                    }
        }
    }
    m_shown.clear();
    m_everywhere = false;
    Painted(now, reachesEverywhere, true);
    return places;
}

void CQVCaretPicture::Forget()
{
    m_shown.clear();
    m_everywhere = true;
}

void CQVCaretPicture::Add(const std::vector<RECT>& places)
{
    if (m_everywhere)
        return;
    for (const RECT& r : places) {
        if (IsRectEmpty(&r))
            continue;
        bool known = false;
        for (const RECT& s : m_shown)
            known = known || EqualRect(&r, &s);
        if (!known)
            m_shown.push_back(r);
    }
    if (m_shown.size() > kMaxPlaces)
        Forget();
}
