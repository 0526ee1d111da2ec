#!/usr/bin/env python3
"""bodyratio.py KEEP_DIR [CORPUS_DIR]

The text ratio of rtfreal.py again, on the body alone: LibreOffice's text export leaves out page
headers, footers and the notes' text, which foliactl's text export keeps (marked). Reads the .txt
files that `rtfreal.py --keep KEEP_DIR` left, drops the "[Title]" ... "[/Title]" sections (page
headers and footers, and the notes), and compares with CORPUS_DIR/ref/NAME.txt (CORPUS_DIR
defaults to this script's folder) with rtfreal's own rules.
"""
import glob, os, re, sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "..", "shared", "rtf-tools"))
import rtfreal  # noqa: E402

SECTION = re.compile(r"^\[([^\]/\n][^\]\n]*)\]\n.*?\n\[/\1\]$\n?", re.M | re.S)


def body_only(text):
    return SECTION.sub("", text)


def main():
    keep = sys.argv[1]
    corpus = sys.argv[2] if len(sys.argv) > 2 else here
    n = hi = mid = 0
    total = 0.0
    for ref in sorted(glob.glob(os.path.join(corpus, "ref", "*.txt"))):
        name = os.path.splitext(os.path.basename(ref))[0]
        ours = os.path.join(keep, name + ".txt")
        if not os.path.exists(ours):
            continue
        want = rtfreal.paras(open(ref, encoding="utf-8", errors="replace").read())
        got = rtfreal.paras(body_only(open(ours, encoding="utf-8", errors="replace").read()))
        r = rtfreal.ratio(want, got)
        n += 1
        total += r
        hi += r >= 0.99
        mid += r >= 0.9
        if r < 0.99:
            print(f"{name:45s} {r:.4f}")
    print(f"body text: {n} files, text>=0.99 {hi}/{n}, text>=0.9 {mid}/{n}, mean ratio {total / max(n, 1):.4f}")


if __name__ == "__main__":
    main()
