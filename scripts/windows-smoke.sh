#!/usr/bin/env bash
# Smoke test of the Windows folder under Wine and Xvfb: unpacks the example zip into a
# folder whose path has spaces and accents and drives Quiravel.exe there, once with the
# commercial and technical files and once with the price quotation:
# the window appears at its size, an identification and a price typed in the window
# reach the file (read back by our own reader), no backup file is left, the print
# preview opens, and the program ends on F4 and on its close button; then, on a laptop's
# 1366 × 768 screen at 125 % and 150 %, that the window lies inside the screen.
#
#   scripts/windows-smoke.sh ZIP READPACKET OUTDIR
# READPACKET: the Linux build of tools/readpacket; OUTDIR receives the screenshots.
# Expects WINEPREFIX (with WINEDEBUG etc.) and LOCPATH holding pt_BR.UTF-8, as
# scripts/windows.sh sets them.
set -euo pipefail
zip="$1"
readpacket="$2"
out="$3"
here="$(cd "$(dirname "$0")/.." && pwd)"
wine=/usr/lib/wine/wine64
mkdir -p "$out"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "   SMOKE FAILED: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$out/smoke-failure.png" 2>/dev/null
  [ -s "$work/app.log" ] && tail -n 20 "$work/app.log" >&2
  exit 1
}
say() { echo "   $*"; }

