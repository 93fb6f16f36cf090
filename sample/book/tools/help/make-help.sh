#!/bin/sh
# Builds the sample book's help file, ../../帮助.chm, from these sources:
#     sh tools/help/make-help.sh      (from sample/book; needs chmcmd, fp-utils)
# The sources are UTF-8 like the rest of the book; the help file's language is
# Chinese (PRC), so a CHM viewer reads its pages as GBK. Each page is
# converted to GBK and its charset declaration set to match, as mklib does for
# the book's own pages.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/help.hhp" "$here/toc.hhc" "$work/"
for page in "$here"/*.htm; do
    sed 's/charset=utf-8/charset=gbk/' "$page" | iconv -f UTF-8 -t GBK >"$work/$(basename "$page")"
done
(cd "$work" && chmcmd --no-html-scan help.hhp >/dev/null)
mv "$work/help.chm" "$here/../../帮助.chm"
