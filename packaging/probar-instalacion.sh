#!/usr/bin/env bash
# probar-instalacion.sh BUILD
# Installs the build folder BUILD into a folder of its own and checks what lands there: both
# programs, a valid desktop entry, the icon in every size, valid AppStream metadata, the
# licence, and compressed manual pages, tolvenir-tarea's naming every option that
# `tolvenir-tarea --help` lists.
set -euo pipefail
build=$1
destino=$(mktemp -d)
trap 'rm -rf "$destino"' EXIT
fallo() { echo "FALLO: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$destino/usr" >/dev/null
usr=$destino/usr
for f in bin/tolvenir bin/tolvenir-tarea share/applications/tolvenir.desktop \
         share/icons/hicolor/scalable/apps/tolvenir.svg share/man/man1/tolvenir.1.gz \
         share/man/man1/tolvenir-tarea.1.gz share/doc/tolvenir/copyright \
         share/doc/tolvenir/changelog.Debian.gz share/metainfo/org.tolvenir.tolvenir.metainfo.xml \
         share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/tolvenir.png; do
  [ -s "$usr/$f" ] || fallo "falta $f"
done
[ -x "$usr/bin/tolvenir" ] && [ -x "$usr/bin/tolvenir-tarea" ] || fallo "los programas no son ejecutables"

desktop-file-validate "$usr/share/applications/tolvenir.desktop" || fallo "entrada de escritorio no válida"
programa=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$usr/share/applications/tolvenir.desktop")
[ -x "$usr/bin/$programa" ] || fallo "Exec=$programa no es un programa instalado"
icono=$(sed -n 's/^Icon=//p' "$usr/share/applications/tolvenir.desktop")
[ -s "$usr/share/icons/hicolor/scalable/apps/$icono.svg" ] || fallo "Icon=$icono no está instalado"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/org.tolvenir.tolvenir.metainfo.xml" \
  || fallo "metadatos AppStream no válidos"
# Each bitmap size must be the size its folder says.
for png in "$usr"/share/icons/hicolor/*x*/apps/tolvenir.png; do
  [ -e "$png" ] || continue
  lado=$(basename "$(dirname "$(dirname "$png")")")
  medida=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$medida" = "$lado" ] || fallo "$png mide $medida"
done

for pagina in "$usr"/share/man/man1/tolvenir.1.gz "$usr"/share/man/man1/tolvenir-tarea.1.gz; do
  avisos=$(zcat "$pagina" | groff -man -ww -z -K utf8 2>&1)
  [ -z "$avisos" ] || fallo "la página de manual $pagina tiene avisos: $avisos"
done
pagina=$usr/share/man/man1/tolvenir-tarea.1.gz
texto=$(MANWIDTH=200 man -l "$pagina" 2>/dev/null)
ayuda=$("$usr/bin/tolvenir-tarea" --help)
opciones=$(grep -oE -- '--[a-z][a-z-]*' <<<"$ayuda" | sort -u)
[ -n "$opciones" ] || fallo "--help no lista opciones"
for opcion in $opciones; do
  grep -qF -- "$opcion" <<<"$texto" || fallo "la página de manual no describe $opcion"
done
version=$("$usr/bin/tolvenir-tarea" --version | awk '{print $2}')
grep -qF "Tolvenir $version" <<<"$texto" || fallo "la página de manual no es de la versión $version"
echo "instalación completa en $usr"
