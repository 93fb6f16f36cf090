#!/usr/bin/env python3
"""Draws the menu icons of the installed reader into packaging/icons/.

They are the window icon (scripts/make-assets.py draws it for the window
itself) at every size the hicolor icon theme uses. The PNGs are committed;
run this again only after the window icon changes. Needs ImageMagick.
"""

import importlib.util
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "packaging", "icons")
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

assets_def = importlib.util.spec_from_file_location("make_assets", os.path.join(ROOT, "scripts", "make-assets.py"))
assets = importlib.util.module_from_spec(assets_def)
assets_def.loader.exec_module(assets)


def main():
    assets.check_tools()
    os.makedirs(OUT, exist_ok=True)
    # The window icon's function names its own two files: catch its drawing
    # and render that at each size, drawn at four times the size or more.
    draw, tiles = assets.draw, []
    assets.draw = lambda primitives, size, path, extra=(): tiles.append(primitives)
    assets.window_icon()
    assets.draw = draw
    for size in SIZES:
        assets.SUPERSAMPLE = max(128, 4 * size)
        assets.draw(tiles[0], size, os.path.join(OUT, f"quillmere-{size}.png"))
    print(f"make-icons: {len(SIZES)} icons in {OUT}")


if __name__ == "__main__":
    main()
