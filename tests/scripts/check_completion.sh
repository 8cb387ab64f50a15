#!/usr/bin/env bash
# Sources the programs' bash completion after bash-completion itself and completes a table
# of command lines, split into words as bash splits them (":" breaks a word):
#   check_completion.sh COMPLETION_FILE
set -uo pipefail
file=$(realpath "$1")
main=/usr/share/bash-completion/bash_completion
[ -f "$main" ] || { echo "skipped: bash-completion is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sub"
touch "$work/ZTR.PRF"
cd "$work" || exit 1
# shellcheck disable=SC1090
source "$main"
# shellcheck disable=SC1090
source "$file"

# The sorted replies of the completion for LINE, with the cursor at its end.
complete_line() {
  local line=$1 part piece
  local -a parts
  read -ra parts <<<"$line"
  [[ $line == *" " ]] && parts+=("")
  COMP_WORDS=()
  for part in "${parts[@]}"; do
    while [[ $part == *:* ]]; do
      piece=${part%%:*}
      [ -n "$piece" ] && COMP_WORDS+=("$piece")
      COMP_WORDS+=(":")
      part=${part#*:}
    done
    [[ -n $part || ${#COMP_WORDS[@]} -eq 0 || $line == *" " ]] && COMP_WORDS+=("$part")
  done
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  local fn
  fn=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  COMPREPLY=()
  "$fn" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}

status=0
while IFS='|' read -r line expected; do
  got=$(complete_line "$line")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line' completes to '$got', not '$expected'"
    status=1
  fi
done <<'CASES'
charger-monitor LOGS|LOGSEC:
charger-monitor lo|LOG LOG: LOGFILE: LOGSEC:
charger-monitor ti|TIME TIMEOUT:
charger-monitor --h|--headless --help
charger-monitor PROFILE:|ZTR.PRF sub/
charger-monitor E PROFILE:Z|ZTR.PRF
charger-monitor tagfile:s|sub/
charger-monitor com:|1 2
charger-monitor --user |
charger-vkrsim --profile m|morv
charger-vkrsim --profile-file Z|ZTR.PRF
charger-protdecode --ta|--tags
charger-logplot -o Z|ZTR.PRF
charger-install up|UPDATE
charger-monitor --pu|--publish
charger-monitor --headless --password-file Z|ZTR.PRF
charger-protdecode --on|--only-profile
charger-fleet --c|--cafile --cert --client-id
charger-fleet --key Z|ZTR.PRF
CASES
[ $status -eq 0 ] && echo "every completion as expected"
exit $status
