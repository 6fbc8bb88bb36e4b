# SPDX-License-Identifier: GPL-2.0-or-later
"""Bold block letters for the logos, drawn as sets of pixels.

A pixel is one column wide and half a text row high (x counts columns, y half rows), which is nearly
square on a VGA (9 x 8 dots), so the letters can be drawn with 0xDF, 0xDC and 0xDB cells. The same
shapes at one pixel per cell give the ASCII title.
"""


def _span(pixels, y, x0, x1):
    for x in range(max(0, x0), x1):
        pixels.add((x, y))


def _chamfer(y, h, cut):
    """How far a corner cut of size cut reaches in on pixel row y, for the top (y small) corner."""
    return max(0, cut - y)


def letter(ch, w, h, sw, sh, cut):
    """Pixels of one letter of width w and height h: vertical strokes sw columns, horizontal strokes
    sh rows, outer corners cut off diagonally by cut."""
    p = set()
    mid = (h - sh) // 2
    if ch == "v":
        reach = (w - sw) / 2
        for y in range(h):
            a = round(reach * y / (h - 1))
            cut_top = 0
            _span(p, y, a + cut_top, a + sw)
            _span(p, y, w - a - sw, w - a)
    elif ch == "a":
        for y in range(h):
            k = _chamfer(y, h, cut)
            if y < sh:
                _span(p, y, k, w - k)
            elif mid <= y < mid + sh:
                _span(p, y, 0, w)
            else:
                _span(p, y, 0, sw)
                _span(p, y, w - sw, w)
    elif ch == "s":
        for y in range(h):
            top, bottom = _chamfer(y, h, cut), _chamfer(h - 1 - y, h, cut)
            if y < sh:
                _span(p, y, top, w)
            elif y < mid:
                _span(p, y, 0, sw)
            elif y < mid + sh:
                inner = _chamfer(y - mid, h, cut // 2)
                _span(p, y, inner, w - _chamfer(mid + sh - 1 - y, h, cut // 2))
            elif y < h - sh:
                _span(p, y, w - sw, w)
            else:
                _span(p, y, 0, w - bottom)
    elif ch == "k":
        centre = (h - 1) / 2
        arm = sw + 1
        for y in range(h):
            _span(p, y, 0, sw)
            # the arm's outer edge runs from the far right at top and bottom in to the stem at the middle
            t = abs(y - centre) / centre
            right = round(sw + arm - 1 + (w - sw - arm + 1) * t)
            _span(p, y, max(sw, right - arm), right)
    elif ch in "lumen":
        # the example kit's letters: stems and bars, the outer corners cut like the others
        for y in range(h):
            top, bottom = _chamfer(y, h, cut), _chamfer(h - 1 - y, h, cut)
            if ch == "l":
                _span(p, y, 0, sw)
                if y >= h - sh:
                    _span(p, y, 0, w - bottom)
            elif ch == "u":
                if y >= h - sh:
                    _span(p, y, bottom, w - bottom)
                else:
                    _span(p, y, 0, sw)
                    _span(p, y, w - sw, w)
            elif ch in "mn":
                if y < sh:
                    _span(p, y, top, w - top)
                else:
                    _span(p, y, 0, sw)
                    _span(p, y, w - sw, w)
                    if ch == "m":
                        _span(p, y, (w - sw) // 2, (w + sw) // 2)
            else:  # e
                if y < sh:
                    _span(p, y, top, w - top)
                elif mid <= y < mid + sh:
                    _span(p, y, 0, w - sw // 2)
                elif y >= h - sh:
                    _span(p, y, bottom, w - bottom)
                else:
                    _span(p, y, 0, sw)
    else:
        raise ValueError(f"no letter '{ch}'")
    return p


def word(text, w, h, sw, sh, cut, gap):
    """Pixels of a row of letters, gap columns apart; returns (pixels, total width)."""
    p = set()
    x = 0
    for ch in text:
        for px, py in letter(ch, w, h, sw, sh, cut):
            p.add((x + px, py))
        x += w + gap
    return p, x - gap


def shifted(pixels, dx, dy):
    return {(x + dx, y + dy) for x, y in pixels}
