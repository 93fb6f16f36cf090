#!/usr/bin/env python3
"""Draws the reader's pictures and button glyphs into app/assets/.

The images are committed; run this again only to change them. It needs
ImageMagick's `convert` and, for the Chinese product name, a Noto CJK font
(Debian's fonts-noto-cjk). Every glyph is drawn in a 32-unit grid at four
times its final size and scaled down, which keeps the edges smooth.
"""

import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "app", "assets")

NAVY = "rgb(68,74,160)"
NAVY_DARK = "rgb(40,44,108)"
NAVY_LIGHT = "rgb(120,126,200)"
NAVY_PALE = "rgb(222,225,245)"
GOLD = "rgb(255,199,60)"
GOLD_DARK = "rgb(206,146,20)"
PAPER = "rgb(253,252,248)"
INK = "rgb(70,74,110)"
RED = "rgb(208,62,56)"

SUPERSAMPLE = 128  # canvas side for a 32-unit drawing (scale 4)


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def check_tools():
    if shutil.which("convert") is None:
        sys.exit("make-assets: ImageMagick's convert is not installed")
    version = subprocess.run(["convert", "-version"], capture_output=True, text=True).stdout
    if "ImageMagick" not in version:
        sys.exit("make-assets: the convert on PATH is not ImageMagick")


def font_names():
    listing = subprocess.run(["convert", "-list", "font"], capture_output=True, text=True).stdout
    return {line.split(":", 1)[1].strip() for line in listing.splitlines() if line.strip().startswith("Font:")}


FONTS = set()


def font(preferred, fallback="DejaVu-Sans-Bold"):
    return preferred if preferred in FONTS else fallback


def has_cjk():
    return "Noto-Serif-CJK-SC-Bold" in FONTS or "Noto-Sans-CJK-SC-Bold" in FONTS


def out(name):
    return os.path.join(OUT, name)


# ---------------------------------------------------------------- glyphs ---
# Each glyph is a list of MVG primitives in a 32 x 32 grid.

def book_open(ribbon=True):
    parts = [
        f"fill {NAVY} stroke {NAVY_DARK} stroke-width 1.2",
        "path 'M2,9 L2,27.5 C7,26 12,26 16,28.5 C20,26 25,26 30,27.5 L30,9 Z'",
        f"fill {PAPER} stroke {NAVY_DARK} stroke-width 1.2",
        "path 'M16,9 C12,6 7,6 3.5,7.5 L3.5,25 C7,23.8 12,23.8 16,26.5 Z'",
        "path 'M16,9 C20,6 25,6 28.5,7.5 L28.5,25 C25,23.8 20,23.8 16,26.5 Z'",
        f"fill none stroke {NAVY_LIGHT} stroke-width 1",
        "line 6,12 13,13", "line 6,15.5 13,16.5", "line 6,19 13,20",
        "line 19,13 26,12", "line 19,16.5 24,15.8",
    ]
    if ribbon:
        parts += [f"fill {GOLD} stroke {GOLD_DARK} stroke-width 0.8",
                  "polygon 22,5.5 26,5.5 26,15 24,12.8 22,15"]
    return parts


def round_badge(color, dark):
    return [f"fill {dark} stroke none", "circle 16,16.6 16,3.4",
            f"fill {color} stroke none", "circle 16,16 16,3.6",
            "fill rgba(255,255,255,0.28)", "ellipse 16,10 9,5 0,360"]


def arrow_left():
    return round_badge(NAVY, NAVY_DARK) + [
        f"fill white stroke none",
        "polygon 7.5,16 15.5,8.5 15.5,12.8 24.5,12.8 24.5,19.2 15.5,19.2 15.5,23.5",
    ]


def arrow_right():
    return round_badge(NAVY, NAVY_DARK) + [
        f"fill white stroke none",
        "polygon 24.5,16 16.5,8.5 16.5,12.8 7.5,12.8 7.5,19.2 16.5,19.2 16.5,23.5",
    ]


