#!/usr/bin/env bash
# Draws a golden screen (tests/golden/*.txt: 25 rows of text, then the attribute letters and
# their bytes) as an SVG in the DOS text colours, so a screenshot in the docs is made from
# the screen the tests check and never by hand:
#   scripts/screenshot.sh GOLDEN.txt OUT.svg
set -euo pipefail
export LC_ALL=C.UTF-8
golden=$1
out=$2
cell_w=10 cell_h=19 font=16.6

# The VGA palette in DOS order (blue is 1, red 4), as the terminal's 16 colours show it.
palette=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa
         555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)

text=() attrs=()
declare -A attr_of
section=
while IFS= read -r line; do
  case "$line" in
    text) section=text; continue ;;
    attributes) section=attributes; continue ;;
    \#*) continue ;;
  esac
  if [[ "$line" =~ ^(.)=([0-9A-Fa-f]{2})$ ]]; then
    attr_of[${BASH_REMATCH[1]}]=$((16#${BASH_REMATCH[2]}))
  elif [[ "$line" == \|*\| ]]; then
    line=${line:1:${#line}-2}
    if [ "$section" = text ]; then text+=("$line"); else attrs+=("$line"); fi
  fi
done <"$golden"
if [ ${#text[@]} -ne 25 ] || [ ${#attrs[@]} -ne 25 ]; then
  echo "screenshot: $golden holds ${#text[@]} text rows and ${#attrs[@]} attribute rows, not 25 each" >&2
  exit 2
fi

escape() {
  local s=${1//'&'/'&amp;'}
  s=${s//'<'/'&lt;'}
  printf '%s' "${s//'>'/'&gt;'}"
}

# One run of cells with the same attribute: its background box and its text.
emit_run() {
  local row=$1 col=$2 attr=$3 cells=$4
  local fg=${palette[$((attr & 15))]} bg=${palette[$(((attr >> 4) & 7))]}
  local x=$((col * cell_w)) y=$((row * cell_h))
  [ "$bg" != 000000 ] &&
    printf '<rect x="%d" y="%d" width="%d" height="%d" fill="#%s"/>\n' "$x" "$y" $((${#cells} * cell_w)) "$cell_h" "$bg"
  [ -n "${cells// /}" ] &&
    printf '<text x="%d" y="%d" fill="#%s" textLength="%d">%s</text>\n' \
      "$x" $((y + cell_h - 4)) "$fg" $((${#cells} * cell_w)) "$(escape "$cells")"
  return 0
}

{
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' \
    $((80 * cell_w)) $((25 * cell_h)) $((80 * cell_w)) $((25 * cell_h))
  printf '<rect width="100%%" height="100%%" fill="#000000"/>\n'
  printf '<g font-family="DejaVu Sans Mono, Liberation Mono, monospace" font-size="%s" xml:space="preserve">\n' "$font"
  for ((row = 0; row < 25; ++row)); do
    line=${text[row]} letters=${attrs[row]}
    start=0 run=
    for ((col = 0; col < 80; ++col)); do
      letter=${letters:col:1}
      if [ -z "${attr_of[$letter]+set}" ]; then
        echo "screenshot: row $((row + 1)) column $((col + 1)): attribute letter '$letter' has no byte" >&2
        exit 2
      fi
      if [ "$col" -gt 0 ] && [ "$letter" != "$run" ]; then
        emit_run "$row" "$start" "${attr_of[$run]}" "${line:start:col-start}"
        start=$col
      fi
      run=$letter
    done
    emit_run "$row" "$start" "${attr_of[$run]}" "${line:start:80-start}"
  done
  printf '</g>\n</svg>\n'
} >"$out.tmp"
mv "$out.tmp" "$out"
