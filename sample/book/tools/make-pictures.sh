#!/bin/sh
# Draws the sample book's pictures with ImageMagick. The PNG files are
# committed; run this only to change them:  sh tools/make-pictures.sh
# (from sample/book). mklib ignores this folder.
set -e
cd "$(dirname "$0")/../images"
common="-strip +dither -colors 16 -define png:compression-level=9"

# Growth of common running times.
convert -size 320x200 xc:white -stroke '#888888' -draw 'line 30,180 310,180' -draw 'line 30,180 30,10' \
  -fill none -strokewidth 2 \
  -stroke '#2e7d32' -draw 'line 30,170 310,170' \
  -stroke '#1565c0' -draw 'path "M 30,180 C 60,140 150,130 310,122"' \
  -stroke '#ef6c00' -draw 'line 30,180 310,40' \
  -stroke '#c62828' -draw 'path "M 30,180 C 150,178 230,120 270,10"' \
  -stroke none -fill '#333333' -pointsize 12 \
  -draw 'text 250,165 "O(1)"' -draw 'text 250,118 "O(log n)"' -draw 'text 250,58 "O(n)"' -draw 'text 200,25 "O(n^2)"' \
  -draw 'text 290,195 "n"' $common complexity.png

# A singly linked list of three nodes.
convert -size 360x80 xc:white -fill '#e3f2fd' -stroke '#1565c0' -strokewidth 2 \
  -draw 'rectangle 10,20 90,60' -draw 'line 65,20 65,60' \
  -draw 'rectangle 130,20 210,60' -draw 'line 185,20 185,60' \
  -draw 'rectangle 250,20 330,60' -draw 'line 305,20 305,60' \
  -fill '#1565c0' -draw 'line 78,40 128,40' -draw 'polygon 128,40 120,35 120,45' \
  -draw 'line 198,40 248,40' -draw 'polygon 248,40 240,35 240,45' \
  -draw 'line 318,40 345,40' -draw 'line 345,32 345,48' \
  -stroke none -fill '#0d47a1' -pointsize 16 -draw 'text 28,46 "12"' -draw 'text 148,46 "37"' -draw 'text 268,46 "58"' \
  $common linked_list.png

# A stack and a queue side by side.
convert -size 360x160 xc:white -fill '#fff3e0' -stroke '#ef6c00' -strokewidth 2 \
  -draw 'rectangle 40,30 120,60' -draw 'rectangle 40,60 120,90' -draw 'rectangle 40,90 120,120' \
  -draw 'line 30,20 30,130' -draw 'line 130,20 130,130' -draw 'line 30,130 130,130' \
  -draw 'rectangle 190,60 230,100' -draw 'rectangle 230,60 270,100' -draw 'rectangle 270,60 310,100' \
  -fill '#ef6c00' -draw 'line 150,80 186,80' -draw 'polygon 188,80 180,75 180,85' \
  -draw 'line 314,80 350,80' -draw 'polygon 352,80 344,75 344,85' \
  -stroke none -fill '#333333' -pointsize 14 -draw 'text 70,50 "C"' -draw 'text 70,80 "B"' -draw 'text 70,110 "A"' \
  -draw 'text 205,85 "A"' -draw 'text 245,85 "B"' -draw 'text 285,85 "C"' \
  -pointsize 12 -draw 'text 50,150 "stack"' -draw 'text 228,130 "queue"' $common stack_queue.png

# A binary search tree of seven keys.
convert -size 320x180 xc:white -stroke '#2e7d32' -strokewidth 2 \
  -draw 'line 160,30 90,85' -draw 'line 160,30 230,85' \
  -draw 'line 90,85 50,145' -draw 'line 90,85 130,145' -draw 'line 230,85 190,145' -draw 'line 230,85 270,145' \
  -fill '#e8f5e9' -draw 'circle 160,30 160,48' -draw 'circle 90,85 90,103' -draw 'circle 230,85 230,103' \
  -draw 'circle 50,145 50,163' -draw 'circle 130,145 130,163' -draw 'circle 190,145 190,163' -draw 'circle 270,145 270,163' \
  -stroke none -fill '#1b5e20' -pointsize 14 \
  -draw 'text 152,35 "40"' -draw 'text 82,90 "20"' -draw 'text 222,90 "60"' \
  -draw 'text 42,150 "10"' -draw 'text 122,150 "30"' -draw 'text 182,150 "50"' -draw 'text 262,150 "70"' \
  $common binary_tree.png

# A small weighted graph.
convert -size 320x200 xc:white -stroke '#6a1b9a' -strokewidth 2 \
  -draw 'line 50,100 150,40' -draw 'line 50,100 150,160' -draw 'line 150,40 150,160' \
  -draw 'line 150,40 270,100' -draw 'line 150,160 270,100' \
  -fill '#f3e5f5' -draw 'circle 50,100 50,118' -draw 'circle 150,40 150,58' -draw 'circle 150,160 150,178' \
  -draw 'circle 270,100 270,118' \
  -stroke none -fill '#4a148c' -pointsize 14 \
  -draw 'text 45,105 "A"' -draw 'text 145,45 "B"' -draw 'text 145,165 "C"' -draw 'text 265,105 "D"' \
  -fill '#333333' -pointsize 12 -draw 'text 88,62 "4"' -draw 'text 88,146 "1"' -draw 'text 156,104 "2"' \
  -draw 'text 212,62 "5"' -draw 'text 212,146 "8"' $common graph.png

# Bars of an array half way through sorting.
convert -size 320x140 xc:white -fill '#90caf9' -stroke '#1565c0' -strokewidth 1 \
  -draw 'rectangle 20,110 45,130' -draw 'rectangle 55,95 80,130' -draw 'rectangle 90,80 115,130' \
  -draw 'rectangle 125,60 150,130' -fill '#ffcc80' -stroke '#ef6c00' \
  -draw 'rectangle 160,20 185,130' -draw 'rectangle 195,70 220,130' -draw 'rectangle 230,40 255,130' \
  -draw 'rectangle 265,100 290,130' $common sorting.png

# The publisher's mark.
convert -size 64x64 xc:none -fill '#1565c0' -draw 'roundrectangle 2,2 61,61 12,12' \
  -fill white -stroke white -strokewidth 6 -draw 'line 16,16 32,48' -draw 'line 32,48 48,16' \
  $common logo.png
