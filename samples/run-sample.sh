#!/bin/sh
# Converts a fresh copy of the sample file area: drive C: is the copy, GT Power
# lives in C:\GT, ProDoor in C:\PD.
#   run-sample.sh LUMOV SAMPLE_AREA COPY_DIRECTORY [ARGUMENTS...]
set -u
lumov=$1 source=$2 area=$3
shift 3

rm -rf "$area"
mkdir -p "$area"
cp -R "$source/." "$area/"

LUMOV_DRIVE_C="$area" GTPATH='C:\GT' "$lumov" "$@"
status=$?

echo
echo "lumov ended with status $status."
echo "Sample file area (drive C:): $area"
echo "Listings written:"
for listing in "$area"/PD/*; do
  [ -f "$listing" ] && echo "  $listing"
done
echo "Error log: $area/GT/Lumov.Err"
exit $status
