#!/bin/sh
# A voice for the private speech server: writes when a text starts, takes as
# long as speaking it would (CPS characters a second), then writes that it
# ended. A text that is cancelled is killed before its end line.
#   voice.sh TAG FILE CPS TEXT
tag=$1 file=$2 cps=$3 text=$(printf %s "$4" | tr '\t\n\r' '   ')
printf 'S\t%s\t%s\t%s\t%s\n' "$$" "$(date +%s.%N)" "$tag" "$text" >> "$file"
sleep "$(awk -v n="${#text}" -v c="$cps" 'BEGIN { printf "%.2f", n / c }')"
printf 'E\t%s\t%s\n' "$$" "$(date +%s.%N)" >> "$file"