def page(x0, y0, x1, y1, fill=PAPER, lines=True):
    fold = 5
    parts = [f"fill {fill} stroke {NAVY_DARK} stroke-width 1.2",
             f"polygon {x0},{y0} {x1 - fold},{y0} {x1},{y0 + fold} {x1},{y1} {x0},{y1}",
             f"fill {NAVY_PALE}",
             f"polygon {x1 - fold},{y0} {x1 - fold},{y0 + fold} {x1},{y0 + fold}"]
    if lines:
        parts.append(f"fill none stroke {NAVY_LIGHT} stroke-width 1")
        y = y0 + fold + 3
        while y < y1 - 2:
            parts.append(f"line {x0 + 3},{y} {x1 - 3},{y}")
            y += 3.5
    return parts


def preview():
    return page(5, 3, 24, 29) + [
        "fill rgba(200,215,255,0.75) stroke none", "circle 18,19 18,13",
        f"fill none stroke {GOLD_DARK} stroke-width 2.6", "circle 18,19 18,13",
        f"stroke {NAVY_DARK} stroke-width 3.6 stroke-linecap round", "line 22.5,23.5 28.5,29.5",
    ]


def printer():
    return [
        f"fill {PAPER} stroke {NAVY_DARK} stroke-width 1.2", "rectangle 9,3 23,13",
        f"fill rgb(206,209,222) stroke {NAVY_DARK} stroke-width 1.2",
        "roundrectangle 3,11 29,24 2.5,2.5",
        f"fill {NAVY_DARK} stroke none", "rectangle 7,19.5 25,21",
        f"fill {GOLD} stroke none", "circle 25,15 25,16.4",
        f"fill {PAPER} stroke {NAVY_DARK} stroke-width 1.2", "rectangle 9,20 23,29.5",
        f"fill none stroke {NAVY_LIGHT} stroke-width 1", "line 11.5,23.5 20.5,23.5", "line 11.5,26.5 18,26.5",
    ]


def copy_pages():
    return page(3, 2, 19, 22, fill=NAVY_PALE, lines=False) + page(12, 9, 28, 30)


def font_colour():
    return [
        f"fill {NAVY} stroke {NAVY_DARK} stroke-width 1 fill-rule evenodd",
        "path 'M5.5,22 L13.8,3 L18.2,3 L26.5,22 L22,22 L20,17 L12,17 L10,22 Z "
        "M13.4,13.4 L18.6,13.4 L16,7 Z'",
        f"fill {RED} stroke rgb(140,36,32) stroke-width 1", "rectangle 4,24.5 28,30",
    ]


def help_badge():
    return round_badge(GOLD, GOLD_DARK) + [
        f"fill none stroke {NAVY_DARK} stroke-width 3.4 stroke-linecap round stroke-linejoin round",
        "path 'M11.6,12.2 C11.6,8.6 13.6,7.2 16.1,7.2 C18.8,7.2 20.6,8.9 20.6,11.2 "
        "C20.6,14.6 16.1,14.6 16.1,18.6'",
        f"fill {NAVY_DARK} stroke none", "circle 16.1,23.6 16.1,21.6",
    ]


def about_badge():
    return round_badge(NAVY, NAVY_DARK) + [
        "fill white stroke none", "circle 16,9.6 16,7.4",
        "roundrectangle 13.8,13 18.2,24.5 1.2,1.2",
    ]


def house():
    return [
        f"fill {PAPER} stroke {NAVY_DARK} stroke-width 1.2", "rectangle 7,14 25,28.5",
        f"fill {NAVY} stroke {NAVY_DARK} stroke-width 1.2", "rectangle 20.5,5 24,11",
        f"fill {NAVY} stroke {NAVY_DARK} stroke-width 1.2 stroke-linejoin round",
        "polygon 2.5,16 16,3.5 29.5,16 26.5,16 16,7 5.5,16",
        f"fill {GOLD} stroke {GOLD_DARK} stroke-width 1", "rectangle 13.5,19 18.5,28.5",
        f"fill {NAVY_PALE} stroke {NAVY_LIGHT} stroke-width 1", "rectangle 9.5,17 12.5,20",
        "rectangle 19.5,17 22.5,20",
    ]


