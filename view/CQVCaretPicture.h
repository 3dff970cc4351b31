// CQVCaretPicture: where the marks that follow the caret are on the screen (the cursor line, the
// matching brackets, the caret's cell on the ruler, the column line), so that a caret move draws
// those places and the new ones again instead of the whole window.
#pragma once
#include <windows.h>

#include <vector>

// Threads: the view's UI thread only; no lock.
//
// Places are device rectangles. A picture that may reach anywhere (a selection) is "everywhere";
// so is the picture before the first paint, which nobody knows.
class CQVCaretPicture {
public:
    // Past this many places the picture counts as everywhere.
    static constexpr size_t kMaxPlaces = 16;

    // A paint drew the marks at now (everywhere when reachesEverywhere); covered tells whether it
    // drew the whole window, which leaves the marks at now alone, or a part of it, after which
    // they may still show at their older places too.
    void Painted(const std::vector<RECT>& now, bool reachesEverywhere, bool covered);
    // The window's pixels moved down by dy (up when negative) inside the band; what moved out
    // of the band is gone.
    void Scrolled(int dy, const RECT& band);
    // The places to draw again so that the marks show at now and nowhere else: the older places
    // and the new ones, neighbours joined where that draws no more. Empty with *everything set
    // when the whole window has to be drawn. The picture is then taken to be now.
    std::vector<RECT> Move(const std::vector<RECT>& now, bool reachesEverywhere, bool* everything);
    // Forgets where the marks are: the next move draws everything.
    void Forget();

private:
    void Add(const std::vector<RECT>& places);

    std::vector<RECT> m_shown;
    bool m_everywhere = true;
};
