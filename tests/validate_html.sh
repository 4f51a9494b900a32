#!/bin/sh
# Checks the HTML pages with tidy, an HTML5 validator: the example table's
# and the one with Persian and hostile labels must give no error and no
# warning.
# Usage: validate_html.sh TIDY PROGRAM SAMPLE_PAGE SOURCE_DIR
set -eu
tidy=$1 program=$2 sample_page=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --format=html -o "$work/example.html" "$source/examples/wheat.txt" </dev/null
"$sample_page" "$source/tests/fixtures/page_labels.txt" "$source/tests/fixtures/page_zeros.txt" \
  >"$work/labels.html"
status=0
for page in "$work/example.html" "$work/labels.html"; do
  # 0: neither errors nor warnings; 1: warnings; 2: errors.
  if ! "$tidy" -q -e --gnu-emacs yes "$page"; then
    echo "validate_html: tidy finds fault with $(basename "$page")" >&2
    status=1
  fi
done
exit $status