def exit_door():
    return [
        f"fill rgb(226,228,238) stroke {NAVY_DARK} stroke-width 1.2", "rectangle 5,3 20,29",
        f"fill {NAVY} stroke {NAVY_DARK} stroke-width 1.2", "polygon 5,3 14,6.5 14,31 5,29",
        f"fill {GOLD} stroke none", "circle 11.8,18 11.8,19.1",
        f"fill {GOLD} stroke {GOLD_DARK} stroke-width 1 stroke-linejoin round",
        "polygon 16,13 23,13 23,8.5 30,16 23,23.5 23,19 16,19",
    ]


def magnifier():
    return [
        "fill rgba(220,228,255,0.9) stroke none", "circle 13,13 13,5",
        f"fill none stroke {NAVY} stroke-width 3.2", "circle 13,13 13,5",
        "fill rgba(255,255,255,0.7) stroke none", "ellipse 10.5,10 3,2 0,360",
        f"stroke {GOLD_DARK} stroke-width 5 stroke-linecap round", "line 19,19 27.5,27.5",
    ]


def draw(primitives, size, path, extra=()):
    """Renders a 32-grid drawing to a size x size PNG."""
    scale = SUPERSAMPLE / 32
    mvg = f"scale {scale},{scale} " + " ".join(primitives)
    convert("-size", f"{SUPERSAMPLE}x{SUPERSAMPLE}", "xc:none", "-draw", mvg,
            "-filter", "Lanczos", "-resize", f"{size}x{size}", *extra,
            "-depth", "8", "-define", "png:color-type=6", "-strip", path)


def draw_with_disabled(primitives, size, path):
    """A normal and a greyed image side by side, as two-image glyphs hold them."""
    draw(primitives, size, path)
    convert(path, "(", "+clone", "-colorspace", "Gray", "-colorspace", "sRGB",
            "-fill", "white", "-colorize", "40%", "-channel", "A", "-evaluate", "multiply", "0.55",
            "+channel", ")", "+append", "-depth", "8", "-define", "png:color-type=6", "-strip", path)


GLYPHS = [
    # name, drawing, holds a disabled image
    ("contents", lambda: book_open(), True),
    ("back", arrow_left, False),
    ("forward", arrow_right, False),
    ("preview", preview, False),
    ("print", printer, False),
    ("copy", copy_pages, True),
    ("font_colour", font_colour, False),
    ("help", help_badge, True),
    ("about", about_badge, True),
    ("home_page", house, True),
    ("exit", exit_door, False),
]

# The large buttons are 41 high and the compact ones 32, each with a caption
# under the glyph; these sizes leave the caption its line.
LARGE = 22
COMPACT = 16


def glyphs():
    for name, drawing, two in GLYPHS:
        for layout, size in (("large", LARGE), ("compact", COMPACT)):
            path = out(f"glyph_{name}_{layout}.png")
            (draw_with_disabled if two else draw)(drawing(), size, path)
    draw(magnifier(), 20, out("glyph_search.png"))


# ------------------------------------------------------------ tree images ---

def closed_book():
    return [
        f"fill {PAPER} stroke {NAVY_DARK} stroke-width 1.6", "roundrectangle 7,4 28,29 2,2",
        f"fill {NAVY} stroke {NAVY_DARK} stroke-width 1.6", "roundrectangle 5,2 26,26 2.5,2.5",
        f"fill {NAVY_DARK} stroke none", "rectangle 5,2 9,26",
        f"fill {GOLD} stroke none", "rectangle 13,7 22,11",
        f"fill none stroke {NAVY_LIGHT} stroke-width 1.5", "line 7,27.5 26,27.5",
    ]


def folder(open_):
    parts = [f"fill {GOLD_DARK} stroke rgb(150,100,10) stroke-width 1.4",
             "path 'M2,7 L12,7 L15,10 L30,10 L30,27 L2,27 Z'"]
    if open_:
        parts += [f"fill {PAPER} stroke {NAVY_LIGHT} stroke-width 1", "rectangle 6,8 26,22",
                  f"fill {GOLD} stroke rgb(150,100,10) stroke-width 1.4",
                  "polygon 2,27 7,15 31,15 27,27"]
    else:
        parts += [f"fill {GOLD} stroke rgb(150,100,10) stroke-width 1.4", "rectangle 2,13 30,27"]
    return parts