# Polls a condition (a command) until it holds; the limit is only a safety net.
wait_for() {
  local what="$1"; shift
  local i
  for ((i = 0; i < 600; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "no $what"
}

# The design fixes the window's geometry, so its controls are at fixed places.
readonly SIZE="904x591"
readonly JURIDICO="130 70" CNPJ="300 74" NAME="260 114" FIRST_PRICE="598 280" PRINT="500 196" CLOSE="853 194"
# The "Valor Unitário" cells of the example's first three items.
readonly PRICE_ROWS=("598 280" "598 332" "598 368")
click() { xdotool mousemove --window "$win" $1 click 1; }

# display WxH: Xvfb of that size on a free display (no window manager: Wine draws its own
# frames), in place of the one before.
display() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -f "$work/display"
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for "Xvfb display" test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")"
}
display 1280x1024
# Brazilian regional settings; UTF-8, so that Wine names "Cotação.xml" right.
export LANG=pt_BR.UTF-8
unset LC_ALL

unzip -q "$zip" -d "$work/zip"
# A Wine session started without a display (the offscreen tests) keeps a desktop with no
# screen, and every later window would go there: this test starts a session of its own.
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
/usr/lib/wine/wineserver64 -w

# dpi N: Windows' text size (96 is 100 %, 120 is 125 %, 144 is 150 %), read by each program
# as it starts; set first thing, since a run that stopped half-way may have left another.
dpi() {
  local key
  for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 || fail "LogPixels $1 not set"
  done
}
dpi 96

field() { "$readpacket" "$1" "$2" | head -n1; }
has_value() { [ "$(field "$1" "$2")" = "$3" ]; }
# Only a mapped window can take the focus: a loaded machine can show the name before the map.
window_up() { win="$(xdotool search --onlyvisible --name '^Quiravel$' | head -n1)"; [ -n "$win" ]; }
focus() { wait_for "focus on window $1" xdotool windowfocus "$1"; }
window_named() { xdotool search --onlyvisible --name "$1" >/dev/null; }
ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# start FOLDER: starts the program there and waits for its window.
start() {
  "$wine" "$1/Quiravel.exe" >"$work/app.log" 2>&1 &
  app_pid=$!
  wait_for "window \"Quiravel\"" window_up
  local size
  size="$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')"
  [ "$size" = "$SIZE" ] || fail "window is $size, not $SIZE"
  say "window \"Quiravel\" at $size"
}

# identify FILE: types a company's CNPJ, which leaving the edit writes into FILE.
identify() {
  local file="$1"
  focus "$win"
  click "$JURIDICO"
  click "$CNPJ"
  xdotool key Home
  xdotool type --delay 80 11222333000181
  xdotool key Tab
  wait_for "CNPJ in $(basename "$file")" has_value "$file" CNPJ_CPF 11222333000181
}

# identify_and_price FILE: types a CNPJ and the first item's price, checks the file.
identify_and_price() {
  local file="$1"
  identify "$file"
  click "$FIRST_PRICE"
  xdotool type --delay 80 "12,5"
  xdotool key Tab
  wait_for "price in $(basename "$file")" has_value "$file" VALORPROPOSTA 12.5
  say "typed price stored in $(basename "$file"): $(field "$file" VALORPROPOSTA)"
  local left
  left="$(find "$(dirname "$file")" -maxdepth 1 -iname 'bkp*')"
  [ -z "$left" ] || fail "backup left: $left"
}

# finish HOW: ends the program (F4 or the close button) and waits for its end.
finish() {
  focus "$win"
  if [ "$1" = F4 ]; then xdotool key F4; else click "$CLOSE"; fi
  wait_for "end of the program after $1" ended
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
  say "the program ended on $1"
}

# 1. Commercial and technical files.
dir="$work/Licitação Pública 2026/Pasta do fornecedor"
mkdir -p "$(dirname "$dir")"
cp -r "$work/zip/Quiravel" "$dir"
start "$dir"
identify_and_price "$dir/Comercial.xml"
import -window "$win" "$out/smoke-comercial.png"
finish F4

# 2. The price quotation alone, then its print preview.
dir="$work/Cotação de preços/Pasta do fornecedor"
mkdir -p "$(dirname "$dir")"
cp -r "$work/zip/Quiravel" "$dir"
rm "$dir/Comercial.xml" "$dir/Tecnica.xml"
cp "$here/examples/cotacao/Cotação.xml" "$dir/"
start "$dir"
identify_and_price "$dir/Cotação.xml"
# The print command runs the save checks, which want the supplier's name.
click "$NAME"
xdotool type --delay 80 "Papelaria Exemplo Ltda"
xdotool key Tab
import -window "$win" "$out/smoke-cotacao.png"
click "$PRINT"
wait_for "print preview" window_named '^Visualização da impressão'
preview="$(xdotool search --onlyvisible --name '^Visualização da impressão' | head -n1)"
say "print preview open: \"$(xdotool getwindowname "$preview")\""
import -window "$preview" "$out/smoke-preview.png"
# Wine's prefix has no printer: "Imprimir" says so and points to "Salvar PDF".
focus "$preview"
xdotool key ctrl+p
wait_for "the no-printer message" window_named '^Aviso$'
notice="$(xdotool search --onlyvisible --name '^Aviso$' | head -n1)"
say "\"Imprimir\" without a printer: a box \"$(xdotool getwindowname "$notice")\""
import -window root "$out/smoke-no-printer.png"
focus "$notice"
xdotool key Return
wait_for "the message closed" bash -c "! xdotool search --onlyvisible --name '^Aviso$'"
focus "$preview"
xdotool key Escape
wait_for "preview closed" bash -c "! xdotool search --name '^Visualização da impressão'"
finish "close button"
[ "$(field "$dir/Cotação.xml" NOME_FORNECEDOR)" = "Papelaria Exemplo Ltda" ] || fail "the name did not reach Cotação.xml"
[ "$(find "$dir" -maxdepth 1 -iname 'bkp*')" = "" ] || fail "backup left after printing"

# 3. Regional settings: what is typed in the user's own notation is what is stored
# (the screenshots show what the sheet displays).
# regional LOCALE TYPED STORED ...: one price a row of the first items.
regional() {
  local loc="$1"; shift
  dir="$work/Região $loc/Pasta do fornecedor"
  mkdir -p "$(dirname "$dir")"
  cp -r "$work/zip/Quiravel" "$dir"
  LANG="$loc.UTF-8" start "$dir"
  identify "$dir/Comercial.xml"
  local row=0 typed stored got
  while [ $# -gt 0 ]; do
    typed="$1" stored="$2"; shift 2
    click "${PRICE_ROWS[$row]}"
    xdotool type --delay 80 "$typed"
    xdotool key Tab
    row_value() { [ "$("$readpacket" "$dir/Comercial.xml" VALORPROPOSTA | sed -n "$((row + 1))p")" = "$stored" ]; }
    wait_for "$stored stored for \"$typed\" under $loc" row_value
    say "$loc: typed \"$typed\", stored $stored"
    row=$((row + 1))
  done
  import -window "$win" "$out/smoke-regional-$loc.png"
  finish F4
}
regional pt_BR "12,5" 12.5 "1.249,5" 1249.5 "7.5" 7.5
regional en_US "12.5" 12.5 "1,249.5" 1249.5 "7,5" 7.5

# 4. A laptop's 1366 × 768 screen at 125 % and 150 %: the window opens inside the screen
# (the sheet taking what is left), and its door button, in reach, closes it.
# scaled DPI NAME: one run at that text size; the screenshot of the screen is NAME.
scaled() {
  local dpi="$1" name="$2"
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  /usr/lib/wine/wineserver64 -w
  display 1366x768
  dpi "$dpi"
  dir="$work/Escala $dpi/Pasta do fornecedor"
  mkdir -p "$(dirname "$dir")"
  cp -r "$work/zip/Quiravel" "$dir"
  "$wine" "$dir/Quiravel.exe" >"$work/app.log" 2>&1 &
  app_pid=$!
  wait_for "window \"Quiravel\" at $dpi dpi" window_up
  local x y w h
  read -r x y w h < <(xdotool getwindowgeometry --shell "$win" | awk -F= '
    /^X=/ {x=$2} /^Y=/ {y=$2} /^WIDTH=/ {w=$2} /^HEIGHT=/ {h=$2} END {print x, y, w, h}')
  # Wine without a window manager draws no title bar: the client must leave room for one.
  if [ "$x" -lt 0 ] || [ "$y" -lt 20 ] || [ $((x + w)) -gt 1366 ] || [ $((y + h)) -gt 768 ]; then
    fail "at $dpi dpi the window is at $x,$y, ${w}x$h: not inside 1366x768"
  fi
  say "$dpi dpi: window at $x,$y, ${w}x$h, inside 1366x768"
  focus "$win"
  # A loaded machine maps the window before it paints it: the screen is taken once the
  # window's light colours fill most of it.
  shot() { import -window root "$1" && [ "$(convert "$1" -format '%[fx:mean>0.5]' info:)" = 1 ]; }
  wait_for "window painted at $dpi dpi" shot "$out/$name.png"
  # The door: the command bar's last button, 30 px from the right edge at the design size,
  # never past the right edge of a narrower window (design pixels times the scale).
  local door
  door="$(awk -v w="$w" -v s="$dpi" 'BEGIN { f = s / 96; lw = w / f; x = 835; if (lw - 69 < x) x = lw - 69;
                                            printf "%d %d", (x + 19) * f, 195 * f }')"
  click "$door"
  wait_for "end of the program after its door button at $dpi dpi" ended
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
  say "$dpi dpi: the door button closed the program"
}
scaled 120 smoke-125
scaled 144 smoke-150
dpi 96
say "smoke test passed"
