#!/usr/bin/env bash
# make_dds.sh IN.rgba WIDTH HEIGHT COMPRESSION MIPMAPS OUT.dds
# Writes a DDS fixture from raw 8-bit RGBA pixels with ImageMagick: COMPRESSION is dxt1,
# dxt5 or none; MIPMAPS "chain" writes the whole mip chain, "0" the top level only.
set -euo pipefail
in=$1 width=$2 height=$3 compression=$4 mipmaps=$5 out=$6
mkdir -p "$(dirname "$out")"
defines=(-define "dds:compression=$compression")
if [ "$mipmaps" != chain ]; then
  defines+=(-define "dds:mipmaps=$mipmaps")
fi
exec convert -size "${width}x${height}" -depth 8 "rgba:$in" "${defines[@]}" "DDS:$out"
