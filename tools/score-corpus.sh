#!/usr/bin/env bash
# Runs page-text on every page of the fidelity corpus and scores the texts against the
# browser's (token and line similarity). Usage:
#   tools/score-corpus.sh [PAGE_TEXT_BINARY] [CORPUS_DIR] [-- score.py options, e.g. --worst 40]
# The texts are written to a temporary folder, kept when KEEP_TEXTS=1 (its path is printed).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
page_text="${1:-$here/build/tools/page-text/page-text}"
corpus="${2:-$here/../shared/corpus}"
shift $(( $# < 2 ? $# : 2 ))
[[ "${1:-}" == "--" ]] && shift

[[ -x "$page_text" ]] || { echo "no page-text binary at $page_text (build it first)" >&2; exit 1; }
[[ -f "$corpus/score.py" ]] || { echo "no corpus at $corpus" >&2; exit 1; }

out="$(mktemp -d)"
[[ "${KEEP_TEXTS:-0}" == 1 ]] || trap 'rm -rf "$out"' EXIT

failed=0
for page in "$corpus"/*.html; do
    name="$(basename "$page" .html)"
    # Every corpus file is UTF-8 whatever its own <meta> says.
    if ! "$page_text" --charset utf-8 "$page" > "$out/$name.txt"; then
        echo "page-text failed on $name" >&2
        failed=1
    fi
done
[[ "${KEEP_TEXTS:-0}" == 1 ]] && echo "texts kept in $out"
python3 "$corpus/score.py" --corpus "$corpus" "$out" "$@"
exit "$failed"