def globe():
    return [
        f"fill rgb(88,132,214) stroke {NAVY_DARK} stroke-width 1.8", "circle 16,16 16,3",
        "fill rgb(120,190,110) stroke none",
        "path 'M8,9 C11,7 14,9 13,12 C12,15 9,14 8,17 C7,19 5,16 5,13 Z'",
        "path 'M18,17 C21,15 26,17 25,21 C24,25 20,27 18,24 Z'",
        "fill none stroke rgba(255,255,255,0.8) stroke-width 1.2",
        "ellipse 16,16 6,13 0,360", "line 3,16 29,16", "line 16,3 16,29",
    ]


TREE_IMAGES = [
    closed_book,                      # 0: a node of the contents tree
    lambda: book_open(ribbon=False),  # 1
    lambda: page(6, 2, 26, 30),       # 2
    lambda: folder(False),            # 3
    lambda: folder(True),             # 4
    magnifier,                        # 5
    globe,                            # 6: the vendor line in the status bar
]


def tree_images():
    for index, drawing in enumerate(TREE_IMAGES):
        draw(drawing(), 16, out(f"imagelist_{index}.png"))


# -------------------------------------------------------------- pictures ---

def emblem(x, y, size):
    """The product mark: a gold tile with an open book, as MVG at (x, y)."""
    s = size / 32
    return [f"push graphic-context translate {x},{y} scale {s},{s}",
            f"fill {GOLD_DARK} stroke none", "roundrectangle 0,1 32,33 6,6",
            f"fill {GOLD} stroke none", "roundrectangle 0,0 32,32 6,6",
            *[p.replace(NAVY_DARK, "rgb(150,100,10)") for p in book_open(ribbon=False)],
            "pop graphic-context"]


def header_strip():
    w, h = 1014, 58
    name_font = font("Noto-Serif-CJK-SC-Bold", "DejaVu-Serif-Bold")
    small_font = font("Noto-Sans-CJK-SC", "DejaVu-Sans")
    title = "Quillmere 参考手册" if has_cjk() else "Quillmere"
    company = "Varnholt 软件工作室" if has_cjk() else "Varnholt"
    sheen = ["fill rgba(255,255,255,0.06) stroke none",
             "polygon 560,0 700,0 620,58 480,58", "polygon 720,0 760,0 680,58 640,58",
             "fill none stroke rgba(255,255,255,0.10) stroke-width 1",
             "circle 930,70 930,0", "circle 930,70 930,18", "circle 930,70 930,36"]
    convert("-size", f"{w}x{h}", "-define", "gradient:direction=east",
            f"gradient:{NAVY_DARK}-{NAVY_LIGHT}",
            "-draw", " ".join(sheen),
            "-draw", " ".join(emblem(16, 9, 38)),
            "-font", name_font, "-pointsize", "25", "-fill", "rgba(0,0,0,0.35)",
            "-annotate", "+69+33", title,
            "-fill", "white", "-annotate", "+68+32", title,
            "-font", small_font, "-pointsize", "11", "-fill", "rgb(222,225,248)",
            "-annotate", "+70+50", "Reference Reader  V3.0",
            "-font", name_font, "-pointsize", "15", "-fill", GOLD,
            "-annotate", "+676+28", company,
            "-font", small_font, "-pointsize", "11", "-fill", "rgb(226,228,248)",
            "-annotate", "+677+45", "www.varnholt.example",
            "-draw", f"fill {GOLD} stroke none rectangle 0,55 {w},57",
            "-quality", "90", "-strip", out("header_strip.jpg"))


