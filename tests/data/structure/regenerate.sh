#!/bin/sh
# Rewrites every LibreOffice-written fixture here from its source (.fodt or .html):
#   sh regenerate.sh            (LibreOffice 7.4.7.2, Debian 12, was used)
# The corpus-*.rtf excerpts have no source: they are cut from the shared corpus.
# A private profile keeps the run away from any other soffice instance.
set -e
cd "$(dirname "$0")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
lo() { soffice -env:UserInstallation="file://$profile" --headless "$@"; }
for src in *.fodt; do
  lo --convert-to 'rtf:Rich Text Format' --outdir . "$src"
done
for src in *.html; do
  lo --infilter='HTML (StarWriter)' --convert-to 'rtf:Rich Text Format' --outdir . "$src"
done
