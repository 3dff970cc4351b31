#!/usr/bin/env bash
# Makes the README's screenshots again from the built program: starts build/x64/Vemo.exe under a
# virtual X display with a small Japanese sample it writes itself, drives it with keys (xdotool)
# and writes docs/main-window.png, docs/folder-search.png and docs/options.png.
# Run after a build (bash tools/build.sh; bash tools/wineprefix.sh). The program runs from a
# scratch copy with settings of its own, so the settings of the built program stay as they were.
set -Eeuo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out="$top/docs"
for tool in xdotool import xvfb-run; do
  command -v "$tool" >/dev/null || { echo "readme-shots: $tool is missing (bash tools/setup.sh installs it)" >&2; exit 1; }
done
[ -f "$top/build/x64/Vemo.exe" ] || { echo "readme-shots: build/x64/Vemo.exe is missing: build first (bash tools/build.sh)" >&2; exit 1; }

# Under a display of its own: the shots never show another program's windows.
if [ -z "${READMESHOTS_INSIDE:-}" ]; then
  READMESHOTS_INSIDE=1 exec xvfb-run -a -s "-screen 0 1100x760x24" bash "$0" "$@"
fi

# A short folder name: the search results show it in front of every hit.
work=$(mktemp -d /tmp/vemoXXXX)
source "$top/tools/wine-env.sh"
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
# A Wine prefix of its own, made from the built one, so this run neither waits for nor disturbs
# a Vemo that runs there.
export WINEPREFIX="$work/prefix"
cp -a "$top/build/wineprefix" "$WINEPREFIX"

# The program folder: the editor and what ships beside it; its settings go to users\ below it.
prog="$work/Vemo"
mkdir -p "$prog"
cp "$top/build/x64/Vemo.exe" "$top/build/x64/VemoHelper.exe" "$prog/"
for shipped in Vemo.ini Format resources; do
  if [ -e "$top/build/x64/$shipped" ]; then cp -r "$top/build/x64/$shipped" "$prog/"; fi
done

# The sample: a small project whose Markdown and C files give the outline pane entries and the
# folder search something to find.
doc="$work/在庫管理"
mkdir -p "$doc/src"
cat > "$doc/README.md" <<'EOF'
# 在庫管理ツール

倉庫ごとの在庫を数え、足りない品目を知らせる小さなツールです。

## 使い方

1. `stock.csv` に品目と数量を書きます。
2. `zaiko check stock.csv` を実行します。
3. 在庫が発注点を下回った品目が一覧で表示されます。

## 設定

| 項目     | 既定値 | 説明                 |
|----------|--------|----------------------|
| 発注点   | 10     | これを下回ると通知   |
| 文字コード | UTF-8 | Shift_JIS も読めます |

## 今後の予定

- 在庫の履歴をグラフで表示する
- 複数の倉庫をまとめて集計する
EOF
cat > "$doc/src/zaiko.c" <<'EOF'
/* 在庫の集計 */
#include <stdio.h>

struct 品目 {
    const char *名前;
    int 在庫数;
    int 発注点;
};

/* 発注点を下回った品目を数える */
int count_shortage(const struct 品目 *items, int n)
{
    int shortage = 0;
    for (int i = 0; i < n; ++i)
        if (items[i].在庫数 < items[i].発注点)
            ++shortage;
    return shortage;
}

/* 在庫の一覧を表示する */
void print_stock(const struct 品目 *items, int n)
{
    for (int i = 0; i < n; ++i)
        printf("%s: %d\n", items[i].名前, items[i].在庫数);
}
EOF
cat > "$doc/src/zaiko.h" <<'EOF'
/* 在庫の集計 */
int count_shortage(const struct 品目 *items, int n);
void print_stock(const struct 品目 *items, int n);
EOF
winpath() { "$WINE" winepath.exe -w "$1" 2>/dev/null | tr -d '\r'; }

# Waits (at most a minute) for a visible window whose title matches, and prints its id.
wait_window() {
  local id
  for _ in $(seq 1 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "readme-shots: no window titled '$1' appeared" >&2
  return 1
}
# Lets the program draw after a key before the picture is taken.
settle() { sleep "${1:-1.5}"; }
keys() { xdotool key --clearmodifiers --delay 120 "$@"; }
# Small PNGs: fewer colours keep Japanese text sharp at a fraction of the size.
shoot() {
  import -window "$1" "$work/shot.png"
  convert "$work/shot.png" -dither None -colors 96 -strip PNG8:"$out/$2"
  echo "readme-shots: wrote docs/$2 ($(du -k "$out/$2" | cut -f1) KB)"
}
mkdir -p "$out"

"$WINE" "$prog/Vemo.exe" "$(winpath "$doc/src/zaiko.c")" "$(winpath "$doc/README.md")" &
# The first start asks whether Vemo may look for updates by itself; its default answer is No.
ask=$(wait_window "^確認$")
xdotool windowfocus --sync "$ask"
keys Return
main=$(wait_window "^Vemo - ")
settle 2
xdotool windowfocus --sync "$main"

# The outline pane: 表示 → アウトラインパネル.
# Its access key is shared with アウトラインバー, so the item is reached by its place.
keys alt+v Down Down Down Down Down Down Down Down Down Down Return
settle 2
# The caret a few lines down, on a heading that the outline then marks.
keys Down Down Down Down Down Down Down Down Down Down Down
settle 2
shoot "$main" main-window.png

# A folder search for 在庫 in the sample's folder tree: the word is copied from the document and
# pasted into the dialog (keys typed by xdotool reach Wine only for the keyboard's own letters).
keys ctrl+Home Down Down Right Right Right Right Right shift+Right shift+Right ctrl+c
keys ctrl+shift+f
wait_window "^フォルダを指定して検索$" >/dev/null
settle 1
keys alt+n ctrl+v alt+b
settle 1
keys Return
# The results show in a pane below the documents: made taller by its splitter and shown from the
# top.
settle 4
xdotool mousemove 500 389 mousedown 1 mousemove 500 300 mousemove 500 200 mouseup 1
settle 1
keys ctrl+Home
settle 2
shoot "$main" folder-search.png

# ツール → オプション, on its first page.
keys alt+t o
options=$(wait_window "^オプション$")
settle 2
shoot "$options" options.png