def title_band():
    w, h = 992, 49
    stripes = " ".join(f"line {x},48 {x + 40},0" for x in range(760, 992, 14))
    convert("-size", f"{w}x{h}", f"gradient:white-rgb(232,233,241)",
            "-draw", f"fill none stroke rgba(68,74,160,0.08) stroke-width 5 {stripes}",
            "-draw", f"fill {NAVY} stroke none roundrectangle 8,6 34,32 4,4 "
                     f"fill {GOLD} stroke none rectangle 8,36 34,38",
            "-draw", " ".join(["push graphic-context translate 11,9 scale 0.625,0.625",
                               *book_open(ribbon=False), "pop graphic-context"]),
            "-draw", f"fill {NAVY} stroke none rectangle 0,46 {w},46 "
                     f"fill {GOLD} stroke none rectangle 0,47 {w},48",
            "-quality", "90", "-strip", out("title_band.jpg"))


def page_bands():
    for name, accent in (("band_contents", NAVY), ("band_title_search", GOLD_DARK),
                         ("band_content_search", NAVY_LIGHT)):
        convert("-size", "283x24", "gradient:white-rgb(226,227,234)",
                "-draw", f"fill white stroke none rectangle 0,0 282,0 "
                         f"fill {accent} stroke none rectangle 0,22 282,23",
                "-depth", "8", "-define", "png:color-type=2", "-strip", out(f"{name}.png"))


def edge_line():
    convert("-size", "7x600", f"gradient:{NAVY}-rgb(225,226,236)",
            "-draw", "fill rgba(255,255,255,0.45) stroke none rectangle 5,0 6,599",
            "-depth", "8", "-define", "png:color-type=2", "-strip", out("edge_line.png"))


def about_picture():
    w, h = 580, 383
    convert("-size", f"{w}x{h}", "gradient:rgb(251,250,247)-rgb(230,231,240)",
            "(", "-size", f"{w}x96", "-define", "gradient:direction=east",
            f"gradient:{NAVY_DARK}-{NAVY_LIGHT}", ")", "-geometry", "+0+0", "-composite",
            "-draw", "fill rgba(255,255,255,0.07) stroke none polygon 300,0 420,0 360,96 240,96 "
                     "fill none stroke rgba(255,255,255,0.10) stroke-width 1 "
                     "circle 510,110 510,10 circle 510,110 510,40",
            "-draw", f"fill {GOLD} stroke none rectangle 0,96 {w},99",
            "-draw", " ".join(emblem(22, 20, 56)),
            "-draw", " ".join(["push graphic-context translate 330,160 scale 7,7",
                               "fill-opacity 0.045 stroke-opacity 0.045",
                               *book_open(ribbon=False), "pop graphic-context"]),
            "-draw", f"fill {NAVY} stroke none rectangle 0,{h - 4} {w},{h - 3} "
                     f"fill {GOLD} stroke none rectangle 0,{h - 2} {w},{h}",
            "-quality", "90", "-strip", out("about_picture.jpg"))


def window_icon():
    tile = [f"fill {NAVY_DARK} stroke none", "roundrectangle 0,0 32,32 6,6",
            f"fill {NAVY} stroke none", "roundrectangle 1,1 31,31 5,5",
            "push graphic-context translate 3,3 scale 0.8125,0.8125",
            *book_open(), "pop graphic-context"]
    draw(tile, 32, out("app_icon_32.png"))
    draw(tile, 16, out("app_icon_16.png"))


def skin_parts():
    # Pieces the skin's style sheet refers to through the resources.
    convert("-size", "7x4", "xc:none", "-draw", "fill black stroke none polygon 0,0 6,0 3,3",
            "-define", "png:color-type=6", "-strip", out("combo_arrow.png"))
    convert("-size", "26x1", "xc:rgb(214,211,206)", "-depth", "8", "-define", "png:color-type=2", "-strip",
            out("menu_sidebar.png"))


def main():
    check_tools()
    FONTS.update(font_names())
    if not has_cjk():
        print("make-assets: no Noto CJK font; the pictures carry the Latin name only")
    os.makedirs(OUT, exist_ok=True)
    glyphs()
    tree_images()
    header_strip()
    title_band()
    page_bands()
    edge_line()
    about_picture()
    window_icon()
    skin_parts()
    total = sum(os.path.getsize(out(f)) for f in os.listdir(OUT))
    print(f"make-assets: {len(os.listdir(OUT))} files, {total} bytes in {OUT}")


if __name__ == "__main__":
    main()
